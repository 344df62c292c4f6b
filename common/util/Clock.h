#pragma once

#include <QDateTime>

#include <functional>
#include <optional>

// The clock every window reads the time from (GetServerTime). With the
// database file it is the local machine's clock. With a database server it
// is the server's: read from the server, then followed by the machine's
// monotonic clock until the next reading, so that every machine of an exam
// room counts the same minutes and changing one machine's own clock changes
// nothing. Tests replace it with a settable one.
namespace Clock {

QDateTime GetServerTime();

// The same reading as seconds since 1970 (UTC): cheap, no time-zone work.
qint64 secondsSinceEpoch();

// Reads the server's time in milliseconds since 1970 (UTC); nothing when the
// server cannot be reached, and then the last reading is followed further.
using ServerReader = std::function<std::optional<qint64>()>;

// Follows the server's clock from now on: read at once and again whenever
// rereadAfterSeconds have passed since the last reading. False when the
// first reading fails; the clock then stays as it was.
bool followServer(ServerReader reader, int rereadAfterSeconds = 60);
// Back to the local machine's clock.
void followLocalClock();
bool followsServer();

// Test hooks: a fixed time that stays until changed, and a way back to the
// running clock.
void setFixedTime(const QDateTime& time);
void advance(qint64 seconds);
void useRealClock();
// Test hook: the machine's own clock set off by that many seconds, as a
// user who changes an exam machine's clock would.
void setLocalClockOffset(qint64 seconds);

} // namespace Clock
