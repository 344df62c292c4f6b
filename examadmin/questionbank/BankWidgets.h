#pragma once

#include <QString>

#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// Small pieces the question-bank windows build their fields from.
namespace BankWidgets {

// A one-line text field named after its column.
QLineEdit* textField(const char* name, QWidget* parent);

// A drop-down list that also takes typed text, named after its column.
QComboBox* valueList(const char* name, QWidget* parent);

// A command button named as the window calls it (Command1 ...).
QPushButton* command(const char* name, const QString& text, QWidget* parent);

// The check box that switches a search filter on.
QCheckBox* checkBox(const char* name, const QString& text, QWidget* parent);

// The filter's text when its box is ticked, else no filter.
std::optional<QString> ticked(const QCheckBox* box, const QString& text);

// A caption right-aligned before its field.
QLabel* caption(const QString& text, QWidget* parent);

// Fills the list with the named column of every row of the reference table
// (grades, subjects, exam types) in the order they were entered, selecting
// the first; an empty table leaves the preset text in the field.
void fillFromTable(QComboBox* list, const QString& table, const QString& column,
                   const QString& preset = QString());

} // namespace BankWidgets
