// The main window: the login while it loads, its title, the menus and the
// quick-start buttons for the rights of the signed-in teacher, windows that
// exist once, the about box, the help, and the exit.
#include "SaveQuestionAnswers.h"
#include "ShellTestSupport.h"
#include "TestDatabase.h"

#include "common/app/frmSplash.h"
#include "common/db/IncomingFile.h"
#include "common/db/Settings.h"
#include "common/util/Messages.h"
#include "examadmin/shell/AdminProgram.h"
#include "examadmin/shell/AdminWindows.h"
#include "examadmin/shell/ChangePasswordForm.h"
#include "examadmin/shell/HelpViewer.h"
#include "examadmin/shell/LoginValues.h"
#include "examadmin/shell/WindowCatalog.h"
#include "examadmin/shell/mainform.h"
#include "examadmin/shell/xitongshezhiForm.h"

#include <QAction>
#include <QCheckBox>
#include <QDirIterator>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTextBrowser>

using namespace ShellTest;

// Exercises a real main window against a database that is made new for each test and each data
// row. Most tests get their window from loadAs, which signs in through the login, then set off
// menu entries or buttons, look for the opened window through AdminWindows and read what was
// reported from Messages. The signed-in user, the message recorder, the end-program handler and
// the help folder belong to the whole process, so init puts them into a known state and the tests
// rely on that. The settings tests build their form directly, without a login.
class tst_mainform : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void loadRunsTheLoginAndSetsTheTitle_data();
    void loadRunsTheLoginAndSetsTheTitle();
    void abandonedLoginEndsTheProgram();
    void menuBarHoldsEveryEntry();
    void menusAndButtonsFollowTheRights_data();
    void menusAndButtonsFollowTheRights();
    void roomMonitorFollowsItsOwnRight_data();
    void roomMonitorFollowsItsOwnRight();
    void withoutARightNoPathOpensItsWindows();
    void windowsExistOnceAndComeForward();
    void exitEndsAtOnceWithoutAQuestion();
    void aboutBoxIsTheSplashShownModally();
    void helpOpensInAWindowOfItsOwn();
    void missingHelpNamesThePath();
    void helpPagesLinkToPagesThatExist();
    void helpDescribesEveryMenuEntry();
    void settingsWindowShowsAndStoresTheSettings();
    void settingsWindowRefusesBadValues_data();
    void settingsWindowRefusesBadValues();
    void settingsWindowShowsAndStoresTheLimits();
    void settingsWindowAsksBeforeDroppingChanges_data();
    void settingsWindowAsksBeforeDroppingChanges();

private:
    // A main window loaded with a login as that account.
    std::unique_ptr<mainform> loadAs(const QString& loginName, const QString& password);
    static QList<QMenu*> managedMenus(mainform& window);

    // Owned here and replaced for each run. The windows in the tests are local variables, so they
    // are destroyed before cleanup takes the database away.
    std::unique_ptr<TestDatabase> m_db;
    // Counts the calls of the end-program handler that init installs. The handler does nothing but
    // count, so a test can ask for the exit and carry on.
    int m_endRequests = 0;
};

// QtTest calls this before each test function and again before each data row, so a row starts with
// a new database and nobody signed in. What a row adds, such as a teacher or a setting, is not
// there for the next one.
void tst_mainform::init()
{
    m_db = std::make_unique<TestDatabase>();
    Messages::setProgramTitle(AdminProgram::programTitle());
    // Everything reported from here on is kept in a list. Tests compare that list as a whole, so
    // an unexpected extra message fails them too.
    Messages::startRecording();
    ProcessValues::CurrentLoginName.clear();
    ProcessValues::CurrentUserName.clear();
    ProcessValues::CurrentRights.clear();
    m_endRequests = 0;
    mainform::setEndProgramHandler([this] { ++m_endRequests; });
    // Undoes the folder set by missingHelpNamesThePath; without this, tests that run after it
    // would look for the help in its temporary folder.
    mainform::setHelpFolder(QString());
}

// Runs after a failed check as well, because a failing QVERIFY or QCOMPARE merely returns from the
// test function. The handler is taken away here since it holds a pointer to this object.
void tst_mainform::cleanup()
{
    Messages::stopRecording();
    mainform::setEndProgramHandler({});
    m_db.reset();
}

// Gives null when the login was not answered or load() refused, and leaves the check to the
// caller. QVERIFY cannot be used here: on failure it returns without a value, which a function
// with a result does not allow. The caller owns the window, which is loaded but not yet shown.
std::unique_ptr<mainform> tst_mainform::loadAs(const QString& loginName, const QString& password)
{
    auto window = std::make_unique<mainform>();
    // Has to be in place before load(), because the login runs inside that call and needs somebody
    // to fill it in.
    LoginAnswer answer(loginName, password);
    const bool loaded = window->load();
    if (!answer.answered() || !loaded)
        return nullptr;
    return window;
}

// The order is that of the menu bar and of the "menus" column in
// menusAndButtonsFollowTheRights_data, which is compared index by index. Changing it here means
// changing the rows there.
QList<QMenu*> tst_mainform::managedMenus(mainform& window)
{
    return {window.qiantaiyingye, window.xueshengguanli, window.yingyeshezhi, window.xitongguanli};
}

