#pragma once

#include "common/db/ConnectionSettings.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// Moving an installation from the database file to a server: every table of
// the file copied into an empty server database in one transaction, then
// checked row count by row count and byte by byte for every long binary
// value before the transaction is committed.
namespace ServerCopy {

struct Report
{
    QString error;       // empty on success; then nothing was kept on the server
    QStringList counted; // "table: rows" for every table copied
    qint64 rows = 0;
    qint64 longValues = 0; // long binary values compared byte by byte
};

// Copies the open file `source` (at the current schema version) into
// `target`, a server database that must hold no table yet.
Report copy(const QSqlDatabase& source, const QSqlDatabase& target);

// examadmin --copy-to-server: the database file `file` into the server that
// the settings `choice` name. Prints what it does; returns the process's
// exit code.
int runCommand(const QString& file, const ConnectionSettings::Choice& choice);

} // namespace ServerCopy
