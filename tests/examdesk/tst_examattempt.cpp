/*
 * Runs ExamAttempt against a test database and then reads the tables back, since the rows are what
 * the rest of the system sees. An attempt goes through admit, start, saving and moving between
 * answer rows, and handIn, in that order; followRoom exchanges news with the result row in
 * between. Several ExamAttempt objects, or several processes, stand for several exam machines
 * working on the same rows. Tests that refuse writes or take the database away check that a failed
 * step leaves the tables as they were and the answers on the machine's disk. All of them share
 * Db's connection and the folder set for KeptAnswers.
 */
#include "ExamFixture.h"
#include "LosingTheDatabase.h"
#include "TestDatabase.h"

#include "common/db/DbError.h"
#include "common/exam/AttemptScoring.h"
#include "examdesk/ExamAttempt.h"
#include "examdesk/KeptAnswers.h"

#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QtTest>

using namespace ExamFixture;
using Admission = ExamAttempt::Admission;

// An attempt without its window: admission, the rows written at the start,
// the scoring rule and the hand-in.
class tst_examattempt : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init and cleanup around each test function, and around each row of one that
    // has a _data slot, so no row sees what another one wrote.
    void init();
    void cleanup();
    void admissionChecksInOrder_data();
    void admissionChecksInOrder();
    void handEnteredResultDoesNotBlock();
    void startWritesResultAndAnswerRows();
    void startCopiesNullsAsNull();
    void scoringRule_data();
    void scoringRule();
    void attemptIsScoredWhereItsEngineScoresIt_data();
    void attemptIsScoredWhereItsEngineScoresIt();
    void handInScoresStoresAndRunsOnce();
    void negativeTotalIsStoredAndShown();
    void safetyCopyOnlyWhenChanged();
    void machinesStartingAtOnceMakeOneAttempt();
    void startIsAllOrNothing();
    void startBrokenOffByAConflictStartsAgain();
    void handInIsAllOrNothing();
    void brokenOffAttemptGoesOnOnlyWithATeachersPermission();
    void attemptGoesOnOnceWhenTwoMachinesHoldThePermission();
    void machineReportsItsQuestionAndAnswers();
    void roomChangesReachTheRunningAttempt();
    void answersWaitOnTheMachineWhileTheDatabaseIsAway();
    void aResumeOnTheSameMachineStoresWhatItKept();

private:
    // Dropped in cleanup, so the old database is gone before init builds the next one.
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<QTemporaryDir> m_machine; // the machine's own disk
};

// The folder for kept answers is static state of KeptAnswers and must be set anew here; otherwise
// a test would look for its files in the folder of the test before.
void tst_examattempt::init()
{
    m_db = std::make_unique<TestDatabase>();
    m_machine = std::make_unique<QTemporaryDir>();
    KeptAnswers::setFolder(m_machine->path() + QStringLiteral("/kept-answers"));
}

// Only the database goes here. The temporary folder stays until the next init replaces it or the
// test object ends.
void tst_examattempt::cleanup()
{
    m_db.reset();
}

// Several rows break two conditions at once, because the expected value then shows which check
// comes first: an earlier result, then the paper, then the student, then the questions.
void tst_examattempt::admissionChecksInOrder_data()
{
    QTest::addColumn<QString>("student");
    QTest::addColumn<QString>("paper");
    QTest::addColumn<int>("expected");
    // s1 sat P1 already; P2 has no questions; s1, s2 exist.
    QTest::newRow("already sat, even though the paper is gone too")
        << QStringLiteral("s1") << QStringLiteral("P9") << int(Admission::AlreadySat);
    QTest::newRow("already sat") << QStringLiteral("s1") << QStringLiteral("P1")
                                 << int(Admission::AlreadySat);
    // Neither the student nor the paper exists, and the missing paper is the one reported.
    QTest::newRow("paper deleted before student checked")
        << QStringLiteral("nobody") << QStringLiteral("P404") << int(Admission::PaperDeleted);
    QTest::newRow("empty paper number")
        << QStringLiteral("s2") << QString() << int(Admission::PaperDeleted);
    QTest::newRow("no such student")
        << QStringLiteral("nobody") << QStringLiteral("P1") << int(Admission::NoStudent);
    // The number is compared as typed: " s2" is not trimmed to s2, so no student is found.
    QTest::newRow("blanks count") << QStringLiteral(" s2") << QStringLiteral("P1")
                                  << int(Admission::NoStudent);
    QTest::newRow("no questions") << QStringLiteral("s2") << QStringLiteral("P2")
                                  << int(Admission::NoQuestions);
    QTest::newRow("admitted") << QStringLiteral("s2") << QStringLiteral("P1")
                              << int(Admission::Admitted);
    // An earlier result blocks only its own paper. s1 has results for P1 and P9 and may still sit
    // P3.
    QTest::newRow("another paper")
        << QStringLiteral("s1") << QStringLiteral("P3") << int(Admission::Admitted);
}

// Builds the same students, papers and old results for each row, then asks for admission once.
// Beside the verdict it checks that admit writes nothing, whatever the verdict is.
void tst_examattempt::admissionChecksInOrder()
{
    QFETCH(QString, student);
    QFETCH(QString, paper);
    QFETCH(int, expected);
    addStudent(QStringLiteral("s1"));
    addStudent(QStringLiteral("s2"));
    addPaper(QStringLiteral("P1"));
    addPaper(QStringLiteral("P2"));
    addPaper(QStringLiteral("P3"));
    addQuestion(QStringLiteral("P1"), 1, {});
    addQuestion(QStringLiteral("P3"), 1, {});
    // s1's earlier attempts: one at P1 left half-way, one at a paper since deleted.
    Db::exec(QStringLiteral(
        "insert into kaoshichengji (id, studentid, shitimuluid, kaoshichengji, shifoupingjuan) "
        "values ('old', 's1', 'P1', 0, '否'), ('old9', 's1', 'P9', 0, '否')"));
    // Taken after the two old results are in, so the comparison below shows whether admit added or
    // removed one.
    const int results = count(QStringLiteral("kaoshichengji"));

    ExamAttempt attempt;
    QCOMPARE(int(attempt.admit(student, paper)), expected);
    QCOMPARE(count(QStringLiteral("kaoshichengji")), results);
    QCOMPARE(count(QStringLiteral("kaoshijilu")), 0);
}

// A result typed in by hand carries an empty paper number, so it does not match P1 and must not
// count as having sat it.
void tst_examattempt::handEnteredResultDoesNotBlock()
{
    addStudent(QStringLiteral("s1"));
    addPaper(QStringLiteral("P1"));
    addQuestion(QStringLiteral("P1"), 1, {});
    Db::exec(QStringLiteral("insert into kaoshichengji (id, studentid, shitimuluid, kaoshichengji) "
                            "values ('hand', 's1', '', 88)"));
    ExamAttempt attempt;
    QCOMPARE(attempt.admit(QStringLiteral("s1"), QStringLiteral("P1")), Admission::Admitted);
}