// The title is made of the program name, the edition and the user's name. The mode picks the
// edition: "dj" gives 单机版 and "wl" gives 网络版. The name shown is the teacher's own and not the
// login name, so "zhang" appears as 张老师.
void tst_mainform::loadRunsTheLoginAndSetsTheTitle_data()
{
    QTest::addColumn<QString>("loginName");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("mode");
    QTest::newRow("first start") << "aaa"
                                 << "kvxrel"
                                 << QStringLiteral(
                                        "Zelbrin网上考试管理系统 单机版   当前用户：系统管理员")
                                 << "dj";
    QTest::newRow("张老师") << "zhang"
                            << "zhang123"
                            << QStringLiteral("Zelbrin网上考试管理系统 单机版   当前用户：张老师")
                            << "dj";
    QTest::newRow("张老师 on the server")
        << "zhang"
        << "zhang123" << QStringLiteral("Zelbrin网上考试管理系统 网络版   当前用户：张老师")
        << "wl";
}

void tst_mainform::loadRunsTheLoginAndSetsTheTitle()
{
    QFETCH(QString, loginName);
    QFETCH(QString, password);
    QFETCH(QString, title);
    QFETCH(QString, mode);
    // Added in each row, also in the one that signs in as the first account. The login must go on
    // offering the first account although a second one exists.
    addTeacher(QStringLiteral("zhang"), QStringLiteral("zhang123"), QStringLiteral("张老师"),
               QString());
    ProcessValues::DatabaseMode = mode;
    // The mode is a process-wide value that init does not touch. The guard puts it back even when
    // a check fails and leaves the function early; otherwise the network mode would leak into
    // later tests.
    const auto restoreMode =
        qScopeGuard([] { ProcessValues::DatabaseMode = QStringLiteral("dj"); });

    mainform window;
    QCOMPARE(window.windowTitle(), QStringLiteral("Zelbrin网上考试管理系统"));
    LoginAnswer answer(loginName, password);
    QVERIFY(window.load());
    QVERIFY(answer.answered());
    // The login offered the first account.
    QCOMPARE(answer.prefilledName(), QStringLiteral("aaa"));
    // The offered password is that of the first account, whichever account the row then signs in
    // with.
    QCOMPARE(answer.prefilledPassword(), QStringLiteral("kvxrel"));
    // load() prepares the window but does not show it. Tests that need it on screen call show()
    // themselves.
    QVERIFY(!window.isVisible());
    QCOMPARE(window.windowTitle(), title);
    // QCOMPARE wants the same type on both sides, hence the qint16 around the zero.
    QCOMPARE(window.tickCount(), qint16(0));
}

// Covers both ways to leave the login without success: giving up at once, and giving up after a
// refused password. In both cases load() answers false, and in the first the title is checked to
// have gained no edition or user name.
void tst_mainform::abandonedLoginEndsTheProgram()
{
    mainform window;
    // The last argument makes the helper give up the login instead of filling it in, so the two
    // names can stay empty.
    LoginAnswer answer(QString(), QString(), true);
    QVERIFY(!window.load());
    QVERIFY(answer.answered());
    QVERIFY(!ProcessValues::LoginSucceeded);
    QCOMPARE(window.windowTitle(), QStringLiteral("Zelbrin网上考试管理系统"));

    // A refused password leaves the login open; giving up then ends too.
    mainform again;
    LoginAnswer wrong(QStringLiteral("aaa"), QStringLiteral("guess"));
    QVERIFY(!again.load());
    // The list covers both halves of the test. One single message therefore also shows that giving
    // up at once reported nothing.
    QCOMPARE(Messages::recorded(), QStringList{QStringLiteral("无效的密码，请重试!")});
}

