#include "ExamFixture.h"
#include "TestDatabase.h"

#include "examdesk/ExamAttempt.h"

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
    void init();
    void cleanup();
    void admissionChecksInOrder_data();
    void admissionChecksInOrder();
    void handEnteredResultDoesNotBlock();
    void startWritesResultAndAnswerRows();
    void startCopiesNullsAsNull();
    void scoringRule_data();
    void scoringRule();
    void handInScoresStoresAndRunsOnce();
    void negativeTotalIsStoredAndShown();
    void safetyCopyOnlyWhenChanged();

private:
    std::unique_ptr<TestDatabase> m_db;
};

void tst_examattempt::init()
{
    m_db = std::make_unique<TestDatabase>();
}

void tst_examattempt::cleanup()
{
    m_db.reset();
}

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
    QTest::newRow("paper deleted before student checked")
        << QStringLiteral("nobody") << QStringLiteral("P404") << int(Admission::PaperDeleted);
    QTest::newRow("empty paper number")
        << QStringLiteral("s2") << QString() << int(Admission::PaperDeleted);
    QTest::newRow("no such student")
        << QStringLiteral("nobody") << QStringLiteral("P1") << int(Admission::NoStudent);
    QTest::newRow("blanks count") << QStringLiteral(" s2") << QStringLiteral("P1")
                                  << int(Admission::NoStudent);
    QTest::newRow("no questions") << QStringLiteral("s2") << QStringLiteral("P2")
                                  << int(Admission::NoQuestions);
    QTest::newRow("admitted") << QStringLiteral("s2") << QStringLiteral("P1")
                              << int(Admission::Admitted);
    QTest::newRow("another paper")
        << QStringLiteral("s1") << QStringLiteral("P3") << int(Admission::Admitted);
}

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
    const int results = count(QStringLiteral("kaoshichengji"));

    ExamAttempt attempt;
    QCOMPARE(int(attempt.admit(student, paper)), expected);
    QCOMPARE(count(QStringLiteral("kaoshichengji")), results);
    QCOMPARE(count(QStringLiteral("kaoshijilu")), 0);
}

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
    const QDateTime now(QDate(2026, 3, 4), QTime(10, 0, 30));
    const QString id = attempt.start(now);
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
    for (const auto& [column, value] : expected)
        QVERIFY2(result->Fields(column) == value, qPrintable(column));
    QVERIFY(result->Fields(QStringLiteral("kaoshishuoming")).isValid()); // empty text, not Null

    Recordset& rows = attempt.AnswerRows();
    QCOMPARE(rows.RecordCount(), 3);
    QCOMPARE(rows.Fields(QStringLiteral("shitiid")).toString(), QStringLiteral("qP1-3"));
    rows.MoveNext();
    QCOMPARE(rows.Fields(QStringLiteral("shitiid")).toString(), QStringLiteral("qP1-1"));
    QCOMPARE(rows.Fields(QStringLiteral("zongdefen")).toDouble(), 4.0);
    QCOMPARE(rows.Fields(QStringLiteral("shifouzhengque1")).toInt(), 1);
    QCOMPARE(rows.Fields(QStringLiteral("xuanze1")).toInt(), 0);
    QCOMPARE(rows.Fields(QStringLiteral("timushuoming")).toString(),
             QStringLiteral("选出正确答案"));
    QCOMPARE(rows.Fields(QStringLiteral("studentid")).toString(), QStringLiteral("s1"));
    QCOMPARE(rows.Fields(QStringLiteral("wendatidaan")).toString(), QString());
    QVERIFY(rows.Fields(QStringLiteral("wendatidaan")).isValid());
    QCOMPARE(count(QStringLiteral("kaoshijilu")), 3);
}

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