// Checks the rows that start writes: one result row with the paper's and the student's details
// copied in, and one answer row per question in the order of paixu.
void tst_examattempt::startWritesResultAndAnswerRows()
{
    addStudent(QStringLiteral("s1"), QStringLiteral("韩梅梅"));
    addPaper(QStringLiteral("P1"), 45);
    Question open;
    open.type = QStringLiteral("问答题");
    open.correct = {0, 0, 0, 0, 0, 0};
    open.paixu = 5.0; // written third, shown first
    addQuestion(QStringLiteral("P1"), 1, {});
    addQuestion(QStringLiteral("P1"), 2, {});
    addQuestion(QStringLiteral("P1"), 3, open);

    ExamAttempt attempt;
    QCOMPARE(attempt.admit(QStringLiteral("s1"), QStringLiteral("P1")), Admission::Admitted);
    // A fixed time, so that the stored kaoshishijian can be compared exactly.
    const QDateTime now(QDate(2026, 3, 4), QTime(10, 0, 30));
    QCOMPARE(attempt.start(now), ExamAttempt::Admission::Admitted);
    const QString id = attempt.attemptId();
    QCOMPARE(id.size(), 18);

    RecordsetPtr result =
        OpenRecordset(QStringLiteral("select * from kaoshichengji where id=?"), {id});
    QCOMPARE(result->RecordCount(), 1);
    const QList<QPair<QString, QVariant>> expected{
        {QStringLiteral("studentid"), QStringLiteral("s1")},
        {QStringLiteral("shitimuluid"), QStringLiteral("P1")},
        {QStringLiteral("shitimiaoshu"), QStringLiteral("期中数学")},
        {QStringLiteral("kaoshikemu"), QStringLiteral("数学")},
        {QStringLiteral("kaoshijibie"), QStringLiteral("学校级")},
        {QStringLiteral("kaoshileixing"), QStringLiteral("期中考试")},
        {QStringLiteral("kaoshifaqidanwei"), QStringLiteral("教务处")},
        {QStringLiteral("kaoshizhixingdanwei"), QStringLiteral("初二年级")},
        {QStringLiteral("kaoshichengjipaiming"), 0.0},
        {QStringLiteral("kaoshichengji"), 0.0},
        {QStringLiteral("kaoshirennianji"), QStringLiteral("初二")},
        {QStringLiteral("kaoshirenbanji"), QStringLiteral("3班")},
        {QStringLiteral("kaoshishijian"), now},
        {QStringLiteral("kaoshishuoming"), QString()},
        {QStringLiteral("shifoupingjuan"), QStringLiteral("否")},
    };
    // The column name is the failure message, as a bare comparison in a loop would not tell which
    // column differs.
    for (const auto& [column, value] : expected)
        QVERIFY2(result->Fields(column) == value, qPrintable(column));
    QVERIFY(result->Fields(QStringLiteral("kaoshishuoming")).isValid()); // empty text, not Null

    Recordset& rows = attempt.AnswerRows();
    QCOMPARE(rows.RecordCount(), 3);
    // Question 3 has paixu 5 and comes before questions 1 and 2 with 10 and 20, so the first row
    // is qP1-3.
    QCOMPARE(rows.Fields(QStringLiteral("shitiid")).toString(), QStringLiteral("qP1-3"));
    rows.MoveNext();
    QCOMPARE(rows.Fields(QStringLiteral("shitiid")).toString(), QStringLiteral("qP1-1"));
    // Until the hand-in, zongdefen holds the question's full score; scoring then overwrites it
    // with the points earned.
    QCOMPARE(rows.Fields(QStringLiteral("zongdefen")).toDouble(), 4.0);
    QCOMPARE(rows.Fields(QStringLiteral("shifouzhengque1")).toInt(), 1);
    QCOMPARE(rows.Fields(QStringLiteral("xuanze1")).toInt(), 0);
    QCOMPARE(rows.Fields(QStringLiteral("timushuoming")).toString(),
             QStringLiteral("选出正确答案"));
    QCOMPARE(rows.Fields(QStringLiteral("studentid")).toString(), QStringLiteral("s1"));
    QCOMPARE(rows.Fields(QStringLiteral("wendatidaan")).toString(), QString());
    // toString gives an empty text for Null as well, so only isValid tells that the column was
    // really filled with empty text.
    QVERIFY(rows.Fields(QStringLiteral("wendatidaan")).isValid());
    QCOMPARE(count(QStringLiteral("kaoshijilu")), 3);
}

// A Null deduction or flag in the paper must reach the answer row as Null and not as 0, because
// the scoring rule treats a Null flag differently from a 0.
void tst_examattempt::startCopiesNullsAsNull()
{
    addStudent(QStringLiteral("s1"));
    addPaper(QStringLiteral("P1"));
    Question q;
    q.deduction = QVariant();
    q.correct = {1, QVariant(), 0, 0, 0, 0};
    addQuestion(QStringLiteral("P1"), 1, q);
    ExamAttempt attempt;
    QCOMPARE(attempt.admit(QStringLiteral("s1"), QStringLiteral("P1")), Admission::Admitted);
    attempt.start(QDateTime::currentDateTime());
    QVERIFY(!attempt.AnswerRows().Fields(QStringLiteral("meigecuowujianfen")).isValid());
    QVERIFY(!attempt.AnswerRows().Fields(QStringLiteral("shifouzhengque2")).isValid());
    QCOMPARE(attempt.AnswerRows().Fields(QStringLiteral("shifouzhengque1")).toInt(), 1);
}

