// The login window and the password change, driven as a teacher uses them:
// fields typed, buttons clicked, keys pressed; then what the window shows,
// which messages appeared and what the teacher table holds.
#include "ShellTestSupport.h"
#include "TestDatabase.h"

#include "common/db/Settings.h"
#include "common/util/Clock.h"
#include "common/util/Messages.h"
#include "examadmin/shell/AdminProgram.h"
#include "examadmin/shell/ChangePasswordForm.h"
#include "examadmin/shell/LoginValues.h"
#include "examadmin/shell/frmLogin.h"

#include <QLabel>
#include <QSqlQuery>
#include <QSqlRecord>

using namespace ShellTest;

// Drives frmLogin and ChangePasswordForm through their own widgets, then compares the recorded
// messages, the ProcessValues and the teacher table with what is expected. init gives every test
// function and data row a new database holding the first account "aaa", and clears the
// ProcessValues, which the whole process shares. The helper login types and clicks in a login
// window, while signInAs sets the values directly, so the password change can be tested without
// logging in first. Answers to a question have to be queued with Messages::setNextAnswers before
// the click that raises it.
class tst_login : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void opensPrefilledForTheFirstStart();
    void firstStartGetsInWithOk();
    void chosenFirstPasswordIsNotOffered();
    void nameAndPasswordRules_data();
    void nameAndPasswordRules();
    void unknownNameKeepsTheWindowOpen();
    void wrongPasswordsAreRetried();
    void storedPasswordThatIsNoHashIsRefused();
    void nullRightsGiveEmptyRights();
    void quoteInTheNameIsHarmless();
    void cancelAndEscapeLeaveTheLoginUnsucceeded_data();
    void cancelAndEscapeLeaveTheLoginUnsucceeded();
    void enterWalksThroughTheFieldsThenLogsIn();

    void passwordChangeChecks_data();
    void passwordChangeChecks();
    void passwordChangeKeepsTheFields();
    void passwordIsNeverStoredRecoverably();
    void passwordChangeOfADeletedAccount();
    void passwordChangeEnterAndEscape();

private:
    // Types into the login window, clicks "确定" and returns whether the
    // login went through.
    bool login(frmLogin& window, const QString& name, const QString& password);
    void signInAs(const QString& loginName);

    // Created in init and released in cleanup; chosenFirstPasswordIsNotOffered replaces it half
    // way through.
    std::unique_ptr<TestDatabase> m_db;
};

void tst_login::init()
{
    m_db = std::make_unique<TestDatabase>();
    // unknownNameKeepsTheWindowOpen compares a message's title with this one, so it is set for
    // every test.
    Messages::setProgramTitle(AdminProgram::programTitle());
    Messages::startRecording();
    // A success left over from an earlier test would make login() report a refused login as
    // accepted.
    ProcessValues::LoginSucceeded = false;
    ProcessValues::CurrentLoginName.clear();
    ProcessValues::CurrentUserName.clear();
    ProcessValues::CurrentRights.clear();
}

// Runs after a failed check too, so a clock fixed by one test cannot reach the next.
void tst_login::cleanup()
{
    Messages::stopRecording();
    Clock::useRealClock();
    m_db.reset();
}

// Returns the shared flag and does not clear it first. A test that expects both outcomes therefore
// tries the refused login before the accepted one.
bool tst_login::login(frmLogin& window, const QString& name, const QString& password)
{
    window.loginname->setText(name);
    window.pw->setText(password);
    QTest::mouseClick(window.Command1, Qt::LeftButton);
    return ProcessValues::LoginSucceeded;
}

// Sets only the login name and the flag; the user name and rights stay empty as init left them. It
// does not look the name up, which lets passwordChangeOfADeletedAccount sign in an account and
// then delete it.
void tst_login::signInAs(const QString& loginName)
{
    ProcessValues::CurrentLoginName = loginName;
    ProcessValues::LoginSucceeded = true;
}

