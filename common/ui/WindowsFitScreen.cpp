#include "common/ui/WindowsFitScreen.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QWidget>

namespace WindowsFitScreen {
namespace {

const char* const kFitted = "windowFittedToScreen";

bool isPlainWindow(const QWidget* w)
{
    if (!w->isWindow())
        return false;
    switch (w->windowType()) {
    case Qt::Popup:
    case Qt::ToolTip:
    case Qt::SplashScreen:
    case Qt::Desktop:
        return false;
    default:
        return !(w->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen));
    }
}

class Filter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Once, before it first appears: later sizes are the user's.
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* w = static_cast<QWidget*>(watched);
            if (isPlainWindow(w) && !w->property(kFitted).toBool()) {
                w->setProperty(kFitted, true);
                fit(w);
            }
        }
        return false;
    }
};

} // namespace

QSize roomOn(const QScreen* screen)
{
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    return screen->availableGeometry().size() - kFrame;
}

void fit(QWidget* window)
{
    // Only the size: where a window goes is its opener's choice (the
    // management program's windows open over its main window) or else the
    // window manager's, which keeps a window that fits on the screen.
    const QScreen* screen = window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QSize room = roomOn(screen).expandedTo(window->minimumSize());
    if (window->width() > room.width() || window->height() > room.height())
        window->resize(window->size().boundedTo(room));
}

void install(QCoreApplication* app)
{
    const QString name = QStringLiteral("WindowsFitScreen");
    if (app->findChild<QObject*>(name, Qt::FindDirectChildrenOnly))
        return;
    auto* filter = new Filter(app);
    filter->setObjectName(name);
    app->installEventFilter(filter);
}

} // namespace WindowsFitScreen
