#include "examadmin/grading/PaperAnalysis.h"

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

// A question's score. An empty one adds nothing to a sum, as a 0 would;
// it still counts as an attempt at the question.
const QString kScore = QStringLiteral("j.zongdefen");

QString sixOf(const QString& pattern, const QString& joiner)
{
    QStringList parts;
    for (int i = 1; i <= 6; ++i)
        parts << pattern.arg(i);
    return parts.join(joiner);
}

// The handed-in attempts at the paper among the results, one row each:
// attempt, banji, graded and total (the sum of its question scores). Its
// values: those of the results, then the paper.
QString handedInAttempts(const QString& results)
{
    return QStringLiteral("select r.id as attempt, r.kaoshirenbanji as banji, "
                          "r.shifoupingjuan as graded, coalesce(sum(") +
           kScore + QStringLiteral("), 0.0) as total from (") + results +
           QStringLiteral(") r inner join kaoshijilu j on j.kaoshiID = r.id "
                          "where r.shitimuluid = ? "
                          "group by r.id, r.kaoshirenbanji, r.shifoupingjuan, r.kaoshichengji "
                          // Not handed in: score 0, never graded, and the question
                          // scores still the full ones the attempt began with.
                          "having coalesce(r.shifoupingjuan, '') = '是' "
                          "or coalesce(r.kaoshichengji, 0.0) <> 0 or abs(coalesce(sum(") +
           kScore + QStringLiteral("), 0.0)) < 0.0000001");
}

// The per-question sums over the handed-in attempts, in paper order, with
// the question's type, offered choices, right choices and full score (the
// paper's, or the bank's for a question no longer in the paper). A group's
// sums weigh each score by the attempt's share of the group. Its values:
// the upper group's cut above, cut below and weight at the cut (twice), the
// lower group's likewise, the results' values, the paper twice.
QString questionSums(const QString& results)
{
    const QString x = kScore;
    const QString weight = Dialect::typedValue(Db::SharedConnection(), Schema::Kind::Number);
    const QString upper =
        QStringLiteral("case when t.total > ? then 1.0 when t.total >= ? then %1 else 0.0 end")
            .arg(weight);
    const QString lower =
        QStringLiteral("case when t.total < ? then 1.0 when t.total <= ? then %1 else 0.0 end")
            .arg(weight);
    const QString sums =
        QStringLiteral("select j.shitiid as shitiid, min(j.paixu) as paixu, count(*) as n, ") +
        QStringLiteral("sum(%1) as sx, sum(%1 * %1) as sxx, sum(%1 * t.total) as sxt, "
                       "sum(t.total) as st, sum(t.total * t.total) as stt, min(%1) as lo, "
                       "max(%1) as hi, ")
            .arg(x) +
        QStringLiteral("sum(%1 * (%2)) as upsum, sum(%2) as upn, sum(%1 * (%3)) as lowsum, "
                       "sum(%3) as lown, ")
            .arg(x, upper, lower) +
        sixOf(QStringLiteral("sum(j.xuanze%1) as chose%1"), QStringLiteral(", ")) +
        QStringLiteral(", sum(case when ") +
        sixOf(QStringLiteral("coalesce(j.xuanze%1, 0)"), QStringLiteral(" + ")) +
        QStringLiteral(" = 0 then 1 else 0 end) as unanswered from kaoshijilu j inner join (") +
        handedInAttempts(results) +
        QStringLiteral(") t on j.kaoshiID = t.attempt group by j.shitiid");
    return QStringLiteral("select q.*, s.shitileixing, ") +
           sixOf(QStringLiteral("s.xuanze%1youxiao as offered%1"), QStringLiteral(", ")) +
           QStringLiteral(", ") +
           sixOf(QStringLiteral("coalesce(m.right%1, s.shifouzhengque%1) as right%1"),
                 QStringLiteral(", ")) +
           QStringLiteral(", coalesce(m.manfen, s.zongdefen) as manfen from (") + sums +
           QStringLiteral(") q left join shiti s on s.id = q.shitiid "
                          "left join (select shitiid, max(zongdefen) as manfen, ") +
           sixOf(QStringLiteral("max(shifouzhengque%1) as right%1"), QStringLiteral(", ")) +
           QStringLiteral(" from shijuan where shitimuluid = ? group by shitiid) m "
                          "on m.shitiid = q.shitiid order by q.paixu, q.shitiid");
}

double number(const Recordset& rs, int row, const char* column)
{
    return rs.valueAt(row, rs.columnIndex(QString::fromLatin1(column))).toDouble();
}

bool isNull(const Recordset& rs, int row, const char* column)
{
    return rs.valueAt(row, rs.columnIndex(QString::fromLatin1(column))).isNull();
}

QString text(const Recordset& rs, int row, const char* column)
{
    return rs.valueAt(row, rs.columnIndex(QString::fromLatin1(column))).toString();
}

struct Attempt
{
    QString banji;
    double total = 0;
};

