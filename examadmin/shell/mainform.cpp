#include "examadmin/shell/mainform.h"

#include "common/app/frmSplash.h"

mainform::mainform(QWidget* parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("mainform"));
    setWindowTitle(frmSplash::productTitle());
    resize(1024, 700);
}