void tst_examattempt::scoringRule_data()
{
    QTest::addColumn<QVariantList>("correct");
    QTest::addColumn<QVariantList>("ticks");
    QTest::addColumn<QVariant>("perChoice");
    QTest::addColumn<QVariant>("deduction");
    QTest::addColumn<double>("score");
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
    QTest::newRow("single: wrong")
        << single << QVariantList{1, 0, 0, 0, 0, 0} << QVariant(5) << QVariant(1) << -2.0;
    QTest::newRow("single: empty")
        << single << QVariantList{0, 0, 0, 0, 0, 0} << QVariant(5) << QVariant(1) << -1.0;
    QTest::newRow("deduction 0 never below 0")
        << single << QVariantList{1, 0, 1, 1, 0, 0} << QVariant(5) << QVariant(0) << 0.0;
    QTest::newRow("open, flags 0")
        << QVariantList{0, 0, 0, 0, 0, 0} << QVariantList{0, 0, 0, 0, 0, 0} << QVariant(2)
        << QVariant(1) << 0.0;
    QTest::newRow("open, one flag set")
        << QVariantList{0, 0, 1, 0, 0, 0} << QVariantList{0, 0, 0, 0, 0, 0} << QVariant(2)
        << QVariant(1) << -1.0;
    QTest::newRow("Null flag and tick neither earn nor cost")
        << QVariantList{1, QVariant(), 0, 0, 0, 0} << QVariantList{1, 1, QVariant(), 0, 0, 0}
        << QVariant(2) << QVariant(1) << 2.0;
    QTest::newRow("Null scores count 0")
        << single << QVariantList{1, 0, 0, 0, 0, 0} << QVariant() << QVariant() << 0.0;
    QTest::newRow("fractions not rounded")
        << multi << QVariantList{1, 0, 1, 0, 0, 1} << QVariant(0.5) << QVariant(0.25) << 0.75;
}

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
    const QString id = attempt.start(QDateTime::currentDateTime());

    ExamAttempt::Answer first;
    first.ticks = {1, 0, 0, 0, 0, 0};
    attempt.SaveCurrentData(first);
    attempt.AnswerRows().MoveNext();
    // Ticks changed on screen and handed in without moving: they count.
    ExamAttempt::Answer second;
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
    QCOMPARE(Db::scalar(QStringLiteral("select shifoupingjuan from kaoshichengji where id=?"), {id})
                 .toString(),
             QStringLiteral("否"));

    // A second hand-in (the clock and the confirmation racing) writes nothing.
    Db::exec(QStringLiteral("update kaoshichengji set kaoshichengji = 99 where id=?"), {id});
    QCOMPARE(attempt.handIn({}), 3.0);
    QCOMPARE(Db::scalar(QStringLiteral("select kaoshichengji from kaoshichengji where id=?"), {id})
                 .toDouble(),
             99.0);
}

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
    const QString id = attempt.start(QDateTime::currentDateTime());
    const double total = attempt.handIn({}); // nothing ticked: -1.5 twice
    QCOMPARE(total, -3.0);
    QCOMPARE(Db::scalar(QStringLiteral("select kaoshichengji from kaoshichengji where id=?"), {id})
                 .toDouble(),
             -3.0);
    QCOMPARE(ExamAttempt::resultText(total), QStringLiteral("本次考试选择题得分为：-3"));
    QCOMPARE(ExamAttempt::resultText(12), QStringLiteral("本次考试选择题得分为：12"));
    QCOMPARE(ExamAttempt::resultText(7.5), QStringLiteral("本次考试选择题得分为：7.5"));
}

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
    ExamAttempt::Answer onScreen;
    QVERIFY(!attempt.saveIfChanged(onScreen));
    onScreen.text = QStringLiteral("写了半个小时的作文");
    QVERIFY(attempt.saveIfChanged(onScreen));
    QCOMPARE(Db::scalar(QStringLiteral("select wendatidaan from kaoshijilu")).toString(),
             onScreen.text);
    QVERIFY(!attempt.saveIfChanged(onScreen));
}

QTEST_GUILESS_MAIN(tst_examattempt)
#include "tst_examattempt.moc"
