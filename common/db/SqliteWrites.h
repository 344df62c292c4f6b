#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

// The record sets' writes (insert, update, delete by id) straight through
// SQLite's own statement API on the connection's handle. Binding values
// through Qt SQL costs more than the write itself when an attempt's hundred
// answer rows are written at once; this keeps a write within a small margin
// of a hand-written prepared statement. Other database engines keep using
// Qt SQL.
namespace SqliteWrites {

// True when the connection is an open SQLite connection whose handle we can use.
bool available(const QSqlDatabase& db);

struct Result
{
    bool ok = false;
    int changes = 0;      // rows the statement changed
    int extendedCode = 0; // SQLite's extended result code on failure
    QString error;
};

// Runs the statement (prepared once per connection and text, then reused)
// with the values bound in order.
Result run(const QSqlDatabase& db, const QString& sql, const QVariantList& values);

// Reads the rows of a select the same way: each value as Qt's SQLite
// driver gives it (integers as qlonglong, reals as double, text as QString,
// blobs as QByteArray, Null as an invalid QVariant), the columns in the
// order of `names`.
// `declaredTypes`, when given, gets each column's declared type (empty for
// an expression).
Result select(const QSqlDatabase& db, const QString& sql, const QVariantList& values,
              QStringList& names, QVector<QVector<QVariant>>& rows,
              QStringList* declaredTypes = nullptr);

// Finalises the statements of a connection; called before it closes.
void forget(const QSqlDatabase& db);

} // namespace SqliteWrites
