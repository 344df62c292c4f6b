#include "common/util/Clock.h"

#include <optional>

namespace {
std::optional<QDateTime>& fixedTime()
{
    static std::optional<QDateTime> time;
    return time;
}
} // namespace

namespace Clock {

QDateTime GetServerTime()
{
    if (fixedTime())
        return *fixedTime();
    return QDateTime::currentDateTime();
}

qint64 secondsSinceEpoch()
{
    if (fixedTime())
        return fixedTime()->toSecsSinceEpoch();
    return QDateTime::currentSecsSinceEpoch();
}

void setFixedTime(const QDateTime& time)
{
    fixedTime() = time;
}

void advance(qint64 seconds)
{
    fixedTime() = GetServerTime().addSecs(seconds);
}

void useRealClock()
{
    fixedTime().reset();
}

} // namespace Clock
