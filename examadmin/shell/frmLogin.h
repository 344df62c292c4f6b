#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// The login window of examadmin, shown modally while the main window loads.
// A successful check sets the signed-in teacher's values (LoginValues.h)
// and closes the window; "取消" or the window frame leave LoginSucceeded
// false, which ends the program.
class frmLogin : public QDialog
{
    Q_OBJECT

public:
    explicit frmLogin(QWidget* parent = nullptr);

    QLineEdit* loginname = nullptr;
    QLineEdit* pw = nullptr;
    QLineEdit* Text1 = nullptr;      // the date and time the window opened
    QLabel* Label4 = nullptr;        // the hint for the first start
    QPushButton* Command1 = nullptr; // "确定"
    QPushButton* Command2 = nullptr; // "取消"

    // "确定": the login check.
    void Command1_Click();
    // "取消": gives up the login.
    void Command2_Click();
};
