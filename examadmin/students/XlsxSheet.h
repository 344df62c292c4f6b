#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The first sheet of an Excel workbook (.xlsx) as rows of cell texts, as a
// spreadsheet shows them: texts as written (a student number "0015005"
// keeps its zeros), whole numbers without a decimal point, cells formatted
// as dates as "2008-09-01" (with the time when it has one), TRUE/FALSE.
// Empty rows are left out; cells missing in a row are empty texts.
namespace XlsxSheet {

// True when the bytes begin as a zip package does (a workbook, not CSV).
bool looksLikeWorkbook(const QByteArray& bytes);

// The rows of the first sheet; an empty list with `problem` set when the
// bytes are no workbook or a part of it cannot be read.
QList<QStringList> firstSheet(const QByteArray& bytes, QString* problem);

} // namespace XlsxSheet
