/*
 * Reads the attempts and answer rows of one paper and condenses them into sums per question. read
 * numbers attempts and questions through a KeyIndex, so answers carry small indexes instead of
 * ids, and adds up each attempt's total along the way. questionSums then goes over the answers
 * once, using those totals, so it needs a finished Read. The groups are passed in, which means a
 * caller works them out between the two calls.
 */
#include "examadmin/grading/AnswerRows.h"

#include "common/db/Database.h"

#include <QtNumeric>

#include <algorithm>
#include <cmath>

namespace AnswerRows {
namespace {

using AnalysisMath::Group;
using AnalysisMath::kSameTotal;

QString attemptsOf(const QString& results)
{
    // The select in results is embedded ahead of the last placeholder. Its own placeholders
    // therefore take the earlier values of ofPaper, and the paper's id has to come last.
    // answerRowsOf keeps the same order, so one list serves both queries.
    return QStringLiteral("select r.id, r.kaoshirenbanji, r.shifoupingjuan, r.kaoshichengji "
                          "from (") +
           results + QStringLiteral(") r where r.shitimuluid = ?");
}

QString answerRowsOf(const QString& results)
{
    return QStringLiteral("select j.kaoshiID, j.shitiid, j.paixu, j.zongdefen, j.xuanze1, "
                          "j.xuanze2, j.xuanze3, j.xuanze4, j.xuanze5, j.xuanze6 "
                          "from kaoshijilu j where j.kaoshiID in (select r.id from (") +
           results + QStringLiteral(") r where r.shitimuluid = ?)");
}

// The share of an attempt with this total in the upper or lower group.
double upperWeight(const std::optional<Group>& g, double total)
{
    if (!g)
        return 0;
    // Uses the same tolerance as the counting of the group, so a total counted as on the cut is
    // also weighed as such. With a cut of 8 and a weight of 2/3, a total of 9 gives 1, 8 gives 2/3
    // and 5 gives 0.
    return total > g->cut + kSameTotal ? 1.0 : total >= g->cut - kSameTotal ? g->weightAtCut : 0.0;
}

double lowerWeight(const std::optional<Group>& g, double total)
{
    if (!g)
        return 0;
    return total < g->cut - kSameTotal ? 1.0 : total <= g->cut + kSameTotal ? g->weightAtCut : 0.0;
}

// Adds one answer of an attempt with total t to its question's sums.
void addAnswer(QuestionSums& q, const Answer& a, double t, double up, double low)
{
    if (!std::isnan(a.paixu) && (!q.paixu || a.paixu < *q.paixu))
        q.paixu = a.paixu;
    // Counted before the score is looked at: an answer without a score adds to n and to the sums
    // of totals but nothing to sx, so it weighs as 0 in a mean over n.
    q.n += 1;
    q.st += t;
    q.stt += t * t;
    q.upn += up;
    q.lown += low;
    if (!std::isnan(a.score)) {
        const double x = a.score;
        q.sx += x;
        q.sxx += x * x;
        q.sxt += x * t;
        q.upsum += x * up;
        q.lowsum += x * low;
        q.lo = q.lo ? std::min(*q.lo, x) : x;
        q.hi = q.hi ? std::max(*q.hi, x) : x;
    }
    for (int i = 0; i < 6; ++i)
        q.chosen[size_t(i)] += (a.ticked >> i) & 1;
    if (a.ticked == 0)
        ++q.unanswered;
}

} // namespace

bool Attempt::handedIn() const
{
    // Leaves out attempts without answer rows, and ungraded ones whose stored result is 0 although
    // their answers add up to something, say 35. Depends on total, so it holds only after all
    // answer rows are read.
    return answered && (graded || result != 0 || std::abs(total) < kSameTotal);
}

int KeyIndex::find(QByteArrayView key) const
{
    // Tries the last key and then the one after it before the hash, which is quick when rows
    // repeat a key or follow the order in which keys were added. A miss leaves m_last alone.
    if (m_last >= 0 && key == QByteArrayView(m_keys.at(m_last)))
        return m_last;
    if (m_last + 1 < m_keys.size() && key == QByteArrayView(m_keys.at(m_last + 1)))
        return ++m_last;
    const int found = m_index.value(QByteArray::fromRawData(key.data(), key.size()), -1);
    if (found >= 0)
        m_last = found;
    return found;
}

int KeyIndex::add(QByteArrayView key)
{
    const int found = find(key);
    if (found >= 0)
        return found;
    // Stores a copy, as the view may point into a row that is soon gone. Indexes run from 0
    // without gaps and so serve as list positions.
    m_keys.append(key.toByteArray());
    m_index.insert(m_keys.last(), int(m_keys.size() - 1));
    return m_last = int(m_keys.size() - 1);
}

Read read(const QString& results, const QVariantList& ofPaper)
{
    Read rows;
    KeyIndex attemptIds;
    Db::forEachRow(attemptsOf(results), ofPaper, [&](const Db::RowReader& row) {
        // A repeated id is skipped, so the first row counts and an id's index stays equal to its
        // place in rows.attempts.
        if (attemptIds.find(row.text(0)) >= 0)
            return;
        attemptIds.add(row.text(0));
        Attempt a;
        a.banji = QString::fromUtf8(row.text(1));
        a.graded = row.text(2) == QByteArrayView("是");
        a.result = row.number(3);
        rows.attempts.append(a);
    });

    // Room for a row per question of the paper and attempt, so that a
    // year's rows are not copied as the list grows.
    const qsizetype questions =
        Db::scalar(QStringLiteral("select count(*) from shijuan where shitimuluid = ?"),
                   {ofPaper.last()})
            .toLongLong();
    rows.answers.reserve(rows.attempts.size() * std::max<qsizetype>(questions, 1));
    Db::forEachRow(answerRowsOf(results), ofPaper, [&](const Db::RowReader& row) {
        const int attempt = attemptIds.find(row.text(0));
        if (attempt < 0)
            return;
        Answer answer;
        answer.attempt = attempt;
        answer.question = quint16(rows.questions.add(row.text(1)));
        // NaN stands for a null, keeping a missing score or position distinct from 0.
        answer.paixu = row.isNull(2) ? qQNaN() : row.number(2);
        answer.score = row.isNull(3) ? qQNaN() : row.number(3);
        answer.ticked = 0;
        // Bit i stands for choice i + 1: ticking choices 1 and 3 gives 1 + 4 = 5.
        for (int i = 0; i < 6; ++i)
            if (row.number(4 + i) != 0)
                answer.ticked |= quint8(1 << i);
        Attempt& a = rows.attempts[attempt];
        a.answered = true;
        if (!std::isnan(answer.score))
            a.total += answer.score;
        rows.answers.append(answer);
    });
    return rows;
}

QVector<QuestionSums> questionSums(const Read& rows, const std::optional<Group>& upper,
                                   const std::optional<Group>& lower)
{
    QVector<QuestionSums> sums(rows.questions.size());
    // Marks questions with at least one counted answer; those met only in attempts not handed in
    // are dropped below.
    QVector<bool> met(rows.questions.size(), false);
    for (const Answer& a : rows.answers) {
        const Attempt& attempt = rows.attempts.at(a.attempt);
        if (!attempt.handedIn())
            continue;
        const double t = attempt.total;
        addAnswer(sums[a.question], a, t, upperWeight(upper, t), lowerWeight(lower, t));
        met[a.question] = true;
    }
    QVector<QuestionSums> asked;
    for (int i = 0; i < sums.size(); ++i) {
        if (!met.at(i))
            continue;
        sums[i].shitiid = QString::fromUtf8(rows.questions.key(i));
        asked.append(sums.at(i));
    }
    // Questions without a paixu come first, then by rising paixu; the id's bytes settle ties, so
    // the order does not depend on how the rows arrived.
    std::sort(asked.begin(), asked.end(), [](const QuestionSums& a, const QuestionSums& b) {
        if (a.paixu.has_value() != b.paixu.has_value())
            return !a.paixu.has_value();
        if (a.paixu && *a.paixu != *b.paixu)
            return *a.paixu < *b.paixu;
        return a.shitiid.toUtf8() < b.shitiid.toUtf8();
    });
    return asked;
}

} // namespace AnswerRows
