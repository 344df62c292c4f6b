#pragma once

#include <QList>
#include <QString>

// The tables and columns of the database, as the programs use them. Creating
// the database and the record sets' typing of values both read this list.
namespace Schema {

enum class Kind {
    Text,     // a string; empty text and Null both occur
    Number,   // a floating-point value
    Flag,     // the integers 0 and 1
    DateTime, // stored as "yyyy-MM-dd HH:mm:ss"
    Binary,   // long binary: RTF documents, sounds, pictures
};

struct Column
{
    QString name;
    Kind kind;
};

struct Table
{
    QString name;
    QList<Column> columns;
    QList<QString> indexedColumns; // the columns windows look rows up by
};

const QList<Table>& tables();

// The row version of a table that has long binary columns: a number every
// write of a record set raises by one. The write check compares it, so a
// picture, text or sound saved by someone else since the row was read is
// noticed without reading those values with lists.
inline QString rowVersionColumn()
{
    return QStringLiteral("banben");
}
bool hasLongBinary(const Table& table);

// The table of that name (compared without regard to case), or nullptr.
const Table* table(const QString& name);

// The column of a table (compared without regard to case), or nullptr.
const Column* column(const Table& table, const QString& name);

// The text a date-time is stored as, and its reading back.
QString dateTimeFormat();

} // namespace Schema
