#pragma once

class DataGrid;
class Recordset;

// What both paper windows do with the paper of their list's current row.
namespace PaperHandOver {

// True when the list shows a paper and one of its rows is current.
bool hasCurrent(const Recordset& papers, const DataGrid* list);

// Shows the question editor (reusing an open one) on the questions of the
// list's current paper; nothing without one.
void openEditor(const Recordset& papers, const DataGrid* list);

// Shows paper printing for the list's current paper, when that window is
// part of the program; nothing without a current paper.
void openPrinting(const Recordset& papers, const DataGrid* list);

} // namespace PaperHandOver
