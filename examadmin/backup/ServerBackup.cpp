/*
 * Runs pg_dump and pg_restore as child processes and proves their results by row counts. A backup
 * counts the tables inside an exported snapshot, dumps that same snapshot into a ".part" file,
 * lists the dump, writes the manifest beside it and renames last. A restore goes through the
 * inspection first, then replaces the tables and counts them again against the manifest. Failures
 * travel as text: runTool returns a ToolRun, database calls throw DbError, and the public
 * functions turn both into a BackupCheck with its error set.
 */
#include "examadmin/backup/ServerBackup.h"

#include "common/db/Database.h"
#include "common/db/DbError.h"
#include "common/db/Migrations.h"
#include "common/db/Schema.h"
#include "examadmin/backup/BackupFolder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

namespace ServerBackup {
namespace {

// Six hours in milliseconds, 21,600,000, which still fits an int; a tool that runs longer is
// killed and reported as failed.
constexpr int kToolTimeoutMs = 6 * 60 * 60 * 1000;

struct ToolRun
{
    QString error; // empty when the tool ended with exit code 0
    // Standard output, kept on failure too; listDump searches it for the table entries.
    QString output;
};

// The environment that leads libpq to the server: the password only through
// the password file or what the environment already holds.
QProcessEnvironment environmentFor(const ConnectionSettings::Server& server)
{
    // Starts from the program's own environment, so a setting left empty keeps whatever PG*
    // variable is already there, and libpq's default applies where there is none.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!server.host.isEmpty())
        env.insert(QStringLiteral("PGHOST"), server.host);
    if (server.port > 0)
        env.insert(QStringLiteral("PGPORT"), QString::number(server.port));
    if (!server.database.isEmpty())
        env.insert(QStringLiteral("PGDATABASE"), server.database);
    if (!server.user.isEmpty())
        env.insert(QStringLiteral("PGUSER"), server.user);
    if (!server.passfile.isEmpty())
        env.insert(QStringLiteral("PGPASSFILE"), server.passfile);
    // In seconds: an unreachable server ends the tool's connection attempt instead of holding it
    // until the long tool timeout.
    env.insert(QStringLiteral("PGCONNECT_TIMEOUT"), QStringLiteral("15"));
    return env;
}

// Blocks until the tool ends, waking every 100 ms to call progress. Arguments go to the program as
// a list without a shell, so spaces or quotes in a path need no escaping.
ToolRun runTool(const QString& tool, const QStringList& arguments,
                const ConnectionSettings::Server& server, const BackupProgress& progress)
{
    ToolRun run;
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty()) {
        run.error = QStringLiteral("缺少程序 %1（Debian 的 postgresql-client 软件包）").arg(tool);
        return run;
    }
    // Checked before the start, so a password file that is refused gives its own reason rather
    // than a login failure from the tool.
    if (!server.passfile.isEmpty()) {
        if (const QString why = ConnectionSettings::checkPassfile(server.passfile);
            !why.isEmpty()) {
            run.error = why;
            return run;
        }
    }
    QProcess process;
    process.setProcessEnvironment(environmentFor(server));
    process.start(program, arguments);
    if (!process.waitForStarted()) {
        run.error = tool + QStringLiteral(" 无法启动：") + process.errorString();
        return run;
    }
    // The tool works on; the window stays alive meanwhile.
    QElapsedTimer waited;
    waited.start();
    while (!process.waitForFinished(100)) {
        if (progress)
            progress(0, 0);
        // waitForFinished also returns false when the process has already ended, for instance
        // while progress ran; without this test the loop would go on until the timeout.
        if (process.state() == QProcess::NotRunning)
            break;
        if (waited.elapsed() > kToolTimeoutMs) {
            process.kill();
            // Waits for the killed process to be gone. It then counts as crashed, so the exit test
            // below reports the timeout as an error.
            process.waitForFinished();
            break;
        }
    }
    run.output = QString::fromLocal8Bit(process.readAllStandardOutput());
    const QString errors = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    // The exit code means something after a normal exit only, so the exit status is tested first.
    // At most the first three lines of standard error reach the message; a tool that wrote none
    // gets Qt's own description.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        run.error =
            tool + QStringLiteral(" 失败：") +
            (errors.isEmpty() ? process.errorString() : errors.section(QLatin1Char('\n'), 0, 2));
    return run;
}

// A value in a libpq connection string, quoted: a database name is never
// read as further connection settings.
QString conninfoValue(const QString& value)
{
    QString quoted = value;
    // Backslashes are doubled before quotes are escaped. So a'b becomes 'a\'b'; in the other order
    // the backslash added for the quote would be doubled and the quote would end the value early.
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    quoted.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

BackupCheck failed(const QString& error)
{
    BackupCheck check;
    check.error = error;
    return check;
}

// Stores the version and one table/rows pair for each count. JSON numbers are doubles, exact for
// counts up to 2^53.
bool writeManifest(const QString& path, const BackupCheck& check)
{
    QJsonArray tables;
    for (const TableCount& count : check.counts)
        tables.append(QJsonObject{{QStringLiteral("table"), count.table},
                                  {QStringLiteral("rows"), double(count.rows)}});
    const QJsonObject root{{QStringLiteral("version"), check.version},
                           {QStringLiteral("tables"), tables}};
    QFile file(path);
    // The flush brings out write errors, such as a full disk, that QFile's buffer would otherwise
    // hide until the file is closed.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(QJsonDocument(root).toJson()) > 0 && file.flush();
}

BackupCheck readManifest(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failed(QStringLiteral("缺少备份的说明文件 ") + path);
    // Reads at most 1 MiB. A longer file is cut off, fails to parse and yields an empty object,
    // which the test at the end rejects like any other unreadable manifest.
    const QJsonObject root = QJsonDocument::fromJson(file.read(1 << 20)).object();
    BackupCheck check;
    // -1 marks a missing or non-numeric value: as a version it is refused below, and as a row
    // count it is a number count(*) cannot return.
    check.version = root.value(QStringLiteral("version")).toInt(-1);
    for (const QJsonValue& value : root.value(QStringLiteral("tables")).toArray()) {
        const QJsonObject table = value.toObject();
        check.counts << TableCount{table.value(QStringLiteral("table")).toString(),
                                   qint64(table.value(QStringLiteral("rows")).toDouble(-1))};
    }
    if (check.version < 0 || check.counts.isEmpty())
        check.error = QStringLiteral("备份的说明文件不完整：") + path;
    return check;
}

// The counts of every table on `db`, in its current transaction.
BackupCheck countRows(const QSqlDatabase& db)
{
    BackupCheck check;
    check.version = Migrations::versionOf(db);
    for (const Schema::Table& table : Schema::tables())
        check.counts << TableCount{
            table.name,
            Db::scalar(db, QStringLiteral("SELECT count(*) FROM ") + table.name).toLongLong()};
    return check;
}

// pg_restore reads the dump's table of contents; the error when it cannot
// or a table's data is missing.
QString listDump(const QString& dump, const ConnectionSettings::Server& server)
{
    const ToolRun list =
        runTool(QStringLiteral("pg_restore"), {QStringLiteral("--list"), dump}, server, {});
    if (!list.error.isEmpty())
        return list.error;
    // The spaces around the entry make the table name match as a whole: a table "exam" is not
    // found in the line of a table "examroom".
    for (const Schema::Table& table : Schema::tables())
        if (!list.output.contains(QStringLiteral(" TABLE DATA public ") + table.name +
                                  QLatin1Char(' ')))
            return QStringLiteral("备份里没有“%1”的数据").arg(tableCaption(table.name));
    return {};
}

} // namespace

BackupCheck backup(const ConnectionSettings::Server& server, const QString& target,
                   const BackupProgress& progress)
{
    if (QFileInfo::exists(target))
        return failed(QStringLiteral("备份文件已经存在：") + target);
    const QString part = target + QStringLiteral(".part");
    // A leftover of an interrupted run; the finished name is taken at the very end, so a ".part"
    // file is never a completed backup.
    QFile::remove(part);
    // A connection of its own holds the snapshot pg_dump copies, so the
    // counts are those of the copy, however much the exam room writes.
    const QString name = QStringLiteral("backup-snapshot");
    Db::OpenOptions existingOnly;
    existingOnly.createIfMissing = false;
    QString error = Db::openNamedServer(name, server, existingOnly);
    BackupCheck counted;
    if (error.isEmpty()) {
        try {
            const QSqlDatabase db = QSqlDatabase::database(name, false);
            Db::Transaction snapshot(db);
            // PostgreSQL accepts the isolation level only before the transaction's first query.
            // Repeatable read keeps one snapshot for all the counts; at the default level each
            // count would see newer rows.
            Db::exec(db, QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ"));
            const QString id =
                Db::scalar(db, QStringLiteral("SELECT pg_export_snapshot()")).toString();
            counted = countRows(db);
            // Runs inside the transaction's scope on purpose: an exported snapshot can be imported
            // only while the transaction that exported it is open. --no-password makes pg_dump
            // fail rather than wait for a prompt.
            error = runTool(QStringLiteral("pg_dump"),
                            {QStringLiteral("--format=custom"), QStringLiteral("--no-password"),
                             QStringLiteral("--snapshot=") + id, QStringLiteral("--file=") + part},
                            server, progress)
                        .error;
        } catch (const DbError& e) {
            error = e.message();
        }
    }
    // Reached after errors too. The database handle and the transaction were local to the try
    // block, so neither is still in use when the connection closes.
    Db::closeNamed(name);
    if (error.isEmpty())
        error = listDump(part, server);
    // Written before the rename, so a dump under its final name already has the manifest that
    // inspect demands.
    if (error.isEmpty() && !writeManifest(BackupFolder::manifestOf(target), counted))
        error = QStringLiteral("无法写备份的说明文件 ") + BackupFolder::manifestOf(target);
    if (error.isEmpty() && !QFile::rename(part, target))
        error = QStringLiteral("无法把备份文件改名为 ") + target;
    if (!error.isEmpty()) {
        QFile::remove(part);
        QFile::remove(BackupFolder::manifestOf(target));
        return failed(error);
    }
    return counted;
}

BackupCheck inspect(const QString& dump)
{
    if (!QFileInfo(dump).isFile())
        return failed(QStringLiteral("没有备份文件：") + dump);
    BackupCheck check = readManifest(BackupFolder::manifestOf(dump));
    if (!check.ok())
        return check;
    // Listing reads the file and opens no connection, so default server settings are enough.
    if (const QString error = listDump(dump, ConnectionSettings::Server()); !error.isEmpty())
        return failed(QStringLiteral("备份文件已损坏（") + error + QStringLiteral("）"));
    return check;
}

int otherConnections(const QSqlDatabase& db)
{
    // Leaves out this session and the server's background processes. It counts connections, not
    // programs, so a second connection of this program would count as well.
    return Db::scalar(db, QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = "
                                         "current_database() AND pid <> pg_backend_pid() AND "
                                         "backend_type = 'client backend'"))
        .toInt();
}

BackupCheck restore(const QSqlDatabase& db, const ConnectionSettings::Server& server,
                    const QString& dump, const BackupProgress& progress)
{
    const BackupCheck wanted = inspect(dump);
    if (!wanted.ok())
        return wanted;
    // Older dumps are refused as well as newer ones: no staged copy is migrated here, unlike in
    // the restore of a database file.
    if (wanted.version != Migrations::latestVersion())
        return failed(QStringLiteral("备份来自另一个程序版本（数据库版本 %1，本程序是 %2），"
                                     "数据库服务器上不能恢复它")
                          .arg(wanted.version)
                          .arg(Migrations::latestVersion()));
    try {
        if (const int others = otherConnections(db); others > 0)
            return failed(
                QStringLiteral("还有 %1 个程序（考试机或别的管理程序）连接着数据库服务器。"
                               "请让它们全部退出后再恢复。")
                    .arg(others));
    } catch (const DbError& e) {
        return failed(e.message());
    }
    // --clean drops the existing tables before they are recreated; the single transaction brings
    // them back if a later statement fails.
    const QString error =
        runTool(QStringLiteral("pg_restore"),
                {QStringLiteral("--clean"), QStringLiteral("--if-exists"),
                 QStringLiteral("--single-transaction"), QStringLiteral("--exit-on-error"),
                 QStringLiteral("--no-owner"), QStringLiteral("--no-password"),
                 QStringLiteral("--dbname=dbname=") +
                     conninfoValue(server.database.isEmpty() ? db.databaseName() : server.database),
                 QFileInfo(dump).absoluteFilePath()},
                server, progress)
            .error;
    if (!error.isEmpty())
        return failed(error);
    try {
        BackupCheck restored = countRows(db);
        // pg_restore has committed by now, so a difference is reported with the restored counts
        // and nothing is rolled back.
        if (const QString difference = wanted.differenceFrom(restored); !difference.isEmpty())
            restored.error = QStringLiteral("恢复后的数据和备份不同：") + difference;
        return restored;
    } catch (const DbError& e) {
        return failed(e.message());
    }
}

} // namespace ServerBackup
