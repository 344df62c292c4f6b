#include "common/db/Database.h"

#include "common/db/DbError.h"
#include "common/db/Dialect.h"
#include "common/db/Migrations.h"
#include "common/db/SqliteWrites.h"
#include "common/util/FileSystemKind.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSqlDriver>
#include <QSqlError>

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace Db {
namespace {

const QString kShared = QStringLiteral("SharedConnection");

QString& sharedPath()
{
    static QString path;
    return path;
}

// Prepared statements per connection name, then per SQL text.
QHash<QString, QHash<QString, QSqlQuery>>& statementCache()
{
    static QHash<QString, QHash<QString, QSqlQuery>> cache;
    return cache;
}

// Table columns per connection name, then per lower-case table name.
QHash<QString, QHash<QString, QSqlRecord>>& recordCache()
{
    static QHash<QString, QHash<QString, QSqlRecord>> cache;
    return cache;
}

bool& sharedOnNetwork()
{
    static bool onNetwork = false;
    return onNetwork;
}

QHash<QString, int>& transactionDepth()
{
    static QHash<QString, int> depth;
    return depth;
}

// A user-facing reason for a failure to open or read the file.
QString describe(const QSqlError& error)
{
    const QString code = error.nativeErrorCode();
    const QString text = error.text().trimmed();
    if (code == QLatin1String("26") || text.contains(QLatin1String("not a database")))
        return QStringLiteral("文件不是数据库，或已经损坏（") + text + QStringLiteral("）");
    if (code == QLatin1String("5") || code == QLatin1String("6") ||
        text.contains(QLatin1String("locked")))
        return QStringLiteral("数据库被其他程序锁定（") + text + QStringLiteral("）");
    if (code == QLatin1String("14") || text.contains(QLatin1String("unable to open")))
        return QStringLiteral("无法打开数据库文件（") + text + QStringLiteral("）");
    return text;
}

void dropConnection(const QString& name)
{
    statementCache().remove(name);
    recordCache().remove(name);
    transactionDepth().remove(name);
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        SqliteWrites::forget(db);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

// Opens the file under that connection name; an empty text on success.
QString connect(const QString& name, const QString& filePath, const OpenOptions& options)
{
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE")))
        return QStringLiteral("缺少 SQLite 数据库驱动（libqt6sql6-sqlite）");
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(filePath);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(options.busyTimeoutMs));
    if (!db.open()) {
        const QString reason = describe(db.lastError());
        db = QSqlDatabase();
        dropConnection(name);
        return reason;
    }
    QSqlQuery q(db);
    // The first read of the file tells a database from any other file and a
    // locked file from a free one. WAL's shared memory works only among
    // programs on one machine: a file on a network file system keeps the
    // rollback journal.
    const bool onNetwork = FileSystemKind::isOnNetwork(filePath);
    if (!q.exec(onNetwork ? QStringLiteral("PRAGMA journal_mode=DELETE")
                          : QStringLiteral("PRAGMA journal_mode=WAL")) ||
        !q.next()) {
        const QString reason = describe(q.lastError());
        q = QSqlQuery();
        db = QSqlDatabase();
        dropConnection(name);
        return reason;
    }
    q.exec(QStringLiteral("PRAGMA synchronous=FULL"));
    return {};
}

// Builds a complete new database beside the final path and moves it into
// place only when it is whole; when another program created the file
// meanwhile, that file is kept.
QString createFile(const QString& filePath, const OpenOptions& options)
{
    const QFileInfo info(filePath);
    const QFileInfo folder(info.absolutePath());
    if (!folder.exists())
        return QStringLiteral("文件夹不存在：") + folder.absoluteFilePath();
    if (!folder.isDir())
        return QStringLiteral("不是文件夹：") + folder.absoluteFilePath();

    const QString temp =
        filePath + QStringLiteral(".creating-%1").arg(QCoreApplication::applicationPid());
    const QString name = QStringLiteral("creating-") + filePath;
    QFile::remove(temp);
    QString reason = connect(name, temp, options);
    if (reason.isEmpty()) {
        try {
            Migrations::migrate(QSqlDatabase::database(name, false));
        } catch (const DbError& e) {
            reason = e.message();
        }
        dropConnection(name);
    }
    if (!reason.isEmpty()) {
        QFile::remove(temp);
        return QStringLiteral("无法创建数据库文件：") + reason;
    }
    const QByteArray from = QFile::encodeName(temp);
    const QByteArray to = QFile::encodeName(filePath);
    if (::link(from.constData(), to.constData()) != 0 && errno != EEXIST) {
        reason =
            QStringLiteral("无法创建数据库文件：") + QString::fromLocal8Bit(std::strerror(errno));
    }
    QFile::remove(temp);
    return reason;
}

// Checks the schema version and migrates an older database; the reason the
// database cannot be used, else an empty text. On a server an empty database
// gets the whole schema; another program may be creating it at the same
// moment, and the migration then waits for it and finds nothing left to do.
QString bringUpToDate(const QSqlDatabase& db, bool onServer, bool createIfMissing = true)
{
    const int version = Migrations::versionOf(db);
    if (version < 0 && onServer && !createIfMissing && db.tables().isEmpty())
        return {}; // left empty for the caller
    if (version < 0 && !(onServer && db.tables().isEmpty()))
        return onServer ? QStringLiteral("服务器上的数据库已有别的数据表，不是本系统的数据库")
                        : QStringLiteral("文件不是本系统的数据库（没有版本表）");
    if (version > Migrations::latestVersion())
        return QStringLiteral("数据库来自更新的程序版本（%1），本程序只认识到版本 %2")
            .arg(version)
            .arg(Migrations::latestVersion());
    if (version < Migrations::latestVersion())
        Migrations::migrate(db);
    return {};
}

} // namespace

QString openNamed(const QString& connectionName, const QString& filePath,
                  const OpenOptions& options)
{
    if (QSqlDatabase::contains(connectionName))
        dropConnection(connectionName);

    const QFileInfo info(filePath);
    if (info.exists() && !info.isFile())
        return QStringLiteral("不是数据库文件：") + filePath;
    if (!info.exists()) {
        if (!options.createIfMissing)
            return QStringLiteral("数据库文件不存在");
        const QString reason = createFile(filePath, options);
        if (!reason.isEmpty())
            return reason;
    }

    QString reason = connect(connectionName, filePath, options);
    if (!reason.isEmpty())
        return reason;
    QSqlDatabase db = QSqlDatabase::database(connectionName, false);
    try {
        reason = bringUpToDate(db, false);
    } catch (const DbError& e) {
        reason = describe(QSqlError(QString(), e.reason()));
    }
    if (!reason.isEmpty()) {
        db = QSqlDatabase();
        dropConnection(connectionName);
    }
    return reason;
}

QString openShared(const QString& filePath, const OpenOptions& options)
{
    const QString reason = openNamed(kShared, filePath, options);
    sharedPath() = reason.isEmpty() ? QFileInfo(filePath).absoluteFilePath() : QString();
    sharedOnNetwork() = reason.isEmpty() && FileSystemKind::isOnNetwork(filePath);
    return reason;
}

QString openNamedServer(const QString& connectionName, const ConnectionSettings::Server& server,
                        const OpenOptions& options)
{
    if (QSqlDatabase::contains(connectionName))
        dropConnection(connectionName);
    const QString driver = Dialect::driverName(Dialect::Engine::Server);
    if (!QSqlDatabase::isDriverAvailable(driver))
        return QStringLiteral("缺少 PostgreSQL 数据库驱动（libqt6sql6-psql）");
    QSqlDatabase db = QSqlDatabase::addDatabase(driver, connectionName);
    db.setHostName(server.host);
    if (server.port > 0)
        db.setPort(server.port);
    db.setDatabaseName(server.database);
    db.setUserName(server.user);
    db.setConnectOptions(server.connectOptions());
    QString reason;
    if (!db.open()) {
        reason = QStringLiteral("无法连接数据库服务器（") + server.describe() +
                 QStringLiteral("）：") + db.lastError().text().trimmed();
    } else {
        try {
            reason = bringUpToDate(db, true, options.createIfMissing);
        } catch (const DbError& e) {
            reason = e.message();
        }
    }
    if (!reason.isEmpty()) {
        db = QSqlDatabase();
        dropConnection(connectionName);
    }
    return reason;
}

QString openSharedServer(const ConnectionSettings::Server& server, const OpenOptions& options)
{
    sharedPath().clear();
    sharedOnNetwork() = false;
    return openNamedServer(kShared, server, options);
}

bool sharedFileOnNetwork()
{
    return sharedOnNetwork();
}

QSqlDatabase SharedConnection()
{
    return QSqlDatabase::database(kShared, false);
}

bool hasSharedConnection()
{
    return QSqlDatabase::contains(kShared) && SharedConnection().isOpen();
}

void closeShared()
{
    if (QSqlDatabase::contains(kShared))
        dropConnection(kShared);
    sharedPath().clear();
    sharedOnNetwork() = false;
}

void closeNamed(const QString& connectionName)
{
    if (QSqlDatabase::contains(connectionName))
        dropConnection(connectionName);
}

QString sharedFilePath()
{
    return sharedPath();
}

QSqlQuery& prepared(const QSqlDatabase& db, const QString& sql)
{
    auto& perConnection = statementCache()[db.connectionName()];
    auto it = perConnection.find(sql);
    if (it == perConnection.end()) {
        QSqlQuery q(db);
        q.setForwardOnly(true); // rows are read once, never kept twice
        if (!q.prepare(sql))
            throw DbError(DbError::tableOf(sql), q.lastError().text(), sql);
        it = perConnection.insert(sql, q);
    }
    return it.value();
}

QSqlRecord tableRecord(const QSqlDatabase& db, const QString& table)
{
    auto& perConnection = recordCache()[db.connectionName()];
    const QString key = table.toLower();
    auto it = perConnection.constFind(key);
    if (it != perConnection.constEnd())
        return it.value();
    const QSqlRecord record = db.record(table);
    if (!record.isEmpty())
        perConnection.insert(key, record);
    return record;
}

void exec(const QSqlDatabase& db, const QString& sql, const QVariantList& values)
{
    // On the database file a statement goes straight through SQLite and is
    // prepared once: the BEGIN and COMMIT around every start and hand-in of
    // an exam are among them.
    if (SqliteWrites::available(db)) {
        const SqliteWrites::Result result = SqliteWrites::run(db, sql, values);
        if (!result.ok)
            throw DbError(DbError::tableOf(sql), result.error, sql);
        return;
    }
    QSqlQuery q(db);
    // A statement without values runs as it stands: the server cannot
    // prepare transaction control or table definitions.
    if (values.isEmpty()) {
        if (!q.exec(sql))
            throw DbError(DbError::tableOf(sql), q.lastError().text(), sql);
        return;
    }
    if (!q.prepare(sql))
        throw DbError(DbError::tableOf(sql), q.lastError().text(), sql);
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec())
        throw DbError(DbError::tableOf(sql), q.lastError().text(), sql);
}

