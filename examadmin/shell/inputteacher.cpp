/*
 * Lets an administrator add and delete teacher accounts above a grid that lists them. One
 * recordset, m_teachers, feeds the grid and also takes the new rows, so the two must be replaced
 * together. Saving runs its checks first, then adds a row, fills it and writes it with Update; a
 * database error cancels the row and keeps the input. Deleting goes through the grid's current
 * row, and the list is opened again when that does not succeed.
 */
#include "examadmin/shell/inputteacher.h"

#include "common/db/DbError.h"
#include "common/db/Settings.h"
#include "common/ui/DataGrid.h"
#include "common/util/Messages.h"
#include "common/util/NewId.h"
#include "common/util/PasswordHash.h"
#include "examadmin/shell/AdminWindows.h"
#include "examadmin/shell/TeacherAccounts.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The parent owns the field, so callers keep only a plain pointer and never delete it.
QLineEdit* textField(const char* name, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(QString::fromLatin1(name));
    return field;
}

} // namespace

inputteacher::inputteacher(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("inputteacher"));
    setWindowTitle(QStringLiteral("输入教师资料"));
    AdminWindows::makeWindow(this, [this] { close(); });

    jiaoshizhenghao = textField("jiaoshizhenghao", this);
    loginname = textField("loginname", this);
    myname = textField("myname", this);
    xingbie = new QComboBox(this);
    xingbie->setObjectName(QStringLiteral("xingbie"));
    xingbie->addItems({QStringLiteral("男"), QStringLiteral("女")});
    // No entry is preselected. If the user picks none, currentText() is empty and an empty xingbie
    // is stored.
    xingbie->setCurrentIndex(-1);
    pw = textField("pw", this);
    pw->setText(Settings::newAccountPassword());

    Label6 = new QLabel(QStringLiteral("(只能使用英文字母或数字)"), this);
    Label6->setObjectName(QStringLiteral("Label6"));
    Label7 = new QLabel(
        QStringLiteral("说明：请提醒老师在第一次登录系统后使用系统的修改密码功能来修改初始密码！"),
        this);
    Label7->setObjectName(QStringLiteral("Label7"));
    Label7->setWordWrap(true);

    DataGrid1 = new DataGrid(this);
    DataGrid1->setObjectName(QStringLiteral("DataGrid1"));
    DataGrid1->horizontalHeader()->setStretchLastSection(true);
    // Each pair is a heading and the recordset field shown under it; the field names are the ones
    // Command1_Click writes.
    DataGrid1->setColumns({{QStringLiteral("姓名"), QStringLiteral("chineseName")},
                           {QStringLiteral("登录名称"), QStringLiteral("loginname")},
                           {QStringLiteral("教师证号"), QStringLiteral("jiaoshizhenghao")}});

    Command1 = new QPushButton(QStringLiteral("保存(&S)"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command2 = new QPushButton(QStringLiteral("删除(&D)"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command3 = new QPushButton(QStringLiteral("退出(&X)"), this);
    Command3->setObjectName(QStringLiteral("Command3"));

    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("教师证号："), this), 0, 0);
    fields->addWidget(jiaoshizhenghao, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("登录系统名称："), this), 1, 0);
    fields->addWidget(loginname, 1, 1);
    fields->addWidget(new QLabel(QStringLiteral("姓名："), this), 2, 0);
    fields->addWidget(myname, 2, 1);
    fields->addWidget(new QLabel(QStringLiteral("性别："), this), 3, 0);
    fields->addWidget(xingbie, 3, 1);
    fields->addWidget(new QLabel(QStringLiteral("密码："), this), 4, 0);
    fields->addWidget(pw, 4, 1);
    fields->addWidget(Label6, 4, 2);
    fields->setColumnStretch(1, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    buttons->addWidget(Command3);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(Label7);
    layout->addLayout(buttons);
    layout->addWidget(DataGrid1, 1);
    resize(600, 520);

    setTabOrder(jiaoshizhenghao, loginname);
    setTabOrder(loginname, myname);
    setTabOrder(myname, xingbie);
    setTabOrder(xingbie, pw);
    setTabOrder(pw, Command1);

    // Kept as a member because Command1_Click adds its rows through this recordset.
    m_teachers = TeacherAccounts::openAll();
    DataGrid1->setRecordset(m_teachers);

    connect(Command1, &QPushButton::clicked, this, &inputteacher::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &inputteacher::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &QWidget::close);
}

// Name, password length and hash are checked in that order, and each failed check returns before
// AddNew, so a refused account leaves no unfinished row in m_teachers.
void inputteacher::Command1_Click()
{
    const QString id = NewId();
    // Outer blanks are dropped before both the lookup and the write, so " li " and "li" count as
    // the same login name.
    const QString name = loginname->text().trimmed();
    if (TeacherAccounts::openByLoginName(name)->RecordCount() > 0) {
        Messages::show(QStringLiteral("已经存在相同的登录名称！"));
        return;
    }
    // Only the length check ignores outer blanks: " abcde " counts as 5 and is refused. The hash
    // below covers the text exactly as typed, and frmLogin likewise passes its password on
    // untrimmed.
    if (pw->text().trimmed().size() < 6) {
        Messages::show(QStringLiteral("密码必须要6个以上字母！"));
        return;
    }
    const QString hashed = PasswordHash::hash(pw->text());
    // An empty result means that hashing failed; going on would store an account with an empty pw.
    if (hashed.isEmpty()) {
        Messages::show(QStringLiteral("无法计算密码的散列值，账号没有建立。"));
        return;
    }
    // From here on the new row is pending until Update writes it or CancelUpdate drops it.
    m_teachers->AddNew();
    m_teachers->setField(QStringLiteral("id"), id);
    m_teachers->setField(QStringLiteral("jiaoshizhenghao"), jiaoshizhenghao->text());
    m_teachers->setField(QStringLiteral("loginname"), name);
    m_teachers->setField(QStringLiteral("chineseName"), myname->text());
    m_teachers->setField(QStringLiteral("xingbie"), xingbie->currentText());
    m_teachers->setField(QStringLiteral("pw"), hashed);
    m_teachers->setField(QStringLiteral("qx"), QString());
    try {
        m_teachers->Update();
    } catch (DbError& error) {
        // The typed account stays in the window for another try.
        m_teachers->CancelUpdate();
        // The login name has to be set on the error before message() builds the text; this is why
        // the exception is caught by non-const reference.
        error.setRecord(QStringLiteral("登录名 ") + name);
        Messages::show(error.message(QStringLiteral("账号没有建立")), QString(),
                       Messages::Icon::Warning);
        return;
    }

    // Only the personal fields are emptied. The password and the xingbie choice stay, so several
    // accounts can be entered in a row with the same initial password.
    jiaoshizhenghao->clear();
    loginname->clear();
    myname->clear();
    jiaoshizhenghao->setFocus();
}

// When deleteCurrentRow returns true the list is left as it is; only the false case goes on to the
// reload below.
void inputteacher::Command2_Click()
{
    // Changed (a new password, new rights) or deleted elsewhere since the
    // list was read: the list is read again rather than end the program.
    if (AdminWindows::deleteCurrentRow(DataGrid1))
        return;
    // Both the member and the grid get the new recordset. If only the grid did, Command1_Click
    // would go on adding rows to the old one.
    m_teachers = TeacherAccounts::openAll();
    DataGrid1->setRecordset(m_teachers);
}
