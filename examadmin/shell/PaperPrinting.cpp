#include "examadmin/shell/PaperPrinting.h"

namespace PaperPrinting {

bool available()
{
    return false;
}

void open(const QString& paperId, const QString& title)
{
    Q_UNUSED(paperId)
    Q_UNUSED(title)
}

} // namespace PaperPrinting