void tst_login::opensPrefilledForTheFirstStart()
{
    // Fixed before the window is built. The single-digit month, day, hour, minute and second show
    // that each is padded: 8:05:09 on 7 March must read 2024/03/07 08:05:09.
    Clock::setFixedTime(QDateTime(QDate(2024, 3, 7), QTime(8, 5, 9)));
    frmLogin window;
    QCOMPARE(window.windowTitle(), QStringLiteral("登录"));
    QCOMPARE(window.loginname->text(), QStringLiteral("aaa"));
    QCOMPARE(window.pw->text(), QStringLiteral("kvxrel"));
    QCOMPARE(window.pw->echoMode(), QLineEdit::Password);
    QCOMPARE(window.Text1->text(), QStringLiteral("2024/03/07 08:05:09"));
    QVERIFY(window.Text1->isReadOnly());
    QCOMPARE(window.Label4->text(),
             QStringLiteral("(如果您是第一次运行本软件，直接按“确定”按钮即可)"));
    QCOMPARE(window.Command1->text(), QStringLiteral("确定"));
    QCOMPARE(window.Command2->text(), QStringLiteral("取消"));
    // Filling in the fields must not log anyone in by itself.
    QVERIFY(!ProcessValues::LoginSucceeded);

    // The offered password is the setting's value.
    Settings::setValue(Settings::Key::FirstAccountPassword, QStringLiteral("anders7"));
    // A second window, because the password is looked for in a newly built one; the first was
    // filled before the setting changed.
    frmLogin again;
    QCOMPARE(again.pw->text(), QStringLiteral("anders7"));
}

void tst_login::firstStartGetsInWithOk()
{
    frmLogin window;
    window.show();
    // Nothing is typed: the login has to succeed on the offered name and password alone.
    QTest::mouseClick(window.Command1, Qt::LeftButton);
    QVERIFY(Messages::recorded().isEmpty());
    QVERIFY(ProcessValues::LoginSucceeded);
    QVERIFY(!window.isVisible());
    QCOMPARE(window.result(), int(QDialog::Accepted));
    QCOMPARE(ProcessValues::CurrentLoginName, QStringLiteral("aaa"));
    QCOMPARE(ProcessValues::CurrentUserName, QStringLiteral("系统管理员"));
    QCOMPARE(ProcessValues::CurrentRights, firstAccountRights());
}

void tst_login::chosenFirstPasswordIsNotOffered()
{
    // The database made by init goes first, since the variable has to be set before the one that
    // is to use it is created.
    m_db.reset();
    qputenv("EXAM_INITIAL_PASSWORD", "Secret-2026");
    m_db = std::make_unique<TestDatabase>();
    // Removed before the first check, because a failing check leaves the function at once and the
    // variable would then reach the databases of later tests.
    qunsetenv("EXAM_INITIAL_PASSWORD");
    frmLogin window;
    window.show();
    QCOMPARE(window.loginname->text(), QStringLiteral("aaa"));
    // The name is still offered, but the field stays empty: a password chosen at installation is
    // not given away by the window.
    QCOMPARE(window.pw->text(), QString());
    // The usual first password must not work beside the chosen one.
    QVERIFY(!login(window, QStringLiteral("aaa"), QStringLiteral("kvxrel")));
    Messages::clearRecorded();
    QVERIFY(login(window, QStringLiteral("aaa"), QStringLiteral("Secret-2026")));
}