// Compares object names together with captions, in order, because other code finds entries by the
// name while the user sees the caption. It signs in as the first account, which holds the right
// for each managed menu.
void tst_mainform::menuBarHoldsEveryEntry()
{
    const auto window = loadAs(QStringLiteral("aaa"), QStringLiteral("kvxrel"));
    QVERIFY(window);

    QStringList bar;
    // An action that opens a menu is identified by the menu's object name, a plain one by its own.
    // So the exit, which has no menu, gives "tuichu=退出".
    for (QAction* a : window->menuBar()->actions())
        bar << (a->menu() ? a->menu()->objectName() : a->objectName()) + QLatin1Char('=') +
                   a->text();
    QCOMPARE(bar,
             (QStringList{QStringLiteral("qiantaiyingye=考题管理"),
                          QStringLiteral("xueshengguanli=学生管理"),
                          QStringLiteral("yingyeshezhi=后台管理"),
                          QStringLiteral("xitongguanli=系统管理"),
                          QStringLiteral("bangzhuxinxi=帮助信息"), QStringLiteral("tuichu=退出")}));

    auto entries = [](QMenu* menu) {
        QStringList out;
        for (QAction* a : menu->actions())
            out << a->objectName() + QLatin1Char('=') + a->text();
        return out;
    };
    // actions() also returns hidden entries, which is why 考场监控 is followed here by the schedule
    // entry that the user does not see.
    QCOMPARE(entries(window->qiantaiyingye),
             (QStringList{QStringLiteral("kaotimuluguanli=录入试卷目录"),
                          QStringLiteral("chaxunkaoti=查询考题目录并录入试题"),
                          QStringLiteral("chaxunshiti=查询试题资料"),
                          QStringLiteral("shitibianxiesucai=试题制作素材管理"),
                          QStringLiteral("kaoshi=查询考试信息和评卷"),
                          QStringLiteral("kaochangjiankong=考场监控"),
                          QStringLiteral("kaoshirichenganpai=考试日程安排")}));
    QCOMPARE(entries(window->xueshengguanli),
             (QStringList{QStringLiteral("xueshengziliaoguanli=学生资料录入"),
                          QStringLiteral("xueshengzhuangkuangguangli=学生资料管理"),
                          QStringLiteral("daoruxuesheng=导入学生"),
                          QStringLiteral("xueshengkaoshichengjiluru=学生非网上考试成绩录入"),
                          QStringLiteral("dayinzhunkaozhen=打印准考证")}));
    QCOMPARE(entries(window->yingyeshezhi), (QStringList{QStringLiteral("yuangognshezhi=教师设置"),
                                                         QStringLiteral("bumenfenxi=年级设置"),
                                                         QStringLiteral("bancishezhi=班级设置"),
                                                         QStringLiteral("shezhizhuanye=专业设置"),
                                                         QStringLiteral("shujuguanli=课程设置")}));
    QCOMPARE(entries(window->xitongguanli),
             (QStringList{QStringLiteral("quanxianguanli=权限管理"),
                          QStringLiteral("xitongshezhi=系统设置"),
                          QStringLiteral("beifenshujuku=备份数据库"),
                          QStringLiteral("huifushujuku=恢复数据库")}));
    QCOMPARE(entries(window->bangzhuxinxi),
             (QStringList{QStringLiteral("about_sytem=关于本软件系统"),
                          QStringLiteral("system_help=系统使用帮助")}));

    // The schedule entry is hidden and cannot be chosen; the admission
    // tickets have no action.
    QAction* schedule = window->entry(QStringLiteral("kaoshirichenganpai"));
    QVERIFY(!schedule->isVisible());
    QVERIFY(!schedule->isEnabled());
    QVERIFY(!window->entry(QStringLiteral("dayinzhunkaozhen"))->isEnabled());

    // An entry whose window is not part of the program yet is present but
    // disabled; one whose window exists is enabled for the right.
    for (QMenu* menu : managedMenus(*window))
        for (QAction* a : menu->actions()) {
            // These two stay disabled whatever the rights, so the rule checked below does not hold
            // for them.
            if (a == schedule || a->objectName() == QLatin1String("dayinzhunkaozhen"))
                continue;
            // The property carries the name of the window that the entry opens. As this account
            // has the rights, the catalog alone decides whether the entry is enabled.
            const QString windowName = a->property("examWindow").toString();
            QVERIFY2(!windowName.isEmpty(), qPrintable(a->objectName()));
            QCOMPARE(a->isEnabled(), WindowCatalog::exists(windowName));
        }

    // Other tests address the buttons by their index, so the order matters: 0 to 2 belong to 考题管理,
    // 3 and 4 to 学生管理, 5 to 后台管理, 6 is the password change and 7 the exit.
    QStringList buttons;
    for (QPushButton* b : window->Command1)
        buttons << b->text();
    QCOMPARE(buttons, (QStringList{QStringLiteral("录入试卷目录"), QStringLiteral("录入试题"),
                                   QStringLiteral("网上评卷"), QStringLiteral("学生资料录入"),
                                   QStringLiteral("学生资料管理"), QStringLiteral("课程设置"),
                                   QStringLiteral("修改密码"), QStringLiteral("退出")}));
}

// A right counts when the menu's full caption occurs anywhere in the rights text; slashes are not
// needed. "可以后台管理吗" therefore grants 后台管理, while "/考题/管理" grants nothing because the slash splits
// the caption. Null and empty text grant nothing. 系统管理 has no button of its own, so in the row
// that pairs it with 考题管理 just the first three buttons are on.
void tst_mainform::menusAndButtonsFollowTheRights_data()
{
    QTest::addColumn<QVariant>("rights");
    QTest::addColumn<QList<bool>>("menus");   // 考题管理 学生管理 后台管理 系统管理
    QTest::addColumn<QList<bool>>("buttons"); // rights of buttons 0-5 granted

    const QList<bool> none{false, false, false, false};
    QTest::newRow("Null") << QVariant() << none
                          << QList<bool>{false, false, false, false, false, false};
    QTest::newRow("empty") << QVariant(QString()) << none
                           << QList<bool>{false, false, false, false, false, false};
    QTest::newRow("none of the captions") << QVariant(QStringLiteral("/员工设置/考题/管理")) << none
                                          << QList<bool>{false, false, false, false, false, false};
    QTest::newRow("考题管理 and 系统管理")
        << QVariant(QStringLiteral("/考题管理/系统管理")) << QList<bool>{true, false, false, true}
        << QList<bool>{true, true, true, false, false, false};
    QTest::newRow("学生管理 without a slash")
        << QVariant(QStringLiteral("学生管理")) << QList<bool>{false, true, false, false}
        << QList<bool>{false, false, false, true, true, false};
    QTest::newRow("后台管理 among other words")
        << QVariant(QStringLiteral("可以后台管理吗")) << QList<bool>{false, false, true, false}
        << QList<bool>{false, false, false, false, false, true};
    QTest::newRow("all") << QVariant(firstAccountRights()) << QList<bool>{true, true, true, true}
                         << QList<bool>{true, true, true, true, true, true};
}

