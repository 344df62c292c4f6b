#pragma once

#include "common/db/ConnectionSettings.h"
#include "common/db/Executor.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

// The one database connection of the process (SharedConnection) and the
// plain statements that run on it.
namespace Db {

struct OpenOptions
{
    // How long a statement waits for another writer. Long: a hundred exam
    // machines storing answers at once queue for the file, and an exam must
    // never end because the wait ran out.
    int busyTimeoutMs = 60000;
    // A missing file is created; an empty server database gets the schema.
    bool createIfMissing = true;
};

// Opens the database file, creating it with every table, the delivered lists,
// the settings and the first account when it does not exist, and brings an
// older file up to the current schema. The connection becomes
// SharedConnection. Returns an empty text on success, else the reason, and
// then no connection is left open and no file is created in the file's place.
QString openShared(const QString& filePath, const OpenOptions& options = {});

// Opens a further connection to the same kind of file (used by tests as a
// second user of the database). The file must exist.
QString openNamed(const QString& connectionName, const QString& filePath,
                  const OpenOptions& options = {});

// Opens the database on a PostgreSQL server (mode "wl"). An empty server
// database gets every table, index, delivered list, setting and the first
// account in one transaction; two programs starting at once on it end with
// one schema. A database that holds other tables is refused.
QString openSharedServer(const ConnectionSettings::Server& server, const OpenOptions& options = {});
QString openNamedServer(const QString& connectionName, const ConnectionSettings::Server& server,
                        const OpenOptions& options = {});

// True when the file behind SharedConnection lies on a network file system:
// it then runs with a rollback journal instead of WAL.
bool sharedFileOnNetwork();

QSqlDatabase SharedConnection();
bool hasSharedConnection();
void closeShared();
void closeNamed(const QString& connectionName);

// The file behind SharedConnection; empty on a server.
QString sharedFilePath();

// Runs a statement with bound values through the database's Connection
// (prepared once, values stored by its rule for empty values); a failure
// throws DbError naming the statement's table and the kind of failure.
void exec(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {});
void exec(const QString& sql, const QVariantList& values = {});

// The first column of the first row, or an invalid value when there is no row.
QVariant scalar(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {});
QVariant scalar(const QString& sql, const QVariantList& values = {});

// Hands the statement's rows to `visit` one at a time as the database gives
// them, none kept: for sums over more rows than a record set should hold.
void forEachRow(const QString& sql, const QVariantList& values, const RowVisitor& visit);

// Several writes as one step: begun on construction, rolled back on
// destruction unless commit() ran. Nested transactions join the outermost;
// one that ends without commit makes the outermost fail at its commit.
// A rollback puts the rows of every record set that wrote inside back as
// they were before.
class Transaction
{
public:
    explicit Transaction(const QSqlDatabase& db = SharedConnection());
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit();

private:
    QSqlDatabase m_db; // keeps the connection alive while the transaction is open
    bool m_done = false;
};

// True while a transaction is open on that connection.
bool inTransaction(const QSqlDatabase& db);

} // namespace Db
