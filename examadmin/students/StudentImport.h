#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

// A roster brought in from a spreadsheet, an Excel workbook (.xlsx, its
// first sheet) or saved as CSV: read, checked row by row against itself and
// the database, and written as one step.
//
// A CSV file is UTF-8 or GBK (whichever the bytes read as). The first row
// is a header row
// naming the columns by the captions of the record editor ("学号ID：",
// "姓名", "年级：" ...; the colon may be left out). A row is refused when its
// student number is missing, repeats an earlier row's or belongs to a
// student already stored, or when a date does not read as a date. A list
// value that its list lacks (a new class, a new native place) is accepted
// and added to the list when the rows are written.
namespace StudentImport {

struct Row
{
    int line = 0;        // the row's line in the file (the header is line 1)
    QVariantHash values; // column -> value, as stored
    QString reason;      // why the row is refused; empty when accepted
};

struct Preview
{
    QString encoding;            // "UTF-8", "GBK" or "Excel 工作簿"
    QStringList columns;         // the student columns the header names, in file order
    QStringList unknownHeadings; // headings that name no field; their cells are ignored
    QString problem;             // a reason the whole file cannot be used; empty when it can
    QList<Row> accepted;
    QList<Row> refused;
};

// The text of the file's bytes: UTF-8 when they are valid UTF-8 (a byte
// order mark is dropped), GBK otherwise. `encoding` gets the name used.
QString decode(const QByteArray& bytes, QString* encoding = nullptr);

// The records of CSV text: fields separated by commas, quoted fields may
// hold commas, quotes ("") and line breaks; empty lines are skipped.
QList<QStringList> parseCsv(const QString& text);

// The student column a heading names, or an empty text.
QString columnOf(const QString& heading);

// A date as spreadsheets write it: 2008-09-01, 2008/9/1, 2008.9.1,
// 20080901, 2008年9月1日, with or without a time. Invalid when it does not
// read.
QDateTime readDate(const QString& text);

// The values a student gets where the file names no column for them: the
// record editor's first status (在读) and the first day of the school year
// (1 September) as the day of entry.
QVariantHash defaults();

// Reads and checks the file's bytes (a workbook or CSV) against the
// students stored. Columns
// the file lacks that have defaults are added to `columns` with them.
Preview check(const QByteArray& bytes);

// Writes the accepted rows and the list values they add, in one
// transaction: all of them or, on any failure, none (DbError is thrown).
// progress(done, total) is called now and then; it returns false to stop,
// and then nothing is written. Returns false when stopped.
bool write(const QList<Row>& rows, const std::function<bool(int, int)>& progress = {});

} // namespace StudentImport
