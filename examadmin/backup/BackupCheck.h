#pragma once

#include <QList>
#include <QString>

#include <functional>

// What a backup holds, as checked: the schema version and every table's
// rows. A backup or a restore is only called done when its check passed.
struct TableCount
{
    QString table;
    qint64 rows = 0;
};

struct BackupCheck
{
    QString error;    // empty when the check passed
    int version = -1; // the schema version the copy holds
    QList<TableCount> counts;

    bool ok() const { return error.isEmpty(); }
    qint64 totalRows() const;
    qint64 rowsOf(const QString& table) const; // -1 when the table is not counted
    // The first table whose count differs from `other`'s, as a sentence;
    // empty when both hold the same tables with the same counts.
    QString differenceFrom(const BackupCheck& other) const;
    // "试题: 120" lines, in the schema's order, each table by its caption.
    QStringList lines() const;
};

// What a table holds, in the user's words ("试题", "考试成绩").
QString tableCaption(const QString& table);

// How far long work has come: pages or steps done of the whole.
using BackupProgress = std::function<void(qint64 done, qint64 total)>;
