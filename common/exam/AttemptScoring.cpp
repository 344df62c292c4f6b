#include "common/exam/AttemptScoring.h"

#include "common/db/Database.h"
#include "common/db/Dialect.h"
#include "common/db/Recordset.h"

#include <QVector>

namespace AttemptScoring {
namespace {

// A number of a row, Null read as 0.
double numberOr0(const QVariant& v)
{
    return v.isValid() ? v.toDouble() : 0.0;
}

bool isOne(const QVariant& v)
{
    return v.isValid() && v.toDouble() == 1.0;
}

} // namespace

double score(const std::array<QVariant, 6>& correct, const std::array<QVariant, 6>& ticks,
             const QVariant& perChoice, const QVariant& deduction)
{
    const double p = numberOr0(perChoice);
    const double d = numberOr0(deduction);
    double s = 0;
    for (int i = 0; i < 6; ++i)
        if (isOne(correct[i]) && isOne(ticks[i]))
            s += p;
    for (int i = 0; i < 6; ++i) {
        // Only two numbers can differ: a Null on either side costs nothing.
        if (correct[i].isValid() && ticks[i].isValid() &&
            correct[i].toDouble() != ticks[i].toDouble())
            s -= d;
    }
    return s;
}

double scoreRows(Recordset& rows)
{
    if (rows.RecordCount() == 0)
        return 0;
    std::array<int, 6> flags;
    std::array<int, 6> tickColumns;
    for (size_t i = 0; i < 6; ++i) {
        flags[i] = rows.columnIndex(QStringLiteral("shifouzhengque%1").arg(i + 1));
        tickColumns[i] = rows.columnIndex(QStringLiteral("xuanze%1").arg(i + 1));
    }
    const int perChoice = rows.columnIndex(QStringLiteral("meigexuanzedefen"));
    const int deduction = rows.columnIndex(QStringLiteral("meigecuowujianfen"));
    // Every row's score from its ticks, written in one pass by id: the rows
    // are the attempt's own.
    QVector<QVariant> scores(rows.RecordCount());
    double total = 0;
    for (int row = 0; row < rows.RecordCount(); ++row) {
        std::array<QVariant, 6> correct;
        std::array<QVariant, 6> ticks;
        for (size_t i = 0; i < 6; ++i) {
            correct[i] = rows.valueAt(row, flags[i]);
            ticks[i] = rows.valueAt(row, tickColumns[i]);
        }
        const double s =
            score(correct, ticks, rows.valueAt(row, perChoice), rows.valueAt(row, deduction));
        scores[row] = s;
        total += s;
    }
    rows.writeColumnById(rows.columnIndex(QStringLiteral("zongdefen")), scores);
    // Past the last row, where moving through them left the cursor before.
    rows.MoveLast();
    rows.MoveNext();
    return total;
}

double scoreAttempt(const QString& attemptId, Recordset& rows)
{
    const QSqlDatabase db = rows.connection();
    if (Dialect::engineOf(db) != Dialect::Engine::Server)
        return scoreRows(rows);
    return Db::scalar(db, QStringLiteral("SELECT zelbrin_score_attempt(?)"), {attemptId})
        .toDouble();
}

} // namespace AttemptScoring