void tst_mainform::menusAndButtonsFollowTheRights()
{
    QFETCH(QVariant, rights);
    QFETCH(QList<bool>, menus);
    QFETCH(QList<bool>, buttons);
    addTeacher(QStringLiteral("li"), QStringLiteral("li12345"), QStringLiteral("李老师"), rights);
    const auto window = loadAs(QStringLiteral("li"), QStringLiteral("li12345"));
    QVERIFY(window);

    const QList<QMenu*> managed = managedMenus(*window);
    for (int i = 0; i < managed.size(); ++i) {
        // Whether a menu stands in the bar is a property of its menuAction. The QMenu itself is a
        // popup and is not visible until it is opened.
        QCOMPARE(managed.at(i)->menuAction()->isVisible(), menus.at(i));
        // A hidden menu's entries cannot be reached by any shortcut either.
        if (!menus.at(i))
            for (QAction* a : managed.at(i)->actions())
                QVERIFY2(!a->isEnabled(), qPrintable(a->objectName()));
    }
    QVERIFY(window->bangzhuxinxi->menuAction()->isVisible());
    QVERIFY(window->tuichu->isVisible());
    QVERIFY(window->tuichu->isEnabled());
    QVERIFY(window->entry(QStringLiteral("about_sytem"))->isEnabled());
    QVERIFY(window->entry(QStringLiteral("system_help"))->isEnabled());

    // Buttons are always shown; those standing for a menu follow its right.
    for (QPushButton* b : window->Command1)
        QVERIFY(!b->isHidden());
    for (int i = 0; i < 6; ++i) {
        // A button needs two things at once, the right from the row and a window that the catalog
        // knows. With the right but without such a window it stays disabled.
        const QString windowName = window->Command1.at(i)->property("examWindow").toString();
        QCOMPARE(window->Command1.at(i)->isEnabled(),
                 buttons.at(i) && WindowCatalog::exists(windowName));
    }
    // The last two buttons stand for no menu, so they are expected to work in the rows without any
    // right as well.
    QVERIFY(window->Command1.at(6)->isEnabled());
    QVERIFY(window->Command1.at(7)->isEnabled());

    // "修改密码" works whatever the rights.
    QTest::mouseClick(window->Command1.at(6), Qt::LeftButton);
    QVERIFY(AdminWindows::find<ChangePasswordForm>());
}

// Two rights bear on the same menu: either one makes 考题管理 visible, but each enables just its own
// entries. With "/考场监控" alone the menu is shown, the monitor works and the question bank entries
// are disabled. With "/考题管理" alone it is the other way round. As with the menus, the caption has
// to occur unbroken, so "/考场/监控/考题" gives neither.
void tst_mainform::roomMonitorFollowsItsOwnRight_data()
{
    QTest::addColumn<QVariant>("rights");
    QTest::addColumn<bool>("menuShown");    // "考题管理"
    QTest::addColumn<bool>("monitor");      // its entry "考场监控" works
    QTest::addColumn<bool>("questionBank"); // its other entries work

    QTest::newRow("考场监控 only: a proctor")
        << QVariant(QStringLiteral("/考场监控")) << true << true << false;
    QTest::newRow("考题管理 only")
        << QVariant(QStringLiteral("/考题管理")) << true << false << true;
    QTest::newRow("考题管理 and 考场监控")
        << QVariant(QStringLiteral("/考题管理/考场监控")) << true << true << true;
    QTest::newRow("the first account") << QVariant(firstAccountRights()) << true << true << true;
    QTest::newRow("考场监控 with 学生管理, no slash")
        << QVariant(QStringLiteral("学生管理考场监控")) << true << true << false;
    QTest::newRow("学生管理 only")
        << QVariant(QStringLiteral("/学生管理")) << false << false << false;
    QTest::newRow("parts of the caption")
        << QVariant(QStringLiteral("/考场/监控/考题")) << false << false << false;
    QTest::newRow("Null") << QVariant() << false << false << false;
}

void tst_mainform::roomMonitorFollowsItsOwnRight()
{
    QFETCH(QVariant, rights);
    QFETCH(bool, menuShown);
    QFETCH(bool, monitor);
    QFETCH(bool, questionBank);
    addTeacher(QStringLiteral("jian"), QStringLiteral("jian123"), QStringLiteral("监考老师"),
               rights);
    const auto window = loadAs(QStringLiteral("jian"), QStringLiteral("jian123"));
    QVERIFY(window);

    QCOMPARE(window->qiantaiyingye->menuAction()->isVisible(), menuShown);
    QAction* entry = window->entry(QStringLiteral("kaochangjiankong"));
    QCOMPARE(entry->isEnabled(), monitor);
    // The five entries that depend on 考题管理. The schedule entry of the same menu is left out
    // because it is disabled under any rights.
    for (const char* control :
         {"kaotimuluguanli", "chaxunkaoti", "chaxunshiti", "shitibianxiesucai", "kaoshi"})
        QVERIFY2(window->entry(QString::fromLatin1(control))->isEnabled() == questionBank, control);
    // The quick-start buttons of the question bank follow its right, never
    // the monitor's.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(window->Command1.at(i)->isEnabled(), questionBank);

    // Choosing the entry opens the monitor exactly with the right; without
    // it no path opens it.
    entry->activate(QAction::Trigger);
    // Comparing "was found" with the expected right checks both directions in one line: the window
    // must open with the right and must not open without it. The next pair does the same for an
    // entry of the question bank, so that neither right stands in for the other.
    QCOMPARE(AdminWindows::find(QStringLiteral("kaoshijiankong")) != nullptr, monitor);
    window->entry(QStringLiteral("kaoshi"))->activate(QAction::Trigger);
    QCOMPARE(AdminWindows::find(QStringLiteral("chaxunkaoshiform")) != nullptr, questionBank);
}