void exec(const QString& sql, const QVariantList& values)
{
    exec(SharedConnection(), sql, values);
}

QVariant scalar(const QSqlDatabase& db, const QString& sql, const QVariantList& values)
{
    // Checks such as "has this student sat the paper" run at every start:
    // the statement is prepared once.
    QSqlQuery& q = prepared(db, sql);
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec()) {
        const QString reason = q.lastError().text();
        q.finish();
        throw DbError(DbError::tableOf(sql), reason, sql);
    }
    const QVariant value = q.next() ? q.value(0) : QVariant();
    q.finish();
    return value;
}

QVariant scalar(const QString& sql, const QVariantList& values)
{
    return scalar(SharedConnection(), sql, values);
}

bool inTransaction(const QSqlDatabase& db)
{
    return transactionDepth().value(db.connectionName()) > 0;
}

Transaction::Transaction(const QSqlDatabase& db) : m_db(db)
{
    int& depth = transactionDepth()[db.connectionName()];
    m_outermost = depth == 0;
    if (m_outermost) {
        exec(m_db, Dialect::beginStatement(m_db));
    }
    ++depth;
}

Transaction::~Transaction()
{
    if (!m_done) {
        --transactionDepth()[m_db.connectionName()];
        if (m_outermost) {
            QSqlQuery q(m_db);
            q.exec(QStringLiteral("ROLLBACK"));
        }
    }
}

void Transaction::commit()
{
    if (m_done)
        return;
    // A COMMIT the database refuses leaves the transaction open: the error
    // goes to the caller and the destructor rolls everything back.
    if (m_outermost)
        exec(m_db, QStringLiteral("COMMIT"));
    m_done = true;
    --transactionDepth()[m_db.connectionName()];
}

} // namespace Db