namespace {

// The cases of the choice rule, for the rule itself and for an attempt
// scored where its engine scores it.
void addScoringCases()
{
    // The rule behind the cases goes through the six choices: a right choice that is ticked earns
    // perChoice, a right one left out or a wrong one ticked costs deduction, and a wrong one left
    // alone changes nothing. There is no floor at 0.
    QTest::addColumn<QVariantList>("correct");
    QTest::addColumn<QVariantList>("ticks");
    QTest::addColumn<QVariant>("perChoice");
    QTest::addColumn<QVariant>("deduction");
    QTest::addColumn<double>("score");
    // Choices 1 and 3 are right, at 2 points each and 1 off. Both ticked give 2 + 2 = 4, one gives
    // 2 - 1 = 1, one extra gives 2 + 2 - 1 = 3, and none gives -1 - 1 = -2. Ticking 2 and 4
    // instead makes two misses and two wrong ticks, -4.
    const QVariantList multi{1, 0, 1, 0, 0, 0};
    QTest::newRow("multiple: both right")
        << multi << QVariantList{1, 0, 1, 0, 0, 0} << QVariant(2) << QVariant(1) << 4.0;
    QTest::newRow("multiple: one of two")
        << multi << QVariantList{1, 0, 0, 0, 0, 0} << QVariant(2) << QVariant(1) << 1.0;
    QTest::newRow("multiple: one extra")
        << multi << QVariantList{1, 1, 1, 0, 0, 0} << QVariant(2) << QVariant(1) << 3.0;
    QTest::newRow("multiple: none")
        << multi << QVariantList{0, 0, 0, 0, 0, 0} << QVariant(2) << QVariant(1) << -2.0;
    QTest::newRow("multiple: all wrong")
        << multi << QVariantList{0, 1, 0, 1, 0, 0} << QVariant(2) << QVariant(1) << -4.0;
    const QVariantList single{0, 1, 0, 0, 0, 0};
    QTest::newRow("single: right")
        << single << QVariantList{0, 1, 0, 0, 0, 0} << QVariant(5) << QVariant(1) << 5.0;
    // A wrong tick on a single choice costs twice, once for the tick and once for the right choice
    // left out; leaving it empty costs only the second.
    QTest::newRow("single: wrong")
        << single << QVariantList{1, 0, 0, 0, 0, 0} << QVariant(5) << QVariant(1) << -2.0;
    QTest::newRow("single: empty")
        << single << QVariantList{0, 0, 0, 0, 0, 0} << QVariant(5) << QVariant(1) << -1.0;
    QTest::newRow("deduction 0 never below 0")
        << single << QVariantList{1, 0, 1, 1, 0, 0} << QVariant(5) << QVariant(0) << 0.0;
    QTest::newRow("open, flags 0")
        << QVariantList{0, 0, 0, 0, 0, 0} << QVariantList{0, 0, 0, 0, 0, 0} << QVariant(2)
        << QVariant(1) << 0.0;
    // An open question has nothing to tick, so a flag set on it by mistake counts as a right
    // choice left out and costs 1.
    QTest::newRow("open, one flag set")
        << QVariantList{0, 0, 1, 0, 0, 0} << QVariantList{0, 0, 0, 0, 0, 0} << QVariant(2)
        << QVariant(1) << -1.0;
    // Choice 1 earns 2. Choice 2 is ticked but its flag is Null, and choice 3 has flag 0 but a
    // Null tick; both are passed over, so 2 remains.
    QTest::newRow("Null flag and tick neither earn nor cost")
        << QVariantList{1, QVariant(), 0, 0, 0, 0} << QVariantList{1, 1, QVariant(), 0, 0, 0}
        << QVariant(2) << QVariant(1) << 2.0;
    QTest::newRow("Null scores count 0")
        << single << QVariantList{1, 0, 0, 0, 0, 0} << QVariant() << QVariant() << 0.0;
    // Two right ticks and one wrong one: 0.5 + 0.5 - 0.25 = 0.75.
    QTest::newRow("fractions not rounded")
        << multi << QVariantList{1, 0, 1, 0, 0, 1} << QVariant(0.5) << QVariant(0.25) << 0.75;
    // The expected value is written as the same chain of additions that the rule makes, since
    // tenths have no exact double and another order could round differently.
    QTest::newRow("tenths added one by one")
        << QVariantList{1, 1, 1, 0, 0, 0} << QVariantList{1, 1, 1, 1, 0, 0} << QVariant(0.1)
        << QVariant(0.7) << 0.1 + 0.1 + 0.1 - 0.7;
}

} // namespace

// Shares its cases with attemptIsScoredWhereItsEngineScoresIt, so a case added there is checked
// against both ways of scoring.
void tst_examattempt::scoringRule_data()
{
    addScoringCases();
}

// Calls the rule directly, without any rows. The lists from the table are copied into arrays
// because that is what score takes; each list must therefore have six entries.
void tst_examattempt::scoringRule()
{
    QFETCH(QVariantList, correct);
    QFETCH(QVariantList, ticks);
    QFETCH(QVariant, perChoice);
    QFETCH(QVariant, deduction);
    QFETCH(double, score);
    std::array<QVariant, 6> c;
    std::array<QVariant, 6> t;
    for (int i = 0; i < 6; ++i) {
        c[i] = correct[i];
        t[i] = ticks[i];
    }
    QCOMPARE(ExamAttempt::score(c, t, perChoice, deduction), score);
}

void tst_examattempt::attemptIsScoredWhereItsEngineScoresIt_data()
{
    addScoringCases();
}

// The same cases through the scoring of a whole attempt: on the server the
// database's function, on the file the exam machine's own; each row's
// stored score and the total come out the same, to the last bit.
void tst_examattempt::attemptIsScoredWhereItsEngineScoresIt()
{
    // The answer rows are inserted directly, with no admission or start, so that each case can set
    // flags, ticks and points freely, Null included.
    QFETCH(QVariantList, correct);
    QFETCH(QVariantList, ticks);
    QFETCH(QVariant, perChoice);
    QFETCH(QVariant, deduction);
    QFETCH(double, score);
    QStringList columns{QStringLiteral("id"), QStringLiteral("kaoshiID"), QStringLiteral("paixu"),
                        QStringLiteral("meigexuanzedefen"), QStringLiteral("meigecuowujianfen")};
    // Two rows of the case, so that the total adds rows as well.
    for (int row = 1; row <= 2; ++row) {
        QVariantList values{QStringLiteral("r%1").arg(row), QStringLiteral("A1"), row * 10,
                            perChoice, deduction};
        for (int i = 0; i < 6; ++i) {
            // The column list is shared by both rows and so grows only in the first round. Without
            // the check the second insert would name 29 columns for 17 values.
            if (row == 1)
                columns << QStringLiteral("shifouzhengque%1").arg(i + 1)
                        << QStringLiteral("xuanze%1").arg(i + 1);
            // Flag and tick alternate, in step with the column names added above.
            values << correct[i] << ticks[i];
        }
        QStringList marks;
        for (int i = 0; i < values.size(); ++i)
            marks << QStringLiteral("?");
        Db::exec(QStringLiteral("insert into kaoshijilu (") + columns.join(QLatin1Char(',')) +
                     QStringLiteral(") values (") + marks.join(QLatin1Char(',')) +
                     QStringLiteral(")"),
                 values);
    }
    const RecordsetPtr rows = OpenRecordset(
        QStringLiteral("select * from kaoshijilu where kaoshiID='A1' order by paixu, shitiid"));
    rows->setWritesById(true);
    // Both rows hold the same case, so a case worth 0.75 must total 1.5.
    QCOMPARE(AttemptScoring::scoreAttempt(QStringLiteral("A1"), *rows), score + score);
    // Read from the table again and not from the rows handed to the scoring, so the check is on
    // what the database holds.
    const RecordsetPtr stored =
        OpenRecordset(QStringLiteral("select zongdefen from kaoshijilu order by paixu"));
    QCOMPARE(stored->RecordCount(), 2);
    for (int row = 0; row < 2; ++row)
        QCOMPARE(stored->valueAt(row, 0).toDouble(), score);
}

