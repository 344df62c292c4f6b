#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class DataGrid;
class QHBoxLayout;
class QLabel;
class QPushButton;

// The windows of examadmin other than the login. Each exists at most once:
// opening it again brings the same window forward. They are owned by the
// main window, stay above it and close with it; a closed window is deleted
// and opening it again makes a new one.
namespace AdminWindows {

// The window that owns the others (the main window); nullptr before it exists.
QWidget* owner();
void setOwner(QWidget* window);

// The open window of that name, or nullptr.
QWidget* find(const QString& name);

// Shows the window of that name, making it with the factory (given the
// owner as parent) when it is not open, and brings it to the front without
// blocking. The factory's window gets the name as its objectName.
QWidget* open(const QString& name, const std::function<QWidget*(QWidget* parent)>& factory);

// The same for a window class whose objectName is its class name.
template <class Window> Window* open()
{
    return static_cast<Window*>(
        open(QString::fromLatin1(Window::staticMetaObject.className()),
             [](QWidget* parent) -> QWidget* { return new Window(parent); }));
}

template <class Window> Window* find()
{
    return qobject_cast<Window*>(find(QString::fromLatin1(Window::staticMetaObject.className())));
}

// Makes a plain widget a window of the program: its own frame above its
// parent. The Escape key runs the window's close command.
void makeWindow(QWidget* window, const std::function<void()>& closeCommand);

// Enter (Return or the keypad's Enter) in each of the fields moves the
// focus on as Tab does.
void enterMovesFocus(std::initializer_list<QWidget*> fields);

// A window's note under its fields (Label1, wrapped), and its row of
// buttons at the right.
QLabel* note(QWidget* window, const QString& text);
QHBoxLayout* buttonRow(std::initializer_list<QPushButton*> buttons);

// The "删除" of a window's list: asks "您确认删除当前纪录吗？" and deletes the
// grid's current row; nothing happens on an empty list or without a current
// row. A row the database refuses to delete (changed or deleted elsewhere
// since the list was read) is reported; false then.
bool deleteCurrentRow(DataGrid* grid);

} // namespace AdminWindows
