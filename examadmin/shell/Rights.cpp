/*
 * Converts between one flag per area and the stored rights text, with captions() fixing the order
 * in both directions.
 */
#include "examadmin/shell/Rights.h"

namespace Rights {

QStringList captions()
{
    return {questionBank(), students(), staff(), backOffice(), system(), examRoom()};
}

QStringList menuCaptions()
{
    return {questionBank(), students(), backOffice(), system()};
}

QString text(const QList<bool>& granted)
{
    const QStringList all = captions();
    QString out;
    // Stops at the shorter list. The flags true, false, true give "/考题管理/员工设置".
    for (int i = 0; i < all.size() && i < granted.size(); ++i)
        if (granted.at(i))
            out += QLatin1Char('/') + all.at(i);
    return out;
}

QList<bool> granted(const QString& rightsText)
{
    QList<bool> out;
    for (const QString& caption : captions())
        out << grants(rightsText, caption);
    return out;
}

bool grants(const QString& rightsText, const QString& caption)
{
    // A string contains the empty string, so an empty caption must be ruled out first.
    return !caption.isEmpty() && rightsText.contains(caption, Qt::CaseSensitive);
}

} // namespace Rights
