#include "common/db/SqliteExecutor.h"

#include <QSqlDriver>
#include <QVarLengthArray>

#include <sqlite3.h>

namespace Db {
namespace {

constexpr int kStatementsKept = 256;

// The UTF-8 texts of one statement's values, kept until it has run: the
// statement reads them in place rather than copying each.
using KeptTexts = QVarLengthArray<QByteArray, 32>;

int bindText(sqlite3_stmt* st, int index, QByteArray text, KeptTexts& kept)
{
    kept.append(std::move(text));
    const QByteArray& held = kept.last();
    return sqlite3_bind_text64(st, index, held.constData(), sqlite3_uint64(held.size()),
                               SQLITE_STATIC, SQLITE_UTF8);
}

// Binds a value in place: texts and bytes are read by the statement where
// they are (the values and `kept` outlive the statement's run), and the
// common kinds without QVariant's conversions. The connection has already
// put the values in their stored form: only a value that is no value is
// Null here.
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
        if (bytes.isEmpty())
            return sqlite3_bind_zeroblob(st, index, 0);
        return sqlite3_bind_blob64(st, index, bytes.constData(), sqlite3_uint64(bytes.size()),
                                   SQLITE_STATIC);
    }
    case QMetaType::QString:
        return bindText(st, index, static_cast<const QString*>(v.constData())->toUtf8(), kept);
    default:
        return bindText(st, index, v.toString().toUtf8(), kept);
    }
}

// Binds the values in order. Parameters without a value are Null, as they
// are on a fresh statement.
int bindAll(sqlite3_stmt* st, const QVariantList& values, KeptTexts& kept)
{
    if (values.size() != sqlite3_bind_parameter_count(st))
        sqlite3_clear_bindings(st);
    int rc = SQLITE_OK;
    for (int i = 0; i < values.size() && rc == SQLITE_OK; ++i)
        rc = bind(st, i + 1, values[i], kept);
    return rc;
}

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
    case SQLITE_BLOB: {
        const int size = sqlite3_column_bytes(st, column);
        return QVariant(
            size == 0
                ? QByteArray("", 0)
                : QByteArray(static_cast<const char*>(sqlite3_column_blob(st, column)), size));
    }
    default:
        return QVariant();
    }
}

// A column's kind by its declared type; for an expression, by its first value.
Schema::Kind declaredKind(const char* declared, const QVariant& first)
{
    const QString type = QString::fromUtf8(declared).toLower();
    if (type.contains(QLatin1String("int")))
        return Schema::Kind::Flag;
    if (type.contains(QLatin1String("real")) || type.contains(QLatin1String("double")) ||
        type.contains(QLatin1String("float")) || type.contains(QLatin1String("numeric")))
        return Schema::Kind::Number;
    if (type.contains(QLatin1String("blob")))
        return Schema::Kind::Binary;
    if (!type.isEmpty())
        return Schema::Kind::Text;
    return kindOfValueType(first.typeId());
}

// After a run: the statement lets go of the values bound in place before
// they go away.
void finish(sqlite3_stmt* st)
{
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
}

// The row a statement stands on.
class StatementRow final : public RowReader
{
public:
    explicit StatementRow(sqlite3_stmt* st) : m_st(st) {}
    bool isNull(int column) const override
    {
        return sqlite3_column_type(m_st, column) == SQLITE_NULL;
    }
    double number(int column) const override { return sqlite3_column_double(m_st, column); }
    QByteArrayView text(int column) const override
    {
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(m_st, column));
        return t ? QByteArrayView(t, sqlite3_column_bytes(m_st, column)) : QByteArrayView();
    }

private:
    sqlite3_stmt* m_st;
};

} // namespace

SqliteExecutor::SqliteExecutor(QSqlDriver* driver)
    : m_driver(driver), m_handle(handleOf(driver)),
      m_statements(kStatementsKept, [](sqlite3_stmt*& st) { sqlite3_finalize(st); })
{
}

SqliteExecutor::~SqliteExecutor()
{
    release();
}

sqlite3* SqliteExecutor::handleOf(QSqlDriver* driver)
{
    if (!driver || !driver->isOpen())
        return nullptr;
    const QVariant handle = driver->handle();
    if (qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.data());
}

