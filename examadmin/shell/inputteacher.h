#pragma once

#include "common/db/Recordset.h"

#include <QWidget>

class DataGrid;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// "输入教师资料": creates and deletes the accounts teachers log in with. A
// new account's password is stored as a hash; its rights start empty.
class inputteacher : public QWidget
{
    Q_OBJECT

public:
    explicit inputteacher(QWidget* parent = nullptr);

    QLineEdit* jiaoshizhenghao = nullptr;
    QLineEdit* loginname = nullptr;
    QLineEdit* myname = nullptr;
    QComboBox* xingbie = nullptr;
    QLineEdit* pw = nullptr;
    QLabel* Label6 = nullptr; // "(只能使用英文字母或数字)"
    QLabel* Label7 = nullptr; // the reminder to change the initial password
    DataGrid* DataGrid1 = nullptr;
    QPushButton* Command1 = nullptr; // "保存(&S)"
    QPushButton* Command2 = nullptr; // "删除(&D)"
    QPushButton* Command3 = nullptr; // "退出(&X)"

    // "保存(&S)": creates the account after its checks.
    void Command1_Click();
    // "删除(&D)": deletes the grid's current account after asking.
    void Command2_Click();

private:
    RecordsetPtr m_teachers;
};
