#include "examdesk/kaoshi.h"

kaoshi::kaoshi(QWidget* parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("kaoshi"));
    setWindowTitle(QStringLiteral("Zelbrin考试系统"));
}
