/*
 * Keeps the message in a dynamic property of the field itself, where show() writes it, of() reads
 * it and clear() empties it together with the colour and tool tip.
 */
#include "common/ui/FieldMessage.h"

#include <QLineEdit>
#include <QPalette>
#include <QToolTip>
#include <QWidget>

namespace FieldMessage {
namespace {

const char kProperty[] = "fieldMessage";
const char kWatched[] = "fieldMessageWatched";

} // namespace

// The message should not be empty, since clear() takes an empty one to mean that nothing is shown
// and leaves the colour.
void show(QWidget* field, const QString& message, bool takeFocus)
{
    QPalette colours = field->palette();
    colours.setColor(QPalette::Base, QColor(0xff, 0xe0, 0xe0));
    field->setPalette(colours);
    field->setToolTip(message);
    field->setProperty(kProperty, message);
    if (takeFocus)
        field->setFocus(Qt::OtherFocusReason);
    if (auto* line = qobject_cast<QLineEdit*>(field)) {
        if (takeFocus)
            line->selectAll();
        // Typing again takes the message away.
        if (!line->property(kWatched).toBool()) {
            // Marks the line as connected, so repeated messages do not add further connections.
            line->setProperty(kWatched, true);
            QObject::connect(line, &QLineEdit::textEdited, line, [line] { clear(line); });
        }
    }
    if (field->isVisible())
        QToolTip::showText(field->mapToGlobal(QPoint(0, field->height())), message, field, QRect(),
                           8000);
}

void clear(QWidget* field)
{
    if (of(field).isEmpty())
        return;
    // An empty palette gives the field back the colours it inherits.
    field->setPalette(QPalette());
    field->setToolTip(QString());
    field->setProperty(kProperty, QString());
    if (QToolTip::isVisible())
        QToolTip::hideText();
}

QString of(const QWidget* field)
{
    return field->property(kProperty).toString();
}

} // namespace FieldMessage