// Follows two questions from the ticks to the stored total: the first saved while moving on, the
// second given to handIn as it stands on screen.
void tst_examattempt::handInScoresStoresAndRunsOnce()
{
    addStudent(QStringLiteral("s1"));
    addPaper(QStringLiteral("P1"));
    Question multi;
    multi.type = QStringLiteral("多选题");
    multi.correct = {1, 0, 1, 0, 0, 0};
    addQuestion(QStringLiteral("P1"), 1, {});    // single, choice 1 right: 2 points
    addQuestion(QStringLiteral("P1"), 2, multi); // 1,0,1: 4 points
    ExamAttempt attempt;
    QCOMPARE(attempt.admit(QStringLiteral("s1"), QStringLiteral("P1")), Admission::Admitted);
    QCOMPARE(attempt.start(QDateTime::currentDateTime()), ExamAttempt::Admission::Admitted);
    const QString id = attempt.attemptId();

    ExamAttempt::Answer first;
    first.ticks = {1, 0, 0, 0, 0, 0};
    // Saving goes to the row the cursor stands on, so the save has to come before MoveNext.
    attempt.SaveCurrentData(first);
    attempt.AnswerRows().MoveNext();
    // Ticks changed on screen and handed in without moving: they count.
    ExamAttempt::Answer second;
    // Only choice 1 of the right choices 1 and 3 is ticked, which earns 2 and costs 1.
    second.ticks = {1, 0, 0, 0, 0, 0};
    second.text = QStringLiteral("我的答案");
    QCOMPARE(attempt.handIn(second), 2.0 + 1.0);
    QCOMPARE(Db::scalar(QStringLiteral("select kaoshichengji from kaoshichengji where id=?"), {id})
                 .toDouble(),
             3.0);
    QSqlQuery scores(Db::SharedConnection());
    QVERIFY(scores.prepare(
        QStringLiteral("select zongdefen from kaoshijilu where kaoshiid=? order by paixu")));
    scores.addBindValue(id);
    QVERIFY(scores.exec());
    QList<double> perQuestion;
    while (scores.next())
        perQuestion << scores.value(0).toDouble();
    QCOMPARE(perQuestion, (QList<double>{2.0, 1.0}));
    QCOMPARE(Db::scalar(QStringLiteral("select wendatidaan from kaoshijilu where shitiid='qP1-2'"))
                 .toString(),
             QStringLiteral("我的答案"));
    // The hand-in scores the choices only; the paper still counts as unmarked.
    QCOMPARE(Db::scalar(QStringLiteral("select shifoupingjuan from kaoshichengji where id=?"), {id})
                 .toString(),
             QStringLiteral("否"));

    // A second hand-in (the clock and the confirmation racing) writes nothing.
    Db::exec(QStringLiteral("update kaoshichengji set kaoshichengji = 99 where id=?"), {id});
    // The first total comes back although the table now says 99 and the answer passed is empty.
    // The 99 still being there afterwards shows that nothing was written.
    QCOMPARE(attempt.handIn({}), 3.0);
    QCOMPARE(Db::scalar(QStringLiteral("select kaoshichengji from kaoshichengji where id=?"), {id})
                 .toDouble(),
             99.0);
}

// A total below 0 is neither raised to 0 in the table nor in the text the student reads.
void tst_examattempt::negativeTotalIsStoredAndShown()
{
    addStudent(QStringLiteral("s1"));
    addPaper(QStringLiteral("P1"));
    Question q;
    q.correct = {1, 0, 0, 0, 0, 0};
    q.deduction = 1.5;
    addQuestion(QStringLiteral("P1"), 1, q);
    addQuestion(QStringLiteral("P1"), 2, q);
    ExamAttempt attempt;
    QCOMPARE(attempt.admit(QStringLiteral("s1"), QStringLiteral("P1")), Admission::Admitted);
    QCOMPARE(attempt.start(QDateTime::currentDateTime()), ExamAttempt::Admission::Admitted);
    const QString id = attempt.attemptId();
    const double total = attempt.handIn({}); // nothing ticked: -1.5 twice
    QCOMPARE(total, -3.0);
    QCOMPARE(Db::scalar(QStringLiteral("select kaoshichengji from kaoshichengji where id=?"), {id})
                 .toDouble(),
             -3.0);
    // Whole numbers are shown without decimals and 7.5 keeps its one, so the text must not use a
    // fixed number of places.
    QCOMPARE(ExamAttempt::resultText(total), QStringLiteral("本次考试选择题得分为：-3"));
    QCOMPARE(ExamAttempt::resultText(12), QStringLiteral("本次考试选择题得分为：12"));
    QCOMPARE(ExamAttempt::resultText(7.5), QStringLiteral("本次考试选择题得分为：7.5"));
}

// saveIfChanged tells by its result whether it wrote, and compares with the answer stored last.
void tst_examattempt::safetyCopyOnlyWhenChanged()
{
    addStudent(QStringLiteral("s1"));
    addPaper(QStringLiteral("P1"));
    Question essay;
    essay.type = QStringLiteral("问答题");
    addQuestion(QStringLiteral("P1"), 1, essay);
    ExamAttempt attempt;
    QCOMPARE(attempt.admit(QStringLiteral("s1"), QStringLiteral("P1")), Admission::Admitted);
    attempt.start(QDateTime::currentDateTime());
    // An untouched answer equals the freshly made row, so the first call has nothing to save.
    ExamAttempt::Answer onScreen;
    QVERIFY(!attempt.saveIfChanged(onScreen));
    onScreen.text = QStringLiteral("写了半个小时的作文");
    QVERIFY(attempt.saveIfChanged(onScreen));
    QCOMPARE(Db::scalar(QStringLiteral("select wendatidaan from kaoshijilu")).toString(),
             onScreen.text);
    // The save before has become the new basis for comparison, so the same text is not written
    // twice.
    QVERIFY(!attempt.saveIfChanged(onScreen));
}

