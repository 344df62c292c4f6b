/*
 * Converts typed text to numbers and back. A single scanner finds the leading number and where it
 * stops: read() uses the value, isNumber() the stopping place. show() writes a form that the
 * scanner accepts again, with its leading blank and bare decimal point.
 */
#include "common/util/NumberText.h"

#include <cmath>

namespace NumberText {
namespace {

// The leading number of the text, as read() reads it; `end` is set to where
// the number stops (-1 when there is none).
double scan(const QString& text, int& end)
{
    end = -1;
    int i = 0;
    const int n = int(text.size());
    while (i < n && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t')))
        ++i;
    const int start = i;
    auto isDigit = [&](int k) {
        return k < n && text[k] >= QLatin1Char('0') && text[k] <= QLatin1Char('9');
    };

    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        ++i;
    int digits = 0;
    while (isDigit(i)) {
        ++i;
        ++digits;
    }
    // The point counts only with a digit on at least one side, so "." alone is no number.
    if (i < n && text[i] == QLatin1Char('.')) {
        int j = i + 1;
        int fraction = 0;
        while (isDigit(j)) {
            ++j;
            ++fraction;
        }
        if (digits + fraction > 0) {
            i = j;
            digits += fraction;
        }
    }
    if (digits == 0)
        return 0.0;
    end = i;
    // An exponent counts only when digits follow it.
    if (i < n && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        // Looks ahead without moving i: "2e" stops before the "e", so it reads 2 but isNumber() is
        // false.
        int j = i + 1;
        if (j < n && (text[j] == QLatin1Char('+') || text[j] == QLatin1Char('-')))
            ++j;
        if (isDigit(j)) {
            while (isDigit(j))
                ++j;
            i = j;
        }
    }
    bool ok = false;
    const double value = text.mid(start, i - start).toDouble(&ok);
    // A number too large for a double, such as "1e999", counts as no number at all.
    if (!ok || !std::isfinite(value)) {
        end = -1;
        return 0.0;
    }
    return value;
}

} // namespace

double read(const QString& text)
{
    int end = -1;
    return scan(text, end);
}

bool isNumber(const QString& text)
{
    int end = -1;
    scan(text, end);
    return end >= 0 && text.mid(end).trimmed().isEmpty();
}

QString show(double value)
{
    // Negative zero compares equal as well, so it never shows a minus sign.
    if (value == 0.0)
        return QStringLiteral(" 0");
    // Fifteen digits hide binary rounding: 0.1 + 0.2 shows as " .3".
    QString digits = QString::number(std::fabs(value), 'g', 15).toUpper();
    if (digits.startsWith(QLatin1String("0.")))
        digits.remove(0, 1);
    return (value < 0 ? QStringLiteral("-") : QStringLiteral(" ")) + digits;
}

} // namespace NumberText
