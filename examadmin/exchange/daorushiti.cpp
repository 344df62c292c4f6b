/*
 * Lets the user pick a question file, see what it holds and then store it in the paper. The state
 * is m_path and m_preview: loadFile fills them, showPreview draws both tables from them and sets
 * whether the import button can be pressed, and daoru_Click passes the accepted questions to
 * addToPaper. A successful import empties the accepted list, so a file has to be loaded again
 * before another import.
 */
#include "examadmin/exchange/daorushiti.h"

#include "common/app/ProcessValues.h"
#include "common/db/DbError.h"
#include "common/ui/FileDialogs.h"
#include "common/ui/ImportPreview.h"
#include "common/util/Clock.h"
#include "common/util/Messages.h"
#include "examadmin/exchange/RichTextHtml.h"
#include "examadmin/shell/AdminWindows.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

QTableWidget* previewTable(const char* name, const QStringList& headings, QWidget* parent)
{
    QTableWidget* table = ImportPreview::table(name, parent);
    table->setColumnCount(int(headings.size()));
    table->setHorizontalHeaderLabels(headings);
    return table;
}

void setRow(QTableWidget* table, int row, const QStringList& cells)
{
    // The table takes ownership of the items and deletes the ones they replace. Its row count must
    // be set beforehand, as setItem ignores cells outside the table.
    for (int c = 0; c < cells.size(); ++c)
        table->setItem(row, c, new QTableWidgetItem(cells.at(c)));
}

QString marks(double value)
{
    // Ten significant digits without trailing zeros: 5 shows as "5", 2.5 as "2.5", and a sum such
    // as 0.1 + 0.2 as "0.3".
    return QString::number(value, 'g', 10);
}

// Counts the text and all six choices, shown or not. No pictures gives an empty cell instead of a
// 0.
QString pictures(const QuestionContent& q)
{
    int count = RichTextHtml::pictureCount(q.shitineirong);
    for (const QByteArray& choice : q.xuanze)
        count += RichTextHtml::pictureCount(choice);
    return count ? QString::number(count) : QString();
}

QString rightAnswer(const QuestionContent& q)
{
    if (!QuestionExchange::isChoice(q.shitileixing)) {
        // The answer is put on one line, as it has to fit a table cell.
        const QString answer = q.wendatizhengquedaan.simplified();
        return answer.size() > 40 ? answer.left(40) + QStringLiteral("…") : answer;
    }
    // The letters follow the choice's place: right choices 0 and 2 give "AC". A choice question
    // without a right one gives an empty text.
    QString letters;
    for (int i = 0; i < 6; ++i)
        if (q.zhengque[i])
            letters += QChar(QLatin1Char('A' + i));
    return letters;
}

} // namespace

daorushiti::daorushiti(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("daorushiti"));
    setWindowTitle(QStringLiteral("导入试题"));
    AdminWindows::makeWindow(this, [this] { close(); });

    shijuan = new QLabel(this);
    shijuan->setObjectName(QStringLiteral("shijuan"));
    xuanzewenjian = new QPushButton(QStringLiteral("选择文件..."), this);
    xuanzewenjian->setObjectName(QStringLiteral("xuanzewenjian"));
    wenjian = new QLabel(QStringLiteral("请选择 Moodle XML 试题文件（.xml，可以带图片）或 GIFT "
                                        "文本试题文件（.txt、.gift）。"),
                         this);
    wenjian->setObjectName(QStringLiteral("wenjian"));
    wenjian->setWordWrap(true);
    // Headings here and cells in showPreview are matched by position alone, so a column added or
    // moved in one needs the same change in the other.
    jieshou = previewTable("jieshou",
                           {QStringLiteral("序号"), QStringLiteral("试题类型"),
                            QStringLiteral("本题总得分"), QStringLiteral("图片"),
                            QStringLiteral("试题内容"), QStringLiteral("正确答案")},
                           this);
    jujue = previewTable(
        "jujue", {QStringLiteral("序号"), QStringLiteral("不能导入的原因"), QStringLiteral("试题")},
        this);
    daoru = new QPushButton(QStringLiteral("导入(&I)"), this);
    daoru->setObjectName(QStringLiteral("daoru"));
    // Stays off until showPreview finds at least one accepted question.
    daoru->setEnabled(false);
    tuichu = new QPushButton(QStringLiteral("ESC退出"), this);
    tuichu->setObjectName(QStringLiteral("tuichu"));

    auto* commands = new QHBoxLayout;
    commands->addStretch(1);
    commands->addWidget(daoru);
    commands->addWidget(tuichu);
    ImportPreview::layOut(this, shijuan, xuanzewenjian, wenjian, jieshou,
                          QStringLiteral("将要导入的试题"), jujue, QStringLiteral("不能导入的试题"),
                          commands);
    resize(900, 600);

    connect(xuanzewenjian, &QPushButton::clicked, this, &daorushiti::xuanzewenjian_Click);
    connect(daoru, &QPushButton::clicked, this, &daorushiti::daoru_Click);
    connect(tuichu, &QPushButton::clicked, this, &QWidget::close);
}

