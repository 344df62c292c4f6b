#pragma once

#include "common/db/Dialect.h"
#include "common/db/Executor.h"

#include <QObject>
#include <QSqlDatabase>
#include <QVector>

#include <memory>

class QSqlDriver;

namespace Db {

class IdBlocks;

// Something that changes its rows in memory when it writes inside a
// transaction (a record set): it hears how the transaction ended, so that a
// rollback leaves it as it was before the transaction.
class TransactionParticipant
{
public:
    virtual void transactionEnded(bool committed) = 0;

protected:
    ~TransactionParticipant() = default;
};

// Everything about one open database: the engine's executor (SQLite on its
// own handle for the file, Qt SQL's PostgreSQL driver for the server),
// chosen once when it opens, the prepared statements, the transaction
// stack, the one rule for empty values and the kinds of failures.
//
// A connection lives as long as Qt's driver of that database does (it is
// the driver's child): every copy of the QSqlDatabase reaches the same one.
//
// Empty values: a value that is no value (an invalid QVariant, or a typed
// Null as a driver reads it) is stored as Null. Every other text or bytes
// value is stored as it is, so a QString or QByteArray without characters
// (null or not) is stored as the empty text '' or as zero bytes, never as
// Null. Both engines store the same.
class Connection : public QObject
{
    Q_OBJECT

public:
    // The connection of an open database; throws DbError when it is not open.
    static Connection& of(const QSqlDatabase& db);
    // The connection if the database has one yet, else nullptr.
    static Connection* find(const QSqlDatabase& db);

    ~Connection() override;

    Dialect::Engine engine() const { return m_engine; }
    QString name() const { return m_name; }

    // The file behind the connection (empty on a server), and whether it
    // lies on a network file system.
    QString filePath() const { return m_filePath; }
    bool fileOnNetwork() const { return m_fileOnNetwork; }
    void setFile(const QString& path, bool onNetwork);

    // Runs a statement; a failure comes back in the result, sorted by kind.
    StatementResult run(const QString& sql, const QVariantList& values, ResultRows* rows = nullptr);
    // The same, throwing DbError naming the statement's table on failure.
    void exec(const QString& sql, const QVariantList& values = {});
    ResultRows select(const QString& sql, const QVariantList& values = {});
    // Hands the statement's rows to `visit` one at a time, none kept: for
    // rows too many to hold at once. Throws DbError on failure.
    void forEachRow(const QString& sql, const QVariantList& values, const RowVisitor& visit);
    StatementResult each(const QString& sql, const QVariantList& values, const RowVisitor& visit);
    // The first column of the first row, or an invalid value when there is no row.
    QVariant scalar(const QString& sql, const QVariantList& values = {});

    // The stored form of a value by the rule for empty values above.
    static QVariant stored(const QVariant& value);

    // Transactions nest: the outermost one begins and commits on the
    // database; an inner one that ends without commit makes the outer one
    // fail at its commit, so half of a piece of work is never committed.
    void begin();
    void commit();
    void rollback();
    bool inTransaction() const { return m_depth > 0; }
    // A participant that is about to write inside the open transaction;
    // true the first time, when it should remember its rows as they are.
    bool enlist(TransactionParticipant* participant);
    void forget(TransactionParticipant* participant);

    // Prepared statements held now (bounded).
    int statementsHeld() const;

    // On the server: the process's new ids come from ranges this connection
    // holds alone (IdBlocks) until it closes. Nothing on the file, which has
    // one writer at a time.
    void serveIds();
    // Id ranges held now (0 on the file).
    int idRangesHeld() const;

    // Lets go of every statement and of the transaction state; called on
    // every path that closes the database.
    void close();

    // After the server went away (a restart, a network drop): opens a new
    // session with the same settings. The statements prepared in the old
    // session and its id ranges went with it; a transaction open then was
    // rolled back by the server. False while the server cannot be reached
    // (the connection is then left closed, and the next call tries again).
    // The file needs no new session: true at once.
    bool reconnect();

private:
    Connection(const QSqlDatabase& db, QSqlDriver* driver);
    [[noreturn]] void fail(const QString& sql, const StatementResult& result) const;
    // Runs `go` with the values in their stored form.
    static StatementResult asStored(const QVariantList& values,
                                    const std::function<StatementResult(const QVariantList&)>& go);
    // Notes a failure that ended the open transaction.
    StatementResult finished(const StatementResult& result);
    void endTransaction(bool committed);

    QString m_name;
    Dialect::Engine m_engine;
    std::unique_ptr<Executor> m_executor;
    QString m_filePath;
    bool m_fileOnNetwork = false;
    int m_depth = 0;
    bool m_transactionFailed = false;
    QVector<TransactionParticipant*> m_participants;
    std::unique_ptr<IdBlocks> m_idBlocks; // the server's only
    bool m_servesIds = false;
};

} // namespace Db
