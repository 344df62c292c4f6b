/*
 * Answers time requests from one of three sources, tried in order: a fixed time, a server reading
 * carried forward by a monotonic timer, then the machine's clock plus an offset. Each source sits
 * in a function-local static that the setters replace and the readers consult on each call, so
 * clearing the fixed time uncovers whichever clock was followed underneath.
 */
#include "common/util/Clock.h"

#include <QElapsedTimer>

namespace {

struct ServerClock
{
    Clock::ServerReader reader;
    qint64 rereadAfterMs = 60000;
    qint64 serverMsAtReading = 0;
    QElapsedTimer sinceReading; // monotonic: unmoved by changes of the wall clock
};

std::optional<QDateTime>& fixedTime()
{
    static std::optional<QDateTime> time;
    return time;
}

std::optional<ServerClock>& serverClock()
{
    static std::optional<ServerClock> clock;
    return clock;
}

qint64& localOffsetMs()
{
    static qint64 offset = 0;
    return offset;
}

bool readServer(ServerClock& clock)
{
    const std::optional<qint64> ms = clock.reader();
    if (!ms)
        return false;
    clock.serverMsAtReading = *ms;
    clock.sinceReading.start();
    return true;
}

qint64 runningMs()
{
    if (serverClock()) {
        ServerClock& clock = *serverClock();
        // A successful reading restarts the timer, so the sum below starts again from the new
        // base; after a failure the next call tries again.
        if (clock.sinceReading.elapsed() >= clock.rereadAfterMs)
            readServer(clock); // a failed reading keeps following the last one
        return clock.serverMsAtReading + clock.sinceReading.elapsed();
    }
    return QDateTime::currentMSecsSinceEpoch() + localOffsetMs();
}

} // namespace

namespace Clock {

QDateTime GetServerTime()
{
    if (fixedTime())
        return *fixedTime();
    return QDateTime::fromMSecsSinceEpoch(runningMs());
}

qint64 secondsSinceEpoch()
{
    if (fixedTime())
        return fixedTime()->toSecsSinceEpoch();
    const qint64 ms = runningMs();
    // Rounds down before 1970 too: -1 ms gives -1000 / 1000 = -1, where plain division would give
    // 0.
    return ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
}

bool followServer(ServerReader reader, int rereadAfterSeconds)
{
    // Built aside, so a failed first reading leaves the clock followed before untouched.
    ServerClock clock;
    clock.reader = std::move(reader);
    clock.rereadAfterMs = qint64(rereadAfterSeconds) * 1000;
    if (!readServer(clock))
        return false;
    serverClock() = std::move(clock);
    return true;
}

void followLocalClock()
{
    serverClock().reset();
}

bool followsServer()
{
    return serverClock().has_value();
}

void setFixedTime(const QDateTime& time)
{
    fixedTime() = time;
}

void advance(qint64 seconds)
{
    // On a running clock this also freezes the time at the advanced value.
    fixedTime() = GetServerTime().addSecs(seconds);
}

void useRealClock()
{
    fixedTime().reset();
}

void setLocalClockOffset(qint64 seconds)
{
    localOffsetMs() = seconds * 1000;
}

} // namespace Clock
