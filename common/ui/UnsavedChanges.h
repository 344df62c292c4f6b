#pragma once

#include <QHash>
#include <QString>
#include <QVariant>

#include <functional>

class QWidget;

// Closing a window with unsaved changes asks first: "保存修改吗？" with
// 是 (save, and close only when the save succeeded), 否 (drop the changes
// and close) and 取消 (stay, with everything as typed).
namespace UnsavedChanges {

// True when the window may close. Asks only when `changed`.
bool allowClose(bool changed, const std::function<bool()>& save);

// What a window's fields hold at one moment (line fields, lists, text
// boxes, check boxes; read-only fields and grid cells left out), so that a
// later look tells whether the user changed anything since.
class Snapshot
{
public:
    void take(const QWidget* window);
    bool differs(const QWidget* window) const;

private:
    static QHash<QString, QVariant> read(const QWidget* window);
    QHash<QString, QVariant> m_values;
};

} // namespace UnsavedChanges