void daorushiti::MyConndb()
{
    shijuan->setText(
        QStringLiteral("导入到试卷：%1（试卷号 %2）").arg(paper.shitimiaoshu, paper.id));
    // Drawing an empty preview clears both tables and turns the import button off, so questions
    // read for one paper cannot be stored in another by a stale click.
    m_path.clear();
    m_preview = {};
    showPreview();
}

void daorushiti::xuanzewenjian_Click()
{
    const QString path = FileDialogs::getOpenFileName(
        this, QStringLiteral("导入试题"),
        QStringLiteral("试题文件 (*.xml *.txt *.gift);;Moodle XML (*.xml);;GIFT (*.txt *.gift)"));
    // Cancelling the dialog gives an empty path and leaves the current preview in place.
    if (!path.isEmpty())
        loadFile(path);
}

void daorushiti::loadFile(const QString& path)
{
    m_path = path;
    // The old preview is replaced even if reading fails: a file that cannot be opened gives an
    // empty one, so the earlier file's questions cannot be imported under the new name.
    m_preview = QuestionExchange::readFile(path, QuestionExchange::formatOf(path));
    // Drawn before the message, so the tables already match the new file while the message is
    // open.
    showPreview();
    if (!m_preview.problem.isEmpty())
        Messages::show(m_preview.problem, QString(), Messages::Icon::Warning);
}

void daorushiti::showPreview()
{
    jieshou->setRowCount(int(m_preview.accepted.size()));
    for (int r = 0; r < m_preview.accepted.size(); ++r) {
        const QuestionContent& q = m_preview.accepted.at(r);
        // This number counts the accepted questions, while the refused table shows the place in
        // the file. With the second of three questions refused, the rows here are 1 and 2 and the
        // refused row says 2.
        setRow(jieshou, r,
               {QString::number(r + 1), q.shitileixing, marks(q.zongdefen), pictures(q),
                QuestionExchange::titleOf(q.shitineirong), rightAnswer(q)});
    }
    jujue->setRowCount(int(m_preview.refused.size()));
    for (int r = 0; r < m_preview.refused.size(); ++r) {
        const QuestionExchange::Refused& refused = m_preview.refused.at(r);
        setRow(jujue, r, {QString::number(refused.number), refused.reason, refused.title});
    }
    // Widths are taken from the contents, so both tables have to be filled first.
    for (QTableWidget* table : {jieshou, jujue})
        table->resizeColumnsToContents();
    // Without a path the label keeps its text, which in a new window is the hint on file types.
    if (!m_path.isEmpty())
        wenjian->setText(QStringLiteral("%1：可以导入 %2 道试题，不能导入 %3 道。")
                             .arg(m_path)
                             .arg(m_preview.accepted.size())
                             .arg(m_preview.refused.size()));
    daoru->setEnabled(!m_preview.accepted.isEmpty());
}

void daorushiti::daoru_Click()
{
    // The button already requires accepted questions, but not a paper; the slot is also public and
    // can be called without the button.
    if (m_preview.accepted.isEmpty() || paper.id.isEmpty())
        return;
    // Taken now because the list is emptied before the closing messages need the number.
    const int count = int(m_preview.accepted.size());
    // Asked only when something was refused. Declining returns with the preview untouched, so the
    // import can still be started later.
    if (!m_preview.refused.isEmpty() &&
        !Messages::ask(QStringLiteral("有 %1 道试题不能导入（见“不能导入的试题”）。"
                                      "只导入其余的 %2 道试题吗？")
                           .arg(m_preview.refused.size())
                           .arg(count)))
        return;
    try {
        // The server time is fetched once, so all questions of an import carry the same time.
        // After a DbError the accepted list is still there and the user can try again.
        QuestionExchange::addToPaper(paper, m_preview.accepted, ProcessValues::CurrentUserName,
                                     Clock::GetServerTime());
    } catch (const DbError& error) {
        Messages::show(error.message(QStringLiteral("本次导入没有写入任何试题")), QString(),
                       Messages::Icon::Warning);
        return;
    }
    // The same file again would add the questions a second time.
    m_preview.accepted.clear();
    // Has to come before the label is set, since showPreview writes its own summary there, now
    // with 0 questions to import. The refused ones stay listed.
    showPreview();
    wenjian->setText(QStringLiteral("%1：已经导入 %2 道试题。").arg(m_path).arg(count));
    Messages::show(
        QStringLiteral("已经把 %1 道试题导入试卷“%2”。").arg(count).arg(paper.shitimiaoshu));
}
