#pragma once

#include "examadmin/backup/BackupCheck.h"

#include <QString>

// Backups of the database file through SQLite's online backup: the copy is
// read from one consistent state of the file while exam machines go on
// writing (in WAL mode readers never hold up writers), and it is only called
// done when PRAGMA quick_check passes and every table holds the rows the
// database held at that state.
namespace FileBackup {

// Copies the database file `database` into the new file `target` (built as
// target + ".part" and renamed when checked). The check of the copy, with
// the error set when it failed; then no target file is left.
BackupCheck backup(const QString& database, const QString& target,
                   const BackupProgress& progress = {});

// Checks a backup file without changing it: a database of this system,
// quick_check ok, every index holding an entry for each row of its table,
// its version and row counts.
BackupCheck inspect(const QString& file);

// Puts the backup `backup` in place of the database file `database`, all or
// nothing: the backup is checked whole first (one of an older program, or
// of another page size, is copied beside the database, brought up to the
// program's schema version and page size there and checked again); only
// then is it written over the database as one transaction, which programs
// that have the file open see at once, whole or not at all. A missing
// database file gets the checked copy. The counts of the restored database.
BackupCheck restore(const QString& database, const QString& backup,
                    const BackupProgress& progress = {});

} // namespace FileBackup
