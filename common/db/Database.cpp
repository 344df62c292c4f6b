#include "common/db/Database.h"

#include "common/db/Connection.h"
#include "common/db/DbError.h"
#include "common/db/Dialect.h"
#include "common/db/Migrations.h"
#include "common/util/FileSystemKind.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace Db {
namespace {

const QString kShared = QStringLiteral("SharedConnection");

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

// The same for a statement the file refused.
QString describe(const StatementResult& result)
{
    if (result.kind == DbError::Kind::Busy)
        return QStringLiteral("数据库被其他程序锁定（") + result.error + QStringLiteral("）");
    if (result.error.contains(QLatin1String("not a database")))
        return QStringLiteral("文件不是数据库，或已经损坏（") + result.error + QStringLiteral("）");
    if (result.error.contains(QLatin1String("unable to open")))
        return QStringLiteral("无法打开数据库文件（") + result.error + QStringLiteral("）");
    return result.error;
}

void dropConnection(const QString& name)
{
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        // Every statement goes before the database closes.
        if (Connection* connection = Connection::find(db))
            connection->close();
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
    Connection& connection = Connection::of(db);
    // The first read of the file tells a database from any other file and a
    // locked file from a free one. WAL's shared memory works only among
    // programs on one machine: a file on a network file system keeps the
    // rollback journal.
    const bool onNetwork = FileSystemKind::isOnNetwork(filePath);
    connection.setFile(QFileInfo(filePath).absoluteFilePath(), onNetwork);
    ResultRows rows;
    const StatementResult mode =
        connection.run(onNetwork ? QStringLiteral("PRAGMA journal_mode=DELETE")
                                 : QStringLiteral("PRAGMA journal_mode=WAL"),
                       {}, &rows);
    if (!mode.ok || rows.rows.isEmpty()) {
        const QString reason = describe(mode);
        db = QSqlDatabase();
        dropConnection(name);
        return reason;
    }
    connection.run(QStringLiteral("PRAGMA synchronous=FULL"), {});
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
        StatementResult failed;
        failed.kind = e.kind();
        failed.error = e.reason();
        reason = describe(failed);
    }
    if (!reason.isEmpty()) {
        db = QSqlDatabase();
        dropConnection(connectionName);
    }
    return reason;
}

QString openShared(const QString& filePath, const OpenOptions& options)
{
    return openNamed(kShared, filePath, options);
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
    const QString reason = openNamedServer(kShared, server, options);
    // The programs of a room draw their new ids from ranges of their own.
    if (reason.isEmpty())
        Connection::of(SharedConnection()).serveIds();
    return reason;
}

bool sharedFileOnNetwork()
{
    const Connection* connection = Connection::find(SharedConnection());
    return connection && connection->fileOnNetwork();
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
}

void closeNamed(const QString& connectionName)
{
    if (QSqlDatabase::contains(connectionName))
        dropConnection(connectionName);
}

QString sharedFilePath()
{
    const Connection* connection = Connection::find(SharedConnection());
    return connection ? connection->filePath() : QString();
}

void exec(const QSqlDatabase& db, const QString& sql, const QVariantList& values)
{
    Connection::of(db).exec(sql, values);
}

void exec(const QString& sql, const QVariantList& values)
{
    exec(SharedConnection(), sql, values);
}

QVariant scalar(const QSqlDatabase& db, const QString& sql, const QVariantList& values)
{
    return Connection::of(db).scalar(sql, values);
}

QVariant scalar(const QString& sql, const QVariantList& values)
{
    return scalar(SharedConnection(), sql, values);
}

void forEachRow(const QString& sql, const QVariantList& values, const RowVisitor& visit)
{
    Connection::of(SharedConnection()).forEachRow(sql, values, visit);
}

bool inTransaction(const QSqlDatabase& db)
{
    const Connection* connection = Connection::find(db);
    return connection && connection->inTransaction();
}

Transaction::Transaction(const QSqlDatabase& db) : m_db(db)
{
    Connection::of(m_db).begin();
}

Transaction::~Transaction()
{
    if (m_done)
        return;
    if (Connection* connection = Connection::find(m_db))
        connection->rollback();
}

void Transaction::commit()
{
    if (m_done)
        return;
    // A commit that fails leaves this transaction open: the error goes to
    // the caller and the destructor rolls everything back.
    Connection::of(m_db).commit();
    m_done = true;
}

} // namespace Db
