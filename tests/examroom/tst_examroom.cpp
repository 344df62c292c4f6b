// A teacher's actions on running attempts: ending one scores it as its
// student's hand-in would, and no action touches an attempt handed in.
#include "TestDatabase.h"
#include "examdesk/ExamFixture.h"

#include "common/app/ProcessValues.h"
#include "common/db/Executor.h"
#include "common/util/Clock.h"
#include "common/util/Messages.h"
#include "examadmin/examroom/ExamRoomActions.h"
#include "examadmin/examroom/kaoshijiankong.h"
#include "examdesk/ExamAttempt.h"

#include <QComboBox>
#include <QInputDialog>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

using namespace ExamFixture;
using Admission = ExamAttempt::Admission;

// Runs each test against its own database holding one paper, P1, with four questions. Attempts are
// driven from both ends: through ExamAttempt as the student's program would, and through
// ExamRoomActions or the kaoshijiankong window as the teacher would. The two sides meet only in
// the database, so the checks read the tables as well as the returned values. Times are passed in
// explicitly, and the window test also fixes the shared clock.
class tst_examroom : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void endedAttemptIsScoredLikeAHandIn();
    void actionsReachOnlyRunningAttemptsAndAreRecorded();
    void monitorShowsTheRoomAndActsOnTheChosenAttempt();

private:
    // Returns null when admission or start is refused, so callers must check the pointer before
    // using it.
    std::unique_ptr<ExamAttempt> started(const QString& student);
    std::unique_ptr<TestDatabase> m_db;
    // Every attempt starts at this moment; later moments are written as offsets from it.
    const QDateTime m_now{QDate(2026, 3, 4), QTime(10, 0, 0)};
};

void tst_examroom::init()
{
    // Must come before the fixture calls below, which insert their rows into this database.
    m_db = std::make_unique<TestDatabase>();
    addPaper(QStringLiteral("P1"));
    // Every rule of the score: a single choice, a multiple choice with a
    // deduction, a question whose score per choice is Null and one whose
    // right answer has a Null flag.
    Question multi;
    multi.type = QStringLiteral("多选题");
    multi.correct = {1, 0, 1, 0, 0, 0};
    multi.deduction = 0.5;
    Question nullPerChoice;
    nullPerChoice.perChoice = QVariant();
    Question nullFlag;
    nullFlag.correct = {1, QVariant(), 0, 0, 0, 0};
    addQuestion(QStringLiteral("P1"), 1, {});
    addQuestion(QStringLiteral("P1"), 2, multi);
    addQuestion(QStringLiteral("P1"), 3, nullPerChoice);
    addQuestion(QStringLiteral("P1"), 4, nullFlag);
}

void tst_examroom::cleanup()
{
    // Runs even when a check has ended a test early, so a recording or a fixed clock never reaches
    // the next test. The attempts are locals of the test functions and are already gone when the
    // database is released.
    Messages::stopRecording();
    Clock::useRealClock();
    m_db.reset();
}

std::unique_ptr<ExamAttempt> tst_examroom::started(const QString& student)
{
    addStudent(student);
    auto attempt = std::make_unique<ExamAttempt>();
    // Admission comes first, and the short circuit skips start when it is refused. QVERIFY can't
    // be used here because it expands to a bare return, which a function with a result does not
    // allow.
    if (attempt->admit(student, QStringLiteral("P1")) != Admission::Admitted ||
        attempt->start(m_now) != Admission::Admitted)
        return nullptr;
    return attempt;
}

