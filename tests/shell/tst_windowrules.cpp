#include "TestDatabase.h"

#include "common/app/ExamApplication.h"
#include "common/db/Settings.h"
#include "common/ui/EnterPressesButton.h"
#include "common/util/Messages.h"
#include "examadmin/shell/AdminWindows.h"
#include "examadmin/shell/WindowCatalog.h"
#include "examadmin/shell/xitongshezhiForm.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

// Rules every window of the management program keeps, checked on a real
// window under the program's own application object: Enter presses the
// focused button, and a database error leaves the window and what was typed
// in it as they were.
class tst_windowrules : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void enterPressesTheFocusedButton();
    void databaseErrorKeepsWindowAndInput();
    void windowsOpenWithinTheScreen();

private:
    std::unique_ptr<TestDatabase> m_db;
};

void tst_windowrules::init()
{
    m_db = std::make_unique<TestDatabase>();
    Messages::startRecording();
}

void tst_windowrules::cleanup()
{
    Messages::stopRecording();
    m_db.reset();
}

void tst_windowrules::enterPressesTheFocusedButton()
{
    xitongshezhiForm window;
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    window.xuexiaomingcheng->clear();
    QTest::keyClicks(window.xuexiaomingcheng, QStringLiteral("No. 2 Middle School"));
    window.Command1->setFocus();
    QTest::keyClick(window.Command1, Qt::Key_Return);
    QCOMPARE(Messages::recorded(), QStringList{QStringLiteral("设置已保存！")});
    QCOMPARE(Settings::schoolName(), QStringLiteral("No. 2 Middle School"));
    // The keypad's Enter on "退出" closes the window.
    window.Command2->setFocus();
    QTest::keyClick(window.Command2, Qt::Key_Enter, Qt::KeypadModifier);
    QVERIFY(!window.isVisible());
}

void tst_windowrules::databaseErrorKeepsWindowAndInput()
{
    Settings::setValue(Settings::Key::SchoolName, QStringLiteral("第一中学"));
    // Another machine holds the database while the third setting is written.
    TestDatabase::refuseWritesAsBusy(QStringLiteral("busy_1"), QStringLiteral("UPDATE"),
                                     QStringLiteral("shezhi"),
                                     QStringLiteral("OLD.mingcheng = 'lianwangtancedizhi'"));
    TestDatabase::refuseWritesAsBusy(QStringLiteral("busy_2"), QStringLiteral("INSERT"),
                                     QStringLiteral("shezhi"),
                                     QStringLiteral("NEW.mingcheng = 'lianwangtancedizhi'"));
    xitongshezhiForm window;
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    window.xuexiaomingcheng->setText(QStringLiteral("实验中学"));
    window.lianwangtancedizhi->setText(QStringLiteral("https://school.example/"));
    QTest::mouseClick(window.Command1, Qt::LeftButton);

    QCOMPARE(Messages::recorded().size(), 1);
    const QString shown = Messages::recorded().first();
    // What it means for the user, without the table or the engine's words.
    QCOMPARE(shown, QStringLiteral("数据库正被其他计算机使用，这一步没有完成，"
                                   "窗口中已输入的内容仍然保留，请稍后再试。"));
    QVERIFY(window.isVisible());
    QCOMPARE(window.xuexiaomingcheng->text(), QStringLiteral("实验中学"));
    QCOMPARE(window.lianwangtancedizhi->text(), QStringLiteral("https://school.example/"));
    // The step is all or nothing: the school name written before it failed is taken back.
    QCOMPARE(Settings::schoolName(), QStringLiteral("第一中学"));

    // Once the file is free, the same input saves.
    TestDatabase::allowWrites(QStringLiteral("busy_1"), QStringLiteral("shezhi"));
    TestDatabase::allowWrites(QStringLiteral("busy_2"), QStringLiteral("shezhi"));
    Messages::clearRecorded();
    QTest::mouseClick(window.Command1, Qt::LeftButton);
    QCOMPARE(Messages::recorded(), QStringList{QStringLiteral("设置已保存！")});
    QCOMPARE(Settings::schoolName(), QStringLiteral("实验中学"));
    QCOMPARE(Settings::probeAddress(), QStringLiteral("https://school.example/"));
}

void tst_windowrules::windowsOpenWithinTheScreen()
{
    // The largest windows open no larger than the screen's free room (or
    // than they must be, on a screen smaller than the school's 1024x768),
    // and need no more than 1024x700.
    const QSize room = QGuiApplication::primaryScreen()->availableGeometry().size();
    for (const char* name :
         {"inputstudent", "chaxunstudent", "inputshitimulu", "beifenshujuku", "huifushujuku"}) {
        const QString windowName = QString::fromLatin1(name);
        QWidget* window = AdminWindows::open(windowName, WindowCatalog::factory(windowName));
        const QSize least = window->minimumSizeHint();
        QVERIFY2(least.width() <= 1024 && least.height() <= 700, name);
        const QSize allowed = room.expandedTo(least);
        QVERIFY2(window->width() <= allowed.width() && window->height() <= allowed.height(), name);
        delete window;
    }
}

int main(int argc, char** argv)
{
    ExamApplication app(argc, argv);
    // As the management program runs once its first window is up.
    app.setDatabaseErrorsEndProgram(false);
    EnterPressesButton::install(&app);
    tst_windowrules test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_windowrules.moc"
