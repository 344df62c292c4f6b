/*
 * Turns the answer rows of one paper into figures for the paper, its classes and its questions.
 * analyse counts the results, reads the rows through AnswerRows and keeps the handed-in attempts;
 * their sorted totals give the overall figures and the upper and lower groups. Those groups go
 * back into AnswerRows for the sums of each question, which questionOf turns into a Question with
 * the help of describe. The question variances and the total's spread then give the reliability,
 * and the histogram comes last because its range needs the summed full marks.
 */
#include "examadmin/grading/PaperAnalysis.h"

#include "examadmin/grading/AnswerRows.h"

#include "common/db/Database.h"
#include "common/db/Dialect.h"
#include "common/db/Recordset.h"

#include <QCollator>
#include <QHash>

#include <algorithm>
#include <cmath>

namespace PaperAnalysis {
namespace {

using namespace AnalysisMath;

using AnswerRows::QuestionSums;

// Reads row 0, so the caller must have checked that the set has a row.
QString text(const Recordset& rs, const char* column)
{
    return rs.valueAt(0, rs.columnIndex(QString::fromLatin1(column))).toString();
}

std::optional<double> numberOrNone(const Recordset& rs, const QString& column)
{
    const QVariant v = rs.valueAt(0, rs.columnIndex(column));
    if (v.isNull())
        return std::nullopt;
    return v.toDouble();
}

// Choices are counted from 0 here and from 1 in the columns: xuanze with i = 0 gives xuanze1.
QString numbered(const char* column, int i)
{
    return QString::fromLatin1(column) + QString::number(i + 1);
}

// The question's type, offered and right choices and full score: the
// paper's right choices and full score, or the bank's for a question no
// longer in the paper.
void describe(Question& q, const QString& paper)
{
    const RecordsetPtr bank = OpenRecordset(
        QStringLiteral("select shitileixing, xuanze1youxiao, xuanze2youxiao, xuanze3youxiao, "
                       "xuanze4youxiao, xuanze5youxiao, xuanze6youxiao, shifouzhengque1, "
                       "shifouzhengque2, shifouzhengque3, shifouzhengque4, shifouzhengque5, "
                       "shifouzhengque6, zongdefen from shiti where id = ?"),
        {q.shitiid});
    // max without a group by gives one row even when the question is not in the paper, with every
    // column Null. What sends describe to the bank is therefore the Null test on each column in
    // either, not the row count.
    const RecordsetPtr member = OpenRecordset(
        QStringLiteral("select max(zongdefen) as zongdefen, max(shifouzhengque1) as "
                       "shifouzhengque1, max(shifouzhengque2) as shifouzhengque2, "
                       "max(shifouzhengque3) as shifouzhengque3, max(shifouzhengque4) as "
                       "shifouzhengque4, max(shifouzhengque5) as shifouzhengque5, "
                       "max(shifouzhengque6) as shifouzhengque6 from shijuan "
                       "where shitimuluid = ? and shitiid = ?"),
        {paper, q.shitiid});
    const bool inBank = bank->RecordCount() > 0;
    const bool inPaper = member->RecordCount() > 0;
    const auto either = [&](const QString& column) -> std::optional<double> {
        if (inPaper)
            if (const auto v = numberOrNone(*member, column))
                return v;
        return inBank ? numberOrNone(*bank, column) : std::nullopt;
    };
    if (inBank)
        q.type = text(*bank, "shitileixing");
    q.fullMarks = either(QStringLiteral("zongdefen"));
    for (int i = 0; i < 6; ++i) {
        // An absent value compares unequal to 1, so a Null flag means not offered, and likewise
        // not right below.
        q.offered[size_t(i)] =
            inBank && numberOrNone(*bank, numbered("xuanze", i) + QStringLiteral("youxiao")) == 1;
        q.correct[size_t(i)] = either(numbered("shifouzhengque", i)) == 1;
    }
}

Question questionOf(const QuestionSums& s, const QString& paper)
{
    Question q;
    q.shitiid = s.shitiid;
    q.paixu = s.paixu.value_or(0);
    // Must come before the figures: facility and upperLower divide by the full score that describe
    // fills in.
    describe(q, paper);
    q.attempts = int(s.n);
    q.mean = s.n > 0 ? s.sx / s.n : 0;
    q.sd = standardDeviation(s.n, s.sx, s.sxx);
    q.discrimination = restCorrelation(s.n, s.sx, s.sxx, s.st, s.stt, s.sxt);
    const bool marked = q.fullMarks && *q.fullMarks > 0;
    if (marked) {
        q.facility = q.mean / *q.fullMarks;
        const auto high = weightedMean(s.upsum, s.upn);
        const auto low = weightedMean(s.lowsum, s.lown);
        // With group means of 1.8 and 0.8 and a full score of 2, this gives 0.5. It stays empty
        // when either group has no mean.
        if (high && low)
            q.upperLower = (*high - *low) / *q.fullMarks;
    }
    q.chosen = s.chosen;
    q.unanswered = s.unanswered;
    return q;
}

// Every score of the question is 0 or its full score.
bool rightOrWrong(const QuestionSums& s, const Question& q)
{
    if (!q.fullMarks)
        return false;
    const double full = *q.fullMarks;
    // With every score between 0 and F, Σx² = F·Σx only when each is 0 or F.
    return s.lo.value_or(0) >= -kSameTotal && s.hi.value_or(0) <= full + kSameTotal &&
           std::abs(s.sxx - full * s.sx) <= kSameTotal * (s.sxx + 1);
}

QVector<ClassFigures> classesOf(const QVector<const AnswerRows::Attempt*>& attempts)
{
    QHash<QString, QVector<double>> totals;
    for (const AnswerRows::Attempt* a : attempts)
        totals[a->banji].append(a->total);
    QStringList names = totals.keys();
    QCollator collator(QLocale(QLocale::Chinese, QLocale::China));
    // Compares digits as numbers, so that 2班 comes before 10班.
    collator.setNumericMode(true);
    std::sort(names.begin(), names.end(), collator);

    QVector<ClassFigures> classes;
    for (const QString& name : names) {
        // Each name has at least one total, since its list is created by the first append; first
        // and last below rely on that.
        QVector<double> sorted = totals.value(name);
        std::sort(sorted.begin(), sorted.end());
        ClassFigures c;
        c.banji = name;
        c.attempts = int(sorted.size());
        c.mean = mean(sorted);
        c.sd = standardDeviation(sorted);
        c.lowest = sorted.first();
        c.lowerQuartile = quantile(sorted, 0.25);
        c.median = median(sorted);
        c.upperQuartile = quantile(sorted, 0.75);
        c.highest = sorted.last();
        classes << c;
    }
    return classes;
}

} // namespace

bool Question::isChoice() const
{
    return type == QStringLiteral("单选题") || type == QStringLiteral("多选题");
}

// choice counts from 0 and must be below 6. If the right choices were ticked 30 and 12 times, a
// wrong one ticked 15 times gives true, one ticked 12 times false. Without any right choice the
// answer is false.
bool Question::drawsMoreThanRight(int choice) const
{
    if (correct[choice] || !offered[choice])
        return false;
    int fewestRight = -1;
    for (int i = 0; i < 6; ++i)
        if (correct[i] && (fewestRight < 0 || chosen[i] < fewestRight))
            fewestRight = chosen[i];
    return fewestRight >= 0 && chosen[choice] > fewestRight;
}

QStringList Question::doubts() const
{
    // Each figure adds at most one text, and a missing figure adds none. A discrimination of -0.1
    // is reported only as negative, not also as low.
    QStringList found;
    if (discrimination && *discrimination < 0)
        found << QStringLiteral("负区分度");
    else if (discrimination && *discrimination < kLowDiscrimination)
        found << QStringLiteral("区分度低");
    if (facility && *facility <= kTooHard)
        found << QStringLiteral("太难");
    else if (facility && *facility >= kTooEasy)
        found << QStringLiteral("太易");
    return found;
}

QString choiceLabel(int choice)
{
    return QStringLiteral("选择%1").arg(choice + 1);
}

QString alphaCaption(const Result& result)
{
    return result.kr20 ? QStringLiteral("信度（KR-20）") : QStringLiteral("信度（α系数）");
}

Result analyse(const QString& paper, const QString& results, const QVariantList& values)
{
    Result r;
    r.paper = paper;

    // The paper's placeholder stands in the select list, ahead of those inside results, so its
    // value is bound first; AnswerRows::read takes it last instead. Over no results the sums are
    // Null and are read as 0.
    const RecordsetPtr counts =
        OpenRecordset(QStringLiteral("select sum(case when coalesce(r.shitimuluid, '') = '' "
                                     "then 1 else 0 end) as byhand, "
                                     "sum(case when r.shitimuluid = ? then 1 else 0 end) as sat "
                                     "from (") +
                          results + QStringLiteral(") r"),
                      QVariantList{paper} + values);
    const int sat = int(numberOrNone(*counts, QStringLiteral("sat")).value_or(0));
    r.handEntered = int(numberOrNone(*counts, QStringLiteral("byhand")).value_or(0));

    const QVariantList ofPaper = values + QVariantList{paper};
    const AnswerRows::Read rows = AnswerRows::read(results, ofPaper);

    // These point into rows.attempts, so rows must outlive them and stay unchanged.
    QVector<const AnswerRows::Attempt*> counted;
    for (const AnswerRows::Attempt& a : rows.attempts) {
        if (!a.handedIn())
            continue;
        counted.append(&a);
        if (!a.graded)
            ++r.ungraded;
        r.totals << a.total;
    }
    r.attempts = int(counted.size());
    // With 40 results for the paper and 37 handed-in attempts, 3 are reported as not handed in.
    r.notHandedIn = sat - r.attempts;
    // The code below takes the first and last total, which needs at least one attempt; here the
    // remaining figures keep their defaults.
    if (counted.isEmpty())
        return r;

    // Sorted before use: lowest and highest are taken from the two ends.
    std::sort(r.totals.begin(), r.totals.end());
    r.mean = mean(r.totals);
    r.median = median(r.totals);
    r.sd = standardDeviation(r.totals);
    r.lowest = r.totals.first();
    r.highest = r.totals.last();
    r.classes = classesOf(counted);

    const std::optional<Group> upper = upperGroup(r.totals);
    const std::optional<Group> lower = lowerGroup(r.totals);
    const QVector<QuestionSums> asked = AnswerRows::questionSums(rows, upper, lower);
    double questionVariances = 0;
    // Starts true only if there are questions, and a single one with part marks or no full score
    // turns it off for good.
    r.kr20 = !asked.isEmpty();
    for (const QuestionSums& s : std::as_const(asked)) {
        const Question q = questionOf(s, paper);
        if (q.fullMarks)
            r.fullMarks += *q.fullMarks;
        // sd is squared back into a variance, which is what the alpha formula adds up.
        if (q.sd)
            questionVariances += *q.sd * *q.sd;
        r.kr20 = r.kr20 && rightOrWrong(s, q);
        r.questions << q;
    }
    if (r.sd)
        r.alpha = cronbachAlpha(int(r.questions.size()), questionVariances, *r.sd * *r.sd);
    r.sem = measurementError(r.sd, r.alpha);

    // The range covers 0 to the full marks and is widened by totals outside it, so every total
    // falls within the bounds: totals from 35 to 92 with full marks of 100 give 0 to 100.
    r.bins = binsFor(std::min(0.0, r.lowest), std::max(r.fullMarks, r.highest));
    r.histogram = QVector<int>(r.bins.count, 0);
    for (double total : std::as_const(r.totals))
        ++r.histogram[binOf(r.bins, total)];
    return r;
}

} // namespace PaperAnalysis
