#pragma once

#include <QSize>

class QCoreApplication;
class QScreen;
class QWidget;

// Every window of the program opens within the screen it opens on: no
// larger than the screen's free room (the window manager's title bar and
// borders included), so that its title bar buttons and
// its bottom buttons can be reached on the exam rooms' 1024x768 screens.
// Windows shown maximized or full screen are left as they are.
namespace WindowsFitScreen {

// Room that the window manager's frame around a window takes: borders and
// the title bar.
inline constexpr QSize kFrame(16, 48);

// The largest size a window may have on that screen (the primary screen
// for none).
QSize roomOn(const QScreen* screen);

// Shrinks the window to the room of its screen when it is larger (never
// below its minimum size).
void fit(QWidget* window);

// Fits every window of the program when it is first shown; installing
// twice is harmless.
void install(QCoreApplication* app);

} // namespace WindowsFitScreen
