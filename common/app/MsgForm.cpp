/*
 * Puts up a small notice and gets it painted although the caller is about to block the event loop;
 * BusyNotice ties its showing and closing to a scope.
 */
#include "common/app/MsgForm.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

MsgForm::MsgForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("MsgForm"));
    setWindowTitle(QStringLiteral("信息"));
    auto* label = new QLabel(QStringLiteral("正在处理......"), this);
    label->setObjectName(QStringLiteral("Label1"));
    label->setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 24, 32, 24);
    layout->addWidget(label);
    setFixedSize(sizeHint().expandedTo(QSize(260, 90)));
}

void MsgForm::showNow()
{
    show();
    raise();
    repaint();
    // Leaves user input out, so a click cannot start another action in the middle of this one.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

BusyNotice::BusyNotice(QWidget* parent) : m_form(new MsgForm(parent))
{
    // Closing deletes the form. The QPointer turns null if it goes earlier, for example with its
    // parent, and the destructor then does nothing.
    m_form->setAttribute(Qt::WA_DeleteOnClose);
    m_form->showNow();
}

BusyNotice::~BusyNotice()
{
    if (m_form)
        m_form->close();
}
