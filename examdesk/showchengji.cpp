/*
 * Builds a dialog around one centred line of text and starts its closing timer in the constructor.
 * The label and the timer are children of the dialog and are deleted with it.
 */
#include "examdesk/showchengji.h"

#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

showchengji::showchengji(const QString& text, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("showchengji"));
    setWindowTitle(QStringLiteral("考试成绩"));
    Label1 = new QLabel(text, this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont font = Label1->font();
    font.setPointSize(font.pointSize() + 6);
    Label1->setFont(font);
    Label1->setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 30, 40, 30);
    layout->addWidget(Label1);

    closeTimer = new QTimer(this);
    closeTimer->setObjectName(QStringLiteral("Timer1"));
    closeTimer->setSingleShot(true);
    closeTimer->setInterval(5000);
    connect(closeTimer, &QTimer::timeout, this, &QDialog::close);
    // The interval counts from construction, not from show(), and the timeout arrives only while
    // an event loop runs.
    closeTimer->start();
}