void tst_login::nameAndPasswordRules_data()
{
    QTest::addColumn<QString>("storedName");
    QTest::addColumn<QString>("storedPassword");
    QTest::addColumn<QString>("typedName");
    QTest::addColumn<QString>("typedPassword");
    QTest::addColumn<QString>("message"); // empty: the login succeeds

    const QString wrong = QStringLiteral("无效的密码，请重试!");
    const QString unknown = QStringLiteral("没有这个登录名称！");
    // Blanks around the name are dropped: "  lisi  " finds the row "lisi", and that stored form
    // becomes the current login name.
    QTest::newRow("name with blanks around it") << "lisi"
                                                << "secret9"
                                                << "  lisi  "
                                                << "secret9"
                                                << "";
    // Letter case and outer blanks do not count in a password, so "SECRET9 " fits "secret9".
    QTest::newRow("password in capitals with a trailing blank") << "lisi"
                                                                << "secret9"
                                                                << "lisi"
                                                                << "SECRET9 "
                                                                << "";
    QTest::newRow("password with leading blanks") << "lisi"
                                                  << "secret9"
                                                  << "lisi"
                                                  << "   Secret9"
                                                  << "";
    // The folding of case has to cover the stored side as well: the hash made from "MiXeD12" must
    // accept "mixed12".
    QTest::newRow("stored in capitals, typed in lower case") << "lisi"
                                                             << "MiXeD12"
                                                             << "lisi"
                                                             << "mixed12"
                                                             << "";
    // The test body expects the stored spelling "lisi" as the current login name, not the "LISI"
    // that was typed.
    QTest::newRow("name in another case") << "lisi"
                                          << "secret9"
                                          << "LISI"
                                          << "secret9"
                                          << "";
    QTest::newRow("one letter missing") << "lisi"
                                        << "secret9"
                                        << "lisi"
                                        << "secret" << wrong;
    // Only outer blanks are ignored; the one inside "sec ret9" makes it another password.
    QTest::newRow("blank inside") << "lisi"
                                  << "secret9"
                                  << "lisi"
                                  << "sec ret9" << wrong;
    // An empty password gets the same message as a wrong one, not one of its own.
    QTest::newRow("empty password") << "lisi"
                                    << "secret9"
                                    << "lisi"
                                    << "" << wrong;
    QTest::newRow("unknown name") << "lisi"
                                  << "secret9"
                                  << "wangwu"
                                  << "secret9" << unknown;
    // As with passwords, a blank inside counts, so "li si" is not "lisi".
    QTest::newRow("blank inside the name") << "lisi"
                                           << "secret9"
                                           << "li si"
                                           << "secret9" << unknown;
}

void tst_login::nameAndPasswordRules()
{
    QFETCH(QString, storedName);
    QFETCH(QString, storedPassword);
    QFETCH(QString, typedName);
    QFETCH(QString, typedPassword);
    QFETCH(QString, message);

    // User name and rights are stored with blanks around them on purpose; a successful login must
    // trim both, " 李四 " to "李四" and " /学生管理 " to "/学生管理".
    addTeacher(storedName, storedPassword, QStringLiteral(" 李四 "), QStringLiteral(" /学生管理 "));
    frmLogin window;
    window.show();
    const bool ok = login(window, typedName, typedPassword);
    if (message.isEmpty()) {
        QVERIFY(ok);
        QVERIFY(Messages::recorded().isEmpty());
        // Compared with the stored name, which in two of the rows differs from the typed one.
        QCOMPARE(ProcessValues::CurrentLoginName, storedName);
        QCOMPARE(ProcessValues::CurrentUserName, QStringLiteral("李四"));
        QCOMPARE(ProcessValues::CurrentRights, QStringLiteral("/学生管理"));
    } else {
        QVERIFY(!ok);
        QVERIFY(window.isVisible());
        // Comparing the whole list also proves that no second message followed.
        QCOMPARE(Messages::recorded(), QStringList{message});
        // A refused login must leave the values as init cleared them, without a half-filled
        // identity.
        QVERIFY(ProcessValues::CurrentLoginName.isEmpty());
        QVERIFY(ProcessValues::CurrentUserName.isEmpty());
    }
}

void tst_login::unknownNameKeepsTheWindowOpen()
{
    frmLogin window;
    window.show();
    // focusWidget() is null while no window of the program is active, so the focus check at the
    // end needs this wait.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QVERIFY(!login(window, QStringLiteral("nobody"), QStringLiteral("kvxrel")));
    QCOMPARE(Messages::recorded(), QStringList{QStringLiteral("没有这个登录名称！")});
    // This message carries the program's title, while the one for a wrong password is headed "登录".
    QCOMPARE(Messages::recordedTitles(), QStringList{AdminProgram::programTitle()});
    QVERIFY(window.isVisible());
    // The focus returns to the field that was wrong: the name here, the password in
    // wrongPasswordsAreRetried.
    QCOMPARE(QApplication::focusWidget(), window.loginname);
}

void tst_login::wrongPasswordsAreRetried()
{
    frmLogin window;
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // Three different wrong passwords in one window; each must add exactly one message and leave
    // the window usable for the next try.
    for (int attempt = 1; attempt <= 3; ++attempt) {
        QVERIFY(!login(window, QStringLiteral("aaa"), QStringLiteral("wrong%1").arg(attempt)));
        QCOMPARE(Messages::recorded().size(), attempt);
        QCOMPARE(Messages::recorded().last(), QStringLiteral("无效的密码，请重试!"));
        QCOMPARE(Messages::recordedTitles().last(), QStringLiteral("登录"));
        QVERIFY(window.isVisible());
        QCOMPARE(QApplication::focusWidget(), window.pw);
        // The whole password is selected, so the next key typed replaces it.
        QCOMPARE(window.pw->selectedText(), window.pw->text());
    }
    QVERIFY(login(window, QStringLiteral("aaa"), QStringLiteral("kvxrel")));
    // Still 3: the login that succeeds adds no message.
    QCOMPARE(Messages::recorded().size(), 3);
    QVERIFY(!window.isVisible());
}

