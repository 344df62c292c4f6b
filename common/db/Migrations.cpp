#include "common/db/Migrations.h"

#include "common/db/Database.h"
#include "common/db/DbError.h"
#include "common/db/DeliveredData.h"
#include "common/db/Dialect.h"
#include "common/db/ExamFunctions.h"
#include "common/db/Schema.h"

#include <QSqlError>
#include <QSqlRecord>

#include <functional>

namespace Migrations {
namespace {

QString createTableSql(const QSqlDatabase& db, const Schema::Table& table, const QString& name)
{
    const Dialect::Engine engine = Dialect::engineOf(db);
    // Long binary columns go last in a row: SQLite then reads a list of
    // rows without walking through their pictures and sounds.
    QStringList columns;
    QStringList binaries;
    for (const Schema::Column& col : table.columns) {
        if (col.name == QLatin1String("id"))
            columns << QStringLiteral("id TEXT NOT NULL PRIMARY KEY");
        else if (col.name == Schema::rowVersionColumn())
            columns << col.name + QStringLiteral(" INTEGER NOT NULL DEFAULT 0");
        else if (col.kind == Schema::Kind::Binary)
            binaries << col.name + QLatin1Char(' ') + Dialect::columnType(engine, col.kind);
        else
            columns << col.name + QLatin1Char(' ') + Dialect::columnType(engine, col.kind);
    }
    columns += binaries;
    return QStringLiteral("CREATE TABLE ") + name + QStringLiteral(" (") +
           columns.join(QStringLiteral(", ")) + QStringLiteral(")");
}

void createIndexes(const QSqlDatabase& db, const Schema::Table& table)
{
    for (const QString& col : table.indexedColumns) {
        Db::exec(db, QStringLiteral("CREATE INDEX ix_") + table.name + QLatin1Char('_') +
                         col.toLower() + QStringLiteral(" ON ") + table.name +
                         QStringLiteral(" (") + col + QStringLiteral(")"));
    }
}

// Version 1: every table with `id` as primary key, the look-up indexes, the
// delivered lists, the settings and the first account. A new file gets the
// tables as the schema list has them now; the later steps then find their
// change made and only add what is missing.
void createEverything(const QSqlDatabase& db)
{
    for (const Schema::Table& table : Schema::tables()) {
        Db::exec(db, createTableSql(db, table, table.name));
        createIndexes(db, table);
    }
    DeliveredData::fill(db);
}

// Makes a table again in the schema list's layout, keeping every row: the
// way to put a new column before the long binary ones.
void rebuildTable(const QSqlDatabase& db, const Schema::Table& table)
{
    const QSqlRecord existing = db.record(table.name);
    QStringList kept;
    for (const Schema::Column& col : table.columns)
        if (existing.contains(col.name))
            kept << col.name;
    const QString temp = table.name + QStringLiteral("_rebuilt");
    const QString list = kept.join(QStringLiteral(", "));
    Db::exec(db, createTableSql(db, table, temp));
    Db::exec(db, QStringLiteral("INSERT INTO ") + temp + QStringLiteral(" (") + list +
                     QStringLiteral(") SELECT ") + list + QStringLiteral(" FROM ") + table.name);
    Db::exec(db, QStringLiteral("DROP TABLE ") + table.name);
    Db::exec(db,
             QStringLiteral("ALTER TABLE ") + temp + QStringLiteral(" RENAME TO ") + table.name);
    createIndexes(db, table);
}

// Version 2: a row version in every table with long binary columns, and one
// online attempt per student and paper, kept by the database itself
// (results typed in by hand have an empty paper and may repeat).
void rowVersionsAndOneAttempt(const QSqlDatabase& db)
{
    for (const Schema::Table& table : Schema::tables()) {
        if (Schema::hasLongBinary(table) &&
            !db.record(table.name).contains(Schema::rowVersionColumn()))
            rebuildTable(db, table);
    }
    // A file in which two machines already admitted one student twice keeps
    // both rows; the attempt's own check, inside its write transaction,
    // still refuses a third.
    const QVariant twice = Db::scalar(
        db, QStringLiteral("SELECT count(*) FROM (SELECT studentid FROM kaoshichengji WHERE "
                           "shitimuluid <> '' GROUP BY studentid, shitimuluid HAVING count(*) > 1) "
                           "AS repeated"));
    if (twice.toInt() > 0) {
        qWarning("kaoshichengji: %d students sat a paper twice; no unique key for attempts",
                 twice.toInt());
        return;
    }
    Db::exec(db, QStringLiteral("CREATE UNIQUE INDEX ux_kaoshichengji_attempt ON "
                                "kaoshichengji (studentid, shitimuluid) WHERE shitimuluid <> ''"));
}

// Version 3: results are listed by the day of the exam (today's results when
// the results window opens) in the order of their time and id, so both are
// indexed together: a range of days is read in that order without sorting.
void indexResultTimes(const QSqlDatabase& db)
{
    Db::exec(db, QStringLiteral(
                     "CREATE INDEX IF NOT EXISTS ix_kaoshichengji_kaoshishijian ON kaoshichengji "
                     "(kaoshishijian, id)"));
}

// Version 4: a question search lists thousands of questions whose rows hold
// long texts and pictures. The columns the list reads and filters on are
// indexed together in the list's order, so a search reads the index alone
// and never the pages of the rows.
void indexQuestionList(const QSqlDatabase& db)
{
    Db::exec(db, QStringLiteral("CREATE INDEX IF NOT EXISTS ix_shiti_list ON shiti (id, banben, "
                                "shitimiaoshu, nianji, ceshizhishidian, kebie)"));
}

// Version 5: the exam room. A result row learns its machine, when it was
// last heard of, its question and answers so far, its hand-in time, its
// extra minutes and a teacher's permission to go on; teachers' actions on
// attempts get a table. Every attempt already in the database counts as
// handed in at its start: none of them can be taken up again.
void examRoom(const QSqlDatabase& db)
{
    const Dialect::Engine engine = Dialect::engineOf(db);
    const QSqlRecord existing = db.record(QStringLiteral("kaoshichengji"));
    for (const Schema::Table& table : Schema::tables()) {
        if (table.name == QLatin1String("kaoshichengji")) {
            for (const Schema::Column& col : table.columns)
                if (!existing.contains(col.name))
                    Db::exec(db, QStringLiteral("ALTER TABLE kaoshichengji ADD COLUMN ") +
                                     col.name + QLatin1Char(' ') +
                                     Dialect::columnType(engine, col.kind));
        } else if (table.name == QLatin1String("kaoshicaozuo") &&
                   !db.tables().contains(table.name, Qt::CaseInsensitive)) {
            Db::exec(db, createTableSql(db, table, table.name));
            createIndexes(db, table);
        }
    }
    Db::exec(db, QStringLiteral("UPDATE kaoshichengji SET jiaojuanshijian = kaoshishijian WHERE "
                                "jiaojuanshijian IS NULL"));
}

// Version 6: on the server, the choice rule an attempt is scored by, as a
// function of the database (AttemptScoring::scoreAttempt calls it): the
// hand-in and a teacher's end of an attempt score it there in one statement
// that also writes each answer row's score. The rule is AttemptScoring's,
// step for step in the same order of additions, so that both give the same
// number to the last bit: each right tick adds the score per choice, then
// each choice whose tick and flag differ (both given) costs the deduction;
// a Null score counts 0; the total adds the rows in the paper's order.
void scoringOnTheServer(const QSqlDatabase& db)
{
    if (Dialect::engineOf(db) != Dialect::Engine::Server)
        return;
    QString earned;
    QString lost;
    for (int i = 1; i <= 6; ++i) {
        earned += QStringLiteral(" + CASE WHEN shifouzhengque%1 = 1 AND xuanze%1 = 1 THEN "
                                 "coalesce(meigexuanzedefen, 0) ELSE 0 END")
                      .arg(i);
        lost += QStringLiteral(" - CASE WHEN shifouzhengque%1 <> xuanze%1 THEN "
                               "coalesce(meigecuowujianfen, 0) ELSE 0 END")
                    .arg(i);
    }
    Db::exec(db, QStringLiteral(
                     "CREATE OR REPLACE FUNCTION zelbrin_score_attempt(attempt TEXT) "
                     "RETURNS DOUBLE PRECISION LANGUAGE sql "
                     "SET search_path = pg_catalog, public, pg_temp AS $body$ "
                     "WITH scored AS (UPDATE kaoshijilu SET zongdefen = CAST(0 AS DOUBLE "
                     "PRECISION)%1%2 WHERE kaoshiID = attempt RETURNING paixu, shitiid, zongdefen) "
                     "SELECT coalesce(sum(zongdefen ORDER BY paixu, shitiid), 0) FROM scored "
                     "$body$")
                     .arg(earned, lost));
}

// Version 7: the room monitor has a right of its own ("考场监控" in the
// account's rights text), so that a proctor can watch the room without the
// question bank. Every account that reached the monitor through "考题管理"
// keeps reaching it; the first account of a new database gets it the same way.
void examRoomRight(const QSqlDatabase& db)
{
    Db::exec(
        db, QStringLiteral("UPDATE teacher SET qx = qx || ? WHERE qx LIKE ? AND qx NOT LIKE ?"),
        {QStringLiteral("/考场监控"), QStringLiteral("%考题管理%"), QStringLiteral("%考场监控%")});
}

// Version 8: on the server, the functions through which the exam machines'
// own role sits an exam without reading or changing anything else.
void examMachineFunctions(const QSqlDatabase& db)
{
    if (Dialect::engineOf(db) == Dialect::Engine::Server)
        ExamFunctions::create(db);
}

const QList<std::function<void(const QSqlDatabase&)>>& steps()
{
    static const QList<std::function<void(const QSqlDatabase&)>> all{
        createEverything, rowVersionsAndOneAttempt, indexResultTimes, indexQuestionList,
        examRoom,         scoringOnTheServer,       examRoomRight,    examMachineFunctions};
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
    return Db::scalar(db, QStringLiteral("SELECT max(version) FROM schemaversion")).toInt();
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
