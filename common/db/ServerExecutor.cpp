#include "common/db/ServerExecutor.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <QSqlResult>

namespace Db {
namespace {

constexpr int kStatementsKept = 256;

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

QVariant fromDriver(const QVariant& v)
{
    return v.isNull() ? QVariant() : v;
}

} // namespace

ServerExecutor::ServerExecutor(QSqlDriver* driver)
    : m_driver(driver), m_statements(kStatementsKept, [](QSqlQuery& q) { q = QSqlQuery(); })
{
}

ServerExecutor::~ServerExecutor()
{
    release();
}

void ServerExecutor::release()
{
    m_statements.clear();
}

void ServerExecutor::classify(const QSqlError& error, StatementResult& result)
{
    result.ok = false;
    result.error = error.text().trimmed();
    // Whatever failed, the server has ended the open transaction: every
    // further statement of it is refused until it rolls back.
    result.transactionLost = true;
    const QString state = stateOf(error);
    const QString text = error.text();
    if (state == QLatin1String("23505")) {
        result.kind = DbError::Kind::DuplicateKey;
        result.onPrimaryKey = text.contains(QLatin1String("_pkey"));
    } else if (state == QLatin1String("40P01") || state == QLatin1String("40001") ||
               state == QLatin1String("55P03")) {
        result.kind = DbError::Kind::Conflict;
    } else if (state == QLatin1String("53200")) {
        // "out of shared memory": the server's table of locks is full.
        result.kind = DbError::Kind::OutOfLocks;
    } else if (state.startsWith(QLatin1String("08")) || state == QLatin1String("57P01") ||
               state == QLatin1String("57P02") || state == QLatin1String("57P03") ||
               error.type() == QSqlError::ConnectionError ||
               text.contains(QLatin1String("server closed the connection")) ||
               text.contains(QLatin1String("no connection to the server")) ||
               text.contains(QLatin1String("terminating connection"))) {
        result.kind = DbError::Kind::ConnectionLost;
    } else {
        result.kind = DbError::Kind::Other;
    }
}

QSqlQuery* ServerExecutor::preparedFor(const QString& sql, StatementResult& result)
{
    if (QSqlQuery* kept = m_statements.find(sql))
        return kept;
    QSqlQuery q(m_driver->createResult());
    q.setForwardOnly(true); // rows are read once, never kept twice
    if (!q.prepare(sql)) {
        classify(q.lastError(), result);
        return nullptr;
    }
    return &m_statements.insert(sql, std::move(q));
}

StatementResult ServerExecutor::run(const QString& sql, const QVariantList& values,
                                    ResultRows* rows)
{
    StatementResult result;
    if (!m_driver->isOpen()) {
        result.error = QStringLiteral("数据库没有打开");
        result.kind = DbError::Kind::ConnectionLost;
        return result;
    }
    // A statement without values that returns nothing runs as it stands:
    // the server cannot prepare transaction control or table definitions.
    if (values.isEmpty() && !rows) {
        QSqlQuery q(m_driver->createResult());
        if (!q.exec(sql)) {
            classify(q.lastError(), result);
            return result;
        }
        result.ok = true;
        result.changes = q.numRowsAffected();
        return result;
    }
    QSqlQuery* q = preparedFor(sql, result);
    if (!q)
        return result;
    for (int i = 0; i < values.size(); ++i)
        q->bindValue(i, values[i]);
    if (!q->exec()) {
        classify(q->lastError(), result);
        q->finish();
        return result;
    }
    result.ok = true;
    result.changes = q->numRowsAffected();
    if (rows) {
        const QSqlRecord record = q->record();
        const int count = record.count();
        rows->names.clear();
        rows->kinds.clear();
        for (int c = 0; c < count; ++c) {
            rows->names << record.fieldName(c);
            rows->kinds << kindOfValueType(record.field(c).metaType().id());
        }
        while (q->next()) {
            QVector<QVariant> row(count);
            for (int c = 0; c < count; ++c)
                row[c] = fromDriver(q->value(c));
            rows->rows.append(std::move(row));
        }
        if (q->lastError().isValid())
            classify(q->lastError(), result);
    }
    q->finish();
    return result;
}

} // namespace Db
