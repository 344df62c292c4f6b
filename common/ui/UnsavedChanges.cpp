/*
 * Decides whether a window may close, and detects changes by comparing field values rather than by
 * tracking edits. Snapshot::take() stores the values of the window's input fields under a key for
 * each; differs() reads them again in the same way and compares the two tables. A value changed
 * and then changed back therefore counts as unchanged. The result is meant for allowClose(), which
 * asks the user and runs the save.
 */
#include "common/ui/UnsavedChanges.h"

#include "common/util/Messages.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace UnsavedChanges {

bool allowClose(bool changed, const std::function<bool()>& save)
{
    if (!changed)
        return true;
    switch (Messages::askYesNoCancel(QStringLiteral("保存修改吗？"))) {
    case Messages::Answer::Yes:
        // A failed save keeps the window open, so the typed text is not lost.
        return save();
    case Messages::Answer::No:
        return true;
    case Messages::Answer::Cancel:
        break;
    }
    return false;
}

namespace {

// A cell being edited in a list belongs to the list, not to the fields.
bool insideList(const QWidget* w, const QWidget* window)
{
    for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
        if (qobject_cast<const QAbstractItemView*>(p))
            return true;
    return false;
}

// A key that tells the fields apart: the name, or the place among its kind.
QString keyOf(const QWidget* w, int index)
{
    // The number keeps two fields of the same name apart: a third child named "Text1" gets
    // "Text1#3", one without a name "#3".
    return w->objectName().isEmpty() ? QStringLiteral("#%1").arg(index)
                                     : w->objectName() + QStringLiteral("#%1").arg(index);
}

} // namespace

QHash<QString, QVariant> Snapshot::read(const QWidget* window)
{
    QHash<QString, QVariant> values;
    int index = 0;
    for (const QWidget* w : window->findChildren<QWidget*>()) {
        // Counts every child, skipped ones too, so a key depends on the place among all children.
        // Widgets added or removed between take() and differs() shift the later keys and show up
        // as a difference.
        ++index;
        // A drop-down calendar or list is a window of its own.
        if (w->window() != window || insideList(w, window))
            continue;
        if (const auto* line = qobject_cast<const QLineEdit*>(w)) {
            // The line field inside an editable combo box is left out, as the box's currentText()
            // covers it.
            if (!line->isReadOnly() && !qobject_cast<const QComboBox*>(line->parentWidget()))
                values.insert(keyOf(w, index), line->text());
        } else if (const auto* list = qobject_cast<const QComboBox*>(w)) {
            values.insert(keyOf(w, index), list->currentText());
        } else if (const auto* lines = qobject_cast<const QPlainTextEdit*>(w)) {
            if (!lines->isReadOnly())
                values.insert(keyOf(w, index), lines->toPlainText());
        } else if (const auto* rich = qobject_cast<const QTextEdit*>(w)) {
            // HTML rather than plain text, so a change of format alone counts too.
            if (!rich->isReadOnly())
                values.insert(keyOf(w, index), rich->toHtml());
        } else if (const auto* box = qobject_cast<const QAbstractButton*>(w)) {
            if (box->isCheckable())
                values.insert(keyOf(w, index), box->isChecked());
        }
    }
    return values;
}

void Snapshot::take(const QWidget* window)
{
    m_values = read(window);
}

bool Snapshot::differs(const QWidget* window) const
{
    // Before the first take() the stored table is empty, so any field that counts makes this true.
    return read(window) != m_values;
}

} // namespace UnsavedChanges
