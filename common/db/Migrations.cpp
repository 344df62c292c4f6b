#include "common/db/Migrations.h"

#include "common/db/Database.h"
#include "common/db/DbError.h"
#include "common/db/DeliveredData.h"
#include "common/db/Schema.h"

#include <QSqlError>
#include <QSqlQuery>

#include <functional>

namespace Migrations {
namespace {

QString sqlType(Schema::Kind kind)
{
    switch (kind) {
    case Schema::Kind::Text:
        return QStringLiteral("TEXT");
    case Schema::Kind::Number:
        return QStringLiteral("REAL");
    case Schema::Kind::Flag:
        return QStringLiteral("INTEGER");
    case Schema::Kind::DateTime:
        return QStringLiteral("DATETIME");
    case Schema::Kind::Binary:
        return QStringLiteral("BLOB");
    }
    return QStringLiteral("TEXT");
}

// Version 1: every table with `id` as primary key, the look-up indexes, the
// delivered lists, the settings and the first account. The tables are those
// of the schema list as it stood at version 1; a later change to a table is
// a step of its own below, and changes the list too.
void createEverything(const QSqlDatabase& db)
{
    for (const Schema::Table& table : Schema::tables()) {
        // Long binary columns go last in a row: SQLite then reads a list of
        // rows without walking through their pictures and sounds.
        QStringList columns;
        QStringList binaries;
        for (const Schema::Column& col : table.columns) {
            if (col.name == QLatin1String("id"))
                columns << QStringLiteral("id TEXT NOT NULL PRIMARY KEY");
            else if (col.kind == Schema::Kind::Binary)
                binaries << col.name + QLatin1Char(' ') + sqlType(col.kind);
            else
                columns << col.name + QLatin1Char(' ') + sqlType(col.kind);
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

// Version 2: results are listed by the day of the exam (today's results when
// the results window opens) in the order of their time and id, so both are
// indexed together: a range of days is read in that order without sorting.
void indexResultTimes(const QSqlDatabase& db)
{
    Db::exec(db, QStringLiteral("CREATE INDEX ix_kaoshichengji_kaoshishijian ON kaoshichengji "
                                "(kaoshishijian, id)"));
}

const QList<std::function<void(const QSqlDatabase&)>>& steps()
{
    static const QList<std::function<void(const QSqlDatabase&)>> all{createEverything,
                                                                     indexResultTimes};
    return all;
}

} // namespace

int latestVersion()
{
    return int(steps().size());
}

int versionOf(const QSqlDatabase& db)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral(
            "SELECT count(*) FROM sqlite_master WHERE type='table' AND name='schemaversion'")))
        throw DbError(QStringLiteral("schemaversion"), q.lastError().text());
    if (!q.next() || q.value(0).toInt() == 0)
        return -1;
    if (!q.exec(QStringLiteral("SELECT max(version) FROM schemaversion")))
        throw DbError(QStringLiteral("schemaversion"), q.lastError().text());
    return q.next() ? q.value(0).toInt() : 0;
}

void migrate(const QSqlDatabase& db)
{
    int version = versionOf(db);
    if (version < 0) {
        Db::exec(db, QStringLiteral("CREATE TABLE schemaversion (version INTEGER NOT NULL)"));
        version = 0;
    }
    for (int next = version + 1; next <= latestVersion(); ++next) {
        Db::Transaction transaction(db);
        steps().at(next - 1)(db);
        Db::exec(db, QStringLiteral("DELETE FROM schemaversion"));
        Db::exec(db, QStringLiteral("INSERT INTO schemaversion (version) VALUES (?)"), {next});
        transaction.commit();
    }
}

} // namespace Migrations
