#pragma once

#include <QString>

class QLineEdit;

// A score typed by a teacher must be a number: "八十" or "85分" would be
// stored as 0 (or 85) without a word, a wrong result reported as saved.
namespace ScoreInput {

// What is wrong with the typed score (empty when it is a number).
QString problem(const QString& typed);

// True when the field holds a number; otherwise says so at the field, puts
// the focus there and returns false.
bool confirm(QLineEdit* field);

} // namespace ScoreInput
