#pragma once

#include "common/db/Recordset.h"

#include <QDialog>

class DataGrid;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// "输入评语": a teacher's comment on the student the record editor shows.
// Modal over the editor; storing one comment closes it.
class inputpingyu : public QDialog
{
    Q_OBJECT

public:
    inputpingyu(const QString& studentId, const QString& studentName, QWidget* parent = nullptr);

    QLineEdit* studentid = nullptr;
    QLineEdit* myname = nullptr;
    QPlainTextEdit* pingyu = nullptr;
    QLineEdit* laoshi = nullptr;
    DataGrid* DataGrid1 = nullptr;
    QPushButton* Command1 = nullptr; // "保存(&S)"
    QPushButton* Command2 = nullptr; // "删除(&D)"
    QPushButton* Command3 = nullptr; // "退出(&X)"

    void Command1_Click();
    void Command2_Click();

private:
    RecordsetPtr m_rows;
};