// The teacher holds 学生管理 and nothing else. The entries tried come from the two menus 系统管理 and
// 后台管理, both of which are hidden from this account.
void tst_mainform::withoutARightNoPathOpensItsWindows()
{
    addTeacher(QStringLiteral("li"), QStringLiteral("li12345"), QStringLiteral("李老师"),
               QStringLiteral("/学生管理"));
    const auto window = loadAs(QStringLiteral("li"), QStringLiteral("li12345"));
    QVERIFY(window);
    for (const char* control : {"quanxianguanli", "xitongshezhi", "beifenshujuku", "huifushujuku",
                                "yuangognshezhi", "shujuguanli", "bancishezhi"}) {
        QAction* a = window->entry(QString::fromLatin1(control));
        a->trigger();
        a->activate(QAction::Trigger);
        // The property names the window that the entry would open, so the lookup asks for exactly
        // that one and no list of window names has to be kept here.
        QVERIFY2(!AdminWindows::find(a->property("examWindow").toString()), control);
    }
    QTest::mouseClick(window->Command1.at(5), Qt::LeftButton);
    QVERIFY(!AdminWindows::find(QStringLiteral("inputkebie")));
    // A last sweep over the top-level widgets of the application. It also catches a window, or a
    // dialog, that came up without being known to AdminWindows.
    for (QWidget* w : QApplication::topLevelWidgets())
        QVERIFY2(!w->isVisible() || w == window.get(), qPrintable(w->objectName()));
}

void tst_mainform::windowsExistOnceAndComeForward()
{
    const auto window = loadAs(QStringLiteral("aaa"), QStringLiteral("kvxrel"));
    QVERIFY(window);
    window->show();
    // Minimising and activating need a window that is really on screen, so the test waits until
    // the window system has exposed it.
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));

    QTest::mouseClick(window->Command1.at(6), Qt::LeftButton);
    auto* first = AdminWindows::find<ChangePasswordForm>();
    QVERIFY(first);
    QVERIFY(first->isVisible());
    QCOMPARE(first->parentWidget(), window.get());
    // Minimised first, so that the second click has to do more than find the existing window: it
    // must also restore it.
    first->showMinimized();
    QTest::mouseClick(window->Command1.at(6), Qt::LeftButton);
    QCOMPARE(AdminWindows::find<ChangePasswordForm>(), first);
    QVERIFY(!first->isMinimized());
    // The form is a child of the main window, as checked above, so a second copy would be counted
    // here even if AdminWindows returned the first.
    QCOMPARE(window->findChildren<ChangePasswordForm*>().size(), 1);

    // Closed, it is gone; opening it again makes a new one.
    QPointer<ChangePasswordForm> closed(first);
    // QPointer turns null when its object is deleted. That happens some time after close()
    // returns, so the check is repeated while events are processed. The next click must not come
    // earlier, or it could meet the old form.
    first->close();
    QTRY_VERIFY(closed.isNull());
    QTest::mouseClick(window->Command1.at(6), Qt::LeftButton);
    QVERIFY(AdminWindows::find<ChangePasswordForm>());

    window->entry(QStringLiteral("xitongshezhi"))->trigger();
    window->entry(QStringLiteral("xitongshezhi"))->trigger();
    QCOMPARE(window->findChildren<xitongshezhiForm*>().size(), 1);
    // The window system hands over activation in its own time, so the comparison is retried. The
    // cast gives both sides the type QWidget*, which the comparison needs.
    QTRY_COMPARE(QApplication::activeWindow(),
                 static_cast<QWidget*>(AdminWindows::find<xitongshezhiForm>()));
}

// The menu entry and the button must each reach the handler exactly once, hence the counts 1 and
// 2. Because the handler merely counts, the same window can be used for both.
void tst_mainform::exitEndsAtOnceWithoutAQuestion()
{
    const auto window = loadAs(QStringLiteral("aaa"), QStringLiteral("kvxrel"));
    QVERIFY(window);
    window->tuichu->trigger();
    QCOMPARE(m_endRequests, 1);
    QTest::mouseClick(window->Command1.at(7), Qt::LeftButton);
    QCOMPARE(m_endRequests, 2);
    QVERIFY(Messages::recorded().isEmpty());
}

void tst_mainform::aboutBoxIsTheSplashShownModally()
{
    const auto window = loadAs(QStringLiteral("aaa"), QStringLiteral("kvxrel"));
    QVERIFY(window);
    window->show();
    QString seenTitle;
    QString seenVersion;
    bool modal = false;
    // Registered before the entry is triggered, because trigger() does not return until the modal
    // box is closed. The code in the braces runs while the box is up, copies what it shows and
    // closes it with the space bar. Were it not run, modal would stay false and the check below
    // would fail.
    whenShown<frmSplash>(this, [&](frmSplash* about) {
        modal = about->isModal() && QApplication::activeModalWidget() == about;
        seenTitle = about->findChild<QLabel*>(QStringLiteral("lblProductName"))->text();
        seenVersion = about->findChild<QLabel*>(QStringLiteral("lblVersion"))->text();
        QTest::keyClick(about, Qt::Key_Space);
    });
    window->entry(QStringLiteral("about_sytem"))->trigger();
    QCOMPARE(seenTitle, frmSplash::productTitle());
    QCOMPARE(seenVersion, QStringLiteral("版本3.5"));
    QVERIFY(modal);
    // The key press must have ended the modal state; otherwise the main window would stay blocked.
    QVERIFY(!QApplication::activeModalWidget());
}