// Uses real processes, each with its own connection, because the race lies between admit and
// start: all six pass the admission, and start alone must let one through.
void tst_examattempt::machinesStartingAtOnceMakeOneAttempt()
{
    addPaper(QStringLiteral("P1"));
    addQuestion(QStringLiteral("P1"), 1, {});
    addQuestion(QStringLiteral("P1"), 2, {});
    const int machines = 6;
    const QString target = m_db->target();
    for (int round = 1; round <= 3; ++round) {
        // Each round needs a new student, as the one before already has a result for P1.
        const QString student = QStringLiteral("s%1").arg(round);
        addStudent(student);
        // Each round also has its own go-file; a file left from the round before would release the
        // racers too early.
        const QString go = m_db->folder() + QStringLiteral("/go%1").arg(round);
        // A failed check leaves the test at once, and a QProcess kills its program when it is
        // destroyed, so no racer is left polling for a go-file.
        std::vector<std::unique_ptr<QProcess>> racers;
        for (int i = 0; i < machines; ++i) {
            racers.push_back(std::make_unique<QProcess>());
            racers.back()->start(QStringLiteral(ATTEMPT_RACER),
                                 {target, student, QStringLiteral("P1"), go});
        }
        // Every machine passes the checks before any of them starts.
        for (auto& p : racers) {
            QVERIFY(p->waitForStarted());
            // Waits for a whole line, as output may arrive in pieces. A racer that ends early
            // makes the wait fail and shows its error output.
            while (!p->canReadLine())
                QVERIFY2(p->waitForReadyRead(60000), p->readAllStandardError().constData());
            QCOMPARE(p->readLine().trimmed(), QByteArray("admitted"));
        }
        // Creating the empty file is the signal; the racers look for it every 200 microseconds.
        QFile(go).open(QIODevice::WriteOnly);
        int started = 0;
        for (auto& p : racers) {
            QVERIFY(p->waitForFinished(120000));
            QVERIFY2(p->exitCode() == 0, p->readAllStandardError().constData());
            // The line "admitted" has been read already, so only the final word is left.
            const QByteArray said = p->readAllStandardOutput().trimmed();
            QVERIFY2(said == "started" || said == "refused", said.constData());
            started += said == "started";
        }
        QCOMPARE(started, 1);
        QCOMPARE(Db::scalar(QStringLiteral("select count(*) from kaoshichengji where studentid=?"),
                            {student})
                     .toInt(),
                 1);
        // Two rows are one attempt's share for two questions; more would mean that a refused
        // machine left rows behind.
        QCOMPARE(Db::scalar(QStringLiteral("select count(*) from kaoshijilu where studentid=?"),
                            {student})
                     .toInt(),
                 2);
    }
}

// Breaks a start in the middle of its answer rows and checks that neither the result row nor the
// rows already accepted remain.
void tst_examattempt::startIsAllOrNothing()
{
    addStudent(QStringLiteral("s1"));
    addPaper(QStringLiteral("P1"));
    for (int i = 1; i <= 4; ++i)
        addQuestion(QStringLiteral("P1"), i, {});
    // The database refuses the third answer row.
    TestDatabase::refuseWrites(QStringLiteral("refuse"), QStringLiteral("INSERT"),
                               QStringLiteral("kaoshijilu"),
                               QStringLiteral("(SELECT count(*) FROM kaoshijilu) >= 2"));
    ExamAttempt attempt;
    QCOMPARE(attempt.admit(QStringLiteral("s1"), QStringLiteral("P1")), Admission::Admitted);
    // With four questions, two answer rows go in before the condition count >= 2 refuses the
    // third, so there is something to take back.
    QVERIFY_THROWS_EXCEPTION(DbError, attempt.start(QDateTime::currentDateTime()));
    QCOMPARE(Db::scalar(QStringLiteral("select count(*) from kaoshichengji")).toInt(), 0);
    QCOMPARE(Db::scalar(QStringLiteral("select count(*) from kaoshijilu")).toInt(), 0);

    // Nothing half-made blocks the student from starting again.
    TestDatabase::allowWrites(QStringLiteral("refuse"), QStringLiteral("kaoshijilu"));
    // A new object, as after a restart of the program. A result row left over from the failed
    // start would make admit answer AlreadySat here.
    ExamAttempt again;
    QCOMPARE(again.admit(QStringLiteral("s1"), QStringLiteral("P1")), Admission::Admitted);
    QCOMPARE(again.start(QDateTime::currentDateTime()), Admission::Admitted);
    QCOMPARE(Db::scalar(QStringLiteral("select count(*) from kaoshijilu")).toInt(), 4);
}

// Checks both ends of the retry: a conflict that stays comes out as an error with nothing written,
// and one that passes goes unnoticed.
void tst_examattempt::startBrokenOffByAConflictStartsAgain()
{
    addStudent(QStringLiteral("s1"));
    addStudent(QStringLiteral("s2"));
    addPaper(QStringLiteral("P1"));
    for (int i = 1; i <= 2; ++i)
        addQuestion(QStringLiteral("P1"), i, {});
    // Every start of s2 is broken off as the server breaks off one of two
    // starts that wait for each other: tried a few times, then the error.
    const QString deadlock = QStringLiteral("deadlock detected");
    // 40P01 is PostgreSQL's code for a detected deadlock. The condition names s2, so s1 is not
    // hindered by it.
    TestDatabase::refuseWrites(
        QStringLiteral("conflict"), QStringLiteral("INSERT"), QStringLiteral("kaoshichengji"),
        QStringLiteral("NEW.studentid = 's2'"), deadlock, QStringLiteral("40P01"));
    ExamAttempt refused;
    QCOMPARE(refused.admit(QStringLiteral("s2"), QStringLiteral("P1")), Admission::Admitted);
    QVERIFY_THROWS_EXCEPTION(DbError, refused.start(QDateTime::currentDateTime()));
    QCOMPARE(Db::scalar(QStringLiteral("select count(*) from kaoshichengji")).toInt(), 0);
    QCOMPARE(Db::scalar(QStringLiteral("select count(*) from kaoshijilu")).toInt(), 0);
    TestDatabase::allowWrites(QStringLiteral("conflict"), QStringLiteral("kaoshichengji"));

    // On the server a start broken off once starts again and is whole: a
    // counter that no rollback takes back lets the first start fail only.
    if (TestDatabase::onServer()) {
        // nextval gives 1 on the first try, which is refused, and 2 on the second, which goes
        // through. A sequence keeps its count through a rollback; a counter in a table would fall
        // back and refuse every try.
        Db::exec(QStringLiteral("CREATE SEQUENCE starts_tried"));
        TestDatabase::refuseWrites(
            QStringLiteral("once"), QStringLiteral("INSERT"), QStringLiteral("kaoshichengji"),
            QStringLiteral("nextval('starts_tried') = 1"), deadlock, QStringLiteral("40P01"));
        ExamAttempt once;
        QCOMPARE(once.admit(QStringLiteral("s1"), QStringLiteral("P1")), Admission::Admitted);
        QCOMPARE(once.start(QDateTime::currentDateTime()), Admission::Admitted);
        // The value 2 shows that start was tried exactly twice.
        QCOMPARE(Db::scalar(QStringLiteral("select last_value from starts_tried")).toInt(), 2);
        QCOMPARE(Db::scalar(QStringLiteral("select count(*) from kaoshichengji")).toInt(), 1);
        // Two rows for two questions: the broken-off try left none of its own.
        QCOMPARE(Db::scalar(QStringLiteral("select count(*) from kaoshijilu where kaoshiID = ?"),
                            {once.attemptId()})
                     .toInt(),
                 2);
    }
}

