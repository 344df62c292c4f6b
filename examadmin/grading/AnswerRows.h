#pragma once

#include "examadmin/grading/AnalysisMath.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVariantList>
#include <QVector>

#include <array>
#include <optional>

// The answer rows of a paper's attempts as the paper analysis adds them up.
// The rows are read once, one at a time, and kept in a compact form (a
// year's million rows take a few tens of megabytes): an attempt's total is
// known only after all its rows, and each question's sums weigh its scores
// by the totals.
namespace AnswerRows {

// An attempt at the paper among the results.
struct Attempt
{
    QString banji;
    bool graded = false;
    double result = 0;     // the score its result row holds
    bool answered = false; // it has answer rows
    double total = 0;      // the sum of its question scores; an empty one adds 0

    // Handed in: an attempt the exam machine never handed in holds the
    // result 0, is not graded, and its questions still hold the full scores
    // it began with, which do not add up to 0.
    bool handedIn() const;
};

// A question's score in one attempt.
struct Answer
{
    double score; // NaN when empty
    double paixu; // NaN when empty
    int attempt;  // index among the attempts
    quint16 question;
    quint8 ticked; // bit i: choice i + 1 ticked
};

// What one question's rows add up to over the handed-in attempts: the count,
// Σx, Σx², Σx·t, Σt, Σt² (x its score, t the attempt's total), the least and
// greatest score, each group's weighted sum of scores and sum of weights,
// and the choice counts.
struct QuestionSums
{
    QString shitiid;
    std::optional<double> paixu; // the least
    double n = 0;
    double sx = 0, sxx = 0, sxt = 0, st = 0, stt = 0;
    std::optional<double> lo, hi;
    double upsum = 0, upn = 0, lowsum = 0, lown = 0;
    std::array<int, 6> chosen{};
    int unanswered = 0;
};

// An index for each distinct key as it is first met. Rows of one attempt
// come together and its questions in the same order each time, so the last
// key and the one after it are tried first.
class KeyIndex
{
public:
    int find(QByteArrayView key) const;
    int add(QByteArrayView key);
    const QByteArray& key(int index) const { return m_keys.at(index); }
    int size() const { return int(m_keys.size()); }

private:
    QVector<QByteArray> m_keys;
    QHash<QByteArray, int> m_index;
    mutable int m_last = -1;
};

struct Read
{
    QVector<Attempt> attempts;
    QVector<Answer> answers;
    KeyIndex questions;
};

// The attempts at the paper that the statement `results` selects (with the
// columns id, shitimuluid, kaoshirenbanji, kaoshichengji and
// shifoupingjuan of kaoshichengji) and their answer rows. `ofPaper`: the
// results' values, then the paper. Throws DbError.
Read read(const QString& results, const QVariantList& ofPaper);

// The sums of each question met in the handed-in attempts, in paper order
// (a question without an order first), each attempt weighed into the two
// groups by its total.
QVector<QuestionSums> questionSums(const Read& rows,
                                   const std::optional<AnalysisMath::Group>& upper,
                                   const std::optional<AnalysisMath::Group>& lower);

} // namespace AnswerRows
