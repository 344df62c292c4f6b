#include "common/ui/MessageBoxes.h"

#include "common/util/Messages.h"

#include <QApplication>
#include <QGridLayout>
#include <QLoggingCategory>
#include <QMessageBox>

namespace {

Q_LOGGING_CATEGORY(messagesLog, "exam.messages")

QMessageBox::Icon toQt(Messages::Icon icon)
{
    switch (icon) {
    case Messages::Icon::Information:
        return QMessageBox::Information;
    case Messages::Icon::Warning:
        return QMessageBox::Warning;
    case Messages::Icon::Critical:
        return QMessageBox::Critical;
    case Messages::Icon::Question:
        return QMessageBox::Question;
    case Messages::Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

// A message box is as wide as its text; a short message under the program's
// long title would have the window manager cut the title. The box is made
// wide enough for its title and the title bar's buttons.
void makeRoomForTitle(QMessageBox& box)
{
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid)
        return;
    QFont font = box.font();
    font.setBold(true);
    const int width = qMin(QFontMetrics(font).horizontalAdvance(box.windowTitle()) + 120, 900);
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

class WidgetBackend : public Messages::Backend
{
public:
    void show(const QString& text, const QString& title, Messages::Icon icon) override
    {
        // Every message also goes to the log, so that what a user was told can
        // be found again after a failure.
        qCInfo(messagesLog).noquote() << title << text;
        QMessageBox box(toQt(icon), title, text, QMessageBox::Ok, QApplication::activeWindow());
        makeRoomForTitle(box);
        box.exec();
    }

    bool ask(const QString& text, const QString& title) override
    {
        qCInfo(messagesLog).noquote() << title << text;
        QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No,
                        QApplication::activeWindow());
        box.setDefaultButton(QMessageBox::Yes);
        makeRoomForTitle(box);
        return box.exec() == QMessageBox::Yes;
    }

    Messages::Answer askYesNoCancel(const QString& text, const QString& title) override
    {
        qCInfo(messagesLog).noquote() << title << text;
        QMessageBox box(QMessageBox::Question, title, text,
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                        QApplication::activeWindow());
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::Cancel);
        makeRoomForTitle(box);
        switch (box.exec()) {
        case QMessageBox::Yes:
            return Messages::Answer::Yes;
        case QMessageBox::No:
            return Messages::Answer::No;
        default:
            return Messages::Answer::Cancel;
        }
    }
};

} // namespace

namespace MessageBoxes {
void install()
{
    Messages::setBackend(std::make_unique<WidgetBackend>());
}
} // namespace MessageBoxes