void tst_login::storedPasswordThatIsNoHashIsRefused()
{
    // A database filled by other means with the password itself in pw.
    addTeacher(QStringLiteral("plain"), QString(), QStringLiteral("旧账号"), QVariant(),
               QStringLiteral("kvxrel"));
    frmLogin window;
    // The typed text equals the stored one exactly and is refused all the same, because pw counts
    // only as a hash. The teacher sees the ordinary message for a wrong password.
    QVERIFY(!login(window, QStringLiteral("plain"), QStringLiteral("kvxrel")));
    QCOMPARE(Messages::recorded(), QStringList{QStringLiteral("无效的密码，请重试!")});
}

void tst_login::nullRightsGiveEmptyRights()
{
    // No rights are passed, which leaves the column qx null.
    addTeacher(QStringLiteral("newbie"), QStringLiteral("newpass1"), QStringLiteral("新老师"));
    // Makes sure of the starting point: a null may arrive as an invalid QVariant or as a valid one
    // that is null, and either will do.
    QVERIFY(!teacherValue(QStringLiteral("newbie"), QStringLiteral("qx")).isValid() ||
            teacherValue(QStringLiteral("newbie"), QStringLiteral("qx")).isNull());
    // Something to be overwritten: if the login skipped a null column, these rights would stay
    // with the new user.
    ProcessValues::CurrentRights = QStringLiteral("left over");
    frmLogin window;
    QVERIFY(login(window, QStringLiteral("newbie"), QStringLiteral("newpass1")));
    QCOMPARE(ProcessValues::CurrentRights, QString());
    QCOMPARE(ProcessValues::CurrentUserName, QStringLiteral("新老师"));
}

void tst_login::quoteInTheNameIsHarmless()
{
    addTeacher(QStringLiteral("o'neil"), QStringLiteral("quote12"), QStringLiteral("欧尼尔"));
    frmLogin window;
    // Pasted into the SQL text, this name would turn the condition into one that holds for every
    // row. The message for an unknown name shows that it was compared as plain text.
    QVERIFY(!login(window, QStringLiteral("x' or '1'='1"), QStringLiteral("kvxrel")));
    QCOMPARE(Messages::recorded(), QStringList{QStringLiteral("没有这个登录名称！")});
    // The other half of the rule: a name that really contains a quote is found and kept unchanged.
    QVERIFY(login(window, QStringLiteral("o'neil"), QStringLiteral("quote12")));
    QCOMPARE(ProcessValues::CurrentLoginName, QStringLiteral("o'neil"));
}

void tst_login::cancelAndEscapeLeaveTheLoginUnsucceeded_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("取消") << false;
    QTest::newRow("Escape") << true;
}

void tst_login::cancelAndEscapeLeaveTheLoginUnsucceeded()
{
    QFETCH(bool, escape);
    frmLogin window;
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    if (escape)
        QTest::keyClick(window.loginname, Qt::Key_Escape);
    else
        QTest::mouseClick(window.Command2, Qt::LeftButton);
    // Checked as well as the result, because Rejected is 0, which is also what a dialog that has
    // not been closed yet returns.
    QVERIFY(!window.isVisible());
    QCOMPARE(window.result(), int(QDialog::Rejected));
    QVERIFY(!ProcessValues::LoginSucceeded);
    QVERIFY(Messages::recorded().isEmpty());
}

// Each Enter moves one step, from name to password to the button, and only the third press logs
// in. The offered name and password are used, so nothing has to be typed.
void tst_login::enterWalksThroughTheFieldsThenLogsIn()
{
    frmLogin window;
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    window.loginname->setFocus();
    QTest::keyClick(window.loginname, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), window.pw);
    QVERIFY(!ProcessValues::LoginSucceeded);
    // Key_Enter is the key of the number pad and Key_Return the main one; both have to move the
    // focus on.
    QTest::keyClick(window.pw, Qt::Key_Enter);
    QCOMPARE(QApplication::focusWidget(), window.Command1);
    QVERIFY(!ProcessValues::LoginSucceeded);
    QTest::keyClick(window.Command1, Qt::Key_Return);
    QVERIFY(ProcessValues::LoginSucceeded);
}

