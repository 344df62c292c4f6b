#pragma once

#include "TestDatabase.h"

#include "common/db/Connection.h"
#include "common/db/Database.h"

// Takes the database away from the running exam as an exam room meets it:
// on the server the exam's session is ended as a restart of the server ends
// it; on the file, writes of answer rows are refused as busy, as when
// another program holds the file longer than a program waits.
namespace LosingTheDatabase {

// On the server: ends the shared connection's session from a second
// connection, as a restart of the server ends it, and waits until it ended.
inline void endServerSession(const TestDatabase& db)
{
    const QVariant session = Db::scalar(QStringLiteral("select pg_backend_pid()"));
    const QString other = QStringLiteral("administrator");
    QCOMPARE(db.openSecond(other), QString());
    QVERIFY(Db::scalar(QSqlDatabase::database(other),
                       QStringLiteral("select pg_terminate_backend(?, 10000)"), {session})
                .toBool());
    Db::closeNamed(other);
}

inline void takeAway(const TestDatabase& db)
{
    if (TestDatabase::onServer())
        endServerSession(db);
    else
        TestDatabase::refuseWritesAsBusy(QStringLiteral("away"), QStringLiteral("UPDATE"),
                                         QStringLiteral("kaoshijilu"), QStringLiteral("1 = 1"));
}

// The database is there again; the exam's own connection reaches it once it
// has connected again (reconnect(), which the exam window calls itself).
inline void bringBack()
{
    if (!TestDatabase::onServer())
        TestDatabase::allowWrites(QStringLiteral("away"), QStringLiteral("kaoshijilu"));
}

} // namespace LosingTheDatabase
