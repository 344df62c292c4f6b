/*
 * Builds the password window and runs its save command, a chain of checks that ends in a single
 * write. Each save looks the account up again by ProcessValues::CurrentLoginName, so a login must
 * have filled that value before the window is of use. The typed old password is verified against
 * the row's pw, the two new entries are compared, the user confirms, and the new hash goes into pw
 * through the same recordset. A check that fails shows its message and returns, leaving the window
 * open and the row untouched.
 */
#include "examadmin/shell/ChangePasswordForm.h"

#include "common/util/Messages.h"
#include "common/util/PasswordHash.h"
#include "examadmin/shell/AdminWindows.h"
#include "examadmin/shell/LoginValues.h"
#include "examadmin/shell/TeacherAccounts.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

QLineEdit* passwordField(const char* name, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(QString::fromLatin1(name));
    field->setEchoMode(QLineEdit::Password);
    return field;
}

} // namespace

ChangePasswordForm::ChangePasswordForm(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ChangePasswordForm"));
    setWindowTitle(QStringLiteral("修改密码"));
    // Escape runs the same handler as the exit button, so both ways of leaving stay alike.
    AdminWindows::makeWindow(this, [this] { Command2_Click(); });

    Text1 = passwordField("Text1", this);
    Text2 = passwordField("Text2", this);
    Text3 = passwordField("Text3", this);
    Command1 = new QPushButton(QStringLiteral("保存"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setAutoDefault(true); // Enter on the button saves
    Command2 = new QPushButton(QStringLiteral("退出"), this);
    Command2->setObjectName(QStringLiteral("Command2"));

    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("原密码:"), this), 0, 0);
    fields->addWidget(Text1, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("新密码:"), this), 1, 0);
    fields->addWidget(Text2, 1, 1);
    fields->addWidget(new QLabel(QStringLiteral("再次输入新密码:"), this), 2, 0);
    fields->addWidget(Text3, 2, 1);
    fields->setColumnStretch(1, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(12);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    setMinimumWidth(380);

    setTabOrder(Text1, Text2);
    setTabOrder(Text2, Text3);
    setTabOrder(Text3, Command1);
    setTabOrder(Command1, Command2);
    // Enter in Text3 moves on to Command1 and does not save by itself; the next Enter presses the
    // button. This relies on the tab order set just above.
    AdminWindows::enterMovesFocus({Text1, Text2, Text3});

    connect(Command1, &QPushButton::clicked, this, &ChangePasswordForm::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &ChangePasswordForm::Command2_Click);
}

void ChangePasswordForm::Command1_Click()
{
    // Trimming serves the length test alone: "  abc  " counts as 3 and is refused, while the
    // untrimmed text is what gets compared and hashed further down.
    if (Text2->text().trimmed().size() < 6) {
        Messages::show(QStringLiteral("密码必须要6个以上字母！"));
        return;
    }
    m_teacher = TeacherAccounts::openByLoginName(ProcessValues::CurrentLoginName);
    if (m_teacher->RecordCount() == 0) {
        // The account was deleted after the login.
        Messages::show(QStringLiteral("没有这个登录名称！"));
        return;
    }
    m_teacher->MoveFirst();
    if (!PasswordHash::verify(Text1->text(), m_teacher->Fields(QStringLiteral("pw")).toString())) {
        Messages::show(QStringLiteral("旧密码不正确!"));
        return;
    }
    if (Text2->text() != Text3->text()) {
        Messages::show(QStringLiteral("新密码和再次输入的新密码不相同!"));
        return;
    }
    if (!Messages::ask(QStringLiteral("您确定修改密码吗?")))
        return;
    const QString hashed = PasswordHash::hash(Text2->text());
    // An empty result means the hashing failed. Leaving before setField keeps the old pw in force.
    if (hashed.isEmpty()) {
        Messages::show(QStringLiteral("无法计算密码的散列值，密码没有修改。"));
        return;
    }
    m_teacher->setField(QStringLiteral("pw"), hashed);
    m_teacher->Update();
    Messages::show(QStringLiteral("密码修改完毕!"));
}

void ChangePasswordForm::Command2_Click()
{
    close();
}