void tst_examroom::endedAttemptIsScoredLikeAHandIn()
{
    // One row of ticks per question, in paper order. Question 2 gets one right and one wrong tick
    // (A and B, where A and C are right), which brings in the deduction; question 4 gets a tick on
    // the choice whose flag is Null.
    const QList<std::array<int, 6>> ticks{
        {1, 0, 0, 0, 0, 0}, {1, 1, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0}, {1, 1, 0, 0, 0, 0}};
    auto handedIn = started(QStringLiteral("s1"));
    auto ended = started(QStringLiteral("s2"));
    QVERIFY(handedIn && ended);
    for (ExamAttempt* a : {handedIn.get(), ended.get()}) {
        for (const auto& t : ticks) {
            ExamAttempt::Answer answer;
            answer.ticks = t;
            // Saving applies to the current question, so it has to precede MoveNext; the other way
            // round would shift each answer by one question.
            a->SaveCurrentData(answer);
            a->AnswerRows().MoveNext();
        }
    }
    const double total = handedIn->handIn({});
    // All four questions were answered in the loop, so the stored count must be 4.
    QCOMPARE(Db::scalar(QStringLiteral("select yidatishu from kaoshichengji where id=?"),
                        {handedIn->attemptId()})
                 .toInt(),
             4);
    // Only the id is passed, not the attempt object, so the score has to come from what
    // SaveCurrentData stored.
    const std::optional<double> endedTotal =
        ExamRoomActions::endAttempt(ended->attemptId(), QStringLiteral("王老师"), m_now);
    QVERIFY(endedTotal);
    QCOMPARE(*endedTotal, total);
    // Reads the per-question scores in paper order. Comparing these lists catches differences that
    // cancel out in the total.
    auto scores = [](const QString& attempt) {
        QList<double> out;
        Db::forEachRow(QStringLiteral("select zongdefen from kaoshijilu where kaoshiID=? order "
                                      "by paixu"),
                       {attempt}, [&](const Db::RowReader& row) { out << row.number(0); });
        return out;
    };
    QCOMPARE(scores(ended->attemptId()), scores(handedIn->attemptId()));
    QCOMPARE(Db::scalar(QStringLiteral("select kaoshichengji from kaoshichengji where id=?"),
                        {ended->attemptId()})
                 .toDouble(),
             total);

    // The student's machine learns of it and writes nothing more.
    QVERIFY(!ended->followRoom(m_now.addSecs(3)));
    // A late hand-in returns the total already given, and a second ending yields an empty optional
    // rather than a score.
    QCOMPARE(ended->handIn({}), total);
    QVERIFY(!ExamRoomActions::endAttempt(ended->attemptId(), QStringLiteral("王老师"), m_now));
}

void tst_examroom::actionsReachOnlyRunningAttemptsAndAreRecorded()
{
    auto running = started(QStringLiteral("s1"));
    auto done = started(QStringLiteral("s2"));
    QVERIFY(running && done);
    done->handIn({});
    const QString id = running->attemptId();
    const QString teacher = QStringLiteral("王老师");

    // Zero minutes is refused and, as the count below shows, leaves no record.
    QVERIFY(!ExamRoomActions::addMinutes(id, 0, teacher, m_now));
    QVERIFY(ExamRoomActions::addMinutes(id, 10, teacher, m_now));
    QVERIFY(ExamRoomActions::addMinutes(id, 5, teacher, m_now));
    // The student's side picks up the extra time through followRoom. Extensions add up: 10 + 5 =
    // 15, the second does not replace the first.
    QVERIFY(running->followRoom(m_now.addSecs(3)));
    QCOMPARE(running->extraMinutes(), 15.0);
    QVERIFY(ExamRoomActions::allowResume(id, teacher, m_now));
    QCOMPARE(Db::scalar(QStringLiteral("select jixuxukeren from kaoshichengji where id=?"), {id})
                 .toString(),
             teacher);
    // Three records: two extensions and one permission to resume.
    QCOMPARE(Db::scalar(QStringLiteral("select count(*) from kaoshicaozuo where kaoshiID=? and "
                                       "caozuoren=?"),
                        {id, teacher})
                 .toInt(),
             3);

    // Wraps the three actions to one signature so that each meets the same two refusals. has_value
    // keeps an ending with a total of 0 distinct from a refused one.
    for (const auto& act : std::initializer_list<std::function<bool(const QString&)>>{
             [&](const QString& a) { return ExamRoomActions::allowResume(a, teacher, m_now); },
             [&](const QString& a) { return ExamRoomActions::addMinutes(a, 10, teacher, m_now); },
             [&](const QString& a) {
                 return ExamRoomActions::endAttempt(a, teacher, m_now).has_value();
             }}) {
        QVERIFY(!act(done->attemptId()));
        QVERIFY(!act(QStringLiteral("no such attempt")));
    }
    QCOMPARE(Db::scalar(QStringLiteral("select count(*) from kaoshicaozuo where kaoshiID=?"),
                        {done->attemptId()})
                 .toInt(),
             0);
}

