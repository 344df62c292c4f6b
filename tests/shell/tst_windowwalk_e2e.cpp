// Both real programs on an exam room's 1024x768 screen under a real window
// manager (openbox, which frames every window with a title bar): the exam
// window and the result of the hand-in in examdesk; the login and the main
// window of examadmin and, opened through its menus with real clicks and
// keys, the results window, the grading window, the room monitor, the
// student editor and the question editor. Each window's frame, title bar
// and borders included, lies inside the screen, so that its title bar's
// buttons and its bottom buttons can be reached. A screenshot of each is
// written to the test's output folder, to be looked at.
#include "ProgramsOnDisplay.h"
#include "examdesk/ExamFixture.h"

#include "common/db/Database.h"

#include <QDir>
#include <QRegularExpression>
#include <QtTest>

using namespace ExamFixture;

namespace {
const QString kStudent = QStringLiteral("20260001");
const QString kPaper = QStringLiteral("202612130001");
const QRect kScreen(0, 0, 1024, 768);

// "输入当前考试项的题目" of the paper window, in the window's own
// coordinates (the window opens at 1008x600 on this screen).
constexpr int kQuestionsButtonX = 181;
constexpr int kQuestionsButtonY = 451;
} // namespace

class tst_windowwalk_e2e : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void everyWindowLiesInsideTheScreen();

private:
    // Waits for the window, checks its frame and takes the screenshot
    // `name`.png; the window, empty when it did not come.
    QString look(const QString& title, const QString& name, QProcess* program);
    // The window's frame on the screen: its own area (xwininfo) with the
    // borders and the title bar the window manager put around it
    // (_NET_FRAME_EXTENTS); why not, when it cannot be read.
    QRect frameOf(const QString& window, QString* why);
    QString run(const QString& program, const QStringList& arguments);
    // Chooses the entry of a menu of the main window: a click on the menu's
    // caption, then the keys that walk to the entry, then Enter.
    void choose(const QString& main, int menuX, const QStringList& keys);

    ProgramsOnDisplay m_programs;
    XvfbSession& m_x = m_programs.x();
    QString m_shots;
    QStringList m_faults;
};

void tst_windowwalk_e2e::initTestCase()
{
    const QString failure =
        m_programs.setUp({QStringLiteral(EXAMDESK_BIN), QStringLiteral(EXAMADMIN_BIN)},
                         QStringLiteral("1024x768x24"));
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    for (const char* tool : {"xwininfo", "xprop", "import"})
        QVERIFY2(!QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty(),
                 qPrintable(QStringLiteral("%1 is missing: scripts/install-deps installs it")
                                .arg(QString::fromLatin1(tool))));
    const QString manager = m_x.startWindowManager();
    QVERIFY2(manager.isEmpty(), qPrintable(manager));
    m_shots = QStringLiteral(SHOTS_DIR);
    QVERIFY(QDir().mkpath(m_shots));

    QVERIFY(Db::openShared(m_programs.database()).isEmpty());
    addStudentAndChoiceEssayPaper();
    Db::closeShared();
}

void tst_windowwalk_e2e::cleanup()
{
    m_programs.stopAll();
}

QString tst_windowwalk_e2e::run(const QString& program, const QStringList& arguments)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_x.display());
    p.setProcessEnvironment(env);
    p.start(program, arguments);
    p.waitForFinished(20000);
    return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
}

QRect tst_windowwalk_e2e::frameOf(const QString& window, QString* why)
{
    const QString info = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window});
    auto number = [&info](const char* label) {
        const QRegularExpression re(QLatin1String(label) + QStringLiteral(":\\s+(-?\\d+)"));
        const QRegularExpressionMatch m = re.match(info);
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    };
    const QRect client(number("Absolute upper-left X"), number("Absolute upper-left Y"),
                       number("Width"), number("Height"));
    const QString extents = run(QStringLiteral("xprop"), {QStringLiteral("-id"), window,
                                                          QStringLiteral("_NET_FRAME_EXTENTS")});
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("= (\\d+), (\\d+), (\\d+), (\\d+)")).match(extents);
    if (client.width() <= 0 || !m.hasMatch()) {
        *why = info + extents;
        return {};
    }
    // left, right, top, bottom
    return client.adjusted(-m.captured(1).toInt(), -m.captured(3).toInt(), m.captured(2).toInt(),
                           m.captured(4).toInt());
}

