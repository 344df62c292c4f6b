/*
 * Puts one event filter on the application, so key presses pass through it before the widget they
 * are meant for; Enter on a focused button becomes a click, and other events go on untouched.
 */
#include "common/ui/EnterPressesButton.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QToolButton>

namespace EnterPressesButton {
namespace {

class Filter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            return false;
        // The keypad's Enter carries KeypadModifier, which must not count as a held modifier.
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        if (mods != Qt::NoModifier)
            return false;
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (!button || (!qobject_cast<QPushButton*>(button) && !qobject_cast<QToolButton*>(button)))
            return false;
        if (!button->hasFocus() || !button->isEnabled() || !button->isVisible())
            return false;
        // Holding the key down clicks once; the repeats are still consumed below, so they do not
        // reach a dialog's default button.
        if (!key->isAutoRepeat())
            button->click();
        return true;
    }
};

} // namespace

void install(QCoreApplication* app)
{
    const QString name = QStringLiteral("EnterPressesButton");
    // The filter is a named child of the application, which is how a second call finds it.
    if (app->findChild<QObject*>(name, Qt::FindDirectChildrenOnly))
        return;
    auto* filter = new Filter(app);
    filter->setObjectName(name);
    app->installEventFilter(filter);
}

} // namespace EnterPressesButton
