#include "DeskProgram.h"
#include "ExamFixture.h"
#include "TestDatabase.h"
#include "XvfbSession.h"

#include "common/db/Database.h"

#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

using namespace ExamFixture;

// The real examdesk program on a private X display, driven with real key
// events: a whole exam, and a machine that dies half-way through one.
class tst_examdesk_e2e : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void wholeExamWithRealKeys();
    void killedMidExamKeepsStoredAnswers();

private:
    QProcess* startExamdesk();
    QString signIn(QProcess* desk);
    void dismissMixerMessage();
    QString output(QProcess* p);

    XvfbSession m_x;
    std::unique_ptr<TestDatabase> m_db;
    QList<QProcess*> m_processes;
};

void tst_examdesk_e2e::initTestCase()
{
    if (!XvfbSession::available())
        QFAIL("Xvfb and xdotool are needed and missing (scripts/install-deps installs them)");
    QVERIFY(m_x.start());
}

void tst_examdesk_e2e::init()
{
    // The program and its database side by side in a folder of their own.
    m_db.reset();
    m_db = std::make_unique<TestDatabase>();
    QVERIFY(DeskProgram::install(m_db->folder()));
    // On a server run the settings file beside the program names the
    // server's database, and the program finds it as a school's would.
    m_db->target();
    addStudentAndChoiceEssayPaper();
    Db::closeShared();
}

void tst_examdesk_e2e::cleanup()
{
    for (QProcess* p : m_processes) {
        p->kill();
        p->waitForFinished(5000);
    }
    qDeleteAll(m_processes);
    m_processes.clear();
    m_db.reset(); // closes the shared connection
}

QProcess* tst_examdesk_e2e::startExamdesk()
{
    QProcess* p = DeskProgram::start(m_x.display(), m_db->folder());
    m_processes << p;
    return p;
}

// A machine without a sound mixer says so when the exam loads; the exam goes on.
void tst_examdesk_e2e::dismissMixerMessage()
{
    DeskProgram::dismissMixerMessage(m_x);
}

QString tst_examdesk_e2e::output(QProcess* p)
{
    return QString::fromUtf8(p->readAll());
}

// Types the student number and the paper number and confirms with the
// keyboard; gives the exam window.
QString tst_examdesk_e2e::signIn(QProcess* desk)
{
    const QString dialog = m_x.waitForWindow(QStringLiteral("开始考试"), 60000);
    if (dialog.isEmpty())
        return {};
    DeskProgram::typeNumbers(m_x, dialog, QStringLiteral("20260001"),
                             QStringLiteral("202612130001")); // Enter moves on to 确认
    m_x.key(dialog, QStringLiteral("Return"));                // Enter presses it
    Q_UNUSED(desk);
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 30000) {
        dismissMixerMessage();
        const QString exam = m_x.waitForWindow(QStringLiteral("^Zelbrin考试系统$"), 500);
        if (!exam.isEmpty())
            return exam;
    }
    return {};
}

void tst_examdesk_e2e::wholeExamWithRealKeys()
{
    QProcess* desk = startExamdesk();
    const QString exam = signIn(desk);
    QVERIFY2(!exam.isEmpty(), qPrintable(output(desk)));
    // The exam window holds the screen alone.
    const QString states = m_x.windowStates(exam);
    QVERIFY2(states.contains(QStringLiteral("_NET_WM_STATE_FULLSCREEN")), qPrintable(states));
    m_x.key(exam, QStringLiteral("F2"));   // the right choice of question 1
    m_x.key(exam, QStringLiteral("Next")); // Page Down stores it
    m_x.key(exam, QStringLiteral("F7"));
    m_x.type(exam, QStringLiteral("photosynthesis"));
    m_x.key(exam, QStringLiteral("F10"));
    // The confirmation: Yes is its default button.
    QThread::msleep(500);
    m_x.key(m_x.xdotool({QStringLiteral("getwindowfocus")}), QStringLiteral("Return"));
    QVERIFY(!m_x.waitForWindow(QStringLiteral("考试成绩")).isEmpty());
    QVERIFY(desk->waitForFinished(20000)); // the result window closes itself and the program ends
    QCOMPARE(desk->exitCode(), 0);

    QCOMPARE(m_db->reopen(), QString());
    QCOMPARE(Db::scalar(QStringLiteral("select kaoshichengji from kaoshichengji")).toDouble(), 2.0);
    QCOMPARE(Db::scalar(QStringLiteral("select xuanze2 from kaoshijilu where shitiid like '%-1'"))
                 .toInt(),
             1);
    QCOMPARE(
        Db::scalar(QStringLiteral("select wendatidaan from kaoshijilu where shitiid like '%-2'"))
            .toString(),
        QStringLiteral("photosynthesis"));
}

