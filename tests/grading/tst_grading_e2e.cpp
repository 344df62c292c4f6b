// The real programs on a private X display, driven with real keys and mouse
// clicks: a student sits a paper with an essay question on examdesk; a
// teacher signs in to examadmin, finds the result, grades the essay with a
// typed score and finishes with Yes and Yes. On a server run both programs
// find the server's database through the settings file beside them.
#include "TestDatabase.h"
#include "XvfbSession.h"
#include "examdesk/ExamFixture.h"

#include "common/db/Database.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace ExamFixture;

namespace {
// The middle of the third quick-start button, from the top of the main
// window's client area: the menu bar, the frame's margin and two buttons
// of 44 pixels with their spacing above it.
constexpr int kThirdButtonY = 180;
} // namespace

class tst_grading_e2e : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void sitGradeAndFindTheTotal();

private:
    QProcess* start(const QString& program);
    void dismissMixerMessage();
    QString focusedWindow();
    QString why(QProcess* p);

    XvfbSession m_x;
    std::unique_ptr<TestDatabase> m_db;
    QList<QProcess*> m_processes;
};

void tst_grading_e2e::initTestCase()
{
    for (const char* tool : {"Xvfb", "xdotool"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            QFAIL(qPrintable(QStringLiteral("%1 is missing: scripts/install-deps installs it")
                                 .arg(QString::fromLatin1(tool))));
    QVERIFY(m_x.start());
    m_db = std::make_unique<TestDatabase>();
    for (const char* program : {EXAMDESK_BIN, EXAMADMIN_BIN}) {
        const QString from = QString::fromUtf8(program);
        QVERIFY(QFile::copy(from, m_db->folder() + QLatin1Char('/') + QFileInfo(from).fileName()));
    }
    m_db->target();
    addStudent(QStringLiteral("20260001"), QStringLiteral("张三"));
    addPaper(QStringLiteral("202612130001"));
    Question single;
    single.correct = {0, 1, 0, 0, 0, 0};
    Question essay;
    essay.type = QStringLiteral("问答题");
    essay.correct = {0, 0, 0, 0, 0, 0};
    addQuestion(QStringLiteral("202612130001"), 1, single);
    addQuestion(QStringLiteral("202612130001"), 2, essay);
    Db::closeShared();
}

void tst_grading_e2e::cleanup()
{
    for (QProcess* p : std::as_const(m_processes)) {
        p->kill();
        p->waitForFinished(5000);
    }
    qDeleteAll(m_processes);
    m_processes.clear();
    Db::closeShared();
}

QProcess* tst_grading_e2e::start(const QString& program)
{
    auto* p = new QProcess;
    p->setProcessEnvironment(m_x.programEnvironment(m_db->folder()));
    p->setProcessChannelMode(QProcess::MergedChannels);
    p->start(m_db->folder() + QLatin1Char('/') + program, {});
    m_processes << p;
    return p;
}

void tst_grading_e2e::dismissMixerMessage()
{
    const QString box = m_x.waitForWindow(QStringLiteral("Volume Control"), 200);
    if (!box.isEmpty())
        m_x.key(box, QStringLiteral("Return"));
}

QString tst_grading_e2e::focusedWindow()
{
    return m_x.xdotool({QStringLiteral("getwindowfocus")});
}

QString tst_grading_e2e::why(QProcess* p)
{
    return QString::fromUtf8(p->readAll()) + QStringLiteral("\nwindows: ") + m_x.windowNames();
}

void tst_grading_e2e::sitGradeAndFindTheTotal()
{
    // The student: question 1 right (2 points), an essay on question 2.
    QProcess* desk = start(QStringLiteral("examdesk"));
    const QString signIn = m_x.waitForWindow(QStringLiteral("开始考试"), 60000);
    QVERIFY2(!signIn.isEmpty(), qPrintable(why(desk)));
    m_x.type(signIn, QStringLiteral("20260001"));
    m_x.key(signIn, QStringLiteral("Tab"));
    m_x.type(signIn, QStringLiteral("202612130001"));
    m_x.key(signIn, QStringLiteral("Return"));
    m_x.key(signIn, QStringLiteral("space"));
    QString exam;
    QElapsedTimer waited;
    waited.start();
    while (exam.isEmpty() && waited.elapsed() < 30000) {
        dismissMixerMessage();
        exam = m_x.waitForWindow(QStringLiteral("^Zelbrin考试系统$"), 500);
    }
    QVERIFY2(!exam.isEmpty(), qPrintable(why(desk)));
    m_x.key(exam, QStringLiteral("F2"));
    m_x.key(exam, QStringLiteral("Next"));
    m_x.key(exam, QStringLiteral("F7"));
    m_x.type(exam, QStringLiteral("photosynthesis"));
    m_x.key(exam, QStringLiteral("F10"));
    QThread::msleep(500);
    m_x.key(focusedWindow(), QStringLiteral("Return"));
    QVERIFY(desk->waitForFinished(30000));

    // The teacher: the first account, offered by the login on a new database.
    QProcess* admin = start(QStringLiteral("examadmin"));
    const QString login = m_x.waitForWindow(QStringLiteral("^登录$"), 60000);
    QVERIFY2(!login.isEmpty(), qPrintable(why(admin)));
    m_x.key(login, QStringLiteral("Return")); // name -> password
    m_x.key(login, QStringLiteral("Return")); // password -> 确定
    m_x.key(login, QStringLiteral("Return")); // 确定
    // The caption names the kind of installation the database is on.
    const QString main =
        m_x.waitForWindow(TestDatabase::onServer() ? QStringLiteral("网络版   当前用户")
                                                   : QStringLiteral("单机版   当前用户"),
                          30000);
    QVERIFY2(!main.isEmpty(), qPrintable(why(admin)));
    // 网上评卷, the third quick-start button down the left edge.
    m_x.focus(main);
    m_x.xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), main,
                 QStringLiteral("90"), QStringLiteral("%1").arg(kThirdButtonY)});
    m_x.xdotool({QStringLiteral("click"), QStringLiteral("1")});
    const QString results = m_x.waitForWindow(QStringLiteral("^查询$"), 30000);
    QVERIFY2(!results.isEmpty(), qPrintable(why(admin)));
    // Today's result is listed and selected; Enter grades it.
    m_x.key(results, QStringLiteral("Return"));
    QString paper;
    waited.restart();
    while (paper.isEmpty() && waited.elapsed() < 30000) {
        dismissMixerMessage();
        paper = m_x.waitForWindow(QStringLiteral("^试卷$"), 500);
    }
    QVERIFY2(!paper.isEmpty(), qPrintable(why(admin)));
    // Question 1 keeps its 2; the essay gets 7.5.
    m_x.key(paper, QStringLiteral("Next"));
    m_x.type(paper, QStringLiteral("7.5"));
    m_x.key(paper, QStringLiteral("F10"));
    QThread::msleep(500);
    m_x.key(focusedWindow(), QStringLiteral("Return")); // 是否保存评卷后的成绩？ Yes
    QThread::msleep(500);
    m_x.key(focusedWindow(), QStringLiteral("Return")); // 已经评卷完毕？ Yes
    QElapsedTimer shown;
    shown.start();
    QString log;
    while (!log.contains(QStringLiteral("本次考试选择题得分为： 9.5")) && shown.elapsed() < 20000) {
        admin->waitForReadyRead(300);
        log += QString::fromUtf8(admin->readAll());
    }
    QVERIFY2(log.contains(QStringLiteral("本次考试选择题得分为： 9.5")), qPrintable(log));
    m_x.key(focusedWindow(), QStringLiteral("Return"));
    QThread::msleep(500);
    QVERIFY(m_x.waitForWindow(QStringLiteral("^试卷$"), 1000).isEmpty());

    QVERIFY(m_db->reopen().isEmpty());
    QCOMPARE(Db::scalar(QStringLiteral("select kaoshichengji from kaoshichengji")).toDouble(), 9.5);
    QCOMPARE(Db::scalar(QStringLiteral("select shifoupingjuan from kaoshichengji")).toString(),
             QStringLiteral("是"));
    QCOMPARE(Db::scalar(QStringLiteral("select zongdefen from kaoshijilu where shitiid like '%-2'"))
                 .toDouble(),
             7.5);
}

QTEST_GUILESS_MAIN(tst_grading_e2e)
#include "tst_grading_e2e.moc"