void tst_login::passwordChangeChecks_data()
{
    QTest::addColumn<QString>("oldText");
    QTest::addColumn<QString>("newText");
    QTest::addColumn<QString>("againText");
    QTest::addColumn<bool>("answerYes");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("passwordAfter"); // what logs in afterwards

    const QString tooShort = QStringLiteral("密码必须要6个以上字母！");
    const QString oldWrong = QStringLiteral("旧密码不正确!");
    const QString differ = QStringLiteral("新密码和再次输入的新密码不相同!");
    const QString ask = QStringLiteral("您确定修改密码吗?");
    const QString done = QStringLiteral("密码修改完毕!");
    const QString oldPw = QStringLiteral("kvxrel");

    // This row and the next mark the limit: five characters are refused, six are accepted.
    QTest::newRow("five characters refused") << oldPw << "abcde"
                                             << "abcde" << true << QStringList{tooShort} << oldPw;
    QTest::newRow("six characters accepted")
        << oldPw << "abcdef"
        << "abcdef" << true << QStringList{ask, done} << "abcdef";
    // The length is taken without outer blanks: "   abcde" has eight characters but counts as
    // five.
    QTest::newRow("five characters after blanks refused")
        << oldPw << "   abcde"
        << "   abcde" << true << QStringList{tooShort} << oldPw;
    // Nine characters typed, six counted, and "abcdef" logs in afterwards.
    QTest::newRow("blanks around six letters accepted")
        << oldPw << "  abcdef "
        << "  abcdef " << true << QStringList{ask, done} << "abcdef";
    QTest::newRow("six blanks refused") << oldPw << "      "
                                        << "      " << true << QStringList{tooShort} << oldPw;
    // Everything is wrong at once: too short, wrong old password, different repetition. Only the
    // first check may speak, so the order of the checks is fixed by this row and by the one for
    // the old password and the repetition below.
    QTest::newRow("length checked before the old password")
        << "wrong1"
        << "abc"
        << "xyz" << true << QStringList{tooShort} << oldPw;
    QTest::newRow("old password wrong") << "wrong1"
                                        << "abcdef"
                                        << "abcdef" << true << QStringList{oldWrong} << oldPw;
    QTest::newRow("old password checked before the repetition")
        << "wrong1"
        << "abcdef"
        << "abcdeg" << true << QStringList{oldWrong} << oldPw;
    QTest::newRow("repetition differs") << oldPw << "abcdef"
                                        << "abcdeg" << true << QStringList{differ} << oldPw;
    // The repetition is compared exactly as typed, although the hash would treat "Abcdef" and
    // "abcdef" as the same password.
    QTest::newRow("repetition differs in case only")
        << oldPw << "Abcdef"
        << "abcdef" << true << QStringList{differ} << oldPw;
    // A trailing blank counts here too, although the length check and the hash ignore it.
    QTest::newRow("repetition differs in a trailing blank")
        << oldPw << "abcdef"
        << "abcdef " << true << QStringList{differ} << oldPw;
    // The question is the last step before writing, so answering No leaves one message and the old
    // password in force.
    QTest::newRow("answer No writes nothing") << oldPw << "abcdef"
                                              << "abcdef" << false << QStringList{ask} << oldPw;
    // The old password is verified against its hash, which is blind to case
    // and to surrounding blanks, as the login is.
    QTest::newRow("old password typed in capitals with a blank")
        << "KVXREL "
        << "newpw77"
        << "newpw77" << true << QStringList{ask, done} << "newpw77";
}

