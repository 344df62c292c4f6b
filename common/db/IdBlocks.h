#pragma once

#include "common/util/NewId.h"

#include <QString>
#include <QVector>

namespace Db {

class Connection;

// Ranges of ids that one connection to the server holds alone. The ids of a
// second are cut into 90 ranges of 100; a connection claims a range with one
// advisory lock on the server and draws its ids from it, so no two programs
// connected at the same time draw the same id. A new row never meets a row
// of the same id that another machine's open transaction is writing (which
// would make it wait for that transaction), and a start of an exam holds a
// lock or two, not one per row.
//
// A range is claimed in the current second when one is free there, else in
// one of the seconds before: ids keep their shape and stay within a few
// seconds of the time they were drawn. A range older than a minute or used
// up is let go once no open transaction may hold its rows; an id of it that
// a later holder meets in a written row is drawn again, as any taken id is.
class IdBlocks final : public IdSource
{
public:
    explicit IdBlocks(Connection& connection);
    ~IdBlocks() override;

    QString nextId() override;
    void taken(const QString& id) override;
    // Lets go of the ranges used up; called when a transaction has ended.
    void transactionEnded();
    // Ranges this connection holds now.
    int rangesHeld() const;

    static constexpr int kRangesPerSecond = 90;
    static constexpr int kIdsPerRange = 100;

private:
    bool claim(qint64 now);
    void release();

    Connection& m_connection;
    qint64 m_range = -1; // second * kRangesPerSecond + range; -1 for none
    QString m_digits;    // the 14 time digits of the range's second
    int m_next = 0;      // ids drawn from the range
    QVector<qint64> m_usedUp;
};

} // namespace Db
