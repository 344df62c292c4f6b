#include "common/db/Migrations.h"

#include "common/db/Database.h"
#include "common/db/DbError.h"
#include "common/db/DeliveredData.h"
#include "common/db/Dialect.h"
#include "common/db/Schema.h"

#include <QSqlError>
#include <QSqlQuery>

#include <functional>

namespace Migrations {
namespace {

// Version 1: every table with `id` as primary key, the look-up indexes, the
// delivered lists, the settings and the first account. The tables are those
// of the schema list as it stood at version 1; a later change to a table is
// a step of its own below, and changes the list too.
void createEverything(const QSqlDatabase& db)
{
    const Dialect::Engine engine = Dialect::engineOf(db);
    for (const Schema::Table& table : Schema::tables()) {
        // Long binary columns go last in a row: SQLite then reads a list of
        // rows without walking through their pictures and sounds.
        QStringList columns;
        QStringList binaries;
        for (const Schema::Column& col : table.columns) {
            if (col.name == QLatin1String("id"))
                columns << QStringLiteral("id TEXT NOT NULL PRIMARY KEY");
            else if (col.kind == Schema::Kind::Binary)
                binaries << col.name + QLatin1Char(' ') + Dialect::columnType(engine, col.kind);
            else
                columns << col.name + QLatin1Char(' ') + Dialect::columnType(engine, col.kind);
        }
        columns += binaries;
        Db::exec(db, QStringLiteral("CREATE TABLE ") + table.name + QStringLiteral(" (") +
                         columns.join(QStringLiteral(", ")) + QStringLiteral(")"));
        for (const QString& col : table.indexedColumns) {
            Db::exec(db, QStringLiteral("CREATE INDEX ix_") + table.name + QLatin1Char('_') +
                             col.toLower() + QStringLiteral(" ON ") + table.name +
                             QStringLiteral(" (") + col + QStringLiteral(")"));
        }
    }
    DeliveredData::fill(db);
}

const QList<std::function<void(const QSqlDatabase&)>>& steps()
{
    static const QList<std::function<void(const QSqlDatabase&)>> all{createEverything};
    return all;
}

} // namespace

int latestVersion()
{
    return int(steps().size());
}

int versionOf(const QSqlDatabase& db)
{
    if (!db.tables().contains(QStringLiteral("schemaversion"), Qt::CaseInsensitive))
        return -1;
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT max(version) FROM schemaversion")))
        throw DbError(QStringLiteral("schemaversion"), q.lastError().text());
    return q.next() ? q.value(0).toInt() : 0;
}

void migrate(const QSqlDatabase& db)
{
    // One transaction for all steps: a database is either at its old
    // version or at the latest, also when a step fails. Another program
    // migrating the same database at the same moment waits here, and then
    // reads the version it left.
    Db::Transaction transaction(db);
    Dialect::lockSchemaChanges(db);
    int version = versionOf(db);
    if (version < 0) {
        Db::exec(db, QStringLiteral("CREATE TABLE schemaversion (version INTEGER NOT NULL)"));
        version = 0;
    }
    for (int next = version + 1; next <= latestVersion(); ++next) {
        steps().at(next - 1)(db);
        Db::exec(db, QStringLiteral("DELETE FROM schemaversion"));
        Db::exec(db, QStringLiteral("INSERT INTO schemaversion (version) VALUES (?)"), {next});
    }
    transaction.commit();
}

} // namespace Migrations
