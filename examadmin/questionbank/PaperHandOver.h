#pragma once

class Recordset;

// What both paper windows do with the paper of their list's current row.
namespace PaperHandOver {

// Shows the question editor (reusing an open one) on the paper's questions.
void openEditor(const Recordset& paper);

// Shows paper printing for the paper, when that window is part of the program.
void openPrinting(const Recordset& paper);

} // namespace PaperHandOver
