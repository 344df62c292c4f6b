/*
 * Opens the paper-printing window, or reuses the open one, and overwrites its id and title fields,
 * replacing whatever they held.
 */
#include "examadmin/shell/PaperPrinting.h"

#include "examadmin/grading/printshijuan.h"
#include "examadmin/shell/AdminWindows.h"

#include <QLineEdit>

namespace PaperPrinting {

bool available()
{
    return true;
}

void open(const QString& paperId, const QString& title)
{
    printshijuan* window = AdminWindows::open<printshijuan>();
    window->shijuanid->setText(paperId);
    window->shijuanbiaoti->setText(title);
}

} // namespace PaperPrinting