void tst_mainform::helpOpensInAWindowOfItsOwn()
{
    const auto window = loadAs(QStringLiteral("aaa"), QStringLiteral("kvxrel"));
    QVERIFY(window);
    // Checked first, so that a missing help file is reported with its path and not as a viewer
    // that failed to open.
    QVERIFY2(QFileInfo::exists(mainform::helpIndexPath()), qPrintable(mainform::helpIndexPath()));
    window->entry(QStringLiteral("system_help"))->trigger();
    auto* viewer = AdminWindows::find<HelpViewer>();
    QVERIFY(viewer);
    QCOMPARE(viewer->parentWidget(), window.get());
    QCOMPARE(viewer->browser->source(), QUrl::fromLocalFile(mainform::helpIndexPath()));
    QVERIFY(viewer->browser->toPlainText().contains(QStringLiteral("第一次登录")));
    QVERIFY(Messages::recorded().isEmpty());
    // Choosing the help again must bring back the same viewer rather than add a second child.
    window->entry(QStringLiteral("system_help"))->trigger();
    QCOMPARE(window->findChildren<HelpViewer*>().size(), 1);
}

void tst_mainform::missingHelpNamesThePath()
{
    const auto window = loadAs(QStringLiteral("aaa"), QStringLiteral("kvxrel"));
    QVERIFY(window);
    QTemporaryDir empty;
    // The temporary folder exists but this subfolder is not created, so the index file is certain
    // to be missing and its full path is known for the comparison with the message.
    mainform::setHelpFolder(empty.path() + QStringLiteral("/kaoshihelp"));
    window->entry(QStringLiteral("system_help"))->trigger();
    QCOMPARE(Messages::recorded().size(), 1);
    QVERIFY(Messages::recorded().first().startsWith(QStringLiteral("找不到帮助文件：")));
    QVERIFY(Messages::recorded().first().contains(empty.path() +
                                                  QStringLiteral("/kaoshihelp/index.html")));
    QVERIFY(!AdminWindows::find<HelpViewer>());
}

// Reads the pages in the HELP_SOURCE_DIR folder as text, without a main window. It follows the
// links between them and checks that the page exists and, where the link names an anchor, that the
// anchor does too.
void tst_mainform::helpPagesLinkToPagesThatExist()
{
    const QDir help(QStringLiteral(HELP_SOURCE_DIR));
    const QStringList pages = help.entryList({QStringLiteral("*.html")});
    QVERIFY(pages.contains(QStringLiteral("index.html")));
    QVERIFY(pages.size() >= 5);
    // Group 1 is the page and group 3 the anchor. A link to "a.html#b" gives "a.html" and "b"; a
    // link to "#b" gives an empty page, which the loop below replaces by the page it is reading.
    const QRegularExpression href(QStringLiteral("href=\"([^\"#]*)(#([^\"]*))?\""));
    const QRegularExpression anchorIn(QStringLiteral("(id|name)=\"([^\"]+)\""));
    // The index is where the help opens, so it counts as reached without a link from another page.
    QSet<QString> reached{QStringLiteral("index.html")};
    for (const QString& page : pages) {
        QFile file(help.filePath(page));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        QVERIFY2(text.contains(QStringLiteral("<title>")), qPrintable(page));
        QVERIFY2(text.contains(QStringLiteral("charset=\"utf-8\"")) ||
                     text.contains(QStringLiteral("charset=utf-8")),
                 qPrintable(page));
        for (auto it = href.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            const QString target = m.captured(1).isEmpty() ? page : m.captured(1);
            // Web addresses, https included since it begins the same way, are skipped: the test
            // must not depend on a network.
            if (target.startsWith(QLatin1String("http")))
                continue;
            QVERIFY2(QFileInfo::exists(help.filePath(target)),
                     qPrintable(page + QStringLiteral(" -> ") + target));
            reached << target;
            if (!m.captured(3).isEmpty()) {
                QFile linked(help.filePath(target));
                QVERIFY(linked.open(QIODevice::ReadOnly));
                bool found = false;
                // Looks through the linked page for an id or name attribute with exactly this
                // value, which is group 2 of the pattern. A link to a spot on the same page goes
                // through here too.
                for (auto a = anchorIn.globalMatch(QString::fromUtf8(linked.readAll()));
                     a.hasNext();)
                    if (a.next().captured(2) == m.captured(3))
                        found = true;
                QVERIFY2(found, qPrintable(page + QStringLiteral(" -> ") + target +
                                           QLatin1Char('#') + m.captured(3)));
            }
        }
    }
    // Every page can be reached from somewhere.
    for (const QString& page : pages)
        QVERIFY2(reached.contains(page), qPrintable(page));
}

