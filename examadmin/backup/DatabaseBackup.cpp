/*
 * Sends backups, checks and restores to FileBackup or ServerBackup. For a Place an empty
 * databaseFile means the server; for a backup the ".dump" suffix does. Failures of these steps
 * come back as text in the outcome's check, which the windows show and the commands print. A
 * server restore works through Db::SharedConnection, so that must be open beforehand; runCommand
 * opens it itself.
 */
#include "examadmin/backup/DatabaseBackup.h"

#include "common/app/DataLocation.h"
#include "common/db/Database.h"
#include "common/db/DbError.h"
#include "common/db/Settings.h"
#include "examadmin/backup/FileBackup.h"
#include "examadmin/backup/ServerBackup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace DatabaseBackup {
namespace {

BackupCheck failed(const QString& error)
{
    BackupCheck check;
    check.error = error;
    return check;
}

void say(std::FILE* to, const QString& text)
{
    // Flushed line by line, so that the text shows before long work starts and keeps its order
    // with what goes to the other stream.
    std::fputs((text + QLatin1Char('\n')).toUtf8().constData(), to);
    std::fflush(to);
}

bool isServerBackup(const QString& path)
{
    // The name alone decides, by the suffix newPath gives a server's backups.
    return path.endsWith(QLatin1String(".dump"));
}

// A plain copy of a database file that cannot be backed up (it is
// damaged), with its write-ahead log; its path, empty when it failed.
QString keepDamagedFile(const Place& place)
{
    if (!QDir().mkpath(place.backupFolder))
        return {};
    const QString path = BackupFolder::newPath(place.backupFolder, QDateTime::currentDateTime(),
                                               BackupFolder::Kind::BeforeRestore, false);
    if (!QFile::copy(place.databaseFile, path))
        return {};
    // Changes not yet moved into the main file live in the log, so it goes along under the copy's
    // name plus "-wal". BackupFolder::parse does not take that name for a backup.
    const QString wal = place.databaseFile + QStringLiteral("-wal");
    if (QFileInfo::exists(wal))
        QFile::copy(wal, path + QStringLiteral("-wal"));
    return path;
}

} // namespace

Place current()
{
    Place place;
    // Has to be filled first, since onServer() answers from it.
    place.databaseFile = Db::sharedFilePath();
    if (place.onServer()) {
        const DataLocation::Place location = DataLocation::locate(DataLocation::ofThisProgram());
        place.server = location.settings.server;
        place.backupFolder = BackupFolder::defaultFolder(location.databaseFolder);
    } else {
        place.backupFolder =
            BackupFolder::defaultFolder(QFileInfo(place.databaseFile).absolutePath());
    }
    return place;
}

Outcome backupNow(const Place& place, const QString& folder, BackupFolder::Kind kind,
                  const BackupProgress& progress)
{
    Outcome outcome;
    if (!QDir().mkpath(folder)) {
        outcome.check = failed(QStringLiteral("无法建立备份文件夹 ") + folder);
        return outcome;
    }
    outcome.path =
        BackupFolder::newPath(folder, QDateTime::currentDateTime(), kind, place.onServer());
    outcome.check = place.onServer()
                        ? ServerBackup::backup(place.server, outcome.path, progress)
                        : FileBackup::backup(place.databaseFile, outcome.path, progress);
    // A path is handed back only for a backup that passed its check; restore relies on this when
    // it tests before.path.
    if (!outcome.check.ok())
        outcome.path.clear();
    return outcome;
}

BackupCheck inspect(const QString& backupPath)
{
    return isServerBackup(backupPath) ? ServerBackup::inspect(backupPath)
                                      : FileBackup::inspect(backupPath);
}

Outcome restore(const Place& place, const QString& backupPath, const BackupProgress& progress)
{
    Outcome outcome;
    // Compared before the file is opened, since the two kinds of backup are read by different
    // code.
    if (isServerBackup(backupPath) != place.onServer()) {
        outcome.check = failed(
            place.onServer() ? QStringLiteral("这是数据库文件的备份，不能恢复到数据库服务器上")
                             : QStringLiteral("这是数据库服务器的备份，不能恢复到数据库文件"));
        return outcome;
    }
    // Checked before the database is touched or backed up.
    const BackupCheck wanted = inspect(backupPath);
    if (!wanted.ok()) {
        outcome.check = wanted;
        return outcome;
    }
    if (place.onServer()) {
        try {
            if (const int others = ServerBackup::otherConnections(Db::SharedConnection());
                others > 0) {
                outcome.check = failed(
                    QStringLiteral("还有 %1 个程序（考试机或别的管理程序）连接着数据库服务器。"
                                   "请让它们全部退出后再恢复。")
                        .arg(others));
                return outcome;
            }
        } catch (const DbError& e) {
            // If the connections cannot be counted, the restore is refused just as if others were
            // connected.
            outcome.check = failed(e.message());
            return outcome;
        }
    }
    // The database as it is now, so that a restore can be undone. A damaged
    // database file is kept as it is, byte for byte.
    if (place.onServer() || QFileInfo::exists(place.databaseFile)) {
        Outcome before =
            backupNow(place, place.backupFolder, BackupFolder::Kind::BeforeRestore, progress);
        // A file that fails the regular backup gets a second chance as a plain copy, since a
        // damaged database is a likely reason to restore. A server has no such fallback, so there
        // the restore stops.
        if (!before.check.ok() && !place.onServer())
            before.path = keepDamagedFile(place);
        if (before.path.isEmpty()) {
            outcome.check = failed(QStringLiteral("恢复前无法备份现在的数据库，没有恢复：") +
                                   before.check.error);
            return outcome;
        }
        // Set before the restore runs, so the caller learns where the earlier database was kept
        // even if the restore then fails.
        outcome.path = before.path;
    }
    outcome.check =
        place.onServer()
            ? ServerBackup::restore(Db::SharedConnection(), place.server, backupPath, progress)
            : FileBackup::restore(place.databaseFile, backupPath, progress);
    return outcome;
}

