#include "common/db/ServerExecutor.h"

#include <QDate>
#include <QDateTime>
#include <QSqlDriver>
#include <QSqlError>

#include <libpq-fe.h>

#include <exception>
#include <memory>
#include <vector>

namespace Db {
namespace {

constexpr int kStatementsKept = 256;

// The types of values the server gives back, by their number in the
// server's catalog.
constexpr Oid kBool = 16;
constexpr Oid kBytes = 17;
constexpr Oid kInt8 = 20;
constexpr Oid kInt2 = 21;
constexpr Oid kInt4 = 23;
constexpr Oid kOid = 26;
constexpr Oid kFloat4 = 700;
constexpr Oid kFloat8 = 701;
constexpr Oid kNumeric = 1700;

// The server's SQLSTATE of a failure: the driver gives it as the native
// code, and older drivers only inside the text, as "(40P01)".
QString stateOf(const QSqlError& error)
{
    const QString code = error.nativeErrorCode().trimmed();
    if (code.size() == 5)
        return code;
    const QString text = error.text();
    const int open = text.indexOf(QLatin1Char('('));
    if (open >= 0 && text.size() > open + 6 && text.at(open + 6) == QLatin1Char(')'))
        return text.mid(open + 1, 5);
    return code;
}

struct ResultDeleter
{
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

// A value as the server reads it: bytes travel as they are, everything
// else as text. Null stays Null.
struct Parameter
{
    QByteArray data;
    bool null = true;
    bool binary = false;
};

Parameter parameterOf(const QVariant& v)
{
    Parameter p;
    if (!v.isValid() || v.isNull())
        return p;
    p.null = false;
    switch (v.metaType().id()) {
    case QMetaType::QByteArray:
        p.data = v.toByteArray();
        p.binary = true;
        break;
    case QMetaType::Bool:
        // Read as a flag by integer columns and as a truth value by others.
        p.data = v.toBool() ? QByteArrayLiteral("1") : QByteArrayLiteral("0");
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        p.data = QByteArray::number(v.toDouble(), 'g', 17);
        break;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        p.data = QByteArray::number(v.toLongLong());
        break;
    case QMetaType::QDateTime:
        p.data = v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8();
        break;
    case QMetaType::QDate:
        p.data = v.toDate().toString(Qt::ISODate).toUtf8();
        break;
    default:
        p.data = v.toString().toUtf8();
        break;
    }
    return p;
}

// The values of a statement in the form PQexecPrepared takes them.
struct BoundValues
{
    explicit BoundValues(const QVariantList& values)
    {
        const size_t size = static_cast<size_t>(values.size());
        parameters.reserve(size);
        data.resize(size);
        lengths.resize(size);
        formats.resize(size);
        for (size_t i = 0; i < size; ++i) {
            parameters.push_back(parameterOf(values[qsizetype(i)]));
            const Parameter& v = parameters.back();
            data[i] = v.null ? nullptr : v.data.constData();
            lengths[i] = int(v.data.size());
            formats[i] = v.binary ? 1 : 0;
        }
    }
    int count() const { return int(parameters.size()); }

