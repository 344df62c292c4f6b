#pragma once

class QLineEdit;
class QWidget;

// The read-only fields that windows fill from the database.
namespace ReadOnlyField {

// A field the user reads and cannot change. A text longer than the field
// shows its beginning, where reading starts (a plain field would show its
// end after every new text).
QLineEdit* make(QWidget* parent, const char* objectName);

// Makes the field wide enough for one of the system's 18-digit numbers.
void holdWholeIds(QLineEdit* field);

} // namespace ReadOnlyField
