#pragma once

#include <QDateTime>

// The exam clock's rule, the same on the exam machine and in the room
// monitor: minutes count as minute boundaries crossed since the start, and
// an attempt ends at its start plus the paper's minutes plus those a
// teacher added.
namespace ExamTime {

qint64 elapsedMinutes(const QDateTime& from, const QDateTime& to);

double minutesLeft(const QDateTime& started, double paperMinutes, double extraMinutes,
                   const QDateTime& now);

} // namespace ExamTime
