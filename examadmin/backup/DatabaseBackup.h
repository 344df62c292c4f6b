#pragma once

#include "common/db/ConnectionSettings.h"
#include "examadmin/backup/BackupCheck.h"
#include "examadmin/backup/BackupFolder.h"

#include <QDate>
#include <QString>

// Backing up and restoring the database the program works on, the file or
// the server alike: the windows, the automatic backup of the day and the
// command line all come here.
namespace DatabaseBackup {

struct Place
{
    QString databaseFile;              // the database file; empty on a server
    ConnectionSettings::Server server; // the server, when there is no file
    QString backupFolder;              // where backups go unless one is chosen
    bool onServer() const { return databaseFile.isEmpty(); }
};

// The database of SharedConnection and its default backup folder.
Place current();

struct Outcome
{
    BackupCheck check; // error set when nothing was done
    QString path;      // the backup made (for a restore: of the database before it)
};

// A new backup in `folder` (made when missing).
Outcome backupNow(const Place& place, const QString& folder, BackupFolder::Kind kind,
                  const BackupProgress& progress = {});

// Checks a backup file of either kind, changing nothing.
BackupCheck inspect(const QString& backupPath);

// Backs the database up into the place's backup folder, then restores the
// backup `backupPath` all or nothing. Refused, with nothing changed, when
// the backup is damaged, of the other kind of database, or (on a server)
// while other programs are connected. `db` is this program's connection.
Outcome restore(const Place& place, const QString& backupPath, const BackupProgress& progress = {});

// The automatic backup: the first time on `today` (none made that day yet),
// a backup into the place's folder, and the oldest automatic ones deleted
// until `keep` are left. Nothing when keep is 0. Outcome.path is empty when
// no backup was due.
Outcome runIfDue(const Place& place, const QDate& today, int keep);

// The setting "automatic backups kept"; 14 unless set.
int keptSetting();

// examadmin --backup FOLDER and --restore FILE: prints what it does and
// returns the exit code (0 done, 1 failed and nothing changed).
int runBackupCommand(const Place& place, const QString& folder);
int runRestoreCommand(const Place& place, const QString& file);
// The same for this program's database (its settings file, its data
// folder): option "--backup" or "--restore" with its value.
int runCommand(const QString& option, const QString& value);

} // namespace DatabaseBackup
