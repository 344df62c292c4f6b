#pragma once

#include <QSqlDatabase>

// The schema's versions. Each step brings the database from one version to
// the next in one transaction; a new database runs every step from the first.
namespace Migrations {

int latestVersion();

// The version the database holds, or -1 when it has no version table (an
// empty file, or a database of some other program).
int versionOf(const QSqlDatabase& db);

// Runs the steps the database still lacks. Throws DbError.
void migrate(const QSqlDatabase& db);

} // namespace Migrations
