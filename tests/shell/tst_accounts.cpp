// The rights window and the teacher-account window: boxes read from and
// stored to qx exactly as the rights text is defined, accounts created with
// their checks in order, deleted after asking.
#include "ShellTestSupport.h"
#include "TestDatabase.h"

#include "common/db/Settings.h"
#include "common/util/Messages.h"
#include "examadmin/shell/AdminProgram.h"
#include "examadmin/shell/AdminWindows.h"
#include "examadmin/shell/LoginValues.h"
#include "examadmin/shell/QuanXian.h"
#include "examadmin/shell/inputteacher.h"
#include "examadmin/shell/mainform.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>

using namespace ShellTest;

// Drives the two windows with real clicks and keys, then compares the teacher table, the boxes and
// the recorded messages with what is expected. Qt Test runs init() before and cleanup() after each
// test function, and again for each data row, so accounts made by one case are not seen by the
// next. The tests count on a new database holding one account, aaa, with all six rights.
class tst_accounts : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    // QuanXian
    void rightsWindowLooksAsDesigned();
    // Qt Test pairs a function with its _data twin by name: the twin fills the table, then the
    // test runs once per row.
    void boxesStoreTheRightsText_data();
    void boxesStoreTheRightsText();
    void viewingATeacherReadsAndNormalises_data();
    void viewingATeacherReadsAndNormalises();
    void readCommandDoubleClickAndSaveCommand();
    void emptyTeacherTableStoresNothing();
    void accountChangedElsewhereIsNotOverwritten();
    void ownRightsChangeOnlyAtTheNextLogin();

    // inputteacher
    void accountWindowLooksAsDesigned();
    void createsAnAccount();
    void creationChecksInOrder_data();
    void creationChecksInOrder();
    void emptyLoginNameIsAcceptedOnce();
    void refusedAccountKeepsTheInput();
    void deletesAfterAsking();

private:
    // Selects the teacher's row in the grid with a click.
    static void select(DataGrid* grid, const QString& loginName);
    // These helpers stay outside the private slots section, because Qt Test would take a slot
    // there for a test.
    static QList<bool> boxes(const QuanXian& window);
    static void setBoxes(QuanXian& window, const QList<bool>& ticks);

    // Held by pointer so that init() can build a new database and cleanup() can destroy it while
    // the test object lives on.
    std::unique_ptr<TestDatabase> m_db;
};

// Puts the process-wide state back to its start. The database comes first, then the message
// recording that lets tests read what a window would have told the user.
void tst_accounts::init()
{
    m_db = std::make_unique<TestDatabase>();
    Messages::setProgramTitle(AdminProgram::programTitle());
    Messages::startRecording();
    // These values are static and outlive a test: createsAnAccount, for example, ends with a
    // signed-in user, which the next test must not inherit.
    ProcessValues::LoginSucceeded = false;
    ProcessValues::CurrentLoginName.clear();
    ProcessValues::CurrentUserName.clear();
    ProcessValues::CurrentRights.clear();
    mainform::setEndProgramHandler([] {});
}

// Runs after a failed test as well, so the recording and the handler set in init() do not leak
// into the next one. The database goes last.
void tst_accounts::cleanup()
{
    Messages::stopRecording();
    mainform::setEndProgramHandler({});
    m_db.reset();
}

// Finds the row by login name, so tests don't depend on the sort order. The grid must be shown,
// since the click goes to the cell's position on screen. A failed check returns from this helper
// only; the test is marked as failed, but the caller's next lines still run.
void tst_accounts::select(DataGrid* grid, const QString& loginName)
{
    const int row = gridRowOf(grid, QStringLiteral("loginname"), loginName);
    QVERIFY2(row >= 0, qPrintable(loginName));
    clickGridCell(grid, row);
    // Confirms that the click really moved the current row, on which the later checks of the boxes
    // depend.
    QCOMPARE(grid->currentRow(), row);
}

// The list follows the order of Check1, which rightsWindowLooksAsDesigned pins down: 0 考题管理, 1
// 学生管理, 2 员工设置, 3 后台管理, 4 系统管理, 5 考场监控.
QList<bool> tst_accounts::boxes(const QuanXian& window)
{
    QList<bool> out;
    for (QCheckBox* box : window.Check1)
        out << box->isChecked();
    return out;
}

// Clicks only the boxes that differ from the wanted state, since a click toggles. From all
// unticked, {true, false, false, true, false, false} clicks boxes 0 and 3 and leaves the rest
// alone. The list must not be longer than Check1.
void tst_accounts::setBoxes(QuanXian& window, const QList<bool>& ticks)
{
    for (int i = 0; i < ticks.size(); ++i)
        if (window.Check1.at(i)->isChecked() != ticks.at(i))
            QTest::mouseClick(window.Check1.at(i), Qt::LeftButton);
}

