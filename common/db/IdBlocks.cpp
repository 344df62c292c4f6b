#include "common/db/IdBlocks.h"

#include "common/db/Connection.h"
#include "common/util/Clock.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QStringList>

namespace Db {
namespace {

// Used-up ranges kept until there are more: letting go costs a round trip,
// and an exam machine uses two or three ranges in a whole exam.
constexpr int kUsedUpKept = 3;
// A range is left for a new one after this many seconds, so that ids keep
// the time they were drawn at to the minute.
constexpr qint64 kRangeSeconds = 60;
// Seconds back from now in which a free range is looked for.
constexpr int kSecondsSearched = 10;

qint64 secondOf(qint64 range)
{
    return range / IdBlocks::kRangesPerSecond;
}

} // namespace

IdBlocks::IdBlocks(Connection& connection) : m_connection(connection) {}

IdBlocks::~IdBlocks() = default;

int IdBlocks::rangesHeld() const
{
    return int(m_usedUp.size()) + (m_range >= 0 ? 1 : 0);
}

bool IdBlocks::claim(qint64 now)
{
    // The ranges of this second from a random one on, then those of the
    // seconds before, newest first: the first whose lock is free is ours.
    // One statement, however many machines claim in the same second. The
    // locks' keys are negative, apart from every other lock of the system.
    const int from = int(QRandomGenerator::global()->bounded(kRangesPerSecond));
    const QString range = QStringLiteral("((CAST(? AS BIGINT) - g / %1) * %1 + "
                                         "(CAST(? AS INTEGER) + %1 - g % %1) % %1)")
                              .arg(kRangesPerSecond);
    // A session's advisory locks are its own to take again: the ranges this
    // connection still holds are passed over, or one used up would be found
    // "free" once more. The range is worked out in a subquery and its lock
    // taken last, in a CASE, so that no range passed over is locked.
    QStringList held;
    for (qint64 kept : std::as_const(m_usedUp))
        held << QString::number(kept);
    ResultRows rows;
    const StatementResult result = m_connection.run(
        QStringLiteral("SELECT r FROM (SELECT ") + range +
            QStringLiteral(" AS r FROM generate_series(0, ") +
            QString::number(kSecondsSearched * kRangesPerSecond - 1) +
            QStringLiteral(") AS g) AS s WHERE CASE WHEN r = ANY(CAST(? AS BIGINT[])) THEN false "
                           "ELSE pg_try_advisory_lock(-r) END LIMIT 1"),
        {now, from, QString(QStringLiteral("{") + held.join(QLatin1Char(',')) + QLatin1Char('}'))},
        &rows);
    if (!result.ok || rows.rows.isEmpty())
        return false;
    m_range = rows.rows.first().value(0).toLongLong();
    m_next = 0;
    m_digits =
        QDateTime::fromSecsSinceEpoch(secondOf(m_range)).toString(QStringLiteral("yyyyMMddHHmmss"));
    return true;
}

QString IdBlocks::nextId()
{
    const qint64 now = Clock::secondsSinceEpoch();
    if (m_range >= 0 && (m_next >= kIdsPerRange || now - secondOf(m_range) > kRangeSeconds)) {
        m_usedUp.append(m_range);
        m_range = -1;
        if (!m_connection.inTransaction())
            transactionEnded();
    }
    if (m_range < 0 && !claim(now))
        return {};
    const int number = int(m_range % kRangesPerSecond) * kIdsPerRange + ++m_next;
    return m_digits + QStringLiteral("%1").arg(number, 4, 10, QLatin1Char('0'));
}

void IdBlocks::taken(const QString& id)
{
    if (m_range < 0 || !id.startsWith(m_digits))
        return;
    const int number = id.right(4).toInt();
    if ((number - 1) / kIdsPerRange != int(m_range % kRangesPerSecond))
        return;
    m_usedUp.append(m_range);
    m_range = -1;
}

void IdBlocks::transactionEnded()
{
    if (m_usedUp.size() > kUsedUpKept)
        release();
}

void IdBlocks::release()
{
    for (qint64 range : std::as_const(m_usedUp))
        m_connection.run(QStringLiteral("SELECT pg_advisory_unlock(CAST(? AS BIGINT))"), {-range});
    m_usedUp.clear();
}

} // namespace Db
