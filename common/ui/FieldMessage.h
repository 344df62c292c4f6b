#pragma once

#include <QString>

class QWidget;

// A message at a field: the field turns red, the message shows beside it
// (and stays as its tool tip) until the user types there again. Used when a
// typed value is refused, so that the user sees which field and why.
namespace FieldMessage {

// Shows the message at the field; with takeFocus, puts the focus there and
// selects what was typed.
void show(QWidget* field, const QString& message, bool takeFocus = true);
// Takes the message away again.
void clear(QWidget* field);
// The message the field shows (empty when none).
QString of(const QWidget* field);

} // namespace FieldMessage