// The pages are joined into one text, so a caption may be described on any of them. Signing in as
// the first account makes the entries of each managed menu available; entries that remain hidden
// need no description.
void tst_mainform::helpDescribesEveryMenuEntry()
{
    const auto window = loadAs(QStringLiteral("aaa"), QStringLiteral("kvxrel"));
    QVERIFY(window);
    QString all;
    QDirIterator it(QStringLiteral(HELP_SOURCE_DIR), {QStringLiteral("*.html")});
    while (it.hasNext()) {
        QFile file(it.next());
        QVERIFY(file.open(QIODevice::ReadOnly));
        all += QString::fromUtf8(file.readAll());
    }
    QStringList captions;
    for (QAction* top : window->menuBar()->actions()) {
        captions << top->text();
        if (top->menu())
            for (QAction* a : top->menu()->actions())
                if (a->isVisible())
                    captions << a->text();
    }
    for (QPushButton* b : window->Command1)
        captions << b->text();
    // The quotation marks make the match exact. Without them the button caption 录入试题 would already
    // be satisfied by the longer entry 查询考题目录并录入试题, which ends with the same words.
    for (const QString& caption : captions)
        QVERIFY2(all.contains(QStringLiteral("“") + caption + QStringLiteral("”")),
                 qPrintable(caption));
}

void tst_mainform::settingsWindowShowsAndStoresTheSettings()
{
    // Stored before the form is built, because the form fills its fields on construction.
    Settings::setValue(Settings::Key::SchoolName, QStringLiteral("第一中学"));
    xitongshezhiForm window;
    QCOMPARE(window.windowTitle(), QStringLiteral("系统设置"));
    QCOMPARE(window.xuexiaomingcheng->text(), QStringLiteral("第一中学"));
    QCOMPARE(window.xinxiyedizhi->text(), QString());
    QCOMPARE(window.lianwangtancedizhi->text(), QString());
    // The values from here to the check box are what a new database starts with. Both password
    // fields are filled in but show their content masked.
    QCOMPARE(window.xinzhanghaochushimima->text(), QStringLiteral("907318"));
    QCOMPARE(window.guanliyuanchushimima->text(), QStringLiteral("kvxrel"));
    for (const QLineEdit* password : {window.xinzhanghaochushimima, window.guanliyuanchushimima})
        QCOMPARE(password->echoMode(), QLineEdit::Password);
    QVERIFY(window.kaoshiquanping->isChecked());

    // The blanks around the name, and around the address below, must be gone in the stored values.
    window.xuexiaomingcheng->setText(QStringLiteral(" 实验中学 "));
    // The click is aimed near the left edge, where the box is drawn. By default it would go to the
    // middle of the widget, and a check box that is wider than its caption does not react there.
    QTest::mouseClick(window.kaoshiquanping, Qt::LeftButton, {},
                      QPoint(4, window.kaoshiquanping->height() / 2));
    window.xinxiyedizhi->setText(QStringLiteral(" http://school.example/news "));
    window.lianwangtancedizhi->setText(QStringLiteral("https://school.example/"));
    window.xinzhanghaochushimima->setText(QStringLiteral("begin2024"));
    // The first account's password may be emptied, unlike the one for new accounts, which must
    // have at least six characters.
    window.guanliyuanchushimima->setText(QString());
    QTest::mouseClick(window.Command1, Qt::LeftButton);
    QCOMPARE(Messages::recorded(), QStringList{QStringLiteral("设置已保存！")});
    QCOMPARE(Settings::schoolName(), QStringLiteral("实验中学"));
    QCOMPARE(Settings::infoPageAddress(), QStringLiteral("http://school.example/news"));
    QCOMPARE(Settings::probeAddress(), QStringLiteral("https://school.example/"));
    QCOMPARE(Settings::newAccountPassword(), QStringLiteral("begin2024"));
    QCOMPARE(Settings::firstAccountPassword(), QString());
    QVERIFY(!Settings::examFullScreen());

    // The login no longer offers a password; the main window shows the school.
    frmLogin login;
    QCOMPARE(login.pw->text(), QString());
    // No load() here: the school name and the address are already in place when the main window
    // has been constructed, before any login.
    mainform main;
    QVERIFY(main.findChild<QLabel*>(QStringLiteral("welcome"))
                ->text()
                .contains(QStringLiteral("实验中学")));
    QCOMPARE(main.MyUrl->text(), QStringLiteral("http://school.example/news"));
}

void tst_mainform::settingsWindowRefusesBadValues_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("probe");
    QTest::addColumn<QString>("initial");
    QTest::addColumn<QString>("message");
    const QString address = QStringLiteral("地址必须以 http:// 或 https:// 开头！");
    QTest::newRow("page without scheme") << "school.example"
                                         << ""
                                         << "907318" << address;
    QTest::newRow("probe on ftp") << ""
                                  << "ftp://school.example/"
                                  << "907318" << address;
    QTest::newRow("page with no host") << "http://"
                                       << ""
                                       << "907318" << address;
    QTest::newRow("five-letter password") << ""
                                          << ""
                                          << "abcde" << QStringLiteral("密码必须要6个以上字母！");
    QTest::newRow("six blanks") << ""
                                << ""
                                << "      " << QStringLiteral("密码必须要6个以上字母！");
}

void tst_mainform::settingsWindowRefusesBadValues()
{
    QFETCH(QString, page);
    QFETCH(QString, probe);
    QFETCH(QString, initial);
    QFETCH(QString, message);
    xitongshezhiForm window;
    // A perfectly good value beside the bad one. It must not be stored either: one refused field
    // stops the whole save, and the old values remain.
    window.xuexiaomingcheng->setText(QStringLiteral("不应保存"));
    window.xinxiyedizhi->setText(page);
    window.lianwangtancedizhi->setText(probe);
    window.xinzhanghaochushimima->setText(initial);
    QTest::mouseClick(window.Command1, Qt::LeftButton);
    QCOMPARE(Messages::recorded(), QStringList{message});
    QCOMPARE(Settings::schoolName(), QString());
    QCOMPARE(Settings::infoPageAddress(), QString());
    QCOMPARE(Settings::newAccountPassword(), QStringLiteral("907318"));
}

