#pragma once

#include "common/db/ConnectionSettings.h"
#include "examadmin/backup/BackupCheck.h"

#include <QSqlDatabase>
#include <QString>

// Backups of a server database with PostgreSQL's own pg_dump (custom
// format) and pg_restore. They reach the server as the programs do: host,
// port, database and user from the settings, the password from its password
// file or the environment, never on a command line. Beside each dump a
// small ".json" file keeps its schema version and row counts, counted in the
// very snapshot pg_dump copied.
namespace ServerBackup {

// Dumps the server's database into the new file `target`; the counts it
// holds. Checked with pg_restore --list before it is called done.
BackupCheck backup(const ConnectionSettings::Server& server, const QString& target,
                   const BackupProgress& progress = {});

// Checks a dump: pg_restore reads it whole and it lists the data of every
// table; its version and counts from the file beside it.
BackupCheck inspect(const QString& dump);

// Programs other than this one connected to the database of `db` now.
int otherConnections(const QSqlDatabase& db);

// Puts the dump in place of the database's tables in one transaction
// (pg_restore --single-transaction): whole or not at all. Refused while
// other programs are connected, and for a dump of another schema version.
// `db` is this program's connection to the same database.
BackupCheck restore(const QSqlDatabase& db, const ConnectionSettings::Server& server,
                    const QString& dump, const BackupProgress& progress = {});

} // namespace ServerBackup
