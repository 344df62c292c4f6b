#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

// The function windows the main window opens, by window name. A window that
// is not part of the program yet has no factory, and the menu entries and
// buttons that stand for it stay disabled.
namespace WindowCatalog {

using Factory = std::function<QWidget*(QWidget* parent)>;

// The factory of the named window, or an empty function.
Factory factory(const QString& windowName);

// The names of every window that has a factory.
QStringList names();

inline bool exists(const QString& windowName)
{
    return bool(factory(windowName));
}

} // namespace WindowCatalog
