#include "common/ui/ReadOnlyField.h"

#include <QLineEdit>

namespace ReadOnlyField {

QLineEdit* make(QWidget* parent, const char* objectName)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(objectName));
    edit->setReadOnly(true);
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit] { edit->setCursorPosition(0); });
    return edit;
}

void holdWholeIds(QLineEdit* field)
{
    // The digits, the frame and the text margins of the style.
    field->setMinimumWidth(field->fontMetrics().horizontalAdvance(QString(18, QLatin1Char('0'))) +
                           24);
}

} // namespace ReadOnlyField