// Fails the hand-in at its end, after the answer and the scores were written, and checks that
// these are undone while the answer saved earlier stays.
void tst_examattempt::handInIsAllOrNothing()
{
    addStudent(QStringLiteral("s1"));
    addPaper(QStringLiteral("P1"));
    addQuestion(QStringLiteral("P1"), 1, {});
    addQuestion(QStringLiteral("P1"), 2, {});
    ExamAttempt attempt;
    QCOMPARE(attempt.admit(QStringLiteral("s1"), QStringLiteral("P1")), Admission::Admitted);
    QCOMPARE(attempt.start(QDateTime::currentDateTime()), Admission::Admitted);
    ExamAttempt::Answer first;
    first.ticks = {1, 0, 0, 0, 0, 0};
    attempt.SaveCurrentData(first);
    attempt.AnswerRows().MoveNext();
    // Keeps Null apart from 0, so that a score changed from one to the other shows up in the
    // comparison.
    const auto scores = [] {
        QSqlQuery q(Db::SharedConnection());
        q.exec(QStringLiteral("select zongdefen from kaoshijilu order by paixu"));
        QVariantList values;
        while (q.next())
            values << (q.value(0).isNull() ? QVariant() : QVariant(q.value(0).toDouble()));
        return values;
    };
    // Compared as a whole later, whatever the rows hold before scoring.
    const QVariantList before = scores();
    QCOMPARE(before.size(), 2);

    // The result row is the last write of the hand-in; the database refuses it.
    TestDatabase::refuseWrites(QStringLiteral("refuse"), QStringLiteral("UPDATE"),
                               QStringLiteral("kaoshichengji"));
    ExamAttempt::Answer second;
    // The tick on choice 2 differs from the stored 0 and would show if the failed hand-in had left
    // it behind.
    second.ticks = {0, 1, 0, 0, 0, 0};
    QVERIFY_THROWS_EXCEPTION(DbError, attempt.handIn(second));
    // The attempt must stay open in memory too, or a later hand-in would be taken for a repeated
    // one and write nothing.
    QVERIFY(!attempt.isHandedIn());
    QCOMPARE(scores(), before);
    QCOMPARE(
        Db::scalar(QStringLiteral("select xuanze2 from kaoshijilu where shitiid='qP1-2'")).toInt(),
        0);
    // This tick was saved by SaveCurrentData before the hand-in began, so it is not part of what
    // is rolled back.
    QCOMPARE(
        Db::scalar(QStringLiteral("select xuanze1 from kaoshijilu where shitiid='qP1-1'")).toInt(),
        1);
    QCOMPARE(Db::scalar(QStringLiteral("select kaoshichengji from kaoshichengji")).toDouble(), 0.0);
}

namespace {

// A Null comes back as 0, so this cannot tell the two apart.
int valueOf(const QString& sql, const QVariantList& values = {})
{
    return Db::scalar(sql, values).toInt();
}

// Stands for the teacher's side: the permission is the teacher's name in the attempt's result row,
// and the name is later copied into the record of the resume.
void allowToGoOn(const QString& attemptId)
{
    Db::exec(QStringLiteral("update kaoshichengji set jixuxukeren = '王老师' where id = ?"),
             {attemptId});
}

} // namespace

// Follows one attempt across machines: broken off, refused, allowed, resumed, refused again,
// handed in. A permission is good for one resume, and for none once the paper is in.
void tst_examattempt::brokenOffAttemptGoesOnOnlyWithATeachersPermission()
{
    addStudent(QStringLiteral("s1"));
    addPaper(QStringLiteral("P1"));
    for (int i = 1; i <= 3; ++i)
        addQuestion(QStringLiteral("P1"), i, {});
    const QDateTime started(QDate(2026, 3, 4), QTime(10, 0, 0));
    // These outlive the block below, whose end stands for the machine breaking down.
    QString id;
    ExamAttempt::Answer second;
    second.ticks = {0, 0, 1, 0, 0, 0};
    second.text = QStringLiteral("写了一半");
    {
        // The machine breaks down on the second question.
        ExamAttempt first;
        QCOMPARE(first.admit(QStringLiteral("s1"), QStringLiteral("P1")), Admission::Admitted);
        QCOMPARE(first.start(started), Admission::Admitted);
        id = first.attemptId();
        first.AnswerRows().MoveNext();
        first.SaveCurrentData(second);
        // When a report is due, followRoom writes the current question into the result row; the
        // resumed attempt must open on that question.
        QVERIFY(first.followRoom(started.addSecs(20)));
    }

    ExamAttempt refused;
    QCOMPARE(refused.admit(QStringLiteral("s1"), QStringLiteral("P1")), Admission::AlreadySat);

    allowToGoOn(id);
    ExamAttempt again;
    QCOMPARE(again.admit(QStringLiteral("s1"), QStringLiteral("P1")), Admission::Admitted);
    // admit only notices the permission; it is start that uses it up.
    QVERIFY(again.isResume());
    QCOMPARE(again.start(started.addSecs(25 * 60)), Admission::Admitted);
    QCOMPARE(again.attemptId(), id);
    // The first start time is kept, not the time of the resume 25 minutes later.
    QCOMPARE(again.startedAt(), started);
    // On the question it broke off, with the answer stored there.
    QCOMPARE(again.AnswerRows().Fields(QStringLiteral("shitiid")).toString(),
             QStringLiteral("qP1-2"));
    QCOMPARE(again.storedAnswer(), second);
    // A resume takes over the existing rows and adds none.
    QCOMPARE(count(QStringLiteral("kaoshichengji")), 1);
    QCOMPARE(count(QStringLiteral("kaoshijilu")), 3);
    // The permission is used and recorded.
    QCOMPARE(Db::scalar(QStringLiteral("select jixuxukeren from kaoshichengji")).toString(),
             QString());
    QCOMPARE(Db::scalar(QStringLiteral("select caozuoren from kaoshicaozuo where kaoshiID = ? "
                                       "and caozuo = '继续考试'"),
                        {id})
                 .toString(),
             QStringLiteral("王老师"));
    // With the permission used, the running attempt is closed to further machines again.
    ExamAttempt third;
    QCOMPARE(third.admit(QStringLiteral("s1"), QStringLiteral("P1")), Admission::AlreadySat);

    // Handed in (every untouched right choice and every wrong tick costs a
    // point: one on each blank question, two on the second), it cannot go
    // on again, whatever a teacher allows.
    QCOMPARE(again.handIn(second), -4.0);
    // From here on jiaojuanshijian is filled, which marks the attempt as ended.
    QVERIFY(Db::scalar(QStringLiteral("select jiaojuanshijian from kaoshichengji")).isValid());
    allowToGoOn(id);
    ExamAttempt afterHandIn;
    QCOMPARE(afterHandIn.admit(QStringLiteral("s1"), QStringLiteral("P1")), Admission::AlreadySat);
}