void tst_examdesk_e2e::killedMidExamKeepsStoredAnswers()
{
    QProcess* desk = startExamdesk();
    const QString exam = signIn(desk);
    QVERIFY2(!exam.isEmpty(), qPrintable(output(desk)));
    m_x.key(exam, QStringLiteral("F3"));
    m_x.key(exam, QStringLiteral("Next"));
    m_x.key(exam, QStringLiteral("F7"));
    m_x.type(exam, QStringLiteral("half an essay"));
    QThread::msleep(3500); // one tick of the clock keeps a copy of the typing
    ::kill(pid_t(desk->processId()), SIGKILL);
    QVERIFY(desk->waitForFinished(10000));

    QCOMPARE(m_db->reopen(), QString());
    if (!TestDatabase::onServer())
        QCOMPARE(Db::scalar(QStringLiteral("PRAGMA integrity_check")).toString(),
                 QStringLiteral("ok"));
    QCOMPARE(Db::scalar(QStringLiteral("select xuanze3 from kaoshijilu where shitiid like '%-1'"))
                 .toInt(),
             1);
    QCOMPARE(
        Db::scalar(QStringLiteral("select wendatidaan from kaoshijilu where shitiid like '%-2'"))
            .toString(),
        QStringLiteral("half an essay"));
    QCOMPARE(Db::scalar(QStringLiteral("select kaoshichengji from kaoshichengji")).toDouble(), 0.0);
    QCOMPARE(Db::scalar(QStringLiteral("select shifoupingjuan from kaoshichengji")).toString(),
             QStringLiteral("否"));
    Db::closeShared();

    // The student starts again: refused, nothing new written.
    QProcess* again = startExamdesk();
    const QString dialog = m_x.waitForWindow(QStringLiteral("开始考试"), 60000);
    QVERIFY2(!dialog.isEmpty(),
             qPrintable(output(again) + QStringLiteral("\nwindows: ") + m_x.windowNames() +
                        QStringLiteral("\nX server ") + m_x.serverLog() +
                        QStringLiteral("\nexamdesk state %1 error %2")
                            .arg(again->state())
                            .arg(again->error())));
    DeskProgram::typeNumbers(m_x, dialog, QStringLiteral("20260001"),
                             QStringLiteral("202612130001"));
    m_x.key(dialog, QStringLiteral("Return")); // Enter presses it
    QElapsedTimer waited;
    waited.start();
    QString log;
    while (!log.contains(QStringLiteral("你已经参加了本考题的考试！")) &&
           waited.elapsed() < 30000) {
        dismissMixerMessage();
        again->waitForReadyRead(300);
        log += output(again);
    }
    QVERIFY2(log.contains(QStringLiteral("你已经参加了本考题的考试！")), qPrintable(log));
    m_x.key(m_x.xdotool({QStringLiteral("getwindowfocus")}), QStringLiteral("Return"));
    QVERIFY(again->waitForFinished(20000));
    QCOMPARE(m_db->reopen(), QString());
    QCOMPARE(count(QStringLiteral("kaoshichengji")), 1);
}

QTEST_GUILESS_MAIN(tst_examdesk_e2e)
#include "tst_examdesk_e2e.moc"
