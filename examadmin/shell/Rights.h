#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The rights text of a teacher account (teacher.qx): for every granted area,
// in a fixed order, a "/" followed by the area's caption. An area counts as
// granted when its caption occurs anywhere in the text, so other words in
// the text are ignored.
namespace Rights {

// The six areas, in the order of the rights boxes.
QStringList captions();

// The four areas that show a top-level menu of the main window, in menu order.
QStringList menuCaptions();

inline QString questionBank()
{
    return QStringLiteral("考题管理");
}
inline QString students()
{
    return QStringLiteral("学生管理");
}
inline QString staff()
{
    return QStringLiteral("员工设置");
}
inline QString backOffice()
{
    return QStringLiteral("后台管理");
}
inline QString system()
{
    return QStringLiteral("系统管理");
}
// The room monitor alone, so that a proctor can watch the room without
// reaching the question bank. Its entry stands in the menu "考题管理", which
// is shown for either right.
inline QString examRoom()
{
    return QStringLiteral("考场监控");
}

// The text for the granted areas, one flag per caption in captions() order.
QString text(const QList<bool>& granted);

// One flag per caption: whether the text grants it.
QList<bool> granted(const QString& rightsText);

// Whether the text grants the area (exact characters, anywhere in the text).
bool grants(const QString& rightsText, const QString& caption);

} // namespace Rights
