/*
 * Passes the paper of the current row to the question editor or to printing, by copying its
 * columns out of the recordset. Both ways first ask hasCurrent and do nothing without a paper.
 */
#include "examadmin/questionbank/PaperHandOver.h"

#include "common/db/Recordset.h"
#include "common/ui/DataGrid.h"
#include "examadmin/questionbank/inputshiti.h"
#include "examadmin/shell/AdminWindows.h"
#include "examadmin/shell/PaperPrinting.h"

#include <QLineEdit>

namespace PaperHandOver {

bool hasCurrent(const Recordset& papers, const DataGrid* list)
{
    // Both halves are needed: a set can have rows while the list has no current one, which shows
    // as a negative row.
    return papers.RecordCount() > 0 && list->currentRow() >= 0;
}

void openEditor(const Recordset& paper, const DataGrid* list)
{
    if (!hasCurrent(paper, list))
        return;
    inputshiti* editor = AdminWindows::open<inputshiti>();
    editor->shitimiaoshu->setText(paper.Fields(QStringLiteral("shitimiaoshu")).toString());
    editor->kebie->setText(paper.Fields(QStringLiteral("timukebie")).toString());
    editor->shitimuluid->setText(paper.Fields(QStringLiteral("id")).toString());
    editor->nianji->setText(paper.Fields(QStringLiteral("kaoshinianji")).toString());
    // Comes last, when the editor's fields already name the paper whose questions it is to show.
    editor->MyConndb();
}

void openPrinting(const Recordset& paper, const DataGrid* list)
{
    if (!hasCurrent(paper, list) || !PaperPrinting::available())
        return;
    PaperPrinting::open(paper.Fields(QStringLiteral("id")).toString(),
                        paper.Fields(QStringLiteral("shitimiaoshu")).toString());
}

} // namespace PaperHandOver
