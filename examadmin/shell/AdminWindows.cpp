#include "examadmin/shell/AdminWindows.h"

#include "common/db/DbError.h"
#include "common/db/Recordset.h"
#include "common/ui/DataGrid.h"
#include "common/ui/ListFill.h"
#include "common/ui/WindowsFitScreen.h"
#include "common/util/Messages.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>

namespace AdminWindows {
namespace {

struct Registry
{
    QPointer<QWidget> owner;
    QHash<QString, QPointer<QWidget>> open;
};

Registry& registry()
{
    static Registry r;
    return r;
}

// Turns Enter into Tab in the fields it watches.
class EnterAsTabFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                EnterAsTab(key);
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

// A new window opens no larger than the screen's free room (its frame and
// title bar included), centred over the main window, inside its screen:
// the frame that the window manager puts around it too, so that its title
// bar and its bottom edge stay on the screen.
void placeOverOwner(QWidget* window)
{
    QWidget* main = registry().owner;
    const QScreen* room = main ? main->screen() : QGuiApplication::primaryScreen();
    if (room)
        window->resize(window->size().boundedTo(
            WindowsFitScreen::roomOn(room).expandedTo(window->minimumSize())));
    if (!main || !main->isVisible())
        return;
    // The new window gets the frame the main window has; before the window
    // manager has framed the main window, the room a frame usually takes.
    QSize frameExtra = main->frameGeometry().size() - main->size();
    if (frameExtra.isEmpty())
        frameExtra = WindowsFitScreen::kFrame;
    QRect frame(QPoint(0, 0), window->size() + frameExtra);
    frame.moveCenter(main->frameGeometry().center());
    if (const QScreen* screen = main->screen()) {
        const QRect area = screen->availableGeometry();
        frame.moveRight(qMin(frame.right(), area.right()));
        frame.moveBottom(qMin(frame.bottom(), area.bottom()));
        frame.moveLeft(qMax(frame.left(), area.left()));
        frame.moveTop(qMax(frame.top(), area.top()));
    }
    window->move(frame.topLeft());
}

} // namespace

QWidget* owner()
{
    return registry().owner;
}

void setOwner(QWidget* window)
{
    registry().owner = window;
}

QWidget* find(const QString& name)
{
    QPointer<QWidget> window = registry().open.value(name);
    return window.data();
}

QWidget* open(const QString& name, const std::function<QWidget*(QWidget* parent)>& factory)
{
    QWidget* window = find(name);
    if (!window) {
        window = factory(owner());
        window->setObjectName(name);
        window->setAttribute(Qt::WA_DeleteOnClose);
        registry().open.insert(name, window);
        placeOverOwner(window);
    }
    if (window->isMinimized())
        window->showNormal();
    else
        window->show();
    window->raise();
    window->activateWindow();
    return window;
}

void makeWindow(QWidget* window, const std::function<void()>& closeCommand)
{
    window->setWindowFlag(Qt::Window);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), window);
    escape->setContext(Qt::WindowShortcut);
    QObject::connect(escape, &QShortcut::activated, window, closeCommand);
}

void enterMovesFocus(std::initializer_list<QWidget*> fields)
{
    for (QWidget* field : fields)
        field->installEventFilter(new EnterAsTabFilter(field));
}

bool deleteCurrentRow(DataGrid* grid)
{
    const RecordsetPtr rows = grid->recordset();
    if (!rows || rows->RecordCount() == 0 || grid->currentRow() < 0)
        return true;
    if (!Messages::ask(QStringLiteral("您确认删除当前纪录吗？")))
        return true;
    try {
        grid->deleteCurrentRow();
    } catch (const DbError& error) {
        Messages::show(error.message(QStringLiteral("没有删除")), QString(),
                       Messages::Icon::Warning);
        return false;
    }
    return true;
}

QLabel* note(QWidget* window, const QString& text)
{
    auto* label = new QLabel(text, window);
    label->setObjectName(QStringLiteral("Label1"));
    label->setWordWrap(true);
    return label;
}

QHBoxLayout* buttonRow(std::initializer_list<QPushButton*> buttons)
{
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    for (QPushButton* button : buttons)
        row->addWidget(button);
    return row;
}

} // namespace AdminWindows
