#pragma once

#include "common/db/Recordset.h"

#include <QDialog>

class DataGrid;
class DatePicker;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// "录入奖罚信息": rewards and penalties of the student the record editor
// shows. Modal over the editor; the fields keep their contents after each
// store, so that several similar entries can be made in a row.
class inputjiangfa : public QDialog
{
    Q_OBJECT

public:
    inputjiangfa(const QString& studentId, const QString& studentName, QWidget* parent = nullptr);

    QLineEdit* studentid = nullptr;
    QLineEdit* myname = nullptr;
    QLineEdit* jiangfamingcheng = nullptr;
    QLineEdit* zhixingdanwei = nullptr;
    QComboBox* jibie = nullptr;
    DatePicker* shijian = nullptr;
    QPlainTextEdit* beizhu = nullptr;
    DataGrid* DataGrid1 = nullptr;
    QPushButton* Command1 = nullptr; // "保存(&S)"
    QPushButton* Command2 = nullptr; // "删除(&D)"
    QPushButton* Command3 = nullptr; // "退出(&X)"

    void Command1_Click();
    void Command2_Click();

private:
    RecordsetPtr m_rows;
};
