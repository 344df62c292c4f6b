#include "common/db/SqliteWrites.h"

#include <QHash>
#include <QSqlDriver>

#include <sqlite3.h>

namespace SqliteWrites {
namespace {

sqlite3* handleOf(const QSqlDatabase& db)
{
    if (db.driverName() != QLatin1String("QSQLITE") || !db.isOpen())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    if (qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.data());
}

QHash<sqlite3*, QHash<QString, sqlite3_stmt*>>& statements()
{
    static QHash<sqlite3*, QHash<QString, sqlite3_stmt*>> all;
    return all;
}

int bind(sqlite3_stmt* st, int index, const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return sqlite3_bind_null(st, index);
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return sqlite3_bind_double(st, index, v.toDouble());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
        return sqlite3_bind_int64(st, index, v.toLongLong());
    case QMetaType::QByteArray: {
        const QByteArray bytes = v.toByteArray();
        return sqlite3_bind_blob64(st, index, bytes.constData(), sqlite3_uint64(bytes.size()),
                                   SQLITE_TRANSIENT);
    }
    default: {
        const QByteArray text = v.toString().toUtf8();
        return sqlite3_bind_text64(st, index, text.constData(), sqlite3_uint64(text.size()),
                                   SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    }
}

} // namespace

bool available(const QSqlDatabase& db)
{
    return handleOf(db) != nullptr;
}

Result run(const QSqlDatabase& db, const QString& sql, const QVariantList& values)
{
    Result result;
    sqlite3* handle = handleOf(db);
    if (!handle) {
        result.error = QStringLiteral("not an open SQLite connection");
        return result;
    }
    auto& perConnection = statements()[handle];
    sqlite3_stmt* st = perConnection.value(sql);
    if (!st) {
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v3(handle, text.constData(), int(text.size()),
                               SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK) {
            result.extendedCode = sqlite3_extended_errcode(handle);
            result.error = QString::fromUtf8(sqlite3_errmsg(handle));
            sqlite3_finalize(st);
            return result;
        }
        perConnection.insert(sql, st);
    }
    int rc = SQLITE_OK;
    for (int i = 0; i < values.size() && rc == SQLITE_OK; ++i)
        rc = bind(st, i + 1, values[i]);
    if (rc == SQLITE_OK)
        rc = sqlite3_step(st);
    result.ok = rc == SQLITE_DONE || rc == SQLITE_ROW;
    if (result.ok) {
        result.changes = sqlite3_changes(handle);
    } else {
        result.extendedCode = sqlite3_extended_errcode(handle);
        result.error = QString::fromUtf8(sqlite3_errmsg(handle));
    }
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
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
