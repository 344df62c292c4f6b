#pragma once

#include <QDateTime>

// The clock every window reads the time from (GetServerTime). On the exam
// machines and the management program alike it is the local machine clock;
// tests replace it with a settable one.
namespace Clock {

QDateTime GetServerTime();

// The same reading as seconds since 1970 (UTC): cheap, no time-zone work.
qint64 secondsSinceEpoch();

// Test hooks: a fixed time that stays until changed, and a way back to the
// real clock.
void setFixedTime(const QDateTime& time);
void advance(qint64 seconds);
void useRealClock();

} // namespace Clock
