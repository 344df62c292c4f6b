#pragma once

#include "common/db/Executor.h"
#include "common/db/StatementCache.h"

#include <QSqlQuery>

class QSqlDriver;
class QSqlError;

namespace Db {

// The server's statements, through Qt SQL's PostgreSQL driver: each text is
// prepared on the server once and kept.
class ServerExecutor final : public Executor
{
public:
    explicit ServerExecutor(QSqlDriver* driver);
    ~ServerExecutor() override;

    StatementResult run(const QString& sql, const QVariantList& values, ResultRows* rows) override;
    void release() override;
    void abandon() override { m_statements.abandon(); }
    int statementsHeld() const override { return m_statements.size(); }

    // Sorts a failure the server or the driver reported into its kind.
    static void classify(const QSqlError& error, StatementResult& result);

private:
    QSqlQuery* preparedFor(const QString& sql, StatementResult& result);

    QSqlDriver* m_driver;
    StatementCache<QSqlQuery> m_statements;
};

} // namespace Db