QVector<ClassFigures> classesOf(const QVector<Attempt>& attempts)
{
    QHash<QString, QVector<double>> totals;
    for (const Attempt& a : attempts)
        totals[a.banji].append(a.total);
    QStringList names = totals.keys();
    QCollator collator(QLocale(QLocale::Chinese, QLocale::China));
    collator.setNumericMode(true);
    std::sort(names.begin(), names.end(), collator);

    QVector<ClassFigures> classes;
    for (const QString& name : names) {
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

// The values of the two groups as the question sums bind them; a group
// that cannot be formed weighs every attempt 0.
QVariantList groupValues(const std::optional<Group>& upper, const std::optional<Group>& lower)
{
    const QVariantList high =
        upper ? QVariantList{upper->cut + kSameTotal, upper->cut - kSameTotal, upper->weightAtCut}
              : QVariantList{1e300, 1e300, 0.0};
    const QVariantList low =
        lower ? QVariantList{lower->cut - kSameTotal, lower->cut + kSameTotal, lower->weightAtCut}
              : QVariantList{-1e300, -1e300, 0.0};
    return high + high + low + low;
}

Question questionOf(const Recordset& rs, int row)
{
    Question q;
    q.shitiid = text(rs, row, "shitiid");
    q.paixu = number(rs, row, "paixu");
    q.type = text(rs, row, "shitileixing");
    if (!isNull(rs, row, "manfen"))
        q.fullMarks = number(rs, row, "manfen");

    const double n = number(rs, row, "n");
    const double sx = number(rs, row, "sx");
    const double sxx = number(rs, row, "sxx");
    q.attempts = int(n);
    q.mean = n > 0 ? sx / n : 0;
    q.sd = standardDeviation(n, sx, sxx);
    q.discrimination = restCorrelation(n, sx, sxx, number(rs, row, "st"), number(rs, row, "stt"),
                                       number(rs, row, "sxt"));
    const bool marked = q.fullMarks && *q.fullMarks > 0;
    if (marked)
        q.facility = q.mean / *q.fullMarks;
    if (marked) {
        const auto high = weightedMean(number(rs, row, "upsum"), number(rs, row, "upn"));
        const auto low = weightedMean(number(rs, row, "lowsum"), number(rs, row, "lown"));
        if (high && low)
            q.upperLower = (*high - *low) / *q.fullMarks;
    }
    for (int i = 0; i < 6; ++i) {
        const QByteArray n1 = QByteArray::number(i + 1);
        q.offered[i] = number(rs, row, QByteArray("offered" + n1).constData()) == 1;
        q.correct[i] = number(rs, row, QByteArray("right" + n1).constData()) == 1;
        q.chosen[i] = int(number(rs, row, QByteArray("chose" + n1).constData()));
    }
    q.unanswered = int(number(rs, row, "unanswered"));
    return q;
}

// Every question scored only 0 or its full score.
bool rightOrWrong(const Recordset& rs, const QVector<Question>& questions)
{
    for (int row = 0; row < rs.RecordCount(); ++row) {
        const std::optional<double> full = questions.at(row).fullMarks;
        if (!full)
            return false;
        const double sx = number(rs, row, "sx");
        const double sxx = number(rs, row, "sxx");
        // With every score between 0 and F, Σx² = F·Σx only when each is 0 or F.
        if (number(rs, row, "lo") < -kSameTotal || number(rs, row, "hi") > *full + kSameTotal ||
            std::abs(sxx - *full * sx) > kSameTotal * (sxx + 1))
            return false;
    }
    return !questions.isEmpty();
}

} // namespace

bool Question::isChoice() const
{
    return type == QStringLiteral("单选题") || type == QStringLiteral("多选题");
}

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

    const RecordsetPtr counts =
        OpenRecordset(QStringLiteral("select sum(case when coalesce(r.shitimuluid, '') = '' "
                                     "then 1 else 0 end) as byhand, "
                                     "sum(case when r.shitimuluid = ? then 1 else 0 end) as sat "
                                     "from (") +
                          results + QStringLiteral(") r"),
                      QVariantList{paper} + values);
    const int sat = int(number(*counts, 0, "sat"));
    r.handEntered = int(number(*counts, 0, "byhand"));

    const QVariantList ofPaper = values + QVariantList{paper};
    const RecordsetPtr attempts = OpenRecordset(handedInAttempts(results), ofPaper);
    QVector<Attempt> handedIn;
    for (int row = 0; row < attempts->RecordCount(); ++row) {
        handedIn.append({text(*attempts, row, "banji"), number(*attempts, row, "total")});
        if (text(*attempts, row, "graded") != QStringLiteral("是"))
            ++r.ungraded;
        r.totals << handedIn.last().total;
    }
    r.attempts = int(handedIn.size());
    r.notHandedIn = sat - r.attempts;
    if (handedIn.isEmpty())
        return r;

    std::sort(r.totals.begin(), r.totals.end());
    r.mean = mean(r.totals);
    r.median = median(r.totals);
    r.sd = standardDeviation(r.totals);
    r.lowest = r.totals.first();
    r.highest = r.totals.last();
    r.classes = classesOf(handedIn);

    const std::optional<Group> upper = upperGroup(r.totals);
    const std::optional<Group> lower = lowerGroup(r.totals);
    const RecordsetPtr sums = OpenRecordset(
        questionSums(results), groupValues(upper, lower) + ofPaper + QVariantList{paper});
    double questionVariances = 0;
    for (int row = 0; row < sums->RecordCount(); ++row) {
        const Question q = questionOf(*sums, row);
        if (q.fullMarks)
            r.fullMarks += *q.fullMarks;
        if (q.sd)
            questionVariances += *q.sd * *q.sd;
        r.questions << q;
    }
    r.kr20 = rightOrWrong(*sums, r.questions);
    if (r.sd)
        r.alpha = cronbachAlpha(int(r.questions.size()), questionVariances, *r.sd * *r.sd);
    r.sem = measurementError(r.sd, r.alpha);

    r.bins = binsFor(std::min(0.0, r.lowest), std::max(r.fullMarks, r.highest));
    r.histogram = QVector<int>(r.bins.count, 0);
    for (double total : std::as_const(r.totals))
        ++r.histogram[binOf(r.bins, total)];
    return r;
}

} // namespace PaperAnalysis
