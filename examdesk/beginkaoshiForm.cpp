/*
 * Builds the modal sign-in dialog and records how it ended. Each of the two buttons sets the
 * outcome twice, in m_confirmed and in the process-wide ProcessValues::SignInConfirmed, and then
 * closes the dialog. kaoshi::load() runs the dialog with exec(), tests the process-wide flag, and
 * reads the two numbers while the dialog object still exists.
 */
#include "examdesk/beginkaoshiForm.h"

#include "common/app/ProcessValues.h"
#include "common/ui/ListFill.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

beginkaoshiForm::beginkaoshiForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("beginkaoshiForm"));
    setWindowTitle(QStringLiteral("开始考试"));
    setModal(true);

    Label3 = new QLabel(this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setText(QStringLiteral("Zelbrin考试系统"));
    QFont titleFont = Label3->font();
    titleFont.setPointSize(titleFont.pointSize() + 6);
    titleFont.setBold(true);
    Label3->setFont(titleFont);
    Label3->setAlignment(Qt::AlignCenter);

    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text2 = new QLineEdit(this);
    Text2->setObjectName(QStringLiteral("Text2"));
    // Sends the key presses of Text2 through eventFilter() before the field handles them.
    Text2->installEventFilter(this);
    Command1 = new QPushButton(QStringLiteral("确认"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command2 = new QPushButton(QStringLiteral("放弃"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    // Enter in a field must not trigger a default button: it moves the focus.
    Command1->setAutoDefault(false);
    Command2->setAutoDefault(false);

    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("学号："), Text1);
    fields->addRow(QStringLiteral("试卷号："), Text2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 20, 28, 20);
    layout->setSpacing(14);
    layout->addWidget(Label3);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    setMinimumWidth(440);

    setTabOrder(Text1, Text2);
    setTabOrder(Text2, Command1);
    setTabOrder(Command1, Command2);

    connect(Command1, &QPushButton::clicked, this, &beginkaoshiForm::confirm);
    connect(Command2, &QPushButton::clicked, this, &beginkaoshiForm::giveUp);
    // Reset for every new dialog: closing by Escape or the title bar runs neither confirm() nor
    // giveUp(), so a true left by an earlier sign-in would otherwise count as a confirmation.
    ProcessValues::SignInConfirmed = false;
}

QString beginkaoshiForm::studentNumber() const
{
    // The text is returned as typed, neither trimmed nor checked; an empty field gives an empty
    // string.
    return Text1->text();
}

QString beginkaoshiForm::paperNumber() const
{
    return Text2->text();
}

bool beginkaoshiForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Text2 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Key_Return is the main key and Key_Enter the one on the number pad, so both have to be
        // tested.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            EnterAsTab(key);
            // Returning true ends the event here, so neither the field nor the dialog handles the
            // same key again.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void beginkaoshiForm::confirm()
{
    m_confirmed = true;
    // Set before accept(), so the flag is already right when exec() returns to the caller.
    ProcessValues::SignInConfirmed = true;
    accept();
}

void beginkaoshiForm::giveUp()
{
    m_confirmed = false;
    ProcessValues::SignInConfirmed = false;
    reject();
}
