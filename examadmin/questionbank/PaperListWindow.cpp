/*
 * Builds the list and buttons that the paper windows share and carries out the commands that act
 * on the current paper. A derived window calls makeListAndCommands once, puts its papers in
 * m_papers and supplies the first two commands itself. The other handlers check hasCurrent, read
 * the paper's columns from m_papers and pass them to the editor, printing, export or import. The
 * recordset's current row therefore has to follow the row chosen in the list.
 */
#include "examadmin/questionbank/PaperListWindow.h"

#include "common/ui/FileDialogs.h"
#include "common/util/Messages.h"
#include "examadmin/exchange/QuestionExchange.h"
#include "examadmin/exchange/daorushiti.h"
#include "examadmin/questionbank/BankWidgets.h"
#include "examadmin/questionbank/inputshiti.h"
#include "examadmin/shell/AdminWindows.h"
#include "examadmin/shell/PaperPrinting.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

// Creates the widgets and connects them but puts them in no layout; placing them is left to the
// derived window. DataGrid1 is null until this has run.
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
    // Holds the addresses of the member pointers, so the loop can fill the members themselves: i =
    // 0 sets Command1 to a button named "Command1" with the first caption.
    QPushButton** commands[] = {&Command1, &Command2, &Command3, &Command4, &Command5};
    for (int i = 0; i < 5; ++i)
        *commands[i] = BankWidgets::command(
            QStringLiteral("Command%1").arg(i + 1).toLatin1().constData(), captions.value(i), this);
    Command4->setEnabled(PaperPrinting::available());
    daochu = BankWidgets::command("daochu", QStringLiteral("导出试题(&E)..."), this);
    daoru = BankWidgets::command("daoru", QStringLiteral("导入试题(&I)..."), this);

    // The first two handlers are pure virtual here, so these clicks end in the derived window's
    // own versions.
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command3, &QPushButton::clicked, this, &PaperListWindow::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &PaperListWindow::Command4_Click);
    connect(Command5, &QPushButton::clicked, this, &QWidget::close);
    connect(daochu, &QPushButton::clicked, this, &PaperListWindow::daochu_Click);
    connect(daoru, &QPushButton::clicked, this, &PaperListWindow::daoru_Click);
}

bool PaperListWindow::hasCurrent() const
{
    // m_papers is tested first because it stays null until the derived window has opened its
    // papers.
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
    // The editor may be one that was already open on another paper, so all four fields are
    // replaced before this call.
    editor->MyConndb();
}

void PaperListWindow::Command4_Click()
{
    if (!hasCurrent() || !PaperPrinting::available())
        return;
    PaperPrinting::open(m_papers->Fields(QStringLiteral("id")).toString(),
                        m_papers->Fields(QStringLiteral("shitimiaoshu")).toString());
}

// Asks for a file name, exports, then reports either the problem or the number of questions
// written. Cancelling the dialog ends it without a message.
void PaperListWindow::daochu_Click()
{
    if (!hasCurrent())
        return;
    const QString title = m_papers->Fields(QStringLiteral("shitimiaoshu")).toString();
    QString path = FileDialogs::getSaveFileName(
        this, QStringLiteral("导出试题"),
        QStringLiteral("Moodle XML 试题文件 (*.xml);;GIFT 文本试题文件 (*.txt *.gift)"));
    if (path.isEmpty())
        return;
    // A name typed without an ending becomes XML: "paper" turns into "paper.xml", while
    // "paper.gift" stays as it is. This has to come before formatOf, which picks the format from
    // the finished path.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".xml");
    const QuestionExchange::Exported done = QuestionExchange::exportPaper(
        m_papers->Fields(QStringLiteral("id")).toString(), path, QuestionExchange::formatOf(path));
    if (!done.problem.isEmpty()) {
        // The two-argument arg fills both places in one pass, so a "%2" inside the path itself is
        // not replaced.
        Messages::show(QStringLiteral("文件 %1 无法写入：%2").arg(path, done.problem), QString(),
                       Messages::Icon::Warning);
        return;
    }
    QString text = QStringLiteral("已经把试卷“%1”的 %2 道试题导出到 %3。")
                       .arg(title)
                       .arg(done.questions)
                       .arg(path);
    // Added only when pictures were dropped, so a complete export gets the short message.
    if (done.picturesLeftOut > 0)
        text += QStringLiteral("\nGIFT 是纯文本格式，不能带图片和文字格式：%1 张图片没有导出。"
                               "要带图片，请导出为 Moodle XML（.xml）。")
                    .arg(done.picturesLeftOut);
    Messages::show(text);
}

void PaperListWindow::daoru_Click()
{
    if (!hasCurrent())
        return;
    // The import window gets the id, description, grade and subject of the paper before MyConndb
    // is called, as with the question editor.
    daorushiti* import = AdminWindows::open<daorushiti>();
    import->paper = {m_papers->Fields(QStringLiteral("id")).toString(),
                     m_papers->Fields(QStringLiteral("shitimiaoshu")).toString(),
                     m_papers->Fields(QStringLiteral("kaoshinianji")).toString(),
                     m_papers->Fields(QStringLiteral("timukebie")).toString()};
    import->MyConndb();
}
