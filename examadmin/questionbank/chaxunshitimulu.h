#pragma once

#include "common/db/Recordset.h"

#include <QWidget>

class DataGrid;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

// "查询试题": finds papers by five filters, deletes a paper with its
// membership rows, and hands the current paper to the question editor or to
// paper printing.
class chaxunshitimulu : public QWidget
{
    Q_OBJECT

public:
    explicit chaxunshitimulu(QWidget* parent = nullptr);

    QCheckBox* kemuCheck = nullptr;
    QComboBox* kebie = nullptr;
    QCheckBox* nianjiCheck = nullptr;
    QComboBox* nianji = nullptr;
    QCheckBox* tihaoCheck = nullptr;
    QLineEdit* id = nullptr;
    QCheckBox* kaoshileixingCheck = nullptr;
    QComboBox* kaoshileixing = nullptr;
    QCheckBox* shitimiaoshuCheck = nullptr;
    QLineEdit* shitimiaoshu = nullptr;
    DataGrid* DataGrid1 = nullptr;
    QPushButton* Command1 = nullptr; // 查询(&Q)
    QPushButton* Command2 = nullptr; // 删除
    QPushButton* Command3 = nullptr; // 输入当前考试项的题目
    QPushButton* Command4 = nullptr; // 生成当前考试的Word格式试卷
    QPushButton* Command5 = nullptr; // ESC退出

    // "查询(&Q)".
    void Command1_Click();
    // "删除": the current paper and its membership rows, after asking.
    void Command2_Click();
    // "输入当前考试项的题目".
    void Command3_Click();
    // "生成当前考试的Word格式试卷".
    void Command4_Click();

private:
    RecordsetPtr m_papers;
};
