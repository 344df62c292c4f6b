#pragma once

#include <QVariant>

#include <array>

class Recordset;

// The choice rule an attempt is scored by: on the exam machine when the
// student hands in, and in the exam room when a teacher ends an attempt.
namespace AttemptScoring {

// The score of one answer row. A Null flag or tick neither earns nor costs;
// a Null score per choice or deduction counts 0.
double score(const std::array<QVariant, 6>& correct, const std::array<QVariant, 6>& ticks,
             const QVariant& perChoice, const QVariant& deduction);

// Scores every answer row of one attempt held in `rows` (a set that writes
// by id), writes each row's score and gives the total. The cursor ends past
// the last row.
double scoreRows(Recordset& rows);

// Scores the attempt whose answer rows the database holds (and `rows` holds
// as read): on the server by the database's function of the same rule, in
// one statement (the scores in `rows` are then left as they were read); on
// the file by scoreRows. Gives the total.
double scoreAttempt(const QString& attemptId, Recordset& rows);

} // namespace AttemptScoring
