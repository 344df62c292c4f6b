#pragma once

#include <QString>

// Numbers typed into and shown in text fields.
namespace NumberText {

// A typed number: the longest number at the start of the text after leading
// blanks (sign, digits, a decimal point, an exponent); a text that does not
// begin with a number reads 0.
double read(const QString& text);

// True when the whole text, blanks around it aside, is one number ("85",
// " .5", "-1", "85.5"); false for "八十", "85分" and the empty text.
bool isNumber(const QString& text);

// A stored number as a field shows it: a leading blank when it is not
// negative, no zero before the decimal point, the shortest form
// (3 -> " 3", 0.5 -> " .5", -0.25 -> "-.25").
QString show(double value);

} // namespace NumberText
