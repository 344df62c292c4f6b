#pragma once

#include "common/db/Recordset.h"

class QComboBox;
class QWidget;

// Appends the named column of every row of the record set to the list and
// selects the list's first entry. An empty set leaves the list as it was.
// The set is left after its last row.
void FillListFromRecordset(QComboBox* list, Recordset& rs, const QString& column);

// Enter (key code 13, or Qt's Return and Enter keys) moves the focus on as
// the Tab key would; any other key does nothing.
void EnterAsTab(int keyCode);
