/*
 * Builds the modal login dialog and passes its result on through ProcessValues rather than through
 * return values. Command1_Click hands the typed name and password to TeacherAccounts::checkLogin,
 * and either reports the failure and stays open, or stores the teacher's name, user name and
 * rights and closes. mainform::load runs the dialog and afterwards reads
 * ProcessValues::LoginSucceeded, so that flag has to be right on each way out.
 */
#include "examadmin/shell/frmLogin.h"

#include "common/db/Settings.h"
#include "common/util/Clock.h"
#include "common/util/Messages.h"
#include "examadmin/shell/AdminWindows.h"
#include "examadmin/shell/LoginValues.h"
#include "examadmin/shell/TeacherAccounts.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

frmLogin::frmLogin(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmLogin"));
    setWindowTitle(QStringLiteral("登录"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // Cleared before anything is shown: cancelling or closing the frame sets no flag, so a true
    // left by an earlier login would otherwise count as success.
    ProcessValues::LoginSucceeded = false;

    loginname = new QLineEdit(QStringLiteral("aaa"), this);
    loginname->setObjectName(QStringLiteral("loginname"));
    pw = new QLineEdit(Settings::firstAccountPassword(), this);
    pw->setObjectName(QStringLiteral("pw"));
    pw->setEchoMode(QLineEdit::Password);
    // The time is read once while the dialog is built; nothing updates it while the dialog stays
    // open.
    Text1 =
        new QLineEdit(Clock::GetServerTime().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")), this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setReadOnly(true);
    // Tab skips the field, but a click still lets the text be selected and copied.
    Text1->setFocusPolicy(Qt::ClickFocus);

    Label4 = new QLabel(QStringLiteral("(如果您是第一次运行本软件，直接按“确定”按钮即可)"), this);
    Label4->setObjectName(QStringLiteral("Label4"));

    Command1 = new QPushButton(QStringLiteral("确定"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command2 = new QPushButton(QStringLiteral("取消"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    // Enter runs a button only when the button itself has the focus; in the
    // fields it moves the focus on.
    Command1->setAutoDefault(true);
    Command2->setAutoDefault(true);

    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("用户登录名称:"), this), 0, 0);
    fields->addWidget(loginname, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("密码:"), this), 1, 0);
    fields->addWidget(pw, 1, 1);
    fields->addWidget(new QLabel(QStringLiteral("日期:"), this), 2, 0);
    fields->addWidget(Text1, 2, 1);
    fields->setColumnStretch(1, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(12);
    layout->addLayout(fields);
    layout->addWidget(Label4);
    layout->addLayout(buttons);
    setMinimumWidth(420);

    setTabOrder(loginname, pw);
    setTabOrder(pw, Command1);
    setTabOrder(Command1, Command2);
    AdminWindows::enterMovesFocus({loginname, pw});

    connect(Command1, &QPushButton::clicked, this, &frmLogin::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &frmLogin::Command2_Click);
    loginname->setFocus();
}

// Both failure cases return before accept(), so the dialog stays open and ProcessValues keeps what
// it held.
void frmLogin::Command1_Click()
{
    const TeacherAccounts::LoginOutcome outcome =
        TeacherAccounts::checkLogin(loginname->text(), pw->text());
    switch (outcome.result) {
    case TeacherAccounts::LoginOutcome::UnknownName:
        Messages::show(QStringLiteral("没有这个登录名称！"));
        loginname->setFocus();
        return;
    case TeacherAccounts::LoginOutcome::WrongPassword:
        Messages::show(QStringLiteral("无效的密码，请重试!"), QStringLiteral("登录"));
        pw->setFocus();
        // With the old text selected, the next key typed replaces it.
        pw->selectAll();
        return;
    case TeacherAccounts::LoginOutcome::Accepted:
        break;
    }
    // Stored before accept(), because load() reads these values as soon as exec() returns. The
    // name comes from the outcome, not from the input field.
    ProcessValues::CurrentLoginName = outcome.loginName;
    ProcessValues::CurrentUserName = outcome.userName;
    ProcessValues::CurrentRights = outcome.rights;
    ProcessValues::LoginSucceeded = true;
    accept();
}

void frmLogin::Command2_Click()
{
    reject();
}