// Both machines see the permission in admit, so start has to check it once more and take it in the
// same step. The machine that comes second gets AlreadySat.
void tst_examattempt::attemptGoesOnOnceWhenTwoMachinesHoldThePermission()
{
    addStudent(QStringLiteral("s1"));
    addPaper(QStringLiteral("P1"));
    addQuestion(QStringLiteral("P1"), 1, {});
    ExamAttempt first;
    QCOMPARE(first.admit(QStringLiteral("s1"), QStringLiteral("P1")), Admission::Admitted);
    QCOMPARE(first.start(QDateTime::currentDateTime()), Admission::Admitted);
    allowToGoOn(first.attemptId());
    ExamAttempt a;
    ExamAttempt b;
    QCOMPARE(a.admit(QStringLiteral("s1"), QStringLiteral("P1")), Admission::Admitted);
    QCOMPARE(b.admit(QStringLiteral("s1"), QStringLiteral("P1")), Admission::Admitted);
    QCOMPARE(a.start(QDateTime::currentDateTime()), Admission::Admitted);
    QCOMPARE(b.start(QDateTime::currentDateTime()), Admission::AlreadySat);
    // One entry for one resume; the refused machine records nothing.
    QCOMPARE(count(QStringLiteral("kaoshicaozuo")), 1);
}

// Checks what the supervisor can read in the result row: time of last contact, current question,
// number of answered questions and machine name.
void tst_examattempt::machineReportsItsQuestionAndAnswers()
{
    addStudent(QStringLiteral("s1"));
    addPaper(QStringLiteral("P1"));
    for (int i = 1; i <= 3; ++i)
        addQuestion(QStringLiteral("P1"), i, {});
    const QDateTime started(QDate(2026, 3, 4), QTime(10, 0, 0));
    ExamAttempt attempt;
    QCOMPARE(attempt.admit(QStringLiteral("s1"), QStringLiteral("P1")), Admission::Admitted);
    QCOMPARE(attempt.start(started), Admission::Admitted);
    // zuihoulianxi comes first because Db::scalar is used below to read just that column.
    const QString row =
        QStringLiteral("select zuihoulianxi, dangqiantimu, yidatishu, jiqiming from kaoshichengji");
    QCOMPARE(Db::scalar(row).toDateTime(), started);

    ExamAttempt::Answer written;
    written.text = QStringLiteral("答案");
    // A text without any tick counts as an answered question.
    attempt.SaveCurrentData(written);
    attempt.AnswerRows().MoveNext();
    attempt.AnswerRows().MoveNext();
    // Not yet due: nothing written; due: the question and the answers.
    const auto writes = TestDatabase::watchWrites({QStringLiteral("kaoshichengji")});
    // The count before the call is the basis, as start and the save have already written to the
    // table.
    const int before = writes();
    QVERIFY(attempt.followRoom(started.addSecs(ExamAttempt::reportEverySeconds - 3)));
    QCOMPARE(writes(), before);
    // Exactly reportEverySeconds after the start already counts as due.
    const QDateTime due = started.addSecs(ExamAttempt::reportEverySeconds);
    QVERIFY(attempt.followRoom(due));
    const RecordsetPtr reported = OpenRecordset(row);
    QCOMPARE(reported->Fields(QStringLiteral("zuihoulianxi")).toDateTime(), due);
    // Two moves from the first row lead to question 3; the number is counted from 1.
    QCOMPARE(reported->Fields(QStringLiteral("dangqiantimu")).toInt(), 3);
    QCOMPARE(reported->Fields(QStringLiteral("yidatishu")).toInt(), 1);
    QCOMPARE(reported->Fields(QStringLiteral("jiqiming")).toString(), ExamAttempt::machineName());
}

// News also travels the other way: extra minutes and a teacher's ending are written into the
// result row by others, and followRoom brings them to the machine.
void tst_examattempt::roomChangesReachTheRunningAttempt()
{
    addStudent(QStringLiteral("s1"));
    addPaper(QStringLiteral("P1"));
    addQuestion(QStringLiteral("P1"), 1, {});
    ExamAttempt attempt;
    QCOMPARE(attempt.admit(QStringLiteral("s1"), QStringLiteral("P1")), Admission::Admitted);
    const QDateTime started = QDateTime::currentDateTime();
    QCOMPARE(attempt.start(started), Admission::Admitted);
    QCOMPARE(attempt.extraMinutes(), 0.0);
    Db::exec(QStringLiteral("update kaoshichengji set jiashifenzhong = 10"));
    QVERIFY(attempt.followRoom(started.addSecs(3)));
    QCOMPARE(attempt.extraMinutes(), 10.0);

    // Ended by a teacher: the machine stops and writes nothing more.
    Db::exec(QStringLiteral("update kaoshichengji set jiaojuanshijian = ?, kaoshichengji = 7"),
             {started.addSecs(60)});
    // False tells the machine that the attempt is over.
    QVERIFY(!attempt.followRoom(started.addSecs(63)));
    ExamAttempt::Answer late;
    late.ticks = {1, 0, 0, 0, 0, 0};
    // The total comes from the result row as the teacher left it. The late tick on the right
    // choice would have scored 2, and it is not stored either.
    QCOMPARE(attempt.handIn(late), 7.0);
    QCOMPARE(valueOf(QStringLiteral("select xuanze1 from kaoshijilu")), 0);
}

namespace {

// The tick is an index from 0, so 0 stands for the column xuanze1 and 4 for xuanze5.
ExamAttempt::Answer answerOf(const QString& text, int tick)
{
    ExamAttempt::Answer answer;
    answer.ticks[size_t(tick)] = 1;
    answer.text = text;
    return answer;
}

// The answer an answer row holds in the database.
ExamAttempt::Answer storedIn(const QString& question)
{
    // Looks up by question alone, which is enough while a test has a single attempt. Null ticks
    // read as 0 and a Null text as empty, so an unanswered row equals a default Answer.
    const RecordsetPtr row =
        OpenRecordset(QStringLiteral("select * from kaoshijilu where shitiid = ?"), {question});
    ExamAttempt::Answer answer;
    for (int i = 0; i < 6; ++i)
        answer.ticks[size_t(i)] = row->Fields(QStringLiteral("xuanze%1").arg(i + 1)).toInt();
    answer.text = row->Fields(QStringLiteral("wendatidaan")).toString();
    return answer;
}

// Reconnects the shared connection, so that attempts already open can go on using it. A failed
// QVERIFY in a helper marks the test as failed but returns only from the helper.
void connectAgain()
{
    QVERIFY(Db::Connection::of(Db::SharedConnection()).reconnect());
}

} // namespace