void tst_mainform::settingsWindowShowsAndStoresTheLimits()
{
    xitongshezhiForm window;
    // A new database starts with the stated limits.
    QCOMPARE(window.tupianshangxian->value(), 10);
    QCOMPARE(window.shengyinshangxian->value(), 50);
    QCOMPARE(window.biaogeshangxian->value(), 20);
    QCOMPARE(window.rtfshangxian->value(), 30);

    window.tupianshangxian->setValue(3);
    window.shengyinshangxian->setValue(120);
    window.biaogeshangxian->setValue(1);
    window.rtfshangxian->setValue(8);
    QTest::mouseClick(window.Command1, Qt::LeftButton);
    QCOMPARE(Messages::recorded(), QStringList{QStringLiteral("设置已保存！")});
    // The form works in megabytes and IncomingFile::limit in bytes, so a 3 in the field becomes 3
    // * 1048576 = 3145728. qint64 is the type the limits are compared in.
    const qint64 mb = 1024 * 1024;
    QCOMPARE(IncomingFile::limit(IncomingFile::Kind::Picture), 3 * mb);
    QCOMPARE(IncomingFile::limit(IncomingFile::Kind::Sound), 120 * mb);
    QCOMPARE(IncomingFile::limit(IncomingFile::Kind::Table), 1 * mb);
    QCOMPARE(IncomingFile::limit(IncomingFile::Kind::Rtf), 8 * mb);

    // A stored value that is no whole number above zero gives the default.
    Settings::setValue(Settings::Key::PictureLimitMb, QStringLiteral("0"));
    // Both bad values are written straight to the settings, past the spin boxes. The limits then
    // go back to the defaults 10 and 50, not to the 3 and 120 saved just before.
    Settings::setValue(Settings::Key::SoundLimitMb, QStringLiteral("很多"));
    QCOMPARE(IncomingFile::limit(IncomingFile::Kind::Picture), 10 * mb);
    QCOMPARE(IncomingFile::limit(IncomingFile::Kind::Sound), 50 * mb);
}

// The rows come from a shared helper. It has to supply the columns answer, stored and open, which
// the test fetches by these names.
void tst_mainform::settingsWindowAsksBeforeDroppingChanges_data()
{
    addSaveQuestionAnswers();
}

void tst_mainform::settingsWindowAsksBeforeDroppingChanges()
{
    QFETCH(int, answer);
    QFETCH(bool, stored);
    QFETCH(bool, open);
    // Nothing changed: Esc closes without a question.
    auto window = std::make_unique<xitongshezhiForm>();
    window->show();
    QApplication::setActiveWindow(window.get());
    // The window must be active before keys are sent to it, since the focus that the later steps
    // set depends on that.
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(window->xuexiaomingcheng, Qt::Key_Escape);
    QVERIFY(!window->isVisible());
    QVERIFY(Messages::recorded().isEmpty());

    // A field changed (a limit typed over): Esc asks first.
    window = std::make_unique<xitongshezhiForm>();
    window->show();
    QApplication::setActiveWindow(window.get());
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    window->tupianshangxian->setFocus();
    // Selecting first makes the typed 4 replace the 10 instead of being added to it. The value is
    // compared before Esc, so a failure to take the typing is not mistaken for a wrong answer to
    // the question.
    window->tupianshangxian->selectAll();
    QTest::keyClicks(window->tupianshangxian, QStringLiteral("4"));
    QCOMPARE(window->tupianshangxian->value(), 4);
    // Queued before the key press, because the question comes up while that key is still being
    // handled and takes its answer from here.
    Messages::setNextChoices({Messages::Answer(answer)});
    QTest::keyClick(window->tupianshangxian, Qt::Key_Escape);
    QCOMPARE(Messages::recorded().value(0), QStringLiteral("保存修改吗？"));
    // The outcome has two independent parts: whether the 4 reached the database, where 10 stood
    // before, and whether the window stayed open. A row states both.
    QCOMPARE(Settings::value(Settings::Key::PictureLimitMb),
             stored ? QStringLiteral("4") : QStringLiteral("10"));
    QCOMPARE(window->isVisible(), open);
    if (open) {
        // Kept editing: the change is still there, and a save then closes quietly.
        QCOMPARE(window->tupianshangxian->value(), 4);
        QCOMPARE(Messages::recorded().size(), 1);
        QTest::mouseClick(window->Command1, Qt::LeftButton);
        // The save reports its own message. Clearing the list leaves just what the second Esc
        // produces, which must be nothing, since the saved value is no longer a pending change.
        Messages::clearRecorded();
        QTest::keyClick(window->tupianshangxian, Qt::Key_Escape);
        QVERIFY(!window->isVisible());
        QVERIFY(Messages::recorded().isEmpty());
    }
}

// Supplies main() with a QApplication, which the widgets need. The moc file is included below
// because a class with Q_OBJECT that is defined in a source file needs its generated code in the
// same file.
QTEST_MAIN(tst_mainform)
#include "tst_mainform.moc"
