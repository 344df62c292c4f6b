/*
 * Runs SQL on the SQLite handle inside an open Qt connection, keeping prepared statements for
 * reuse. run() and select() take the same path: find the handle, look up or prepare the statement,
 * bind the values, step, then reset for the next use. The prepared statements sit in one
 * process-wide map, keyed by handle and then by SQL text. forget() has to be called while the
 * connection is still open, as it reaches the handle through the same check as the others.
 */
#include "common/db/SqliteWrites.h"

#include <QHash>
#include <QSqlDriver>
#include <QVarLengthArray>

#include <sqlite3.h>

namespace SqliteWrites {
namespace {

sqlite3* handleOf(const QSqlDatabase& db)
{
    if (db.driverName() != QLatin1String("QSQLITE") || !db.isOpen())
        return nullptr;
    // The variant holds the pointer itself, so data() points to a sqlite3* and is read through
    // once. The type name is compared first because the cast below checks nothing.
    const QVariant handle = db.driver()->handle();
    if (qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.data());
}

// Keyed by the handle's address, which a later connection may be given again. Statements left here
// after a close would then be found for the wrong connection, so forget() must come first.
QHash<sqlite3*, QHash<QString, sqlite3_stmt*>>& statements()
{
    static QHash<sqlite3*, QHash<QString, sqlite3_stmt*>> all;
    return all;
}

// The UTF-8 texts of one statement's values, kept until it has run: the
// statement reads them in place rather than copying each.
using KeptTexts = QVarLengthArray<QByteArray, 32>;

int bindText(sqlite3_stmt* st, int index, QByteArray text, KeptTexts& kept)
{
    // SQLITE_STATIC makes SQLite keep the pointer without copying, so it must point into `kept`,
    // not into the parameter. Growth past 32 texts moves the QByteArray objects, but their
    // characters stay where they are on the heap.
    kept.append(std::move(text));
    const QByteArray& held = kept.last();
    return sqlite3_bind_text64(st, index, held.constData(), sqlite3_uint64(held.size()),
                               SQLITE_STATIC, SQLITE_UTF8);
}

// Binds a value in place: texts and bytes are read by the statement where
// they are (the values and `kept` outlive the statement's run), and the
// common kinds without QVariant's conversions.
int bind(sqlite3_stmt* st, int index, const QVariant& v, KeptTexts& kept)
{
    if (!v.isValid() || v.isNull())
        return sqlite3_bind_null(st, index);
    switch (v.typeId()) {
    case QMetaType::Double:
        return sqlite3_bind_double(st, index, *static_cast<const double*>(v.constData()));
    case QMetaType::Float:
        return sqlite3_bind_double(st, index, v.toDouble());
    case QMetaType::Int:
        return sqlite3_bind_int64(st, index, *static_cast<const int*>(v.constData()));
    case QMetaType::LongLong:
        return sqlite3_bind_int64(st, index, *static_cast<const qlonglong*>(v.constData()));
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
        return sqlite3_bind_int64(st, index, v.toLongLong());
    case QMetaType::QByteArray: {
        const auto& bytes = *static_cast<const QByteArray*>(v.constData());
        return sqlite3_bind_blob64(st, index, bytes.constData(), sqlite3_uint64(bytes.size()),
                                   SQLITE_STATIC);
    }
    case QMetaType::QString:
        return bindText(st, index, static_cast<const QString*>(v.constData())->toUtf8(), kept);
    default:
        return bindText(st, index, v.toString().toUtf8(), kept);
    }
}

} // namespace

bool available(const QSqlDatabase& db)
{
    return handleOf(db) != nullptr;
}

namespace {

// The statement of that text on the connection, prepared once; nullptr and
// the reason in `result` when it cannot be prepared.
sqlite3_stmt* statementFor(sqlite3* handle, const QString& sql, Result& result)
{
    auto& perConnection = statements()[handle];
    sqlite3_stmt* st = perConnection.value(sql);
    if (!st) {
        const QByteArray text = sql.toUtf8();
        // The tail pointer is not asked for, so just the first statement of the text is prepared.
        // A failure is not kept in the map, and the same text is prepared anew on the next call.
        if (sqlite3_prepare_v3(handle, text.constData(), int(text.size()),
                               SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK) {
            result.extendedCode = sqlite3_extended_errcode(handle);
            result.error = QString::fromUtf8(sqlite3_errmsg(handle));
            sqlite3_finalize(st);
            return nullptr;
        }
        perConnection.insert(sql, st);
    }
    return st;
}

// Goes by the type of the value in this row, not by the column's declared type, since SQLite lets
// them differ. Texts and blobs are copied because SQLite's pointers hold only until the next step
// or reset.
QVariant columnValue(sqlite3_stmt* st, int column)
{
    switch (sqlite3_column_type(st, column)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(st, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(st, column));
    case SQLITE_TEXT:
        return QVariant(
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, column)),
                              sqlite3_column_bytes(st, column)));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(st, column)),
                                   sqlite3_column_bytes(st, column)));
    default:
        return QVariant();
    }
}