void tst_login::passwordChangeChecks()
{
    QFETCH(QString, oldText);
    QFETCH(QString, newText);
    QFETCH(QString, againText);
    QFETCH(bool, answerYes);
    QFETCH(QStringList, messages);
    QFETCH(QString, passwordAfter);

    signInAs(QStringLiteral("aaa"));
    // Kept as the stored text, not as a password, to tell later whether the row was written at
    // all.
    const QString before = teacherValue(QStringLiteral("aaa"), QStringLiteral("pw")).toString();
    ChangePasswordForm window;
    QCOMPARE(window.windowTitle(), QStringLiteral("修改密码"));
    window.Text1->setText(oldText);
    window.Text2->setText(newText);
    window.Text3->setText(againText);
    // Queued before the click, because the question is asked while the click is being handled. In
    // the rows refused by a check no question appears, so the answer goes unused.
    Messages::setNextAnswers({answerYes});
    QTest::mouseClick(window.Command1, Qt::LeftButton);
    QCOMPARE(Messages::recorded(), messages);

    const QString after = teacherValue(QStringLiteral("aaa"), QStringLiteral("pw")).toString();
    // Hashes are salted, so storing the same password again would give another text. Equal texts
    // therefore prove that nothing was written, which verify alone could not show.
    if (passwordAfter == QLatin1String("kvxrel"))
        QCOMPARE(after, before);
    QVERIFY(PasswordHash::verify(passwordAfter, after));
    // After a change the old password must stop working, not merely be joined by the new one.
    if (passwordAfter != QLatin1String("kvxrel"))
        QVERIFY(!PasswordHash::verify(QStringLiteral("kvxrel"), after));

    // Only the password changed: the signed-in values stay.
    QCOMPARE(ProcessValues::CurrentLoginName, QStringLiteral("aaa"));
    // The update must touch pw alone; rights lost here would lock the first account out of its
    // windows.
    QCOMPARE(teacherValue(QStringLiteral("aaa"), QStringLiteral("qx")).toString(),
             firstAccountRights());
}

void tst_login::passwordChangeKeepsTheFields()
{
    signInAs(QStringLiteral("aaa"));
    ChangePasswordForm window;
    window.show();
    window.Text1->setText(QStringLiteral("kvxrel"));
    window.Text2->setText(QStringLiteral("second2"));
    window.Text3->setText(QStringLiteral("second2"));
    Messages::setNextAnswers({true});
    QTest::mouseClick(window.Command1, Qt::LeftButton);
    QCOMPARE(Messages::recorded().last(), QStringLiteral("密码修改完毕!"));
    // Unlike the login window, this one stays open after success and keeps all three texts, which
    // is what makes the second click below possible.
    QVERIFY(window.isVisible());
    QCOMPARE(window.Text1->text(), QStringLiteral("kvxrel"));
    QCOMPARE(window.Text2->text(), QStringLiteral("second2"));
    QCOMPARE(window.Text3->text(), QStringLiteral("second2"));

    // A second "保存" reads the row afresh: the old password no longer fits.
    Messages::clearRecorded();
    // No answer is queued: "kvxrel" is now checked against the hash of "second2" and fails before
    // the question is reached.
    QTest::mouseClick(window.Command1, Qt::LeftButton);
    QCOMPARE(Messages::recorded(), QStringList{QStringLiteral("旧密码不正确!")});

    // The new password logs in.
    frmLogin login;
    // this-> is needed because the local window named login hides the method. The password is
    // typed in capitals, which the hash must accept.
    QVERIFY(this->login(login, QStringLiteral("aaa"), QStringLiteral("SECOND2")));
}

