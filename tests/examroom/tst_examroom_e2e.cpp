// The exam room on the real programs, with real keys and clicks: a
// student's examdesk is killed in the middle of the exam; in examadmin's
// room monitor the teacher adds ten minutes and allows the attempt to go
// on; the student signs in again, finds his answer and hands in.
#include "ProgramsOnDisplay.h"
#include "TestDatabase.h"
#include "examdesk/ExamFixture.h"

#include "common/db/Database.h"

#include <QtTest>

using namespace ExamFixture;

namespace {
const QString kStudent = QStringLiteral("20260001");
const QString kPaper = QStringLiteral("202612130001");
} // namespace

class tst_examroom_e2e : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void killedAttemptGoesOnWithMoreTime();

private:
    // Opens the shared connection on the programs' database again.
    QString reopen();

    ProgramsOnDisplay m_programs;
    XvfbSession& m_x = m_programs.x();
    std::unique_ptr<TestDatabase> m_db; // on a server run
};

void tst_examroom_e2e::initTestCase()
{
    const QString failure =
        m_programs.setUp({QStringLiteral(EXAMDESK_BIN), QStringLiteral(EXAMADMIN_BIN)});
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    if (TestDatabase::onServer()) {
        m_db = std::make_unique<TestDatabase>();
        m_db->writeSettingsInto(m_programs.folder());
    } else {
        QVERIFY(reopen().isEmpty());
    }
    addStudentAndChoiceEssayPaper();
    Db::closeShared();
}

void tst_examroom_e2e::cleanup()
{
    m_programs.stopAll();
    Db::closeShared();
}

QString tst_examroom_e2e::reopen()
{
    return m_db ? m_db->reopen() : Db::openShared(m_programs.database());
}

void tst_examroom_e2e::killedAttemptGoesOnWithMoreTime()
{
    // The student ticks the right choice of question 1, moves on (which
    // stores it) and starts writing; then the machine dies.
    QProcess* desk = m_programs.start(QStringLiteral("examdesk"));
    QString exam = m_programs.signInToExam(kStudent, kPaper);
    QVERIFY2(!exam.isEmpty(), qPrintable(m_programs.diagnosis(desk)));
    m_x.key(exam, QStringLiteral("F2"));
    m_x.key(exam, QStringLiteral("Next"));
    m_x.key(exam, QStringLiteral("F7"));
    m_x.type(exam, QStringLiteral("half"));
    QThread::msleep(500);
    desk->kill();
    QVERIFY(desk->waitForFinished(10000));

    // A minute and a half later its machine has been silent for long.
    QVERIFY(reopen().isEmpty());
    const QDateTime earlier = QDateTime::currentDateTime().addSecs(-90);
    Db::exec(QStringLiteral("update kaoshichengji set zuihoulianxi = ?, kaoshishijian = ?"),
             {earlier, earlier});
    const QDateTime started =
        Db::scalar(QStringLiteral("select kaoshishijian from kaoshichengji")).toDateTime();
    Db::closeShared();

    // The teacher: 考题管理 → 考场监控, the last entry of the menu.
    QProcess* admin = m_programs.start(QStringLiteral("examadmin"));
    const QString main = m_programs.signInToAdmin();
    QVERIFY2(!main.isEmpty(), qPrintable(m_programs.diagnosis(admin)));
    m_programs.click(main, 33, 9);
    m_x.key(m_programs.focusedWindow(), QStringLiteral("Up"));
    m_x.key(m_programs.focusedWindow(), QStringLiteral("Return"));
    const QString monitor = m_x.waitForWindow(QStringLiteral("^考场监控$"), 30000);
    QVERIFY2(!monitor.isEmpty(), qPrintable(m_programs.diagnosis(admin)));
    // The paper of today comes first, the list holds its one attempt and
    // has the keyboard: Down chooses it.
    m_x.key(monitor, QStringLiteral("Down"));
    m_x.key(monitor, QStringLiteral("alt+t")); // 延长时间
    const QString minutes = m_x.waitForWindow(QStringLiteral("^延长时间$"), 10000);
    QVERIFY2(!minutes.isEmpty(), qPrintable(m_programs.diagnosis(admin)));
    m_x.key(minutes, QStringLiteral("ctrl+a"));
    m_x.type(minutes, QStringLiteral("10"));
    m_x.key(minutes, QStringLiteral("Return"));
    QThread::msleep(500);
    m_x.key(monitor, QStringLiteral("alt+j")); // 允许继续考试
    QThread::msleep(500);
    m_x.key(m_programs.focusedWindow(), QStringLiteral("Return")); // Yes
    QThread::msleep(500);

    QVERIFY(reopen().isEmpty());
    QCOMPARE(Db::scalar(QStringLiteral("select jiashifenzhong from kaoshichengji")).toDouble(),
             10.0);
    QVERIFY2(
        !Db::scalar(QStringLiteral("select jixuxukeren from kaoshichengji")).toString().isEmpty(),
        qPrintable(m_programs.diagnosis(admin)));
    Db::closeShared();

    // The student signs in again on the same paper: the same attempt goes
    // on; he hands it in at once.
    desk = m_programs.start(QStringLiteral("examdesk"));
    exam = m_programs.signInToExam(kStudent, kPaper);
    QVERIFY2(!exam.isEmpty(), qPrintable(m_programs.diagnosis(desk)));
    m_x.key(exam, QStringLiteral("F10"));
    QThread::msleep(500);
    m_x.key(m_programs.focusedWindow(), QStringLiteral("Return"));
    QVERIFY(desk->waitForFinished(30000));

    QVERIFY(reopen().isEmpty());
    QCOMPARE(count(QStringLiteral("kaoshichengji")), 1);
    QCOMPARE(count(QStringLiteral("kaoshijilu")), 2);
    QCOMPARE(Db::scalar(QStringLiteral("select kaoshishijian from kaoshichengji")).toDateTime(),
             started);
    // The tick stored before the kill scores: 2 points, where a lost answer
    // would have cost 1.
    QCOMPARE(Db::scalar(QStringLiteral("select kaoshichengji from kaoshichengji")).toDouble(), 2.0);
    QVERIFY(Db::scalar(QStringLiteral("select jiaojuanshijian from kaoshichengji")).isValid());
    QCOMPARE(Db::scalar(QStringLiteral("select count(*) from kaoshicaozuo")).toInt(), 3);
}

QTEST_GUILESS_MAIN(tst_examroom_e2e)
#include "tst_examroom_e2e.moc"
