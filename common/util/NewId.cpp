#include "common/util/NewId.h"

#include "common/util/Clock.h"

#include <QMutex>
#include <QRandomGenerator>
#include <QSet>
#include <QThread>

namespace {

QMutex& issuedMutex()
{
    static QMutex mutex;
    return mutex;
}

QSet<QString>& issued()
{
    static QSet<QString> ids;
    return ids;
}

IdSource*& source()
{
    static IdSource* current = nullptr;
    return current;
}

} // namespace

QString formatId(const QDateTime& time, int randomPart)
{
    return time.toString(QStringLiteral("yyyyMMddHHmmss")) +
           QStringLiteral("%1").arg(randomPart, 4, 10, QLatin1Char('0'));
}

// The 14 time digits of the current second. Turning the clock into local
// time is costly (the time zone is looked up every time), and a start of an
// attempt draws a hundred ids in the same second.
QString secondDigits()
{
    static qint64 lastSecond = -1;
    static QString lastDigits;
    const qint64 second = Clock::secondsSinceEpoch();
    if (second != lastSecond) {
        lastSecond = second;
        lastDigits =
            QDateTime::fromSecsSinceEpoch(second).toString(QStringLiteral("yyyyMMddHHmmss"));
    }
    return lastDigits;
}

void setIdSource(IdSource* idSource)
{
    QMutexLocker lock(&issuedMutex());
    source() = idSource;
}

void idWasTaken(const QString& id)
{
    QMutexLocker lock(&issuedMutex());
    if (IdSource* from = source())
        from->taken(id);
}

QString NewId()
{
    QMutexLocker lock(&issuedMutex());
    if (IdSource* from = source()) {
        for (;;) {
            const QString id = from->nextId();
            if (id.isEmpty())
                break;
            if (!issued().contains(id)) {
                issued().insert(id);
                return id;
            }
        }
    }
    for (;;) {
        const QString prefix = secondDigits();
        // Every value of 1..9000 with equal chance.
        for (int attempt = 0; attempt < 20000; ++attempt) {
            const int n = int(QRandomGenerator::global()->bounded(9000)) + 1;
            const QString id = prefix + QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0'));
            if (!issued().contains(id)) {
                issued().insert(id);
                return id;
            }
        }
        // All 9000 values of this second are used up (or nearly): the next
        // second brings a fresh range.
        QThread::msleep(50);
    }
}

bool isIssuedId(const QString& id)
{
    QMutexLocker lock(&issuedMutex());
    return issued().contains(id);
}

int randomPartOf(const QString& id)
{
    return id.size() == 18 ? id.right(4).toInt() : -1;
}
