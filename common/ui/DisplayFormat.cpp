/*
 * Turns stored values into display text: text() chooses the conversion by the column's kind, and
 * numberText() and dateTimeText() apply the format or a default form. A number or date-time
 * column's value that does not convert is shown as its own text. A pattern that decimalsOf()
 * rejects counts as no pattern.
 */
#include "common/ui/DisplayFormat.h"

#include <QDateTime>

#include <cmath>

namespace DisplayFormat {

// Both sides of the first point may hold only 0 and #, and the side before it may not be empty:
// 0.00 gives 2 and 0. gives 0, while .00 and 0.0.0 give -1.
int decimalsOf(const QString& format)
{
    const QString f = format.trimmed();
    if (f.isEmpty())
        return -1;
    const qsizetype point = f.indexOf(QLatin1Char('.'));
    const QString whole = point < 0 ? f : f.left(point);
    const QString fraction = point < 0 ? QString() : f.mid(point + 1);
    auto onlyDigitMarks = [](const QString& s) {
        for (const QChar c : s)
            if (c != QLatin1Char('0') && c != QLatin1Char('#'))
                return false;
        return true;
    };
    if (whole.isEmpty() || !onlyDigitMarks(whole) || !onlyDigitMarks(fraction))
        return -1;
    return int(fraction.size());
}

QString number(double value, int decimals)
{
    QString text = QString::number(value, 'f', decimals);
    // -0.00 is 0.00: a rounded tiny negative value shows no sign.
    if (text.startsWith(QLatin1Char('-'))) {
        // -0.004 at two decimals prints as -0.00 and loses its sign; -0.006 prints as -0.01 and
        // keeps it.
        bool allZero = true;
        for (const QChar c : QStringView(text).mid(1))
            if (c != QLatin1Char('0') && c != QLatin1Char('.'))
                allZero = false;
        if (allZero)
            text.remove(0, 1);
    }
    return text;
}

namespace {

QString shortestNumber(double value)
{
    if (!std::isfinite(value))
        return QString();
    // Whole values below 1e15 print through an integer, which also turns -0.0 into 0; others get
    // 15 digits, so 0.1 + 0.2 shows as 0.3.
    if (value == std::floor(value) && std::fabs(value) < 1e15)
        return QString::number(static_cast<long long>(value));
    return QString::number(value, 'g', 15);
}

QString numberText(const QVariant& value, const QString& format)
{
    bool ok = false;
    const double v = value.toDouble(&ok);
    if (!ok)
        return value.toString();
    const int decimals = decimalsOf(format);
    return decimals >= 0 ? number(v, decimals) : shortestNumber(v);
}

QString dateTimeText(const QVariant& value, const QString& format)
{
    QDateTime dt;
    if (value.typeId() == QMetaType::QDateTime)
        dt = value.toDateTime();
    else if (value.typeId() == QMetaType::QDate)
        dt = value.toDate().startOfDay();
    else
        return value.toString(); // a text the database held that is no date-time
    if (!dt.isValid())
        return QString();
    if (!format.isEmpty())
        return dt.toString(format);
    return dt.time() == QTime(0, 0) ? dt.toString(QStringLiteral("yyyy-MM-dd"))
                                    : dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace

QString text(const QVariant& value, Schema::Kind kind, const QString& format)
{
    // Tested before the switch, since a null flag would otherwise read as 0 and show 否.
    if (!value.isValid() || value.isNull())
        return QString();
    switch (kind) {
    case Schema::Kind::Number:
        return numberText(value, format);
    case Schema::Kind::Flag:
        return value.toInt() != 0 ? QStringLiteral("是") : QStringLiteral("否");
    case Schema::Kind::DateTime:
        return dateTimeText(value, format);
    case Schema::Kind::Binary:
        return QString();
    case Schema::Kind::Text:
        break;
    }
    return value.toString();
}

} // namespace DisplayFormat
