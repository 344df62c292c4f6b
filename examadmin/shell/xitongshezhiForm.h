#pragma once

#include <QWidget>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

// "系统设置": the installation's settings (the school's name, the addresses
// of the information pane, the passwords offered by the login and by the
// teacher-account window). Reached only with the right 系统管理.
class xitongshezhiForm : public QWidget
{
    Q_OBJECT

public:
    explicit xitongshezhiForm(QWidget* parent = nullptr);

    QLineEdit* xuexiaomingcheng = nullptr;      // the school's name
    QLineEdit* xinxiyedizhi = nullptr;          // the information page
    QLineEdit* lianwangtancedizhi = nullptr;    // the reachability probe
    QLineEdit* xinzhanghaochushimima = nullptr; // initial password of new accounts
    QLineEdit* guanliyuanchushimima = nullptr;  // the password the login window offers
    QCheckBox* kaoshiquanping = nullptr;        // the exam window full screen
    QSpinBox* zidongbeifenfenshu = nullptr;     // automatic daily backups kept (0: none)
    QPushButton* Command1 = nullptr;            // "保存(&S)"
    QPushButton* Command2 = nullptr;            // "退出"

    // Reads the stored values into the fields.
    void MyConndb();
    // "保存(&S)": checks the values and stores them all in one step.
    void Command1_Click();
    void Command2_Click();
};
