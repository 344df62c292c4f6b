#pragma once

#include "common/db/DbError.h"
#include "common/db/Schema.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>

namespace Db {

// What one statement did.
struct StatementResult
{
    bool ok = false;
    int changes = 0; // rows the statement changed
    DbError::Kind kind = DbError::Kind::Other;
    bool onPrimaryKey = false;    // a DuplicateKey on the table's id
    bool transactionLost = false; // the engine ended the open transaction
    QString error;
};

// The rows a statement returned, every value read: integers as qlonglong,
// reals as double, text as QString, bytes as QByteArray, Null as an
// invalid QVariant.
struct ResultRows
{
    QStringList names;
    // The kind each column has by the engine's account (its declared type,
    // or the type of its values), for columns the schema does not name.
    QVector<Schema::Kind> kinds;
    QVector<QVector<QVariant>> rows;
};

// One row of a statement's rows while they are read one at a time (for
// rows too many to hold as values at once). What it gives stays valid
// until the next row.
class RowReader
{
public:
    virtual bool isNull(int column) const = 0;
    // A number column's value; 0 for Null.
    virtual double number(int column) const = 0;
    // A text column's UTF-8 bytes; empty for Null.
    virtual QByteArrayView text(int column) const = 0;

protected:
    ~RowReader() = default;
};

using RowVisitor = std::function<void(const RowReader&)>;

// Runs statements on one engine. A connection holds one, chosen when it
// opens; nothing else talks to the engine.
class Executor
{
public:
    virtual ~Executor() = default;

    // Runs the statement with the values bound in order (already in the
    // form the connection stores). With `rows`, the rows it returns are
    // read into it. Statements are prepared once and kept.
    virtual StatementResult run(const QString& sql, const QVariantList& values,
                                ResultRows* rows) = 0;
    // Runs a statement that returns rows and hands them to `visit` one at a
    // time as the engine gives them, none kept. When `visit` throws, the
    // rest of the rows are let go and the exception goes on.
    virtual StatementResult each(const QString& sql, const QVariantList& values,
                                 const RowVisitor& visit) = 0;
    // Lets go of every prepared statement; called before the connection
    // closes.
    virtual void release() = 0;
    // The same when the engine's driver is already being destroyed (a
    // connection Qt removed without closing it here first): statements
    // that would reach into the driver are left alone.
    virtual void abandon() { release(); }
    // Prepared statements held now.
    virtual int statementsHeld() const = 0;
};

} // namespace Db

namespace Db {

// The kind of a column known only by the type of its values.
inline Schema::Kind kindOfValueType(int metaType)
{
    switch (metaType) {
    case QMetaType::QByteArray:
        return Schema::Kind::Binary;
    case QMetaType::Double:
        return Schema::Kind::Number;
    case QMetaType::Int:
    case QMetaType::LongLong:
        return Schema::Kind::Flag;
    default:
        return Schema::Kind::Text;
    }
}

} // namespace Db