void tst_accounts::rightsWindowLooksAsDesigned()
{
    // This account has Null rights and joins aaa, which gives the two rows counted below.
    addTeacher(QStringLiteral("zhang"), QStringLiteral("zhang123"), QStringLiteral("张老师"));
    QuanXian window;
    // Watches the model for as long as the window lives and reports broken model rules, such as
    // wrong row signals, as test failures.
    QAbstractItemModelTester tester(window.DataGrid1->model(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(window.windowTitle(), QStringLiteral("权限管理"));
    QCOMPARE(gridHeadings(window.DataGrid1),
             (QStringList{QStringLiteral("登录名称"), QStringLiteral("姓名"),
                          QStringLiteral("教师证号")}));
    QCOMPARE(window.DataGrid1->model()->rowCount(), 2);
    QStringList captions;
    for (QCheckBox* box : window.Check1)
        captions << box->text();
    QCOMPARE(captions, (QStringList{QStringLiteral("考题管理"), QStringLiteral("学生管理"),
                                    QStringLiteral("员工设置"), QStringLiteral("后台管理"),
                                    QStringLiteral("系统管理"), QStringLiteral("考场监控")}));
    QCOMPARE(window.Command1->text(), QStringLiteral("读取权限"));
    QCOMPARE(window.Command2->text(), QStringLiteral("保存权限"));
    QCOMPARE(window.Command3->text(), QStringLiteral("退出"));

    // The boxes show the teacher the grid starts on.
    const QString loginOfFirst = window.DataGrid1->model()->index(0, 0).data().toString();
    // Either account may come first in the grid, so the expectation follows the one shown: aaa has
    // all six rights, while zhang's Null ticks nothing.
    const QList<bool> expected = loginOfFirst == QLatin1String("aaa")
                                     ? QList<bool>{true, true, true, true, true, true}
                                     : QList<bool>{false, false, false, false, false, false};
    QCOMPARE(boxes(window), expected);

    // Escape closes.
    window.show();
    // Key events need an active window, so the test waits for that before it sends Escape.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_Escape);
    QVERIFY(!window.isVisible());
}

void tst_accounts::boxesStoreTheRightsText_data()
{
    // The stored text is a slash and the caption for each ticked box, joined in box order. Boxes 0
    // and 3 therefore give "/考题管理" followed by "/后台管理".
    QTest::addColumn<QList<bool>>("ticks");
    QTest::addColumn<QString>("stored");
    QTest::newRow("考题管理 and 后台管理")
        << QList<bool>{true, false, false, true, false, false} << "/考题管理/后台管理";
    QTest::newRow("all six") << QList<bool>{true, true, true, true, true, true}
                             << "/考题管理/学生管理/员工设置/后台管理/系统管理/考场监控";
    QTest::newRow("员工设置 only")
        << QList<bool>{false, false, true, false, false, false} << "/员工设置";
    QTest::newRow("系统管理 only")
        << QList<bool>{false, false, false, false, true, false} << "/系统管理";
    // A proctor: the room monitor without the question bank.
    QTest::newRow("考场监控 only")
        << QList<bool>{false, false, false, false, false, true} << "/考场监控";
    QTest::newRow("考题管理 and 考场监控")
        << QList<bool>{true, false, false, false, false, true} << "/考题管理/考场监控";
}

// Goes from no rights to the row's ticks and back to none through clicks alone, and checks the
// database after each of the two steps. With several ticks the text is stored several times on the
// way; only the final one is compared.
void tst_accounts::boxesStoreTheRightsText()
{
    QFETCH(QList<bool>, ticks);
    QFETCH(QString, stored);
    addTeacher(QStringLiteral("zhang"), QStringLiteral("zhang123"), QStringLiteral("张老师"));
    QuanXian window;
    window.show();
    select(window.DataGrid1, QStringLiteral("zhang"));
    QCOMPARE(boxes(window), (QList<bool>{false, false, false, false, false, false}));

    // Each click stores at once: no save command needed.
    setBoxes(window, ticks);
    QCOMPARE(teacherValue(QStringLiteral("zhang"), QStringLiteral("qx")).toString(), stored);

    // Unticking them all stores the empty text, not Null.
    setBoxes(window, {false, false, false, false, false, false});
    const QVariant cleared = teacherValue(QStringLiteral("zhang"), QStringLiteral("qx"));
    // Null and empty text both turn into an empty string in toString(), so Null has to be ruled
    // out on its own.
    QVERIFY(!cleared.isNull());
    QCOMPARE(cleared.toString(), QString());
    // The other account was not touched.
    QCOMPARE(teacherValue(QStringLiteral("aaa"), QStringLiteral("qx")).toString(),
             firstAccountRights());
    QVERIFY(Messages::recorded().isEmpty());
}

void tst_accounts::viewingATeacherReadsAndNormalises_data()
{
    // The rows follow one rule: viewing a teacher rewrites qx only if the boxes change from those
    // of the teacher viewed before. What is rewritten is the normal form, with known captions in
    // box order and other words dropped.
    QTest::addColumn<QVariant>("previous"); // rights of the teacher viewed before
    QTest::addColumn<QVariant>("viewed");   // rights of the teacher then viewed
    QTest::addColumn<QList<bool>>("shown");
    QTest::addColumn<QVariant>("storedAfter"); // the viewed teacher's qx after viewing

    const QList<bool> none{false, false, false, false, false, false};
    const QString all = firstAccountRights();
    // No box changes between the two teachers, so the Null stays.
    QTest::newRow("Null after none") << QVariant() << QVariant() << none << QVariant();
    // All six boxes go from ticked to unticked, so the viewed teacher's Null is replaced by the
    // empty text.
    QTest::newRow("Null after all") << QVariant(all) << QVariant() << none << QVariant(QString());
    QTest::newRow("other words after none") << QVariant() << QVariant(QStringLiteral("管理员 全部"))
                                            << none << QVariant(QStringLiteral("管理员 全部"));
    // Box 0 goes off because the words match no caption, and that change replaces them with the
    // empty text. After a teacher without rights, as in the row above, the same words survive.
    QTest::newRow("other words after 考题管理")
        << QVariant(QStringLiteral("/考题管理")) << QVariant(QStringLiteral("管理员 全部")) << none
        << QVariant(QString());
    // Captions are found wherever they stand in the text. Boxes 0 and 4 come on, and the text is
    // stored again in box order with slashes.
    QTest::newRow("unordered words after none")
        << QVariant() << QVariant(QStringLiteral("系统管理,考题管理"))
        << QList<bool>{true, false, false, false, true, false}
        << QVariant(QStringLiteral("/考题管理/系统管理"));
    // Box 0 is ticked for both teachers, so the extra words remain in the database although they
    // are not in normal form.
    QTest::newRow("same boxes: nothing rewritten")
        << QVariant(QStringLiteral("/考题管理")) << QVariant(QStringLiteral("考题管理 以及其他"))
        << QList<bool>{true, false, false, false, false, false}
        << QVariant(QStringLiteral("考题管理 以及其他"));
    // Five boxes change here, but the text is in normal form already, so it reads the same
    // afterwards.
    QTest::newRow("all after 学生管理")
        << QVariant(QStringLiteral("/学生管理")) << QVariant(all)
        << QList<bool>{true, true, true, true, true, true} << QVariant(all);
    // The rights text written before the room monitor had its own right.
    QTest::newRow("the five areas after none")
        << QVariant() << QVariant(QStringLiteral("/考题管理/学生管理/员工设置/后台管理/系统管理"))
        << QList<bool>{true, true, true, true, true, false}
        << QVariant(QStringLiteral("/考题管理/学生管理/员工设置/后台管理/系统管理"));
    // Box 1 goes off while 0 and 5 come on, so the comma list is stored again as "/考题管理/考场监控".
    QTest::newRow("考场监控 before 考题管理 after 学生管理")
        << QVariant(QStringLiteral("/学生管理")) << QVariant(QStringLiteral("考场监控,考题管理"))
        << QList<bool>{true, false, false, false, false, true}
        << QVariant(QStringLiteral("/考题管理/考场监控"));
}

// The order of the two selections is the point of this test: the first sets the boxes that the
// second starts from, and only the second teacher's row is checked.
void tst_accounts::viewingATeacherReadsAndNormalises()
{
    QFETCH(QVariant, previous);
    QFETCH(QVariant, viewed);
    QFETCH(QList<bool>, shown);
    QFETCH(QVariant, storedAfter);
    addTeacher(QStringLiteral("before"), QStringLiteral("before1"), QStringLiteral("前一位"),
               previous);
    addTeacher(QStringLiteral("viewed"), QStringLiteral("viewed1"), QStringLiteral("这一位"),
               viewed);

    QuanXian window;
    window.show();
    select(window.DataGrid1, QStringLiteral("before"));
    select(window.DataGrid1, QStringLiteral("viewed"));
    QCOMPARE(boxes(window), shown);
    const QVariant after = teacherValue(QStringLiteral("viewed"), QStringLiteral("qx"));
    // Compared apart from the text, because "Null after none" and "Null after all" differ only in
    // this.
    QCOMPARE(after.isNull(), storedAfter.isNull());
    QCOMPARE(after.toString(), storedAfter.toString());
}

// Separates the three ways to read or store: the read command uses the list in memory, the save
// command writes the boxes, and a double-click reads the row into the boxes.
void tst_accounts::readCommandDoubleClickAndSaveCommand()
{
    addTeacher(QStringLiteral("zhang"), QStringLiteral("zhang123"), QStringLiteral("张老师"),
               QStringLiteral("/学生管理"));
    QuanXian window;
    window.show();
    select(window.DataGrid1, QStringLiteral("zhang"));
    QCOMPARE(boxes(window), (QList<bool>{false, true, false, false, false, false}));

    // Someone else grants a right meanwhile; "读取权限" shows the list as it
    // was read when the window opened.
    Db::exec(QStringLiteral("update teacher set qx = ? where loginname = ?"),
             {QStringLiteral("/系统管理"), QStringLiteral("zhang")});
    // With its signals blocked, box 1 can change without the window hearing of it, so nothing is
    // stored. The blocker lasts until the end of the function.
    const QSignalBlocker quiet(window.Check1.at(1)); // a box changed without the user
    window.Check1.at(1)->setChecked(false);
    QTest::mouseClick(window.Command1, Qt::LeftButton);
    // Box 1 is back from the list in memory, and box 4 stays off although the database now holds
    // 系统管理.
    QCOMPARE(boxes(window), (QList<bool>{false, true, false, false, false, false}));

    // "保存权限" stores the boxes as they stand; a double-click reads again.
    const int row =
        gridRowOf(window.DataGrid1, QStringLiteral("loginname"), QStringLiteral("zhang"));
    const QModelIndex cell = window.DataGrid1->model()->index(row, 1);
    // Puts back the rights that the window read, because a row changed since then is refused, as
    // accountChangedElsewhereIsNotOverwritten shows.
    Db::exec(QStringLiteral("update teacher set qx = ? where loginname = ?"),
             {QStringLiteral("/学生管理"), QStringLiteral("zhang")});
    QTest::mouseClick(window.Command2, Qt::LeftButton);
    QCOMPARE(teacherValue(QStringLiteral("zhang"), QStringLiteral("qx")).toString(),
             QStringLiteral("/学生管理"));
    // The double-click goes to the viewport at the centre of the cell, because that is the widget
    // which receives a grid's mouse events.
    QTest::mouseDClick(window.DataGrid1->viewport(), Qt::LeftButton, Qt::NoModifier,
                       window.DataGrid1->visualRect(cell).center());
    QCOMPARE(boxes(window), (QList<bool>{false, true, false, false, false, false}));
}

// With no current teacher, reading, ticking and saving must neither show a message nor create a
// row.
void tst_accounts::emptyTeacherTableStoresNothing()
{
    // This removes the first account too, so the window opens on an empty list.
    Db::exec(QStringLiteral("delete from teacher"));
    QuanXian window;
    window.show();
    QCOMPARE(window.DataGrid1->model()->rowCount(), 0);
    QTest::mouseClick(window.Command1, Qt::LeftButton);
    QCOMPARE(boxes(window), (QList<bool>{false, false, false, false, false, false}));
    QTest::mouseClick(window.Check1.at(0), Qt::LeftButton);
    // The tick holds on screen although there is no row to store it in; the read command below
    // clears it again.
    QVERIFY(window.Check1.at(0)->isChecked());
    QTest::mouseClick(window.Command2, Qt::LeftButton);
    QCOMPARE(rowCount(QStringLiteral("teacher")), 0);
    QTest::mouseClick(window.Command1, Qt::LeftButton);
    QCOMPARE(boxes(window), (QList<bool>{false, false, false, false, false, false}));
    QVERIFY(Messages::recorded().isEmpty());
}

// Covers two writers on one row. The other one changes pw while this window wants to write qx, so
// the conflict is noticed even though the two touch different columns.
void tst_accounts::accountChangedElsewhereIsNotOverwritten()
{
    addTeacher(QStringLiteral("zhang"), QStringLiteral("zhang123"), QStringLiteral("张老师"),
               QStringLiteral("/学生管理"));
    QuanXian window;
    window.show();
    select(window.DataGrid1, QStringLiteral("zhang"));

    // The teacher changes his password after the list was read.
    const QString newHash = PasswordHash::hash(QStringLiteral("changed1"));
    Db::exec(QStringLiteral("update teacher set pw = ? where loginname = ?"),
             {newHash, QStringLiteral("zhang")});
    // The click would store "/考题管理/学生管理", but the row no longer matches what the window read, so
    // the user gets a message instead.
    QTest::mouseClick(window.Check1.at(0), Qt::LeftButton);
    QCOMPARE(
        Messages::recorded(),
        QStringList{QStringLiteral("账号 zhang 在读出之后已被其他用户修改或删除，权限没有保存。")});
    // Neither side of the conflict is damaged: the new password stays and the old rights stay.
    QCOMPARE(teacherValue(QStringLiteral("zhang"), QStringLiteral("pw")).toString(), newHash);
    QCOMPARE(teacherValue(QStringLiteral("zhang"), QStringLiteral("qx")).toString(),
             QStringLiteral("/学生管理"));
    // The list was read again: the boxes show the stored rights, and the
    // next click is stored.
    QCOMPARE(window.DataGrid1->currentRow(),
             gridRowOf(window.DataGrid1, QStringLiteral("loginname"), QStringLiteral("zhang")));
    // The refused tick on box 0 is gone again, so the boxes match the database.
    QCOMPARE(boxes(window), (QList<bool>{false, true, false, false, false, false}));
    QTest::mouseClick(window.Check1.at(0), Qt::LeftButton);
    QCOMPARE(teacherValue(QStringLiteral("zhang"), QStringLiteral("qx")).toString(),
             QStringLiteral("/考题管理/学生管理"));
    // The accepted write changes the rights and must not bring back the old password hash from the
    // first reading.
    QCOMPARE(teacherValue(QStringLiteral("zhang"), QStringLiteral("pw")).toString(), newHash);
}

// Rights are taken over at login. Changing one's own account alters the table at once, but the
// running program keeps the values and menus it started with.
void tst_accounts::ownRightsChangeOnlyAtTheNextLogin()
{
    // Held by pointer so that the first main window can be destroyed before the second one is
    // built.
    auto window = std::make_unique<mainform>();
    {
        // Must exist before load(), which does not return while the login window is open; the
        // helper's timer answers from inside that modal loop.
        LoginAnswer answer(QStringLiteral("aaa"), QStringLiteral("kvxrel"));
        QVERIFY(window->load());
    }
    window->show();
    window->entry(QStringLiteral("quanxianguanli"))->trigger();
    auto* rights = AdminWindows::find<QuanXian>();
    QVERIFY(rights);
    // The clicks that follow need the window on screen.
    QVERIFY(QTest::qWaitForWindowExposed(rights));
    select(rights->DataGrid1, QStringLiteral("aaa"));
    QTest::mouseClick(rights->Check1.at(4), Qt::LeftButton); // 系统管理 off
    QTest::mouseClick(rights->Check1.at(0), Qt::LeftButton); // 考题管理 off
    QTest::mouseClick(rights->Check1.at(5), Qt::LeftButton); // 考场监控 off
    // Boxes 4, 0 and 5 went off one by one, and each click stored its result. Boxes 1, 2 and 3
    // remain and make up this text.
    QCOMPARE(teacherValue(QStringLiteral("aaa"), QStringLiteral("qx")).toString(),
             QStringLiteral("/学生管理/员工设置/后台管理"));

    // This run keeps its rights and menus.
    QCOMPARE(ProcessValues::CurrentRights, firstAccountRights());
    QVERIFY(window->xitongguanli->menuAction()->isVisible());
    QVERIFY(window->qiantaiyingye->menuAction()->isVisible());
    window.reset();

    // The next login has the new ones.
    mainform next;
    LoginAnswer again(QStringLiteral("aaa"), QStringLiteral("kvxrel"));
    QVERIFY(next.load());
    // Two menus that were visible in the first run are hidden now, while the two below remain with
    // the rights that were kept.
    QVERIFY(!next.xitongguanli->menuAction()->isVisible());
    QVERIFY(!next.qiantaiyingye->menuAction()->isVisible());
    QVERIFY(next.xueshengguanli->menuAction()->isVisible());
    QVERIFY(next.yingyeshezhi->menuAction()->isVisible());
}

void tst_accounts::accountWindowLooksAsDesigned()
{
    inputteacher window;
    QAbstractItemModelTester tester(window.DataGrid1->model(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(window.windowTitle(), QStringLiteral("输入教师资料"));
    QCOMPARE(window.pw->text(), QStringLiteral("907318"));
    // The initial password is shown in plain text, not as dots.
    QCOMPARE(window.pw->echoMode(), QLineEdit::Normal);
    // No gender is chosen beforehand: index -1 goes with an empty text.
    QCOMPARE(window.xingbie->currentIndex(), -1);
    QCOMPARE(window.xingbie->currentText(), QString());
    QCOMPARE(window.xingbie->count(), 2);
    QCOMPARE(window.xingbie->itemText(0), QStringLiteral("男"));
    QCOMPARE(window.xingbie->itemText(1), QStringLiteral("女"));
    QCOMPARE(window.Label6->text(), QStringLiteral("(只能使用英文字母或数字)"));
    QCOMPARE(
        window.Label7->text(),
        QStringLiteral("说明：请提醒老师在第一次登录系统后使用系统的修改密码功能来修改初始密码！"));
    QCOMPARE(window.Command1->text(), QStringLiteral("保存(&S)"));
    QCOMPARE(window.Command2->text(), QStringLiteral("删除(&D)"));
    QCOMPARE(window.Command3->text(), QStringLiteral("退出(&X)"));
    QCOMPARE(gridHeadings(window.DataGrid1),
             (QStringList{QStringLiteral("姓名"), QStringLiteral("登录名称"),
                          QStringLiteral("教师证号")}));
    // Column 1 holds the login name here, while in the rights window it is column 0.
    QCOMPARE(gridColumnTexts(window.DataGrid1, 1), QStringList{QStringLiteral("aaa")});

    // The initial password is a setting.
    Settings::setValue(Settings::Key::NewAccountPassword, QStringLiteral("start2024"));
    // The first window is already built with the old value, so a second one is needed to see the
    // new setting.
    inputteacher other;
    QCOMPARE(other.pw->text(), QStringLiteral("start2024"));

    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_Escape);
    QVERIFY(!window.isVisible());
}

// Follows one account from the form to the table, to the grid and through a login, so that what is
// stored is proved usable.
void tst_accounts::createsAnAccount()
{
    inputteacher window;
    QAbstractItemModelTester tester(window.DataGrid1->model(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    window.jiaoshizhenghao->setText(QStringLiteral("JS-001"));
    // The blanks around the name are dropped before storing; the queries below find the row as
    // "wangfang".
    window.loginname->setText(QStringLiteral("  wangfang  "));
    window.myname->setText(QStringLiteral("王芳"));
    window.xingbie->setCurrentIndex(1);
    // The capital letter and the trailing blank matter for the login at the end of this test.
    window.pw->setText(QStringLiteral("Start88 "));
    QTest::mouseClick(window.Command1, Qt::LeftButton);
    QVERIFY(Messages::recorded().isEmpty());

    QCOMPARE(rowCount(QStringLiteral("teacher")), 2);
    const QVariantList row = {
        teacherValue(QStringLiteral("wangfang"), QStringLiteral("jiaoshizhenghao")),
        teacherValue(QStringLiteral("wangfang"), QStringLiteral("chineseName")),
        teacherValue(QStringLiteral("wangfang"), QStringLiteral("xingbie"))};
    QCOMPARE(row, (QVariantList{QStringLiteral("JS-001"), QStringLiteral("王芳"),
                                QStringLiteral("女")}));
    const QVariant qx = teacherValue(QStringLiteral("wangfang"), QStringLiteral("qx"));
    // An account made in this window starts with empty rights, not Null, unlike one made by
    // addTeacher() without rights.
    QVERIFY(!qx.isNull());
    QCOMPARE(qx.toString(), QString());
    const QString pw = teacherValue(QStringLiteral("wangfang"), QStringLiteral("pw")).toString();
    QVERIFY(PasswordHash::isHash(pw));
    // Makes sure that the typed password is not part of the stored text in any mix of capitals.
    QVERIFY(!pw.contains(QStringLiteral("Start88"), Qt::CaseInsensitive));
    QCOMPARE(teacherValue(QStringLiteral("wangfang"), QStringLiteral("id")).toString().size(), 18);

    // The grid shows the new account at once.
    QCOMPARE(gridColumnTexts(window.DataGrid1, 1).count(QStringLiteral("wangfang")), 1);
    QCOMPARE(gridColumnTexts(window.DataGrid1, 0).count(QStringLiteral("王芳")), 1);

    // Ready for the next account: password and gender stay.
    QCOMPARE(window.jiaoshizhenghao->text(), QString());
    QCOMPARE(window.loginname->text(), QString());
    QCOMPARE(window.myname->text(), QString());
    QCOMPARE(window.pw->text(), QStringLiteral("Start88 "));
    QCOMPARE(window.xingbie->currentText(), QStringLiteral("女"));
    QCOMPARE(QApplication::focusWidget(), window.jiaoshizhenghao);

    // The account logs in with its password and no rights.
    frmLogin login;
    login.loginname->setText(QStringLiteral("wangfang"));
    // Typed as "Start88 " and accepted as "start88": the login ignores capitals and the trailing
    // blank.
    login.pw->setText(QStringLiteral("start88"));
    QTest::mouseClick(login.Command1, Qt::LeftButton);
    QVERIFY(ProcessValues::LoginSucceeded);
    QCOMPARE(ProcessValues::CurrentRights, QString());
    QCOMPARE(ProcessValues::CurrentUserName, QStringLiteral("王芳"));
}

// The rows cover the duplicate check, the length check and their order. Both work on trimmed text,
// and the name check ignores capitals.
void tst_accounts::creationChecksInOrder_data()
{
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message"); // empty: created

    const QString duplicate = QStringLiteral("已经存在相同的登录名称！");
    const QString tooShort = QStringLiteral("密码必须要6个以上字母！");
    QTest::newRow("same name") << "zhang"
                               << "abcdef" << duplicate;
    QTest::newRow("same name with blanks") << "  zhang "
                                           << "abcdef" << duplicate;
    QTest::newRow("same name in capitals") << "ZHANG"
                                           << "abcdef" << duplicate;
    // Both the name and the password are wrong here, and only the message about the name may
    // appear.
    QTest::newRow("name checked before the password") << "zhang"
                                                      << "abc" << duplicate;
    // The quote must reach the table as part of the name and not end a string in the SQL
    // statement.
    QTest::newRow("quote in the name") << "o'brien"
                                       << "abcdef"
                                       << "";
    // Six characters long as typed, but nothing is left after trimming.
    QTest::newRow("six blanks") << "li"
                                << "      " << tooShort;
    QTest::newRow("five letters") << "li"
                                  << "abcde" << tooShort;
    // Nine characters as typed, five after trimming, so still too short.
    QTest::newRow("five letters in blanks") << "li"
                                            << "  abcde  " << tooShort;
    // Six is the smallest length accepted.
    QTest::newRow("six letters") << "li"
                                 << "abcdef"
                                 << "";
    QTest::newRow("six letters and blanks") << "li"
                                            << "abcdef   "
                                            << "";
}

void tst_accounts::creationChecksInOrder()
{
    QFETCH(QString, login);
    QFETCH(QString, password);
    QFETCH(QString, message);
    addTeacher(QStringLiteral("zhang"), QStringLiteral("zhang123"), QStringLiteral("张老师"));
    inputteacher window;
    window.jiaoshizhenghao->setText(QStringLiteral("JS-9"));
    window.loginname->setText(login);
    window.myname->setText(QStringLiteral("新老师"));
    window.pw->setText(password);
    // This is 2 in practice, aaa and zhang; a created account raises it by one and a refused one
    // leaves it.
    const int before = rowCount(QStringLiteral("teacher"));
    QTest::mouseClick(window.Command1, Qt::LeftButton);

    if (message.isEmpty()) {
        QVERIFY(Messages::recorded().isEmpty());
        QCOMPARE(rowCount(QStringLiteral("teacher")), before + 1);
        // The name is looked up as it is stored, without the blanks around it.
        const QString stored = teacherValue(login.trimmed(), QStringLiteral("pw")).toString();
        // The password is checked as typed, so in "six letters and blanks" the trailing blanks
        // must not spoil the match.
        QVERIFY(PasswordHash::verify(password, stored));
        QCOMPARE(window.loginname->text(), QString());
    } else {
        // Comparing the whole list also proves that no second message followed the first.
        QCOMPARE(Messages::recorded(), QStringList{message});
        QCOMPARE(rowCount(QStringLiteral("teacher")), before);
        // The input stays as typed.
        QCOMPARE(window.loginname->text(), login);
        QCOMPARE(window.pw->text(), password);
        QCOMPARE(window.jiaoshizhenghao->text(), QStringLiteral("JS-9"));
        QCOMPARE(window.myname->text(), QStringLiteral("新老师"));
    }
}

void tst_accounts::refusedAccountKeepsTheInput()
{
    // Another computer holds the database while the account is written.
    TestDatabase::refuseWritesAsBusy(QStringLiteral("busy_teacher"), QStringLiteral("INSERT"),
                                     QStringLiteral("teacher"), QStringLiteral("1 = 1"));
    // The condition "1 = 1" holds for any row, so inserts into teacher are refused until
    // allowWrites() is called with the same name.
    inputteacher window;
    window.show();
    window.loginname->setText(QStringLiteral("wangfang"));
    window.myname->setText(QStringLiteral("王芳"));
    window.pw->setText(QStringLiteral("Start88"));
    QTest::mouseClick(window.Command1, Qt::LeftButton);
    QCOMPARE(Messages::recorded(),
             QStringList{QStringLiteral("数据库正被其他计算机使用，账号没有建立，请稍后再试。")});
    QCOMPARE(rowCount(QStringLiteral("teacher")), 1);
    // The name is still in its field, so the second click below can go ahead without typing
    // anything again.
    QCOMPARE(window.loginname->text(), QStringLiteral("wangfang"));

    // Once the database is free, the same input makes the account.
    TestDatabase::allowWrites(QStringLiteral("busy_teacher"), QStringLiteral("teacher"));
    // Drops the message of the refused attempt, so that the next check speaks for the second click
    // alone.
    Messages::clearRecorded();
    QTest::mouseClick(window.Command1, Qt::LeftButton);
    QVERIFY(Messages::recorded().isEmpty());
    QCOMPARE(rowCount(QStringLiteral("teacher")), 2);
}

// An empty login name is a name like others: the first account may have it, and a second one
// counts as a duplicate.
void tst_accounts::emptyLoginNameIsAcceptedOnce()
{
    inputteacher window;
    window.pw->setText(QStringLiteral("blank99"));
    QTest::mouseClick(window.Command1, Qt::LeftButton);
    QVERIFY(Messages::recorded().isEmpty());
    QCOMPARE(rowCount(QStringLiteral("teacher")), 2);
    // Three blanks trim to the empty name, which is taken by now. The password field keeps its
    // text after the first save, so the name alone is at fault.
    window.loginname->setText(QStringLiteral("   "));
    QTest::mouseClick(window.Command1, Qt::LeftButton);
    QCOMPARE(Messages::recorded(), QStringList{QStringLiteral("已经存在相同的登录名称！")});
    QCOMPARE(rowCount(QStringLiteral("teacher")), 2);

    // An empty login name selects it.
    frmLogin login;
    login.loginname->setText(QString());
    login.pw->setText(QStringLiteral("blank99"));
    QTest::mouseClick(login.Command1, Qt::LeftButton);
    // This is the real proof of the login: the empty CurrentLoginName below is also what init()
    // leaves behind.
    QVERIFY(ProcessValues::LoginSucceeded);
    QCOMPARE(ProcessValues::CurrentLoginName, QString());
}

void tst_accounts::deletesAfterAsking()
{
    addTeacher(QStringLiteral("zhang"), QStringLiteral("zhang123"), QStringLiteral("张老师"));
    addTeacher(QStringLiteral("li"), QStringLiteral("li12345"), QStringLiteral("李老师"));
    // Sets the signed-in user directly, so that the test can delete that very account without
    // going through a login.
    ProcessValues::CurrentLoginName = QStringLiteral("zhang");
    ProcessValues::CurrentUserName = QStringLiteral("张老师");
    inputteacher window;
    QAbstractItemModelTester tester(window.DataGrid1->model(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    window.show();
    select(window.DataGrid1, QStringLiteral("zhang"));

    // The answer has to be queued before the click, because the question is asked and answered
    // within it.
    Messages::setNextAnswers({false});
    QTest::mouseClick(window.Command2, Qt::LeftButton);
    QCOMPARE(Messages::recorded(), QStringList{QStringLiteral("您确认删除当前纪录吗？")});
    // All three accounts, aaa, zhang and li, are still there after the refusal.
    QCOMPARE(rowCount(QStringLiteral("teacher")), 3);

    // The signed-in teacher's own account may go; he stays signed in.
    Messages::clearRecorded();
    Messages::setNextAnswers({true});
    QTest::mouseClick(window.Command2, Qt::LeftButton);
    QCOMPARE(Messages::recorded(), QStringList{QStringLiteral("您确认删除当前纪录吗？")});
    QCOMPARE(rowCount(QStringLiteral("teacher")), 2);
    // A query that finds no row gives an invalid value, which shows that this account is gone; li,
    // checked next, must still be found.
    QVERIFY(!teacherValue(QStringLiteral("zhang"), QStringLiteral("id")).isValid());
    QVERIFY(teacherValue(QStringLiteral("li"), QStringLiteral("id")).isValid());
    QCOMPARE(window.DataGrid1->model()->rowCount(), 2);
    QVERIFY(!gridColumnTexts(window.DataGrid1, 1).contains(QStringLiteral("zhang")));
    QCOMPARE(ProcessValues::CurrentUserName, QStringLiteral("张老师"));

    // With no rows, nothing is asked.
    Db::exec(QStringLiteral("delete from teacher"));
    // A new window is opened so that its list is read from the emptied table.
    inputteacher empty;
    Messages::clearRecorded();
    QTest::mouseClick(empty.Command2, Qt::LeftButton);
    QVERIFY(Messages::recorded().isEmpty());
}

// Supplies main() with a QApplication, which the widgets need. The moc file is included below
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(tst_accounts)
#include "tst_accounts.moc"
