#pragma once

#include "common/db/Schema.h"

#include <QString>
#include <QVariant>

// How grids and printed reports show a stored value as text.
namespace DisplayFormat {

// The text of a value of a column of that kind. Null shows as empty text.
//
// format, when not empty, chooses the form:
// - numbers: a pattern of zeros with an optional point, "0" for whole numbers,
//   "0.00" for two decimals (the count of zeros after the point is the count
//   of decimals; the value is rounded);
// - date-times: a QDateTime pattern such as "yyyy/MM/dd".
// Without a format, numbers show in their shortest form (85, 85.5), date-times
// as "yyyy-MM-dd" when they fall on midnight and "yyyy-MM-dd HH:mm:ss"
// otherwise, flags as "是" or "否", long binary values as nothing.
QString text(const QVariant& value, Schema::Kind kind, const QString& format = QString());

// A number with that many decimals.
QString number(double value, int decimals);

// The count of decimals a number pattern asks for ("0" -> 0, "0.00" -> 2),
// or -1 when the text is no number pattern.
int decimalsOf(const QString& format);

} // namespace DisplayFormat