QString tst_windowwalk_e2e::look(const QString& title, const QString& name, QProcess* program)
{
    const QString window = m_x.waitForWindow(title, 30000);
    if (window.isEmpty()) {
        m_faults << QStringLiteral("no window %1: %2").arg(title, m_programs.diagnosis(program));
        return {};
    }
    // The window manager frames a new window and the program paints it.
    QThread::msleep(700);
    QString why;
    const QRect frame = frameOf(window, &why);
    const QString where = QStringLiteral("%1 (%2,%3 %4x%5)")
                              .arg(name)
                              .arg(frame.x())
                              .arg(frame.y())
                              .arg(frame.width())
                              .arg(frame.height());
    if (frame.isEmpty())
        m_faults << name + QStringLiteral(": no frame: ") + why;
    else if (!kScreen.contains(frame))
        m_faults << where + QStringLiteral(" is not inside the screen");
    qInfo("%s", qPrintable(where));
    const QString shot = m_shots + QLatin1Char('/') + name + QStringLiteral(".png");
    run(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), shot});
    if (!QFileInfo::exists(shot))
        m_faults << QStringLiteral("no screenshot ") + shot;
    return window;
}

void tst_windowwalk_e2e::choose(const QString& main, int menuX, const QStringList& keys)
{
    m_x.focus(main);
    m_programs.click(main, menuX, 9);
    const QString menu = m_programs.focusedWindow();
    for (const QString& key : keys)
        m_x.key(menu, key);
    m_x.key(menu, QStringLiteral("Return"));
}

void tst_windowwalk_e2e::everyWindowLiesInsideTheScreen()
{
    // examdesk: the exam window fills the screen; the student ticks the
    // right choice and hands in, which shows the result.
    QProcess* desk = m_programs.start(QStringLiteral("examdesk"));
    const QString exam = m_programs.signInToExam(kStudent, kPaper);
    QVERIFY2(!exam.isEmpty(), qPrintable(m_programs.diagnosis(desk)));
    look(QStringLiteral("^Zelbrin考试系统$"), QStringLiteral("01-kaoshi"), desk);
    m_x.key(exam, QStringLiteral("F2"));
    m_x.key(exam, QStringLiteral("F10"));
    QThread::msleep(500);
    m_x.key(m_programs.focusedWindow(), QStringLiteral("Return")); // hand in: Yes
    look(QStringLiteral("^考试成绩$"), QStringLiteral("02-showchengji"), desk);
    QVERIFY(desk->waitForFinished(30000));

    // examadmin: the login, then the main window.
    QProcess* admin = m_programs.start(QStringLiteral("examadmin"));
    look(QStringLiteral("^登录$"), QStringLiteral("03-frmLogin"), admin);
    const QString main = m_programs.signInToAdmin();
    QVERIFY2(!main.isEmpty(), qPrintable(m_programs.diagnosis(admin)));
    look(QStringLiteral("^Zelbrin网上考试管理系统"), QStringLiteral("04-mainform"), admin);

    // 考题管理 → 查询考试信息和评卷, the fifth entry: today's result is
    // listed and chosen; Enter grades it.
    choose(main, 33, QStringList(5, QStringLiteral("Down")));
    const QString results =
        look(QStringLiteral("^查询$"), QStringLiteral("05-chaxunkaoshiform"), admin);
    QVERIFY2(!results.isEmpty(), qPrintable(m_faults.join(QLatin1Char('\n'))));
    m_x.key(results, QStringLiteral("Return"));
    m_programs.dismissMixerMessage(3000);
    look(QStringLiteral("^试卷$"), QStringLiteral("06-pingjuan"), admin);

    // 考题管理 → 考场监控, the last entry.
    choose(main, 33, {QStringLiteral("Up")});
    look(QStringLiteral("^考场监控$"), QStringLiteral("07-kaoshijiankong"), admin);

    // 学生管理 → 学生资料录入, the first entry.
    choose(main, 96, {QStringLiteral("Down")});
    look(QStringLiteral("^输入学生资料$"), QStringLiteral("08-inputstudent"), admin);

    // 考题管理 → 录入试卷目录, whose list starts on the paper; its
    // "输入当前考试项的题目" opens the question editor on it.
    choose(main, 33, {QStringLiteral("Down")});
    const QString papers =
        look(QStringLiteral("^输入试题目录$"), QStringLiteral("09-inputshitimulu"), admin);
    QVERIFY2(!papers.isEmpty(), qPrintable(m_faults.join(QLatin1Char('\n'))));
    m_programs.click(papers, kQuestionsButtonX, kQuestionsButtonY);
    m_programs.dismissMixerMessage(3000);
    look(QStringLiteral("^输入试题$"), QStringLiteral("10-inputshiti"), admin);

    QVERIFY2(m_faults.isEmpty(), qPrintable(m_faults.join(QLatin1Char('\n'))));
}

QTEST_GUILESS_MAIN(tst_windowwalk_e2e)
#include "tst_windowwalk_e2e.moc"
