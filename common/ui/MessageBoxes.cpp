#include "common/ui/MessageBoxes.h"

#include "common/util/Messages.h"

#include <QApplication>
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

class WidgetBackend : public Messages::Backend
{
public:
    void show(const QString& text, const QString& title, Messages::Icon icon) override
    {
        // Every message also goes to the log, so that what a user was told can
        // be found again after a failure.
        qCInfo(messagesLog).noquote() << title << text;
        QMessageBox box(toQt(icon), title, text, QMessageBox::Ok, QApplication::activeWindow());
        box.exec();
    }

    bool ask(const QString& text, const QString& title) override
    {
        qCInfo(messagesLog).noquote() << title << text;
        QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No,
                        QApplication::activeWindow());
        box.setDefaultButton(QMessageBox::Yes);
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
