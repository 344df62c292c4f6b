/*
 * Measures elapsed and remaining exam minutes on clock times cut down to the minute.
 */
#include "common/exam/ExamTime.h"

namespace ExamTime {

qint64 elapsedMinutes(const QDateTime& from, const QDateTime& to)
{
    // From 9:00:59 to 9:01:01 counts 1 minute, though 2 seconds passed.
    const QDateTime a(from.date(), QTime(from.time().hour(), from.time().minute()));
    const QDateTime b(to.date(), QTime(to.time().hour(), to.time().minute()));
    return a.secsTo(b) / 60;
}

double minutesLeft(const QDateTime& started, double paperMinutes, double extraMinutes,
                   const QDateTime& now)
{
    return paperMinutes + extraMinutes - double(elapsedMinutes(started, now));
}

} // namespace ExamTime
