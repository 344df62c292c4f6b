#pragma once

#include "common/db/Recordset.h"
#include "common/ui/RecordsetModel.h"

#include <QString>

#include <functional>

// Writes rows of a record set as an Excel workbook (.xlsx): one sheet, the
// headings of the grid's columns in the first row, then one row per record;
// numbers as numbers, dates as dates, texts as texts.
namespace StudentExport {

// Returns an empty text on success, else the reason the file was not
// written. progress(done, total) is called now and then; returning false
// stops the export and leaves no file.
QString writeXlsx(const QString& path, Recordset& rows, const QList<GridColumn>& columns,
                  const std::function<bool(int, int)>& progress = {});

} // namespace StudentExport
