/*
 * Turns the choice of engine into SQL text, and runs the few statements that only the server
 * needs. Functions given a connection ask engineOf, which goes by the name of its Qt driver; those
 * given an Engine need no connection at all. Nothing is kept between calls.
 */
#include "common/db/Dialect.h"

#include "common/db/Connection.h"
#include "common/db/Database.h"

#include <cmath>

namespace Dialect {

// Any driver name other than QPSQL counts as the embedded file.
Engine engineOf(const QSqlDatabase& db)
{
    return db.driverName() == QLatin1String("QPSQL") ? Engine::Server : Engine::Embedded;
}

QString driverName(Engine engine)
{
    return engine == Engine::Server ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE");
}

QString columnType(Engine engine, Schema::Kind kind)
{
    const bool server = engine == Engine::Server;
    switch (kind) {
    case Schema::Kind::Text:
        return QStringLiteral("TEXT");
    case Schema::Kind::Number:
        return server ? QStringLiteral("DOUBLE PRECISION") : QStringLiteral("REAL");
    case Schema::Kind::Flag:
        return QStringLiteral("INTEGER");
    case Schema::Kind::DateTime:
        // Stored as the canonical text on both engines, so that a value
        // compares and sorts the same way everywhere.
        return server ? QStringLiteral("TEXT") : QStringLiteral("DATETIME");
    case Schema::Kind::Binary:
        return server ? QStringLiteral("BYTEA") : QStringLiteral("BLOB");
    }
    // Reached only by a value the switch does not list; it is stored as text.
    return QStringLiteral("TEXT");
}

QString typedValue(const QSqlDatabase& db, Schema::Kind kind)
{
    if (engineOf(db) != Engine::Server)
        return QStringLiteral("?");
    // For a Number this gives CAST(? AS DOUBLE PRECISION).
    return QStringLiteral("CAST(? AS ") + columnType(Engine::Server, kind) + QLatin1Char(')');
}

QString sameAs(const QSqlDatabase& db)
{
    // A plain = yields Null when either side is Null, so a row holding Null would never be found.
    return engineOf(db) == Engine::Server ? QStringLiteral(" IS NOT DISTINCT FROM ?")
                                          : QStringLiteral(" IS ?");
}

QString beginStatement(Engine engine)
{
    return engine == Engine::Server ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE");
}

QString insertIdGuard(const QSqlDatabase& db)
{
    // This covers a clash on id alone; a clash on another unique key still fails the statement.
    return engineOf(db) == Engine::Server ? QStringLiteral(" ON CONFLICT (id) DO NOTHING")
                                          : QString();
}

QString takingRows(const QSqlDatabase& db)
{
    return engineOf(db) == Engine::Server ? QStringLiteral(" FOR UPDATE") : QString();
}

// The lock belongs to the transaction and goes with its commit or rollback, which is why there is
// no unlocking call.
void lockSchemaChanges(const QSqlDatabase& db)
{
    // The file: BEGIN IMMEDIATE already made the caller the only writer.
    if (engineOf(db) == Engine::Server)
        Db::exec(db, QStringLiteral("SELECT pg_advisory_xact_lock(?)"), {qint64(20261213)});
}

void planStatementsOnce(const QSqlDatabase& db)
{
    if (engineOf(db) == Engine::Server)
        Db::exec(db, QStringLiteral("SET plan_cache_mode = force_generic_plan"));
}

std::optional<qint64> serverTimeMs(const QSqlDatabase& db)
{
    if (engineOf(db) != Engine::Server)
        return std::nullopt;
    Db::ResultRows rows;
    // clock_timestamp() moves on within a transaction, where now() would stay at the transaction's
    // start.
    const Db::StatementResult result = Db::Connection::of(db).run(
        QStringLiteral("SELECT extract(epoch FROM clock_timestamp()) * 1000"), {}, &rows);
    if (!result.ok || rows.rows.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double ms = rows.rows.first().value(0).toString().toDouble(&ok);
    if (!ok || !std::isfinite(ms))
        return std::nullopt;
    return qint64(std::llround(ms));
}

} // namespace Dialect
