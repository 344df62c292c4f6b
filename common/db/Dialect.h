#pragma once

#include "common/db/Schema.h"

#include <QSqlDatabase>
#include <QString>

#include <optional>

// The one place that knows how the two database engines differ: the
// embedded file (SQLite) and the database server of an exam room
// (PostgreSQL). Every other statement of the system is written so that both
// engines run it unchanged.
namespace Dialect {

enum class Engine {
    Embedded, // SQLite: the file exam.mdb
    Server,   // PostgreSQL
};

Engine engineOf(const QSqlDatabase& db);

// The Qt SQL driver of an engine.
QString driverName(Engine engine);

// The column type a kind of value is stored in.
QString columnType(Engine engine, Schema::Kind kind);

// A value mark of a kind where the statement gives it no type of its own
// ("CASE ... THEN ?"): the server must be told the type, the file stores a
// value by its column's kind.
QString typedValue(const QSqlDatabase& db, Schema::Kind kind);

// The comparison " <op> ?" that holds for two equal values and for two Nulls.
QString sameAs(const QSqlDatabase& db);

// The statement that begins a transaction. The embedded file takes its write
// lock at once, so that two programs writing at once queue instead of failing
// half-way.
QString beginStatement(Engine engine);

// Appended to a record set's INSERT: on the server an id that is already
// taken inserts nothing (changes 0) instead of failing, because a failed
// statement would spoil the transaction around it. Empty for the file,
// which reports the taken id as an error of its own and stays usable.
QString insertIdGuard(const QSqlDatabase& db);

// Holds off every other program that creates or migrates the schema of this
// database until the caller's transaction ends. Call inside a transaction.
// What ends a select that also takes its rows for the transaction, so that
// another machine's transaction on them waits: " FOR UPDATE" on the server;
// nothing on the file, where BEGIN IMMEDIATE already made the caller the
// only writer.
QString takingRows(const QSqlDatabase& db);

void lockSchemaChanges(const QSqlDatabase& db);

// For a connection whose statements all find rows by their keys (an exam
// machine's): the server plans each prepared statement once, when it first
// runs, instead of again for each of its first runs. Nothing on the file.
void planStatementsOnce(const QSqlDatabase& db);

// The server's own clock in milliseconds since 1970 (UTC), or nothing when
// it cannot be read.
std::optional<qint64> serverTimeMs(const QSqlDatabase& db);

} // namespace Dialect
