// The figures of the paper analysis: small sets of attempts whose figures
// are worked out by hand in the comments, and a larger generated set checked
// against a second computation in Python's statistics module.
#include "AnalysisFixture.h"
#include "TestDatabase.h"

#include "common/db/Database.h"
#include "examadmin/grading/AnalysisMath.h"
#include "examadmin/grading/PaperAnalysis.h"
#include "examadmin/grading/ResultsQuery.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cmath>

using namespace AnalysisFixture;

namespace {

const QString kSingle = QStringLiteral("单选题");
const QString kMultiple = QStringLiteral("多选题");
const QString kEssay = QStringLiteral("问答题");

PaperAnalysis::Result analyseEveryResult(const QString& paper)
{
    const SqlFilter results = ResultsQuery::analysed(everyResult());
    return PaperAnalysis::analyse(paper, results.sql(), results.values());
}

bool near(std::optional<double> value, double expected, double tolerance = 1e-6)
{
    return value && std::abs(*value - expected) <= tolerance;
}

QString shown(std::optional<double> value)
{
    return value ? QString::number(*value, 'g', 10) : QStringLiteral("none");
}

#define COMPARE_NEAR(value, expected)                                                              \
    QVERIFY2(near(value, expected), qPrintable(QStringLiteral("%1 is %2, expected %3")             \
                                                   .arg(QStringLiteral(#value), shown(value))      \
                                                   .arg(expected)))

// Scores of a generated set: attempt by question.
struct Generated
{
    QList<QList<double>> scores;
    QList<QList<QList<int>>> ticks;
    QStringList classes;
};

} // namespace

class tst_paperanalysis : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void groupSizes_data();
    void groupSizes();
    void bins_data();
    void bins();
    void fourAttemptsByHand();
    void tiesEveryoneRightAndLeftOut();
    void singleAttempt();
    void rightOrWrongQuestionsGiveKr20();
    void generatedSetAgreesWithPython();

private:
    std::unique_ptr<TestDatabase> m_db;
};

void tst_paperanalysis::init()
{
    m_db = std::make_unique<TestDatabase>();
}

void tst_paperanalysis::cleanup()
{
    m_db.reset();
}

void tst_paperanalysis::groupSizes_data()
{
    QTest::addColumn<int>("attempts");
    QTest::addColumn<int>("size");
    QTest::newRow("one") << 1 << 1;
    QTest::newRow("two: 0.54 rounds to 1") << 2 << 1;
    QTest::newRow("five: 1.35") << 5 << 1;
    QTest::newRow("six: 1.62 rounds up") << 6 << 2;
    QTest::newRow("eight: 2.16") << 8 << 2;
    QTest::newRow("hundred") << 100 << 27;
    QTest::newRow("twenty thousand") << 20000 << 5400;
}

void tst_paperanalysis::groupSizes()
{
    QFETCH(int, attempts);
    QFETCH(int, size);
    QCOMPARE(AnalysisMath::groupSize(attempts), size);
}

void tst_paperanalysis::bins_data()
{
    QTest::addColumn<double>("lowest");
    QTest::addColumn<double>("highest");
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("width");
    QTest::addColumn<int>("count");
    QTest::addColumn<double>("total");
    QTest::addColumn<int>("bin");
    QTest::newRow("full marks 100, the top score in the last bin")
        << 0.0 << 100.0 << 0.0 << 10.0 << 10 << 100.0 << 9;
    QTest::newRow("full marks 100, 59.5 in 50-60")
        << 0.0 << 100.0 << 0.0 << 10.0 << 10 << 59.5 << 5;
    QTest::newRow("full marks 150: bins of 20") << 0.0 << 150.0 << 0.0 << 20.0 << 8 << 140.0 << 7;
    QTest::newRow("small paper: bins of at least 1") << 0.0 << 5.0 << 0.0 << 1.0 << 5 << 2.0 << 2;
    QTest::newRow("negative totals: from -10") << -7.0 << 40.0 << -10.0 << 5.0 << 10 << -7.0 << 0;
    QTest::newRow("all alike: one bin") << 3.0 << 3.0 << 3.0 << 1.0 << 1 << 3.0 << 0;
}

void tst_paperanalysis::bins()
{
    QFETCH(double, lowest);
    QFETCH(double, highest);
    QFETCH(double, total);
    const AnalysisMath::Bins b = AnalysisMath::binsFor(lowest, highest);
    QTEST(b.start, "start");
    QTEST(b.width, "width");
    QTEST(b.count, "count");
    QTEST(AnalysisMath::binOf(b, total), "bin");
}

// Four graded attempts at a paper of a single choice (full 2, choice 1
// right), a multiple choice (full 4, choices 1 and 3) and an essay (full 10):
//
//          Q1  Q2  Q3  total   rest of Q1  rest of Q2  rest of Q3
//   A       2   4   8   14         12          10           6
//   B       2   0   6    8          6           8           2
//   C       0   4   4    8          8           4           4
//   D       0   0   2    2          2           2           0
//
// Totals 2, 8, 8, 14: mean 8, median 8; squares of the deviations
// 36 + 0 + 0 + 36 = 72, sd = √(72/3) = √24 = 4.898979.
// Means 1, 2, 5: facility 1/2, 2/4, 5/10 = 0.5 each.
// Variances (n - 1): Q1 4/3, Q2 16/3, Q3 20/3; sum 40/3.
// Alpha = 3/2 · (1 - (40/3)/24) = 3/2 · 32/72 = 2/3; SEM = √24 · √(1/3) = √8.
// Discrimination (score against the rest):
//   Q1: deviations 1,1,-1,-1 and 5,-1,1,-5: 8 / √(4 · 52) = 0.554700
//   Q2: 2,-2,2,-2 and 4,2,-2,-4: 8 / √(16 · 40) = 0.316228
//   Q3: 3,1,-1,-3 and 3,-1,1,-3: 16 / √(20 · 20) = 0.8
// 27% of 4 is 1.08: one attempt in each group, A above and D below:
//   Q1 (2 - 0)/2 = 1, Q2 (4 - 0)/4 = 1, Q3 (8 - 2)/10 = 0.6.
// Ticks of Q1: A 1, B 1, C 2, D none; of Q2: A 1+3, B 2, C 1+3, D 2.
void tst_paperanalysis::fourAttemptsByHand()
{
    const Paper paper =
        addPaper(QStringLiteral("P1"), {question(kSingle, 2, {1}), question(kMultiple, 4, {1, 3}),
                                        question(kEssay, 10, {}, 0)});
    addSitting(paper,
               sitting(QStringLiteral("A"), QStringLiteral("1班"), {2, 4, 8}, {{1}, {1, 3}}));
    addSitting(paper, sitting(QStringLiteral("B"), QStringLiteral("1班"), {2, 0, 6}, {{1}, {2}}));
    addSitting(paper,
               sitting(QStringLiteral("C"), QStringLiteral("2班"), {0, 4, 4}, {{2}, {1, 3}}));
    addSitting(paper, sitting(QStringLiteral("D"), QStringLiteral("2班"), {0, 0, 2}, {{}, {2}}));

    const PaperAnalysis::Result r = analyseEveryResult(QStringLiteral("P1"));
    QCOMPARE(r.attempts, 4);
    QCOMPARE(r.notHandedIn, 0);
    QCOMPARE(r.handEntered, 0);
    QCOMPARE(r.fullMarks, 16.0);
    QCOMPARE(r.mean, 8.0);
    QCOMPARE(r.median, 8.0);
    QCOMPARE(r.highest, 14.0);
    QCOMPARE(r.lowest, 2.0);
    COMPARE_NEAR(r.sd, std::sqrt(24.0));
    COMPARE_NEAR(r.alpha, 2.0 / 3);
    QVERIFY(!r.kr20);
    COMPARE_NEAR(r.sem, std::sqrt(8.0));

    QCOMPARE(r.questions.size(), 3);
    const double discrimination[] = {8 / std::sqrt(208.0), 8 / std::sqrt(640.0), 0.8};
    const double upperLower[] = {1, 1, 0.6};
    const double means[] = {1, 2, 5};
    const double variances[] = {4.0 / 3, 16.0 / 3, 20.0 / 3};
    for (int i = 0; i < 3; ++i) {
        const PaperAnalysis::Question& q = r.questions.at(i);
        QCOMPARE(q.shitiid, paper.questionIds.at(i));
        QCOMPARE(q.attempts, 4);
        QCOMPARE(q.mean, means[i]);
        COMPARE_NEAR(q.facility, 0.5);
        COMPARE_NEAR(q.sd, std::sqrt(variances[i]));
        COMPARE_NEAR(q.discrimination, discrimination[i]);
        COMPARE_NEAR(q.upperLower, upperLower[i]);
        QVERIFY2(q.doubts().isEmpty(), qPrintable(q.doubts().join(QLatin1Char(' '))));
    }
    QCOMPARE(r.questions.at(0).type, kSingle);
    QVERIFY(r.questions.at(0).isChoice() && r.questions.at(1).isChoice());
    QVERIFY(!r.questions.at(2).isChoice());

    const PaperAnalysis::Question& q1 = r.questions.at(0);
    QCOMPARE(q1.chosen, (std::array<int, 6>{2, 1, 0, 0, 0, 0}));
    QCOMPARE(q1.unanswered, 1);
    QCOMPARE(q1.correct, (std::array<bool, 6>{true, false, false, false, false, false}));
    QCOMPARE(q1.offered, (std::array<bool, 6>{true, true, true, true, false, false}));
    const PaperAnalysis::Question& q2 = r.questions.at(1);
    QCOMPARE(q2.chosen, (std::array<int, 6>{2, 2, 2, 0, 0, 0}));
    QCOMPARE(q2.unanswered, 0);
    // Choice 2 drew as many as the right ones, not more.
    for (int c = 0; c < 6; ++c)
        QVERIFY(!q1.drawsMoreThanRight(c) && !q2.drawsMoreThanRight(c));

    // The classes: 1班 14 and 8, 2班 8 and 2.
    QCOMPARE(r.classes.size(), 2);
    QCOMPARE(r.classes.at(0).banji, QStringLiteral("1班"));
    QCOMPARE(r.classes.at(0).mean, 11.0);
    COMPARE_NEAR(r.classes.at(0).sd, std::sqrt(18.0));
    QCOMPARE(r.classes.at(1).banji, QStringLiteral("2班"));
    QCOMPARE(r.classes.at(1).mean, 5.0);
    QCOMPARE(r.classes.at(1).lowest, 2.0);
    QCOMPARE(r.classes.at(1).lowerQuartile, 3.5);
    QCOMPARE(r.classes.at(1).highest, 8.0);

    // Totals 0..16 in bins of 2: 2 in 2-4, 8 twice in 8-10, 14 in 14-16.
    QCOMPARE(r.bins.width, 2.0);
    QCOMPARE(r.histogram, (QVector<int>{0, 1, 0, 0, 2, 0, 0, 1}));
}

// Eight graded and ungraded attempts, plus results that are left out:
//
//          Q1  Q2  Q3  total      Q1 single, full 2, everyone right (choice 1)
//   a1      2   3   5   10        Q2 single, full 3, choice 3 right
//   a2      2   3   3    8        Q3 essay, full 7
//   a3      2   0   6    8
//   a4      2   3   3    8        ticks of Q2: a1 a2 a4 choice 3; a3 a5 a6 a8
//   a5      2   0   3    5        choice 2; a7 choice 1: choice 2 (4) drew more
//   a6      2   0   2    4        than the right one (3)
//   a7      2   0   1    3
//   a8      2   0   1    3
//
// 27% of 8 is 2.16: two places in each group. Upper: a1, then a2, a3 and a4
// tie at 8 for the one place left and take a third of it each:
//   Q2 upper mean (3 + (3 + 0 + 3)/3) / 2 = 2.5, Q3 (5 + (3 + 6 + 3)/3) / 2 = 4.5.
// Lower: a7 and a8 (3 and 3) fill both places: Q2 0, Q3 1.
//   Q2 index 2.5/3 = 0.833333, Q3 (4.5 - 1)/7 = 0.5, Q1 (2 - 2)/2 = 0.
// Q1 never varies: no spread, no discrimination, facility 1: too easy.
// Q2: mean 9/8, facility 0.375; scores against the rest (7 5 8 5 5 4 3 3):
//   Σ dx·dr = 6, Σ dx² = 16.875, Σ dr² = 22: 6 / √371.25 = 0.311400.
// Q3: mean 3, facility 3/7.
// Totals: median (5 + 8)/2 = 6.5; mean 49/8; Σ dev² = 50.875.
// Alpha = 3/2 · (1 - (0 + 16.875 + 22)/50.875) = 3/2 · 12/50.875 = 0.353808.
// Left out: an attempt never handed in (score 0, not graded, its rows still
// at the full scores 2, 3, 7) and a result entered by hand; a result of
// another paper is neither analysed nor counted.
void tst_paperanalysis::tiesEveryoneRightAndLeftOut()
{
    const Paper paper =
        addPaper(QStringLiteral("P2"), {question(kSingle, 2, {1}), question(kSingle, 3, {3}),
                                        question(kEssay, 7, {}, 0)});
    const QString yes = QStringLiteral("是");
    const QString no = QStringLiteral("否");
    const QString c1 = QStringLiteral("1班");
    const QString c2 = QStringLiteral("2班");
    addSitting(paper, sitting(QStringLiteral("a1"), c1, {2, 3, 5}, {{1}, {3}}, yes));
    addSitting(paper, sitting(QStringLiteral("a2"), c1, {2, 3, 3}, {{1}, {3}}, yes));
    addSitting(paper, sitting(QStringLiteral("a3"), c1, {2, 0, 6}, {{1}, {2}}, yes));
    addSitting(paper, sitting(QStringLiteral("a4"), c1, {2, 3, 3}, {{1}, {3}}, yes));
    addSitting(paper, sitting(QStringLiteral("a5"), c2, {2, 0, 3}, {{1}, {2}}, no));
    addSitting(paper, sitting(QStringLiteral("a6"), c2, {2, 0, 2}, {{1}, {2}}, no));
    addSitting(paper, sitting(QStringLiteral("a7"), c2, {2, 0, 1}, {{1}, {1}}, no));
    addSitting(paper, sitting(QStringLiteral("a8"), c2, {2, 0, 1}, {{1}, {2}}, no));
    addSitting(paper, sitting(QStringLiteral("never"), c2, {2, 3, 7}, {}, no, 0.0));
    GradingFixture::Result byHand;
    byHand.id = QStringLiteral("byhand");
    byHand.studentid = QStringLiteral("s-a1");
    byHand.shitimuluid = QString();
    byHand.score = 88;
    GradingFixture::addResult(byHand);
    const Paper other = addPaper(QStringLiteral("P3"), {question(kEssay, 5, {}, 0)});
    addSitting(other, sitting(QStringLiteral("o1"), c1, {4}));

    const PaperAnalysis::Result r = analyseEveryResult(QStringLiteral("P2"));
    QCOMPARE(r.attempts, 8);
    QCOMPARE(r.ungraded, 4);
    QCOMPARE(r.notHandedIn, 1);
    QCOMPARE(r.handEntered, 1);
    QCOMPARE(r.median, 6.5);
    QCOMPARE(r.mean, 49.0 / 8);
    COMPARE_NEAR(r.alpha, 1.5 * 12 / 50.875);
    QVERIFY(!r.kr20);

    const PaperAnalysis::Question& q1 = r.questions.at(0);
    QVERIFY(!q1.discrimination);
    COMPARE_NEAR(q1.sd, 0);
    COMPARE_NEAR(q1.facility, 1);
    COMPARE_NEAR(q1.upperLower, 0);
    QCOMPARE(q1.doubts(), QStringList{QStringLiteral("太易")});
    QCOMPARE(q1.chosen[0], 8);

    const PaperAnalysis::Question& q2 = r.questions.at(1);
    COMPARE_NEAR(q2.facility, 0.375);
    COMPARE_NEAR(q2.upperLower, 2.5 / 3);
    COMPARE_NEAR(q2.discrimination, 6 / std::sqrt(371.25));
    QCOMPARE(q2.chosen, (std::array<int, 6>{1, 4, 3, 0, 0, 0}));
    QVERIFY(q2.drawsMoreThanRight(1));
    QVERIFY(!q2.drawsMoreThanRight(0) && !q2.drawsMoreThanRight(2) && !q2.drawsMoreThanRight(3));

    const PaperAnalysis::Question& q3 = r.questions.at(2);
    COMPARE_NEAR(q3.facility, 3.0 / 7);
    COMPARE_NEAR(q3.upperLower, 0.5);
}

// One attempt: its total is the mean, the median, the highest and the
// lowest; nothing that needs a spread or two groups can be had.
void tst_paperanalysis::singleAttempt()
{
    const Paper paper =
        addPaper(QStringLiteral("P4"), {question(kSingle, 2, {2}), question(kEssay, 10, {}, 0)});
    addSitting(paper, sitting(QStringLiteral("only"), QStringLiteral("1班"), {2, 6.5}, {{2}}));

    const PaperAnalysis::Result r = analyseEveryResult(QStringLiteral("P4"));
    QCOMPARE(r.attempts, 1);
    QCOMPARE(r.mean, 8.5);
    QCOMPARE(r.median, 8.5);
    QCOMPARE(r.highest, 8.5);
    QCOMPARE(r.lowest, 8.5);
    QVERIFY(!r.sd && !r.alpha && !r.sem);
    QCOMPARE(r.questions.size(), 2);
    for (const PaperAnalysis::Question& q : r.questions)
        QVERIFY(!q.sd && !q.discrimination && !q.upperLower);
    COMPARE_NEAR(r.questions.at(0).facility, 1);
    COMPARE_NEAR(r.questions.at(1).facility, 0.65);
    QCOMPARE(r.classes.size(), 1);
    QVERIFY(!r.classes.at(0).sd);
}

// Three questions of one mark, right or wrong:
//   1 1 1 / 1 1 0 / 1 0 0 / 0 0 0: totals 3 2 1 0, variance 5/3;
//   question variances 1/4, 1/3, 1/4, sum 5/6;
// KR-20 = 3/2 · (1 - (5/6)/(5/3)) = 0.75 (Σpq = 0.625 over 5/4 gives the same).
void tst_paperanalysis::rightOrWrongQuestionsGiveKr20()
{
    const Paper paper =
        addPaper(QStringLiteral("P5"),
                 {question(kSingle, 1, {1}), question(kSingle, 1, {1}), question(kSingle, 1, {1})});
    addSitting(paper, sitting(QStringLiteral("k1"), QStringLiteral("1班"), {1, 1, 1}));
    addSitting(paper, sitting(QStringLiteral("k2"), QStringLiteral("1班"), {1, 1, 0}));
    addSitting(paper, sitting(QStringLiteral("k3"), QStringLiteral("1班"), {1, 0, 0}));
    addSitting(paper, sitting(QStringLiteral("k4"), QStringLiteral("1班"), {0, 0, 0}));

    const PaperAnalysis::Result r = analyseEveryResult(QStringLiteral("P5"));
    QVERIFY(r.kr20);
    QCOMPARE(PaperAnalysis::alphaCaption(r), QStringLiteral("信度（KR-20）"));
    COMPARE_NEAR(r.alpha, 0.75);
    COMPARE_NEAR(r.sem, std::sqrt(5.0 / 3) * 0.5);
}

// 240 attempts at 12 questions with scores drawn from a student's ability,
// in four classes; every figure computed again by Python from the scores.
void tst_paperanalysis::generatedSetAgreesWithPython()
{
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    QVERIFY2(!python.isEmpty(), "python3 is missing: scripts/install-deps installs it");

    QList<ExamFixture::Question> questions;
    for (int i = 0; i < 12; ++i)
        questions << (i % 3 == 2 ? question(kEssay, 10, {}, 0)
                                 : question(i % 3 ? kMultiple : kSingle, 2 + i % 2, {1 + i % 4}));
    const Paper paper = addPaper(QStringLiteral("PG"), questions);

    QRandomGenerator random(20261214);
    Generated set;
    Db::Transaction writing;
    for (int a = 0; a < 240; ++a) {
        const double ability = random.generateDouble();
        Sitting s;
        s.id = QStringLiteral("g%1").arg(a, 3, 10, QLatin1Char('0'));
        s.banji = QStringLiteral("%1班").arg(1 + a % 4);
        for (int q = 0; q < questions.size(); ++q) {
            const double full = questions.at(q).fullScore.toDouble();
            const double difficulty = (q + 1) / 13.0;
            if (questions.at(q).type == kEssay) {
                // Half marks from 0 to 10, higher for abler students.
                const double mean = 10 * (0.3 + 0.6 * ability - 0.2 * difficulty);
                const double score =
                    std::round(2 *
                               std::clamp(mean + 3 * (random.generateDouble() - 0.5), 0.0, full)) /
                    2;
                s.scores << score;
                s.ticks << QList<int>{};
            } else {
                const bool right =
                    random.generateDouble() < 0.15 + 0.8 * ability - 0.3 * difficulty;
                const int rightChoice = 1 + q % 4;
                const int wrongChoice = 1 + (rightChoice + int(random.bounded(3))) % 4;
                s.scores << (right ? full : 0.0);
                s.ticks << QList<int>{right ? rightChoice : wrongChoice};
            }
        }
        s.graded = a % 5 ? QStringLiteral("是") : QStringLiteral("否");
        addSitting(paper, s);
        set.scores << s.scores;
        set.ticks << s.ticks;
        set.classes << s.banji;
    }
    writing.commit();

    const PaperAnalysis::Result r = analyseEveryResult(QStringLiteral("PG"));

    // The scores for Python.
    QJsonArray rows;
    for (int a = 0; a < set.scores.size(); ++a) {
        QJsonArray scores;
        QJsonArray ticks;
        for (int q = 0; q < set.scores.at(a).size(); ++q) {
            scores.append(set.scores.at(a).at(q));
            ticks.append(set.ticks.at(a).at(q).isEmpty() ? 0 : set.ticks.at(a).at(q).first());
        }
        rows.append(QJsonObject{{QStringLiteral("class"), set.classes.at(a)},
                                {QStringLiteral("scores"), scores},
                                {QStringLiteral("ticks"), ticks}});
    }
    QTemporaryDir dir;
    QFile input(dir.filePath(QStringLiteral("scores.json")));
    QVERIFY(input.open(QIODevice::WriteOnly));
    input.write(QJsonDocument(rows).toJson());
    input.close();

    // The figures from the scores alone, by the textbook formulas.
    const QString script = QStringLiteral(R"(
import json, statistics as st, sys
rows = json.load(open(sys.argv[1]))
scores = [r["scores"] for r in rows]
k = len(scores[0]); n = len(scores)
totals = [sum(s) for s in scores]
out = {"mean": st.mean(totals), "median": st.median(totals), "sd": st.stdev(totals),
       "highest": max(totals), "lowest": min(totals)}
qvar = [st.variance([s[q] for s in scores]) for q in range(k)]
alpha = k / (k - 1) * (1 - sum(qvar) / st.variance(totals))
out["alpha"] = alpha
out["sem"] = st.stdev(totals) * (1 - alpha) ** 0.5
g = max(1, int(0.27 * n + 0.5))
order = sorted(totals)
def weights(cut, beyond):
    above = sum(1 for t in totals if beyond(t))
    at = sum(1 for t in totals if t == cut)
    return [1.0 if beyond(t) else (g - above) / at if t == cut else 0.0 for t in totals]
upper = weights(order[n - g], lambda t: t > order[n - g])
lower = weights(order[g - 1], lambda t: t < order[g - 1])
out["questions"] = []
for q in range(k):
    x = [s[q] for s in scores]
    rest = [t - v for t, v in zip(totals, x)]
    up = sum(w * v for w, v in zip(upper, x)) / sum(upper)
    low = sum(w * v for w, v in zip(lower, x)) / sum(lower)
    chosen = [sum(1 for r in rows if r["ticks"][q] == c) for c in range(1, 7)]
    out["questions"].append({"mean": st.mean(x), "sd": st.stdev(x),
        "discrimination": st.correlation(x, rest), "upper": up, "lower": low, "chosen": chosen})
classes = {}
for r, t in zip(rows, totals):
    classes.setdefault(r["class"], []).append(t)
out["classes"] = {c: {"mean": st.mean(v), "sd": st.stdev(v), "median": st.median(v)}
                  for c, v in classes.items()}
print(json.dumps(out))
)");
    QProcess p;
    p.start(python, {QStringLiteral("-c"), script, input.fileName()});
    QVERIFY(p.waitForFinished(60000));
    QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
    const QJsonObject expected = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    QVERIFY(!expected.isEmpty());

    QCOMPARE(r.attempts, 240);
    QCOMPARE(r.ungraded, 48);
    COMPARE_NEAR(std::optional<double>(r.mean), expected[QStringLiteral("mean")].toDouble());
    COMPARE_NEAR(std::optional<double>(r.median), expected[QStringLiteral("median")].toDouble());
    COMPARE_NEAR(std::optional<double>(r.highest), expected[QStringLiteral("highest")].toDouble());
    COMPARE_NEAR(std::optional<double>(r.lowest), expected[QStringLiteral("lowest")].toDouble());
    COMPARE_NEAR(r.sd, expected[QStringLiteral("sd")].toDouble());
    COMPARE_NEAR(r.alpha, expected[QStringLiteral("alpha")].toDouble());
    COMPARE_NEAR(r.sem, expected[QStringLiteral("sem")].toDouble());
    QVERIFY(*r.alpha > 0.5); // the generated scores hang together

    const QJsonArray expectedQuestions = expected[QStringLiteral("questions")].toArray();
    QCOMPARE(r.questions.size(), 12);
    for (int q = 0; q < 12; ++q) {
        const PaperAnalysis::Question& got = r.questions.at(q);
        const QJsonObject want = expectedQuestions.at(q).toObject();
        const double full = questions.at(q).fullScore.toDouble();
        QCOMPARE(got.shitiid, paper.questionIds.at(q));
        COMPARE_NEAR(std::optional<double>(got.mean), want[QStringLiteral("mean")].toDouble());
        COMPARE_NEAR(got.facility, want[QStringLiteral("mean")].toDouble() / full);
        COMPARE_NEAR(got.sd, want[QStringLiteral("sd")].toDouble());
        COMPARE_NEAR(got.discrimination, want[QStringLiteral("discrimination")].toDouble());
        COMPARE_NEAR(got.upperLower, (want[QStringLiteral("upper")].toDouble() -
                                      want[QStringLiteral("lower")].toDouble()) /
                                         full);
        const QJsonArray chosen = want[QStringLiteral("chosen")].toArray();
        for (int c = 0; c < 6; ++c)
            QCOMPARE(got.chosen[c], chosen.at(c).toInt());
    }

    const QJsonObject classes = expected[QStringLiteral("classes")].toObject();
    QCOMPARE(r.classes.size(), 4);
    for (const PaperAnalysis::ClassFigures& c : r.classes) {
        const QJsonObject want = classes[c.banji].toObject();
        COMPARE_NEAR(std::optional<double>(c.mean), want[QStringLiteral("mean")].toDouble());
        COMPARE_NEAR(c.sd, want[QStringLiteral("sd")].toDouble());
        COMPARE_NEAR(std::optional<double>(c.median), want[QStringLiteral("median")].toDouble());
    }
}

QTEST_GUILESS_MAIN(tst_paperanalysis)
#include "tst_paperanalysis.moc"