// Binds the values in order. Parameters without a value are Null, as they
// are on a fresh statement.
int bindAll(sqlite3_stmt* st, const QVariantList& values, KeptTexts& kept)
{
    if (values.size() != sqlite3_bind_parameter_count(st))
        sqlite3_clear_bindings(st);
    // Stops at the first bind that fails. Three values for two parameters fail on the third with
    // SQLITE_RANGE, and the callers then do not step the statement.
    int rc = SQLITE_OK;
    for (int i = 0; i < values.size() && rc == SQLITE_OK; ++i)
        rc = bind(st, i + 1, values[i], kept);
    return rc;
}

// After a run: the statement let go of the values bound in place before
// they go away.
void finish(sqlite3_stmt* st)
{
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
}

} // namespace

Result run(const QSqlDatabase& db, const QString& sql, const QVariantList& values)
{
    Result result;
    sqlite3* handle = handleOf(db);
    if (!handle) {
        result.error = QStringLiteral("not an open SQLite connection");
        return result;
    }
    sqlite3_stmt* st = statementFor(handle, sql, result);
    if (!st)
        return result;
    KeptTexts kept;
    int rc = bindAll(st, values, kept);
    if (rc == SQLITE_OK)
        rc = sqlite3_step(st);
    // One step is enough for a plain write. A statement that yields rows counts as ok at its first
    // one, and the rest are not read.
    result.ok = rc == SQLITE_DONE || rc == SQLITE_ROW;
    if (result.ok) {
        result.changes = sqlite3_changes(handle);
    } else {
        // Read before finish(), as later calls on the handle can replace the error.
        result.extendedCode = sqlite3_extended_errcode(handle);
        result.error = QString::fromUtf8(sqlite3_errmsg(handle));
    }
    finish(st);
    return result;
}

Result select(const QSqlDatabase& db, const QString& sql, const QVariantList& values,
              QStringList& names, QVector<QVector<QVariant>>& rows, QStringList* declaredTypes)
{
    Result result;
    sqlite3* handle = handleOf(db);
    if (!handle) {
        result.error = QStringLiteral("not an open SQLite connection");
        return result;
    }
    sqlite3_stmt* st = statementFor(handle, sql, result);
    if (!st)
        return result;
    const int count = sqlite3_column_count(st);
    names.clear();
    for (int c = 0; c < count; ++c)
        names << QString::fromUtf8(sqlite3_column_name(st, c));
    if (declaredTypes) {
        declaredTypes->clear();
        for (int c = 0; c < count; ++c)
            *declaredTypes << QString::fromUtf8(sqlite3_column_decltype(st, c));
    }
    KeptTexts kept;
    int rc = bindAll(st, values, kept);
    if (rc == SQLITE_OK) {
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            QVector<QVariant> row(count);
            for (int c = 0; c < count; ++c)
                row[c] = columnValue(st, c);
            rows.append(std::move(row));
        }
    }
    // Unlike in run(), SQLITE_ROW is no success here: the loop leaves on SQLITE_DONE or on an
    // error. Rows read before an error stay in `rows`.
    result.ok = rc == SQLITE_DONE;
    if (!result.ok) {
        result.extendedCode = sqlite3_extended_errcode(handle);
        result.error = QString::fromUtf8(sqlite3_errmsg(handle));
    }
    finish(st);
    return result;
}

void forget(const QSqlDatabase& db)
{
    sqlite3* handle = handleOf(db);
    if (!handle)
        return;
    for (sqlite3_stmt* st : statements().value(handle))
        sqlite3_finalize(st);
    statements().remove(handle);
}

} // namespace SqliteWrites