Outcome runIfDue(const Place& place, const QDate& today, int keep)
{
    // The empty Outcome passes ok(), so "not due" looks like success; only the empty path tells
    // them apart.
    if (keep <= 0 || BackupFolder::automaticMadeOn(place.backupFolder, today, place.onServer()))
        return {};
    Outcome outcome = backupNow(place, place.backupFolder, BackupFolder::Kind::Automatic);
    // Old backups are deleted only once the new one has passed its check, so a run of failures
    // does not use them up. The new one counts too: keep 14 normally leaves it and 13 older ones.
    if (outcome.check.ok())
        BackupFolder::prune(place.backupFolder, keep, place.onServer());
    return outcome;
}

int keptSetting()
{
    bool ok = false;
    const int kept = Settings::backupsKept().trimmed().toInt(&ok);
    // "7" with spaces around it gives 7, and "0" stays 0, which turns automatic backups off; an
    // empty text, "abc" or "-3" gives 14.
    return ok && kept >= 0 ? kept : 14;
}

int runBackupCommand(const Place& place, const QString& folder)
{
    const QString target = folder.isEmpty() ? place.backupFolder : folder;
    say(stdout, QStringLiteral("正在备份到 ") + QDir(target).absolutePath());
    // Made absolute here, so a relative folder is taken from the directory the command was started
    // in.
    const Outcome outcome =
        backupNow(place, QDir(target).absolutePath(), BackupFolder::Kind::Manual);
    if (!outcome.check.ok()) {
        say(stderr, QStringLiteral("没有备份：") + outcome.check.error);
        return 1;
    }
    for (const QString& line : outcome.check.lines())
        say(stdout, QStringLiteral("  ") + line);
    say(stdout, QStringLiteral("备份完成：%1（%2 条记录，检查无误）")
                    .arg(outcome.path)
                    .arg(outcome.check.totalRows()));
    return 0;
}

int runRestoreCommand(const Place& place, const QString& file)
{
    say(stdout, QStringLiteral("正在恢复 ") + file);
    const Outcome outcome = restore(place, QFileInfo(file).absoluteFilePath());
    // Printed before the result is tested: after a failed restore the user still needs this path.
    if (!outcome.path.isEmpty())
        say(stdout, QStringLiteral("恢复前的数据库已备份为 ") + outcome.path);
    if (!outcome.check.ok()) {
        say(stderr, QStringLiteral("没有恢复：") + outcome.check.error);
        return 1;
    }
    for (const QString& line : outcome.check.lines())
        say(stdout, QStringLiteral("  ") + line);
    say(stdout, QStringLiteral("恢复完成：%1 条记录，检查无误。").arg(outcome.check.totalRows()));
    return 0;
}

int runCommand(const QString& option, const QString& value)
{
    // The Place is put together from the settings, not by current(), which depends on the file
    // path Db holds.
    const DataLocation::Place location = DataLocation::locate(DataLocation::ofThisProgram());
    if (!location.settings.error.isEmpty()) {
        say(stderr, location.settings.error);
        return 1;
    }
    Place place;
    const bool onServer = location.settings.mode == QLatin1String("wl");
    if (onServer) {
        place.server = location.settings.server;
        // The restore counts and checks through a connection of its own.
        Db::OpenOptions existingOnly;
        existingOnly.createIfMissing = false;
        // An empty reason means connected. Nothing has been opened on the failing path, so it
        // returns without closing.
        if (const QString reason = Db::openSharedServer(place.server, existingOnly);
            !reason.isEmpty()) {
            say(stderr, QStringLiteral("无法连接数据库服务器：") + reason);
            return 1;
        }
    } else {
        place.databaseFile = location.databaseFile();
    }
    place.backupFolder = BackupFolder::defaultFolder(location.databaseFolder);
    // Whatever is not "--backup" runs as a restore, so callers must pass one of the two options
    // and nothing else.
    const int code = option == QLatin1String("--backup") ? runBackupCommand(place, value)
                                                         : runRestoreCommand(place, value);
    // Closed after the command has ended, because a restore uses this connection throughout; for a
    // database file none was opened here.
    if (onServer)
        Db::closeShared();
    return code;
}

} // namespace DatabaseBackup