    std::vector<Parameter> parameters;
    std::vector<const char*> data;
    std::vector<int> lengths;
    std::vector<int> formats;
};

// The one row of a result the server sent alone.
class SingleRow final : public RowReader
{
public:
    explicit SingleRow(const PGresult* r) : m_r(r) {}
    bool isNull(int column) const override { return PQgetisnull(m_r, 0, column); }
    double number(int column) const override
    {
        const char* value = PQgetvalue(m_r, 0, column);
        if (PQftype(m_r, column) == kBool)
            return value[0] == 't' ? 1 : 0;
        return QByteArray::fromRawData(value, PQgetlength(m_r, 0, column)).toDouble();
    }
    QByteArrayView text(int column) const override
    {
        return QByteArrayView(PQgetvalue(m_r, 0, column), PQgetlength(m_r, 0, column));
    }

private:
    const PGresult* m_r;
};

QVariant valueOf(const PGresult* r, int row, int column, Oid type)
{
    if (PQgetisnull(r, row, column))
        return QVariant();
    const char* text = PQgetvalue(r, row, column);
    const int length = PQgetlength(r, row, column);
    switch (type) {
    case kInt2:
    case kInt4:
    case kInt8:
    case kOid:
        return QVariant(QByteArray::fromRawData(text, length).toLongLong());
    case kFloat4:
    case kFloat8:
    case kNumeric:
        return QVariant(QByteArray::fromRawData(text, length).toDouble());
    case kBool:
        return QVariant(text[0] == 't');
    case kBytes:
        // The server's hex form: "\x" and two digits a byte.
        if (length >= 2 && text[0] == '\\' && text[1] == 'x')
            return QVariant(QByteArray::fromHex(QByteArray::fromRawData(text + 2, length - 2)));
        {
            size_t size = 0;
            unsigned char* bytes =
                PQunescapeBytea(reinterpret_cast<const unsigned char*>(text), &size);
            const QByteArray out(reinterpret_cast<const char*>(bytes), qsizetype(size));
            PQfreemem(bytes);
            return QVariant(out);
        }
    default:
        return QVariant(QString::fromUtf8(text, length));
    }
}

// The kind of a column the schema does not name, by the server's type.
Schema::Kind kindOf(Oid type)
{
    switch (type) {
    case kBytes:
        return Schema::Kind::Binary;
    case kFloat4:
    case kFloat8:
    case kNumeric:
        return Schema::Kind::Number;
    case kInt2:
    case kInt4:
    case kInt8:
    case kOid:
        return Schema::Kind::Flag;
    default:
        return Schema::Kind::Text;
    }
}

QString errorText(pg_conn* handle, const PGresult* r)
{
    const char* text = r ? PQresultErrorMessage(r) : PQerrorMessage(handle);
    return QString::fromUtf8(text && *text ? text : PQerrorMessage(handle)).trimmed();
}

} // namespace

ServerExecutor::ServerExecutor(QSqlDriver* driver)
    : m_driver(driver), m_handle(handleOf(driver)),
      m_statements(kStatementsKept, [this](Prepared& p) {
          // Statements of a connection that is closing, or gone, end with it.
          if (!m_closing && p.handle && p.handle == m_handle && PQstatus(p.handle) == CONNECTION_OK)
              PQclear(PQexec(p.handle,
                             QByteArray(QByteArrayLiteral("DEALLOCATE ") + p.name).constData()));
      })
{
}

ServerExecutor::~ServerExecutor()
{
    release();
}

void ServerExecutor::release()
{
    m_closing = true;
    m_statements.clear();
    m_closing = false;
}

pg_conn* ServerExecutor::handleOf(QSqlDriver* driver)
{
    if (!driver || !driver->isOpen())
        return nullptr;
    const QVariant handle = driver->handle();
    // Qt names the type by its struct, as libpq declares it.
    if (qstrcmp(handle.typeName(), "pg_conn*") != 0 && qstrcmp(handle.typeName(), "PGconn*") != 0)
        return nullptr;
    return *static_cast<PGconn* const*>(handle.data());
}

pg_conn* ServerExecutor::currentHandle()
{
    // A connection closed and opened again has a new session: the
    // statements prepared in the old one are gone with it.
    pg_conn* handle = handleOf(m_driver);
    if (handle != m_handle) {
        m_closing = true;
        m_statements.clear();
        m_closing = false;
        m_handle = handle;
    }
    return handle;
}

pg_conn* ServerExecutor::openHandle(StatementResult& result)
{
    pg_conn* handle = currentHandle();
    if (!handle) {
        result.error = QStringLiteral("数据库没有打开");
        result.kind = DbError::Kind::ConnectionLost;
    }
    return handle;
}

void ServerExecutor::classify(const QSqlError& error, StatementResult& result)
{
    classify(stateOf(error), error.text(), error.type() == QSqlError::ConnectionError, result);
}

void ServerExecutor::classify(const QString& state, const QString& text, bool connectionGone,
                              StatementResult& result)
{
    result.ok = false;
    result.error = text.trimmed();
    // Whatever failed, the server has ended the open transaction: every
    // further statement of it is refused until it rolls back.
    result.transactionLost = true;
    if (state == QLatin1String("23505")) {
        result.kind = DbError::Kind::DuplicateKey;
        result.onPrimaryKey = text.contains(QLatin1String("_pkey"));
    } else if (state == QLatin1String("40P01") || state == QLatin1String("40001") ||
               state == QLatin1String("55P03")) {
        result.kind = DbError::Kind::Conflict;
    } else if (state == QLatin1String("53200")) {
        // "out of shared memory": the server's table of locks is full.
        result.kind = DbError::Kind::OutOfLocks;
    } else if (connectionGone || state.startsWith(QLatin1String("08")) ||
               state == QLatin1String("57P01") || state == QLatin1String("57P02") ||
               state == QLatin1String("57P03") ||
               text.contains(QLatin1String("server closed the connection")) ||
               text.contains(QLatin1String("no connection to the server")) ||
               text.contains(QLatin1String("terminating connection"))) {
        result.kind = DbError::Kind::ConnectionLost;
    } else {
        result.kind = DbError::Kind::Other;
    }
}

QByteArray ServerExecutor::numberedParameters(const QString& sql, int* count)
{
    const QByteArray text = sql.toUtf8();
    QByteArray out;
    out.reserve(text.size() + 16);
    int n = 0;
    char quote = 0; // the quote of the text or name being read, else 0
    for (const char c : text) {
        if (quote) {
            if (c == quote)
                quote = 0; // a doubled quote closes and opens again: no harm
            out += c;
        } else if (c == '\'' || c == '"') {
            quote = c;
            out += c;
        } else if (c == '?') {
            out += '$';
            out += QByteArray::number(++n);
        } else {
            out += c;
        }
    }
    if (count)
        *count = n;
    return out;
}

ServerExecutor::Prepared* ServerExecutor::preparedFor(pg_conn* handle, const QString& sql,
                                                      StatementResult& result)
{
    if (Prepared* kept = m_statements.find(sql))
        return kept;
    Prepared p;
    p.name = "zs" + QByteArray::number(++m_named);
    p.handle = handle;
    const Result r(
        PQprepare(handle, p.name.constData(), numberedParameters(sql).constData(), 0, nullptr));
    if (!r || PQresultStatus(r.get()) != PGRES_COMMAND_OK) {
        classify(QString::fromLatin1(r ? PQresultErrorField(r.get(), PG_DIAG_SQLSTATE) : ""),
                 errorText(handle, r.get()), PQstatus(handle) != CONNECTION_OK, result);
        return nullptr;
    }
    return &m_statements.insert(sql, std::move(p));
}

StatementResult ServerExecutor::run(const QString& sql, const QVariantList& values,
                                    ResultRows* rows)
{
    StatementResult result;
    pg_conn* handle = openHandle(result);
    if (!handle)
        return result;
    Result r;
    // A statement without values that returns nothing runs as it stands:
    // the server cannot prepare transaction control or table definitions.
    if (values.isEmpty() && !rows) {
        r.reset(PQexec(handle, sql.toUtf8().constData()));
    } else {
        Prepared* p = preparedFor(handle, sql, result);
        if (!p)
            return result;
        const BoundValues bound(values);
        r.reset(PQexecPrepared(handle, p->name.constData(), bound.count(), bound.data.data(),
                               bound.lengths.data(), bound.formats.data(), 0));
    }
    const ExecStatusType status = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        classify(QString::fromLatin1(r ? PQresultErrorField(r.get(), PG_DIAG_SQLSTATE) : ""),
                 errorText(handle, r.get()), PQstatus(handle) != CONNECTION_OK, result);
        return result;
    }
    result.ok = true;
    result.changes = QByteArray(PQcmdTuples(r.get())).toInt();
    if (rows && status == PGRES_TUPLES_OK) {
        const int count = PQnfields(r.get());
        std::vector<Oid> types(static_cast<size_t>(count));
        rows->names.clear();
        rows->kinds.clear();
        for (int c = 0; c < count; ++c) {
            types[size_t(c)] = PQftype(r.get(), c);
            rows->names << QString::fromUtf8(PQfname(r.get(), c));
            rows->kinds << kindOf(types[size_t(c)]);
        }
        const int found = PQntuples(r.get());
        rows->rows.reserve(rows->rows.size() + found);
        for (int k = 0; k < found; ++k) {
            QVector<QVariant> row(count);
            for (int c = 0; c < count; ++c)
                row[c] = valueOf(r.get(), k, c, types[size_t(c)]);
            rows->rows.append(std::move(row));
        }
    }
    return result;
}

StatementResult ServerExecutor::each(const QString& sql, const QVariantList& values,
                                     const RowVisitor& visit)
{
    StatementResult result;
    pg_conn* handle = openHandle(result);
    if (!handle)
        return result;
    Prepared* p = preparedFor(handle, sql, result);
    if (!p)
        return result;
    const BoundValues bound(values);
    if (!PQsendQueryPrepared(handle, p->name.constData(), bound.count(), bound.data.data(),
                             bound.lengths.data(), bound.formats.data(), 0)) {
        classify(QString(), errorText(handle, nullptr), PQstatus(handle) != CONNECTION_OK, result);
        return result;
    }
    // The server sends the rows one result each, so that none are held
    // here beyond the one being read.
    PQsetSingleRowMode(handle);
    // Every result is read to the end, also after a failure or when the
    // visitor threw: the connection takes no other statement before.
    std::exception_ptr thrown;
    bool failed = false;
    while (const Result r{PQgetResult(handle)}) {
        const ExecStatusType status = PQresultStatus(r.get());
        if (status == PGRES_SINGLE_TUPLE) {
            if (thrown || failed)
                continue;
            try {
                visit(SingleRow(r.get()));
            } catch (...) {
                thrown = std::current_exception();
            }
        } else if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK) {
            result.ok = !failed;
        } else if (!failed) {
            failed = true;
            classify(QString::fromLatin1(PQresultErrorField(r.get(), PG_DIAG_SQLSTATE)),
                     errorText(handle, r.get()), PQstatus(handle) != CONNECTION_OK, result);
        }
    }
    if (thrown)
        std::rethrow_exception(thrown);
    if (!failed && !result.ok)
        classify(QString(), errorText(handle, nullptr), PQstatus(handle) != CONNECTION_OK, result);
    return result;
}

} // namespace Db
