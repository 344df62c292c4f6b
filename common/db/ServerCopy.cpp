/*
 * Copies a database file into an empty database on a server and checks the result before keeping
 * it. copy() works inside one transaction on the target: it tests both sides, builds the schema,
 * empties it, then for each table copies the rows and compares row counts and long binary values.
 * A DbError on the way skips the commit and becomes the report's error text. runCommand() wraps
 * this for the command line, from opening both connections to the exit code.
 */
#include "common/db/ServerCopy.h"

#include "common/db/ConnectionSettings.h"
#include "common/db/Database.h"
#include "common/db/DbError.h"
#include "common/db/Dialect.h"
#include "common/db/Migrations.h"
#include "common/db/Schema.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

namespace ServerCopy {
namespace {

QStringList columnNames(const Schema::Table& table)
{
    QStringList names;
    for (const Schema::Column& col : table.columns)
        names << col.name;
    return names;
}

QSqlQuery run(const QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    // Qt wants this set before exec(). It spares the driver from caching rows already read, which
    // matters for tables full of pictures, but leaves next() as the way through the result.
    q.setForwardOnly(true);
    if (!q.exec(sql))
        throw DbError(DbError::tableOf(sql), q.lastError().text(), sql);
    return q;
}

qint64 count(const QSqlDatabase& db, const QString& table)
{
    QSqlQuery q = run(db, QStringLiteral("SELECT count(*) FROM ") + table);
    return q.next() ? q.value(0).toLongLong() : -1;
}

// The select list of a table: every column, and for a long binary column
// also whether it is Null, since an empty value and Null read alike.
QStringList selected(const Schema::Table& table)
{
    // The list can be longer than the table's columns. For sucai, with 7 columns including the row
    // version, it has 9 entries, as picture and forcache are each followed by their Null flag.
    QStringList list;
    for (const Schema::Column& col : table.columns) {
        list << col.name;
        if (col.kind == Schema::Kind::Binary)
            list << QStringLiteral("CASE WHEN ") + col.name +
                        QStringLiteral(" IS NULL THEN 1 ELSE 0 END");
    }
    return list;
}

// A long binary value as read with its Null flag, ready to be bound.
QVariant longValue(const QVariant& value, const QVariant& isNull)
{
    // An invalid QVariant is bound as Null.
    if (isNull.toInt() == 1)
        return QVariant();
    const QByteArray bytes = value.toByteArray();
    // A default QByteArray counts as null in Qt and could be bound as Null; one made from "" with
    // length 0 is empty but not null, so an empty value stays empty.
    return bytes.isEmpty() ? QVariant(QByteArray("", 0)) : QVariant(bytes);
}

void copyRows(const QSqlDatabase& source, const QSqlDatabase& target, const Schema::Table& table)
{
    const QStringList names = columnNames(table);
    QStringList marks;
    for (int i = 0; i < names.size(); ++i)
        marks << QStringLiteral("?");
    // Names and marks both follow table.columns, the order in which the values are gathered below.
    // For pingyu this gives INSERT INTO pingyu (id, studentid, studentname, shijian, pingyu)
    // VALUES (?, ?, ?, ?, ?).
    const QString insert = QStringLiteral("INSERT INTO ") + table.name + QStringLiteral(" (") +
                           names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
                           marks.join(QStringLiteral(", ")) + QStringLiteral(")");
    QSqlQuery read =
        run(source, QStringLiteral("SELECT ") + selected(table).join(QStringLiteral(", ")) +
                        QStringLiteral(" FROM ") + table.name);
    QVariantList values;
    while (read.next()) {
        values.clear();
        // Counts positions in the select list, not columns: it moves on by two for a Binary column
        // and by one otherwise, in step with selected().
        int at = 0;
        for (const Schema::Column& col : table.columns) {
            const QVariant v = read.value(at++);
            if (col.kind == Schema::Kind::Binary)
                values << longValue(v, read.value(at++));
            else
                values << (v.isNull() ? QVariant() : v);
        }
        Db::exec(target, insert, values);
    }
    // next() returns false at the end and on an error alike; without this test a read that broke
    // off would pass for the end of the table.
    if (read.lastError().isValid())
        throw DbError(table.name, read.lastError().text());
}

// Compares every long binary value of the table on both sides, row by row
// in the order of their ids; the number of values compared.
qint64 compareLongValues(const QSqlDatabase& source, const QSqlDatabase& target,
                         const Schema::Table& table)
{
    // Counts pairs compared, Null ones included: a table with 10 rows and two Binary columns gives
    // 20, one without such columns gives 0 and runs no query.
    qint64 compared = 0;
    for (const Schema::Column& col : table.columns) {
        if (col.kind != Schema::Kind::Binary)
            continue;
        const QString sql = QStringLiteral("SELECT id, ") + col.name +
                            QStringLiteral(", CASE WHEN ") + col.name +
                            QStringLiteral(" IS NULL THEN 1 ELSE 0 END FROM ") + table.name +
                            QStringLiteral(" ORDER BY id");
        // The two results are walked in step, so both engines have to sort the ids alike; a
        // different order shows up as unequal ids and ends the copy.
        QSqlQuery from = run(source, sql);
        QSqlQuery to = run(target, sql);
        while (from.next()) {
            if (!to.next())
                throw DbError(table.name, QStringLiteral("服务器上少了记录"));
            // The Null flags are compared as well because toByteArray() gives equal results for
            // Null and for an empty value.
            if (from.value(0).toString() != to.value(0).toString() ||
                from.value(2).toInt() != to.value(2).toInt() ||
                from.value(1).toByteArray() != to.value(1).toByteArray())
                throw DbError(table.name, QStringLiteral("记录 %1 的字段 %2 复制后内容不同")
                                              .arg(from.value(0).toString(), col.name));
            ++compared;
        }
        // The loop ends with the source's rows, so surplus rows on the target are found only by
        // asking for one more.
        if (to.next())
            throw DbError(table.name, QStringLiteral("服务器上多了记录"));
    }
    return compared;
}

} // namespace

Report copy(const QSqlDatabase& source, const QSqlDatabase& target)
{
    Report report;
    // A refusal is said as one: no database failed, nothing was touched.
    const auto refuse = [&report](const QString& why) {
        report.error = why;
        return report;
    };
    try {
        if (Dialect::engineOf(target) != Dialect::Engine::Server)
            return refuse(QStringLiteral("目标不是数据库服务器。"));
        // Schema::tables() describes the latest version only, so the selects built from it need a
        // file with exactly those tables and columns.
        if (Migrations::versionOf(source) != Migrations::latestVersion())
            return refuse(QStringLiteral("数据库文件的版本不是本程序的版本。"));
        Db::Transaction transaction(target);
        // Other programs wait until the copy is in or given up.
        Dialect::lockSchemaChanges(target);
        // Tested after taking the lock, so that a program creating tables at the same moment
        // cannot slip in between the test and the copy.
        if (!target.tables().isEmpty())
            return refuse(QStringLiteral("服务器上的数据库已经有数据，不能复制到这里；"
                                         "只能复制到一个空的数据库。"));
        Migrations::migrate(target);
        // The new schema's own lists and first account give way to the file's.
        for (const Schema::Table& table : Schema::tables())
            Db::exec(target, QStringLiteral("DELETE FROM ") + table.name);
        for (const Schema::Table& table : Schema::tables()) {
            copyRows(source, target, table);
            // Both counts are taken before the commit; the target's includes the new rows because
            // it is read on the connection that wrote them.
            const qint64 rows = count(source, table.name);
            const qint64 copied = count(target, table.name);
            if (rows != copied)
                throw DbError(
                    table.name,
                    QStringLiteral("文件中有 %1 条记录，服务器上有 %2 条").arg(rows).arg(copied));
            report.longValues += compareLongValues(source, target, table);
            report.rows += rows;
            report.counted << table.name + QStringLiteral(": ") + QString::number(rows);
        }
        // Nothing is kept on the target before this point; a refusal or a DbError above leaves
        // without reaching it.
        transaction.commit();
    } catch (const DbError& e) {
        report.error = e.message();
        // Totals of tables that had already passed are cleared, so a failed copy does not report
        // rows that were not kept.
        report.counted.clear();
        report.rows = 0;
        report.longValues = 0;
    }
    return report;
}

int runCommand(const QString& file, const ConnectionSettings::Choice& choice)
{
    using ConnectionSettings::say;
    if (const QString unusable = ConnectionSettings::serverRequired(choice); !unusable.isEmpty()) {
        say(unusable);
        return 1;
    }
    if (!QFileInfo(file).isFile()) {
        say(QStringLiteral("没有数据库文件：") + file);
        return 1;
    }
    // With this a mistyped name is reported as an error and does not create a new, empty database.
    Db::OpenOptions existingOnly;
    existingOnly.createIfMissing = false;
    const QString sourceName = QStringLiteral("copy-source");
    const QString targetName = QStringLiteral("copy-target");
    // An empty reason means success here and below, so each step runs only if the one before it
    // worked, and the first failure is the one shown.
    QString reason = Db::openNamed(sourceName, file, existingOnly);
    if (reason.isEmpty())
        reason = Db::openNamedServer(targetName, choice.server, existingOnly);
    Report report;
    if (reason.isEmpty()) {
        say(QStringLiteral("正在把 ") + file + QStringLiteral(" 复制到 ") +
            choice.server.describe());
        // The two QSqlDatabase handles are temporaries that end with this statement. Qt wants no
        // handle left in use when a connection is removed, so do not keep them in variables that
        // outlive it.
        report = copy(QSqlDatabase::database(sourceName), QSqlDatabase::database(targetName));
        reason = report.error;
    }
    // Reached after failure too; the message is already held in reason, so closing the connections
    // does not lose it.
    Db::closeNamed(sourceName);
    Db::closeNamed(targetName);
    if (!reason.isEmpty()) {
        say(QStringLiteral("没有复制：") + reason);
        return 1;
    }
    for (const QString& line : report.counted)
        say(QStringLiteral("  ") + line);
    say(QStringLiteral("复制完成：%1 条记录，%2 个长二进制值逐字节核对无误。")
            .arg(report.rows)
            .arg(report.longValues));
    return 0;
}

} // namespace ServerCopy