// Takes the database away in the middle of an attempt. Answers that cannot be stored go to a file,
// stay readable on screen, and reach the table once the connection is back.
void tst_examattempt::answersWaitOnTheMachineWhileTheDatabaseIsAway()
{
    addStudent(QStringLiteral("s1"));
    addPaper(QStringLiteral("P1"));
    for (int i = 1; i <= 3; ++i)
        addQuestion(QStringLiteral("P1"), i, {});
    ExamAttempt attempt;
    QCOMPARE(attempt.admit(QStringLiteral("s1"), QStringLiteral("P1")), Admission::Admitted);
    QCOMPARE(attempt.start(QDateTime::currentDateTime()), Admission::Admitted);
    const QString file = KeptAnswers::fileOf(attempt.attemptId());
    const ExamAttempt::Answer first = answerOf(QStringLiteral("一"), 0);
    attempt.SaveCurrentData(first);
    // An answer that the database took leaves no file.
    QVERIFY(!QFile::exists(file));

    LosingTheDatabase::takeAway(*m_db);
    attempt.AnswerRows().MoveNext();
    const ExamAttempt::Answer second = answerOf(QStringLiteral("二"), 1);
    // Written out as try and catch because the kind of error matters here, not just that there is
    // one.
    try {
        attempt.SaveCurrentData(second);
        QFAIL("the database took the answer while away");
    } catch (const DbError& e) {
        QVERIFY2(e.kind() == DbError::Kind::ConnectionLost || e.isPassing(), e.what());
    }
    // On the machine's disk and on screen, and the student can go on.
    QVERIFY(attempt.hasKept());
    QVERIFY(QFile::exists(file));
    // For a row with a kept answer the kept one is shown, not the older one in the row; otherwise
    // the student would see the work vanish.
    QCOMPARE(attempt.storedAnswer(), second);
    attempt.AnswerRows().MoveNext();
    const ExamAttempt::Answer third = answerOf(QStringLiteral("三"), 2);
    // keep puts the answer on the machine without trying the database, so it does not throw.
    attempt.keep(third);
    attempt.AnswerRows().MovePrevious();
    QCOMPARE(attempt.storedAnswer(), second);
    // A failed attempt to store must leave the kept answers in place for the next one.
    QVERIFY_THROWS_EXCEPTION(DbError, attempt.storeKept());
    // A hand-in while away stores nothing and keeps everything.
    const ExamAttempt::Answer changed = answerOf(QStringLiteral("二，改过"), 3);
    // The answer given to the failed hand-in replaces the one kept before for question 2.
    QVERIFY_THROWS_EXCEPTION(DbError, attempt.handIn(changed));
    QVERIFY(!attempt.isHandedIn());
    // A second object reads the file itself, so the check does not rest on what the attempt has in
    // memory.
    KeptAnswers onDisk;
    onDisk.open(attempt.attemptId());
    // Questions 2 and 3; question 1 was stored before the loss. The answers are found by the id of
    // the answer row, not of the question.
    QCOMPARE(onDisk.answers().size(), 2);
    QCOMPARE(onDisk.answerOf(attempt.AnswerRows().Fields(QStringLiteral("id")).toString()),
             std::optional<ExamAttempt::Answer>(changed));

    LosingTheDatabase::bringBack();
    connectAgain();
    // Still blank after reconnecting: the kept answers are written by storeKept, not by the
    // connection coming back.
    QCOMPARE(storedIn(QStringLiteral("qP1-2")), ExamAttempt::Answer());
    attempt.storeKept();
    QVERIFY(!attempt.hasKept());
    // The file goes once its answers are stored, or a later resume would write old answers over
    // newer ones.
    QVERIFY(!QFile::exists(file));
    QCOMPARE(storedIn(QStringLiteral("qP1-1")), first);
    QCOMPARE(storedIn(QStringLiteral("qP1-2")), changed);
    QCOMPARE(storedIn(QStringLiteral("qP1-3")), third);
    // Still on the second question; the hand-in stores each answer once.
    QCOMPARE(attempt.AnswerRows().Fields(QStringLiteral("shitiid")).toString(),
             QStringLiteral("qP1-2"));
    attempt.handIn(changed);
    QVERIFY(attempt.isHandedIn());
    QCOMPARE(count(QStringLiteral("kaoshichengji")), 1);
    QCOMPARE(count(QStringLiteral("kaoshijilu")), 3);
    // Each of the three questions holds one answer, so none was lost or counted twice.
    QCOMPARE(valueOf(QStringLiteral("select yidatishu from kaoshichengji")), 3);
}

// The file is found by the attempt's id in the machine's folder, so it survives the program that
// wrote it. The new object uses the same folder and therefore counts as the same machine.
void tst_examattempt::aResumeOnTheSameMachineStoresWhatItKept()
{
    addStudent(QStringLiteral("s1"));
    addPaper(QStringLiteral("P1"));
    for (int i = 1; i <= 2; ++i)
        addQuestion(QStringLiteral("P1"), i, {});
    const ExamAttempt::Answer kept = answerOf(QStringLiteral("没交上的答案"), 4);
    QString id;
    {
        // The machine loses the server, then is switched off.
        ExamAttempt first;
        QCOMPARE(first.admit(QStringLiteral("s1"), QStringLiteral("P1")), Admission::Admitted);
        QCOMPARE(first.start(QDateTime::currentDateTime()), Admission::Admitted);
        id = first.attemptId();
        LosingTheDatabase::takeAway(*m_db);
        first.AnswerRows().MoveNext();
        // The save throws and yet keeps the answer; after the block the file is all that is left
        // of it.
        QVERIFY_THROWS_EXCEPTION(DbError, first.SaveCurrentData(kept));
    }
    LosingTheDatabase::bringBack();
    connectAgain();
    QCOMPARE(storedIn(QStringLiteral("qP1-2")), ExamAttempt::Answer());
    allowToGoOn(id);

    ExamAttempt again;
    QCOMPARE(again.admit(QStringLiteral("s1"), QStringLiteral("P1")), Admission::Admitted);
    QCOMPARE(again.start(QDateTime::currentDateTime()), Admission::Admitted);
    // Goes to the second question explicitly, since the lost machine could not report where it
    // was.
    again.AnswerRows().MoveLast();
    // The resumed attempt shows the kept answer before storeKept is called.
    QCOMPARE(again.storedAnswer(), kept);
    again.storeKept();
    QCOMPARE(storedIn(QStringLiteral("qP1-2")), kept);
    QVERIFY(!QFile::exists(KeptAnswers::fileOf(id)));
    QCOMPARE(count(QStringLiteral("kaoshijilu")), 2);
}

// Needs no display, as the tests run without a window. The moc file below has to be included
// because the class with Q_OBJECT is declared in a .cpp file.
QTEST_GUILESS_MAIN(tst_examattempt)
#include "tst_examattempt.moc"
