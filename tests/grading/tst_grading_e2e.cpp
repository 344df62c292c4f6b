// The real programs on a private X display, driven with real keys and mouse
// clicks: a student sits a paper with an essay question on examdesk; a
// teacher signs in to examadmin, finds the result, grades the essay with a
// typed score and finishes with Yes and Yes. On a server run both programs
// find the server's database through the settings file beside them.
#include "ProgramsOnDisplay.h"
#include "TestDatabase.h"
#include "examdesk/ExamFixture.h"

#include "common/db/Database.h"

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
    QString reopen();

    ProgramsOnDisplay m_programs;
    XvfbSession& m_x = m_programs.x();
    std::unique_ptr<TestDatabase> m_db; // on a server run
};

void tst_grading_e2e::initTestCase()
{
    const QString failure =
        m_programs.setUp({QStringLiteral(EXAMDESK_BIN), QStringLiteral(EXAMADMIN_BIN)});
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    if (TestDatabase::onServer()) {
        m_db = std::make_unique<TestDatabase>();
        m_db->writeSettingsInto(m_programs.folder());
    } else {
        QVERIFY(Db::openShared(m_programs.database()).isEmpty());
    }
    addStudentAndChoiceEssayPaper();
    Db::closeShared();
}

void tst_grading_e2e::cleanup()
{
    m_programs.stopAll();
    Db::closeShared();
}

// Opens the shared connection on the programs' database again.
QString tst_grading_e2e::reopen()
{
    return m_db ? m_db->reopen() : Db::openShared(m_programs.database());
}

void tst_grading_e2e::sitGradeAndFindTheTotal()
{
    // The student: question 1 right (2 points), an essay on question 2.
    QProcess* desk = m_programs.start(QStringLiteral("examdesk"));
    const QString exam =
        m_programs.signInToExam(QStringLiteral("20260001"), QStringLiteral("202612130001"));
    QVERIFY2(!exam.isEmpty(), qPrintable(m_programs.diagnosis(desk)));
    m_x.key(exam, QStringLiteral("F2"));
    m_x.key(exam, QStringLiteral("Next"));
    m_x.key(exam, QStringLiteral("F7"));
    m_x.type(exam, QStringLiteral("photosynthesis"));
    m_x.key(exam, QStringLiteral("F10"));
    QThread::msleep(500);
    m_x.key(m_programs.focusedWindow(), QStringLiteral("Return"));
    QVERIFY(desk->waitForFinished(30000));

    // The teacher: the first account, offered by the login on a new database.
    QProcess* admin = m_programs.start(QStringLiteral("examadmin"));
    const QString main = m_programs.signInToAdmin();
    QVERIFY2(!main.isEmpty(), qPrintable(m_programs.diagnosis(admin)));
    // The caption names the kind of installation the database is on.
    const QString caption = m_x.xdotool({QStringLiteral("getwindowname"), main});
    QVERIFY2(caption.contains(TestDatabase::onServer() ? QStringLiteral("网络版   当前用户")
                                                       : QStringLiteral("单机版   当前用户")),
             qPrintable(caption));
    // 网上评卷, the third quick-start button down the left edge.
    m_x.focus(main);
    m_x.xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), main,
                 QStringLiteral("90"), QStringLiteral("%1").arg(kThirdButtonY)});
    m_x.xdotool({QStringLiteral("click"), QStringLiteral("1")});
    const QString results = m_x.waitForWindow(QStringLiteral("^查询$"), 30000);
    QVERIFY2(!results.isEmpty(), qPrintable(m_programs.diagnosis(admin)));
    // Today's result is listed and selected; Enter grades it.
    m_x.key(results, QStringLiteral("Return"));
    QString paper;
    QElapsedTimer waited;
    waited.start();
    while (paper.isEmpty() && waited.elapsed() < 30000) {
        m_programs.dismissMixerMessage(500);
        paper = m_x.waitForWindow(QStringLiteral("^试卷$"), 500);
    }
    QVERIFY2(!paper.isEmpty(), qPrintable(m_programs.diagnosis(admin)));
    // Question 1 keeps its 2; the essay gets 7.5.
    m_x.key(paper, QStringLiteral("Next"));
    m_x.type(paper, QStringLiteral("7.5"));
    m_x.key(paper, QStringLiteral("F10"));
    QThread::msleep(500);
    m_x.key(m_programs.focusedWindow(), QStringLiteral("Return")); // 是否保存评卷后的成绩？ Yes
    QThread::msleep(500);
    m_x.key(m_programs.focusedWindow(), QStringLiteral("Return")); // 已经评卷完毕？ Yes
    QElapsedTimer shown;
    shown.start();
    QString log;
    while (!log.contains(QStringLiteral("本次考试选择题得分为： 9.5")) && shown.elapsed() < 20000) {
        admin->waitForReadyRead(300);
        log += QString::fromUtf8(admin->readAll());
    }
    QVERIFY2(log.contains(QStringLiteral("本次考试选择题得分为： 9.5")), qPrintable(log));
    m_x.key(m_programs.focusedWindow(), QStringLiteral("Return"));
    QThread::msleep(500);
    QVERIFY(m_x.waitForWindow(QStringLiteral("^试卷$"), 1000).isEmpty());

    QVERIFY(reopen().isEmpty());
    QCOMPARE(Db::scalar(QStringLiteral("select kaoshichengji from kaoshichengji")).toDouble(), 9.5);
    QCOMPARE(Db::scalar(QStringLiteral("select shifoupingjuan from kaoshichengji")).toString(),
             QStringLiteral("是"));
    QCOMPARE(Db::scalar(QStringLiteral("select zongdefen from kaoshijilu where shitiid like '%-2'"))
                 .toDouble(),
             7.5);
}

QTEST_GUILESS_MAIN(tst_grading_e2e)
#include "tst_grading_e2e.moc"
