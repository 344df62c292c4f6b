#pragma once

#include "common/db/Executor.h"
#include "common/db/StatementCache.h"

class QSqlDriver;
struct sqlite3;
struct sqlite3_stmt;

namespace Db {

// The database file's statements, straight through SQLite's own API on the
// handle Qt's driver opened: binding values through Qt SQL costs more than
// the write itself when an attempt's hundred answer rows are written at once.
class SqliteExecutor final : public Executor
{
public:
    explicit SqliteExecutor(QSqlDriver* driver);
    ~SqliteExecutor() override;

    StatementResult run(const QString& sql, const QVariantList& values, ResultRows* rows) override;
    StatementResult each(const QString& sql, const QVariantList& values,
                         const RowVisitor& visit) override;
    void release() override;
    int statementsHeld() const override { return m_statements.size(); }

    // The handle of an open SQLite connection of Qt's driver, else nullptr.
    static sqlite3* handleOf(QSqlDriver* driver);

private:
    sqlite3* currentHandle();
    sqlite3_stmt* statementFor(sqlite3* handle, const QString& sql, StatementResult& result);
    void fail(sqlite3* handle, StatementResult& result) const;
    // Binds the values and steps through the statement, handing each row to
    // `onRow`; gives the statement (for its columns), or nullptr when it
    // could not be prepared.
    sqlite3_stmt* execute(const QString& sql, const QVariantList& values,
                          const std::function<void(sqlite3_stmt*)>& onRow, StatementResult& result);

    QSqlDriver* m_driver;
    sqlite3* m_handle = nullptr;
    StatementCache<sqlite3_stmt*> m_statements;
};

} // namespace Db
