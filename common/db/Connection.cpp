#include "common/db/Connection.h"

#include "common/db/IdBlocks.h"
#include "common/db/ServerExecutor.h"
#include "common/db/SqliteExecutor.h"

#include <QSqlDriver>

namespace Db {

Connection::Connection(const QSqlDatabase& db, QSqlDriver* driver)
    : QObject(driver), m_name(db.connectionName()), m_engine(Dialect::engineOf(db))
{
    if (m_engine == Dialect::Engine::Server) {
        m_executor = std::make_unique<ServerExecutor>(driver);
        m_idBlocks = std::make_unique<IdBlocks>(*this);
    } else {
        m_executor = std::make_unique<SqliteExecutor>(driver);
    }
}

Connection::~Connection()
{
    // Reached without close() only when Qt destroys the driver itself (a
    // connection removed elsewhere, or the process ending with the
    // database open).
    if (m_servesIds)
        setIdSource(nullptr);
    m_executor->abandon();
}

void Connection::serveIds()
{
    if (!m_idBlocks)
        return;
    setIdSource(m_idBlocks.get());
    m_servesIds = true;
}

int Connection::idRangesHeld() const
{
    return m_idBlocks ? m_idBlocks->rangesHeld() : 0;
}

Connection* Connection::find(const QSqlDatabase& db)
{
    QSqlDriver* driver = db.driver();
    if (!driver)
        return nullptr;
    return driver->findChild<Connection*>(QString(), Qt::FindDirectChildrenOnly);
}

Connection& Connection::of(const QSqlDatabase& db)
{
    if (Connection* found = find(db))
        return *found;
    if (!db.isOpen())
        throw DbError(QStringLiteral("?"), QStringLiteral("数据库没有打开"), QString(),
                      DbError::Kind::ConnectionLost);
    return *new Connection(db, db.driver());
}

void Connection::setFile(const QString& path, bool onNetwork)
{
    m_filePath = path;
    m_fileOnNetwork = onNetwork;
}

QVariant Connection::stored(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return QVariant();
    switch (value.typeId()) {
    case QMetaType::QString:
        if (static_cast<const QString*>(value.constData())->isNull())
            return QVariant(QString(QLatin1String("")));
        return value;
    case QMetaType::QByteArray:
        if (static_cast<const QByteArray*>(value.constData())->isNull())
            return QVariant(QByteArray("", 0));
        return value;
    default:
        return value;
    }
}

StatementResult Connection::run(const QString& sql, const QVariantList& values, ResultRows* rows)
{
    return finished(asStored(
        values, [&](const QVariantList& stored) { return m_executor->run(sql, stored, rows); }));
}

StatementResult Connection::each(const QString& sql, const QVariantList& values,
                                 const RowVisitor& visit)
{
    return finished(asStored(
        values, [&](const QVariantList& stored) { return m_executor->each(sql, stored, visit); }));
}

StatementResult Connection::asStored(const QVariantList& values,
                                     const std::function<StatementResult(const QVariantList&)>& go)
{
    // Most values are stored as they come: the list is copied only when
    // one of them needs its stored form.
    for (const QVariant& v : values) {
        if (v.isNull())
            continue; // bound as Null by either engine
        const int type = v.typeId();
        if ((type == QMetaType::QString && static_cast<const QString*>(v.constData())->isNull()) ||
            (type == QMetaType::QByteArray &&
             static_cast<const QByteArray*>(v.constData())->isNull())) {
            QVariantList converted;
            converted.reserve(values.size());
            for (const QVariant& value : values)
                converted.append(stored(value));
            return go(converted);
        }
    }
    return go(values);
}

StatementResult Connection::finished(const StatementResult& result)
{
    if (!result.ok && m_depth > 0 && result.transactionLost)
        m_transactionFailed = true;
    return result;
}

void Connection::fail(const QString& sql, const StatementResult& result) const
{
    throw DbError(DbError::tableOf(sql), result.error, sql, result.kind);
}

void Connection::exec(const QString& sql, const QVariantList& values)
{
    const StatementResult result = run(sql, values);
    if (!result.ok)
        fail(sql, result);
}

ResultRows Connection::select(const QString& sql, const QVariantList& values)
{
    ResultRows rows;
    const StatementResult result = run(sql, values, &rows);
    if (!result.ok)
        fail(sql, result);
    return rows;
}

void Connection::forEachRow(const QString& sql, const QVariantList& values, const RowVisitor& visit)
{
    const StatementResult result = each(sql, values, visit);
    if (!result.ok)
        fail(sql, result);
}

QVariant Connection::scalar(const QString& sql, const QVariantList& values)
{
    const ResultRows rows = select(sql, values);
    if (rows.rows.isEmpty() || rows.rows.first().isEmpty())
        return QVariant();
    return rows.rows.first().first();
}

void Connection::begin()
{
    if (m_depth == 0) {
        exec(Dialect::beginStatement(m_engine));
        m_transactionFailed = false;
    }
    ++m_depth;
}

void Connection::commit()
{
    if (m_depth == 0)
        return;
    if (m_depth > 1) {
        --m_depth;
        return;
    }
    // A step that failed inside (an inner part given up, or a statement the
    // server refused and so ended the transaction) leaves nothing to
    // commit: the caller hears so, and its rollback puts everything back.
    if (m_transactionFailed)
        throw DbError(QStringLiteral("?"),
                      QStringLiteral("这项操作中有一步没有完成，整个操作没有保存"));
    // A COMMIT the database refuses leaves the transaction open: the error
    // goes to the caller and its rollback puts everything back.
    exec(QStringLiteral("COMMIT"));
    m_depth = 0;
    endTransaction(true);
}

void Connection::rollback()
{
    if (m_depth == 0)
        return;
    if (m_depth > 1) {
        --m_depth;
        m_transactionFailed = true;
        return;
    }
    m_depth = 0;
    // A connection already lost has nothing left to roll back; the server
    // ended the transaction with it.
    run(QStringLiteral("ROLLBACK"), {});
    endTransaction(false);
}

void Connection::endTransaction(bool committed)
{
    m_transactionFailed = false;
    if (m_idBlocks)
        m_idBlocks->transactionEnded();
    const QVector<TransactionParticipant*> participants = std::exchange(m_participants, {});
    for (TransactionParticipant* p : participants)
        p->transactionEnded(committed);
}

bool Connection::enlist(TransactionParticipant* participant)
{
    if (m_depth == 0 || m_participants.contains(participant))
        return false;
    m_participants.append(participant);
    return true;
}

void Connection::forget(TransactionParticipant* participant)
{
    m_participants.removeAll(participant);
}

int Connection::statementsHeld() const
{
    return m_executor->statementsHeld();
}

void Connection::close()
{
    // The ranges go with the session; new ids are drawn at random again.
    if (m_servesIds) {
        setIdSource(nullptr);
        m_servesIds = false;
    }
    if (m_idBlocks)
        m_idBlocks = std::make_unique<IdBlocks>(*this);
    m_executor->release();
    if (m_depth > 0) {
        m_depth = 0;
        endTransaction(false);
    }
}

bool Connection::reconnect()
{
    if (m_engine != Dialect::Engine::Server)
        return true;
    const bool servedIds = m_servesIds;
    // The old session's statements died with it: nothing to let go of.
    m_executor->abandon();
    close();
    QSqlDatabase db = QSqlDatabase::database(m_name, false);
    if (db.isOpen())
        db.close();
    // A server that does not answer holds the caller for two seconds at
    // most, not the fifteen a first connection may take.
    const QString options = db.connectOptions();
    QString quick = options;
    quick.replace(QStringLiteral("connect_timeout=15"), QStringLiteral("connect_timeout=2"));
    db.setConnectOptions(quick);
    const bool opened = db.open();
    db.setConnectOptions(options);
    if (!opened)
        return false;
    if (servedIds)
        serveIds();
    return true;
}

} // namespace Db
