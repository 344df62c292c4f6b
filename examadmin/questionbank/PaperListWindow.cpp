#include "examadmin/questionbank/PaperListWindow.h"

#include "examadmin/questionbank/BankWidgets.h"
#include "examadmin/questionbank/inputshiti.h"
#include "examadmin/shell/AdminWindows.h"
#include "examadmin/shell/PaperPrinting.h"

#include <QLineEdit>
#include <QPushButton>

void PaperListWindow::makeListAndCommands(const QList<GridColumn>& leading,
                                          const QList<GridColumn>& trailing,
                                          const QStringList& captions)
{
    DataGrid1 = new DataGrid(this);
    DataGrid1->setObjectName(QStringLiteral("DataGrid1"));
    DataGrid1->setColumns(
        leading +
        QList<GridColumn>{{QStringLiteral("考试年级"), QStringLiteral("kaoshinianji")},
                          {QStringLiteral("出题老师"), QStringLiteral("chutilaoshi")},
                          {QStringLiteral("考试级别"), QStringLiteral("kaoshijibie")},
                          {QStringLiteral("出题时间"), QStringLiteral("chutishijian")},
                          {QStringLiteral("题目科别"), QStringLiteral("timukebie")},
                          {QStringLiteral("考试类型"), QStringLiteral("kaoshileixing")},
                          {QStringLiteral("总分数"), QStringLiteral("zongfenshu")}} +
        trailing);
    QPushButton** commands[] = {&Command1, &Command2, &Command3, &Command4, &Command5};
    for (int i = 0; i < 5; ++i)
        *commands[i] = BankWidgets::command(
            QStringLiteral("Command%1").arg(i + 1).toLatin1().constData(), captions.value(i), this);
    Command4->setEnabled(PaperPrinting::available());

    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command3, &QPushButton::clicked, this, &PaperListWindow::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &PaperListWindow::Command4_Click);
    connect(Command5, &QPushButton::clicked, this, &QWidget::close);
}

bool PaperListWindow::hasCurrent() const
{
    return m_papers && m_papers->RecordCount() > 0 && DataGrid1->currentRow() >= 0;
}

void PaperListWindow::Command3_Click()
{
    if (!hasCurrent())
        return;
    inputshiti* editor = AdminWindows::open<inputshiti>();
    editor->shitimiaoshu->setText(m_papers->Fields(QStringLiteral("shitimiaoshu")).toString());
    editor->kebie->setText(m_papers->Fields(QStringLiteral("timukebie")).toString());
    editor->shitimuluid->setText(m_papers->Fields(QStringLiteral("id")).toString());
    editor->nianji->setText(m_papers->Fields(QStringLiteral("kaoshinianji")).toString());
    editor->MyConndb();
}

void PaperListWindow::Command4_Click()
{
    if (!hasCurrent() || !PaperPrinting::available())
        return;
    PaperPrinting::open(m_papers->Fields(QStringLiteral("id")).toString(),
                        m_papers->Fields(QStringLiteral("shitimiaoshu")).toString());
}