sqlite3* SqliteExecutor::currentHandle()
{
    // A connection closed and opened again behind our back has a new
    // handle: the statements of the old one are gone with it.
    sqlite3* handle = handleOf(m_driver);
    if (handle != m_handle) {
        if (m_handle && handle)
            m_statements.clear();
        m_handle = handle;
    }
    return handle;
}

void SqliteExecutor::release()
{
    m_statements.clear();
}

void SqliteExecutor::fail(sqlite3* handle, StatementResult& result) const
{
    const int code = sqlite3_extended_errcode(handle);
    result.ok = false;
    result.error = QString::fromUtf8(sqlite3_errmsg(handle));
    result.onPrimaryKey = code == SQLITE_CONSTRAINT_PRIMARYKEY;
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        result.kind = DbError::Kind::Busy;
        break;
    case SQLITE_CONSTRAINT:
        result.kind = code == SQLITE_CONSTRAINT_PRIMARYKEY || code == SQLITE_CONSTRAINT_UNIQUE
                          ? DbError::Kind::DuplicateKey
                          : DbError::Kind::Other;
        break;
    default:
        result.kind = DbError::Kind::Other;
    }
    // Some failures (a full disk, a broken read) end the whole transaction.
    result.transactionLost = sqlite3_get_autocommit(handle) != 0;
}

sqlite3_stmt* SqliteExecutor::statementFor(sqlite3* handle, const QString& sql,
                                           StatementResult& result)
{
    if (sqlite3_stmt** kept = m_statements.find(sql))
        return *kept;
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v3(handle, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT,
                           &st, nullptr) != SQLITE_OK) {
        fail(handle, result);
        result.transactionLost = false;
        sqlite3_finalize(st);
        return nullptr;
    }
    return m_statements.insert(sql, st);
}

sqlite3_stmt* SqliteExecutor::execute(const QString& sql, const QVariantList& values,
                                      const std::function<void(sqlite3_stmt*)>& onRow,
                                      StatementResult& result)
{
    sqlite3* handle = currentHandle();
    if (!handle) {
        result.error = QStringLiteral("数据库没有打开");
        return nullptr;
    }
    sqlite3_stmt* st = statementFor(handle, sql, result);
    if (!st)
        return nullptr;
    // The statement lets go of its values and rows however the run ends.
    struct Finish
    {
        sqlite3_stmt* st;
        ~Finish() { finish(st); }
    } finishing{st};
    KeptTexts kept;
    int rc = bindAll(st, values, kept);
    if (rc == SQLITE_OK) {
        while ((rc = sqlite3_step(st)) == SQLITE_ROW)
            onRow(st);
    }
    result.ok = rc == SQLITE_DONE;
    if (result.ok)
        result.changes = sqlite3_changes(handle);
    else
        fail(handle, result);
    return st;
}

StatementResult SqliteExecutor::run(const QString& sql, const QVariantList& values,
                                    ResultRows* rows)
{
    StatementResult result;
    int count = 0;
    sqlite3_stmt* st = execute(
        sql, values,
        [rows, &count](sqlite3_stmt* st) {
            if (!rows)
                return;
            if (count == 0)
                count = sqlite3_column_count(st);
            QVector<QVariant> row(count);
            for (int c = 0; c < count; ++c)
                row[c] = columnValue(st, c);
            rows->rows.append(std::move(row));
        },
        result);
    if (st && rows) {
        count = sqlite3_column_count(st);
        rows->names.clear();
        for (int c = 0; c < count; ++c)
            rows->names << QString::fromUtf8(sqlite3_column_name(st, c));
        if (result.ok) {
            rows->kinds.clear();
            for (int c = 0; c < count; ++c)
                rows->kinds << declaredKind(sqlite3_column_decltype(st, c),
                                            rows->rows.isEmpty() ? QVariant()
                                                                 : rows->rows.first().at(c));
        }
    }
    return result;
}

StatementResult SqliteExecutor::each(const QString& sql, const QVariantList& values,
                                     const RowVisitor& visit)
{
    StatementResult result;
    execute(
        sql, values,
        [&visit](sqlite3_stmt* st) {
            const StatementRow row(st);
            visit(row);
        },
        result);
    return result;
}

} // namespace Db
