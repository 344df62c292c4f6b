#pragma once

#include "common/db/Executor.h"
#include "common/db/StatementCache.h"

#include <QByteArray>

class QSqlDriver;
class QSqlError;
struct pg_conn;

namespace Db {

// The server's statements, straight through libpq on the connection Qt's
// PostgreSQL driver opened. Each text is prepared on the server once and
// kept; its values travel apart from the statement, as the wire protocol
// carries them. (Qt's driver sends them as literals inside an EXECUTE,
// which the server parses and plans as one expression each: for the
// hundred answer rows of an exam's start that cost more than the writing.)
class ServerExecutor final : public Executor
{
public:
    explicit ServerExecutor(QSqlDriver* driver);
    ~ServerExecutor() override;

    StatementResult run(const QString& sql, const QVariantList& values, ResultRows* rows) override;
    StatementResult each(const QString& sql, const QVariantList& values,
                         const RowVisitor& visit) override;
    void release() override;
    void abandon() override { m_statements.abandon(); }
    int statementsHeld() const override { return m_statements.size(); }

    // Sorts a failure the server or the driver reported into its kind.
    static void classify(const QSqlError& error, StatementResult& result);
    // The same from the server's SQLSTATE and its words; `connectionGone`
    // when the connection itself is broken.
    static void classify(const QString& state, const QString& text, bool connectionGone,
                         StatementResult& result);

    // The statement's `?` marks as the server's numbered parameters ($1,
    // $2, ...), leaving quoted texts and names alone.
    static QByteArray numberedParameters(const QString& sql, int* count = nullptr);

    // The connection of an open PostgreSQL connection of Qt's driver, else
    // nullptr.
    static pg_conn* handleOf(QSqlDriver* driver);

private:
    struct Prepared
    {
        QByteArray name;
        pg_conn* handle = nullptr;
    };

    pg_conn* currentHandle();
    // The open connection, or nullptr with the result saying it is not open.
    pg_conn* openHandle(StatementResult& result);
    Prepared* preparedFor(pg_conn* handle, const QString& sql, StatementResult& result);

    QSqlDriver* m_driver;
    pg_conn* m_handle = nullptr;
    quint64 m_named = 0;
    bool m_closing = false; // statements let go of now end with the session
    StatementCache<Prepared> m_statements;
};

} // namespace Db