void tst_login::passwordIsNeverStoredRecoverably()
{
    const QString password = QStringLiteral("Tr0ub4dor");
    // Both accounts start with the same password and are changed to the same one, so only the salt
    // can make their stored values differ.
    addTeacher(QStringLiteral("zhang"), QStringLiteral("initial1"), QStringLiteral("张老师"));
    addTeacher(QStringLiteral("zhao"), QStringLiteral("initial1"), QStringLiteral("赵老师"));
    for (const QString& name : {QStringLiteral("zhang"), QStringLiteral("zhao")}) {
        // Signs in before the window is built, so that each pass changes the password of its own
        // account.
        signInAs(name);
        ChangePasswordForm window;
        window.Text1->setText(QStringLiteral("initial1"));
        window.Text2->setText(password);
        window.Text3->setText(password);
        Messages::setNextAnswers({true});
        QTest::mouseClick(window.Command1, Qt::LeftButton);
        QCOMPARE(Messages::recorded().last(), QStringLiteral("密码修改完毕!"));
    }

    const QString first = teacherValue(QStringLiteral("zhang"), QStringLiteral("pw")).toString();
    const QString second = teacherValue(QStringLiteral("zhao"), QStringLiteral("pw")).toString();
    QVERIFY(PasswordHash::isHash(first));
    QVERIFY(PasswordHash::isHash(second));
    // Salted: the same password under two accounts is stored differently.
    QVERIFY(first != second);
    // No column of any teacher row holds the password in any letter case.
    QSqlQuery rows(Db::SharedConnection());
    // All columns are read, so one added later is searched as well.
    QVERIFY(rows.exec(QStringLiteral("select * from teacher")));
    while (rows.next())
        for (int c = 0; c < rows.record().count(); ++c) {
            const QString value = rows.value(c).toString();
            QVERIFY2(!value.contains(password, Qt::CaseInsensitive), qPrintable(value));
            // The replaced passwords must be gone too. The loop also passes the row of "aaa",
            // which still uses "kvxrel" and must hold it only as a hash.
            QVERIFY(!value.contains(QStringLiteral("initial1"), Qt::CaseInsensitive));
            QVERIFY(!value.contains(QStringLiteral("kvxrel"), Qt::CaseInsensitive));
        }
}

void tst_login::passwordChangeOfADeletedAccount()
{
    addTeacher(QStringLiteral("gone"), QStringLiteral("gone123"), QStringLiteral("离职"));
    signInAs(QStringLiteral("gone"));
    // Deleted after signing in, as when another user removes the account while its owner is still
    // at work.
    Db::exec(QStringLiteral("delete from teacher where loginname = ?"), {QStringLiteral("gone")});
    ChangePasswordForm window;
    window.Text1->setText(QStringLiteral("gone123"));
    window.Text2->setText(QStringLiteral("gone456"));
    window.Text3->setText(QStringLiteral("gone456"));
    Messages::setNextAnswers({true});
    QTest::mouseClick(window.Command1, Qt::LeftButton);
    // The texts would pass the length and repetition checks and a Yes is queued, yet the missing
    // row is reported without the question being asked.
    QCOMPARE(Messages::recorded(), QStringList{QStringLiteral("没有这个登录名称！")});
    // Only "aaa" is left: saving must not bring the deleted row back.
    QCOMPARE(rowCount(QStringLiteral("teacher")), 1);
}

void tst_login::passwordChangeEnterAndEscape()
{
    signInAs(QStringLiteral("aaa"));
    // On the heap, because WA_DeleteOnClose makes the window delete itself; a local variable would
    // then be destroyed twice.
    auto* window = new ChangePasswordForm;
    window->setAttribute(Qt::WA_DeleteOnClose);
    // Turns null when the window is destroyed, which the last check relies on; the plain pointer
    // would dangle.
    QPointer<ChangePasswordForm> alive(window);
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window));
    window->Text1->setFocus();
    // Typed key by key, not set with setText, so that the keyboard alone carries the whole change.
    QTest::keyClicks(window->Text1, QStringLiteral("kvxrel"));
    QTest::keyClick(window->Text1, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), window->Text2);
    QTest::keyClicks(window->Text2, QStringLiteral("enter12"));
    QTest::keyClick(window->Text2, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), window->Text3);
    QTest::keyClicks(window->Text3, QStringLiteral("enter12"));
    QTest::keyClick(window->Text3, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), window->Command1);
    // Three presses of Enter have only moved the focus; nothing may be checked or saved before the
    // button is reached.
    QVERIFY(Messages::recorded().isEmpty());
    Messages::setNextAnswers({true});
    QTest::keyClick(window->Command1, Qt::Key_Return);
    QCOMPARE(Messages::recorded(),
             (QStringList{QStringLiteral("您确定修改密码吗?"), QStringLiteral("密码修改完毕!")}));
    QVERIFY(
        PasswordHash::verify(QStringLiteral("enter12"),
                             teacherValue(QStringLiteral("aaa"), QStringLiteral("pw")).toString()));

    // The window is still open after the successful change, so Escape has something to close.
    QTest::keyClick(window->Text1, Qt::Key_Escape);
    // Deletion on close is left to the event loop, so the test waits for it instead of checking at
    // once.
    QTRY_VERIFY(alive.isNull());
}

QTEST_MAIN(tst_login)
#include "tst_login.moc"
