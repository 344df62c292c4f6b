/*
 * Runs a modal dialog that adds questions found in the bank to the paper being edited, one per
 * click. The constructor copies the editor's position into the hidden field paixu, which then
 * serves as a running counter: each addition reads it, works out the next position and writes that
 * back. The paper's id is instead read from the editor's field at each click.
 */
#include "examadmin/questionbank/chaxuntimubingtianjia.h"

#include "common/ui/DataGrid.h"
#include "common/util/NumberText.h"
#include "examadmin/questionbank/BankWidgets.h"
#include "examadmin/questionbank/QuestionBank.h"
#include "examadmin/questionbank/QuestionRules.h"
#include "examadmin/questionbank/QuestionSearchPanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

chaxuntimubingtianjia::chaxuntimubingtianjia(QLineEdit* editorPaixu, QLineEdit* editorShitimuluid,
                                             QWidget* parent)
    : QDialog(parent), m_editorPaper(editorShitimuluid)
{
    setObjectName(QStringLiteral("chaxuntimubingtianjia"));
    setWindowTitle(QStringLiteral("查询题目"));
    setModal(true);

    search = new QuestionSearchPanel(this);
    paixu = new QLineEdit(this);
    paixu->setObjectName(QStringLiteral("paixu"));
    paixu->setVisible(false);
    paixu->setText(editorPaixu ? editorPaixu->text() : QString());
    Command2 =
        BankWidgets::command("Command2", QStringLiteral("添加当前题目到当前编辑的试卷中"), this);
    Command2->setEnabled(false);
    // Push buttons in a QDialog are auto-default, so Enter in an input could press one; switched
    // off here and for Command3.
    Command2->setAutoDefault(false);
    Command3 = BankWidgets::command("Command3", QStringLiteral("退出"), this);
    Command3->setAutoDefault(false);
    Label1 = new QLabel(QStringLiteral("数据处理完毕！"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setStyleSheet(QStringLiteral("color: #c00000;"));
    Label1->setVisible(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Label1);
    buttons->addStretch(1);
    buttons->addWidget(Command2);
    buttons->addWidget(Command3);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(search, 1);
    layout->addLayout(buttons);
    resize(900, 560);

    Timer1 = new QTimer(this);
    // Runs without pause and is not restarted by an addition, so Label1 shows for up to two
    // seconds: added 1.5 seconds after a tick, it disappears after about 0.5.
    Timer1->setInterval(2000);
    Timer1->start();

    // A later search without results does not disable the button again, so Command2_Click tests
    // the set itself.
    connect(search, &QuestionSearchPanel::searched, this, [this](int found) {
        if (found > 0)
            Command2->setEnabled(true);
    });
    connect(Command2, &QPushButton::clicked, this, &chaxuntimubingtianjia::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &QDialog::accept);
    connect(Timer1, &QTimer::timeout, this, &chaxuntimubingtianjia::Timer1_Timer);
}

void chaxuntimubingtianjia::Command2_Click()
{
    const RecordsetPtr found = search->results();
    if (!found || found->RecordCount() == 0 || found->isBOF() || found->isEOF())
        return;
    const double position = QuestionRules::positionAfter(NumberText::read(paixu->text()));
    QuestionBank::addToPaper(*found, m_editorPaper ? m_editorPaper->text() : QString(), position);
    // Comes after addToPaper, so the counter moves on only when that call has returned normally.
    paixu->setText(QuestionRules::numberText(position));
    Label1->setVisible(true);
}

void chaxuntimubingtianjia::Timer1_Timer()
{
    Label1->setVisible(false);
}