void tst_examroom::monitorShowsTheRoomAndActsOnTheChosenAttempt()
{
    Db::exec(QStringLiteral("insert into banji (id, banjimingcheng) values ('b3', '3班')"));
    // Papers not sat: one written long ago, one without a date. The paper
    // in the room comes first.
    addPaper(QStringLiteral("P0"));
    addPaper(QStringLiteral("P9"));
    // P9 keeps no such update, so the two unused papers differ in their dates.
    Db::exec(QStringLiteral("update shitimulu set chutishijian = ? where id = 'P0'"),
             {QDateTime(QDate(2020, 1, 1), QTime(8, 0))});
    auto running = started(QStringLiteral("s1"));
    auto silent = started(QStringLiteral("s2"));
    auto done = started(QStringLiteral("s3"));
    addStudent(QStringLiteral("s4"), QStringLiteral("韩梅梅"));
    QVERIFY(running && silent && done);
    done->handIn({});
    const QDateTime now = m_now.addSecs(10 * 60);
    // Both s1 and s2 started at 10:00, but only s1 makes contact at 10:10. That alone separates
    // their states below.
    QVERIFY(running->followRoom(now));
    // Clock, user name and recording are set before the window is built, so its first fill already
    // works with them.
    Clock::setFixedTime(now);
    ProcessValues::CurrentUserName = QStringLiteral("王老师");
    Messages::startRecording();

    kaoshijiankong w;
    // The entry is found by the class name it carries as data, not by the id b3.
    w.banji->setCurrentIndex(w.banji->findData(QStringLiteral("3班")));
    QCOMPARE(w.shijuan->currentData().toString(), QStringLiteral("P1"));
    // Both helpers search by student number on every call, so they stay right when a refresh
    // rebuilds or reorders the table. An unknown student gives an empty string or -1.
    auto stateOf = [&](const QString& student) {
        for (int r = 0; r < w.liebiao->rowCount(); ++r)
            if (w.liebiao->item(r, 0)->text() == student)
                return w.liebiao->item(r, 9)->text();
        return QString();
    };
    auto rowOf = [&](const QString& student) {
        for (int r = 0; r < w.liebiao->rowCount(); ++r)
            if (w.liebiao->item(r, 0)->text() == student)
                return r;
        return -1;
    };
    QCOMPARE(stateOf(QStringLiteral("s1")), QStringLiteral("考试中"));
    QCOMPARE(stateOf(QStringLiteral("s2")), QStringLiteral("无响应"));
    QCOMPARE(stateOf(QStringLiteral("s3")), QStringLiteral("已交卷"));
    QCOMPARE(stateOf(QStringLiteral("s4")), QStringLiteral("未开始"));
    QCOMPARE(w.liebiao->item(rowOf(QStringLiteral("s1")), 7)->text(), QStringLiteral("50"));

    // Nothing to do for a student who has not started or has handed in.
    w.liebiao->selectRow(rowOf(QStringLiteral("s4")));
    QVERIFY(!w.yunxujixu->isEnabled() && !w.jieshukaoshi->isEnabled());
    w.liebiao->selectRow(rowOf(QStringLiteral("s3")));
    QVERIFY(!w.yanchangshijian->isEnabled());

    // The silent machine's student may go on; the choice survives refreshes.
    w.liebiao->selectRow(rowOf(QStringLiteral("s2")));
    // The answer must be queued before the click, because mouseClick runs the handler, question
    // included, before it returns.
    Messages::setNextAnswers({true});
    QTest::mouseClick(w.yunxujixu, Qt::LeftButton);
    QCOMPARE(stateOf(QStringLiteral("s2")), QStringLiteral("可继续"));
    QCOMPARE(Db::scalar(QStringLiteral("select jixuxukeren from kaoshichengji where id=?"),
                        {silent->attemptId()})
                 .toString(),
             QStringLiteral("王老师"));
    w.refresh();
    QCOMPARE(w.liebiao->currentRow(), rowOf(QStringLiteral("s2")));

    // Ten more minutes for the running one, typed into the question.
    w.liebiao->selectRow(rowOf(QStringLiteral("s1")));
    // The click below blocks inside the dialog's own event loop, so the typing is scheduled
    // beforehand and runs from that loop. QVERIFY in the lambda leaves only the lambda, not the
    // test.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        dialog->setIntValue(10);
        dialog->accept();
    });
    QTest::mouseClick(w.yanchangshijian, Qt::LeftButton);
    // The cell shows the new figure with the extension in brackets: 50 + 10 = 60.
    QCOMPARE(w.liebiao->item(rowOf(QStringLiteral("s1")), 7)->text(), QStringLiteral("60（加10）"));

    // Ended from the monitor: scored and shown with its total.
    Messages::setNextAnswers({true});
    // Acts on s1, still the chosen row after the extension.
    QTest::mouseClick(w.jieshukaoshi, Qt::LeftButton);
    QCOMPARE(stateOf(QStringLiteral("s1")), QStringLiteral("已交卷"));
    // Only the presence of a total is checked, since s1 saved no answers in this test.
    QVERIFY(!w.liebiao->item(rowOf(QStringLiteral("s1")), 10)->text().isEmpty());
    // The count of four includes s4, who never started.
    QVERIFY(w.zhuangtai->text().contains(QStringLiteral("共4人")));
}

QTEST_MAIN(tst_examroom)
#include "tst_examroom.moc"
