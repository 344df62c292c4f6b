#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// What a teacher does to one attempt in the exam room. Each action runs in
// one transaction on the attempt's result row, taken first so that the
// exam machine's own hand-in waits for it, and is recorded in the table of
// actions (who, when, what). None of them touches an attempt already
// handed in: they then give false or nothing.
namespace ExamRoomActions {

// Allows an attempt broken off by a breakdown to go on, once, on any
// machine: the student signs in again with the same two numbers.
bool allowResume(const QString& attemptId, const QString& teacher, const QDateTime& now);

// Gives the attempt more time: its end moves on by `minutes`, on the
// student's screen within a few seconds.
bool addMinutes(const QString& attemptId, double minutes, const QString& teacher,
                const QDateTime& now);

// Ends the attempt as the student's hand-in would: every answer row scored
// by the exam's rule, the total and the hand-in time written. The answers
// are those the machine stored until now. Gives the total.
std::optional<double> endAttempt(const QString& attemptId, const QString& teacher,
                                 const QDateTime& now);

} // namespace ExamRoomActions
