#pragma once

#include "common/db/Recordset.h"
#include "common/ui/RecordsetModel.h"

#include <QList>
#include <QString>

// The results list as an Excel workbook (.xlsx) for the school office: one
// sheet with the grid's headings in its first row and one row per result,
// numbers as numbers and date-times as dates.
namespace ResultsWorkbook {

// Writes the rows of the set under the columns; an empty text on success,
// else the reason to show.
QString write(const QString& path, const Recordset& rows, const QList<GridColumn>& columns);

} // namespace ResultsWorkbook
