/*
 * Imports students from a spreadsheet file in two steps, a preview and then the write. loadFile()
 * has the file read and checked and keeps the outcome in m_preview, from which showPreview() fills
 * both tables, the summary line and the state of the import button. daoru_Click() then writes the
 * accepted rows of that same m_preview without reading the file again. Each change to m_preview
 * must be followed by showPreview(), or the window offers rows that are no longer there.
 */
#include "examadmin/students/daoruxuesheng.h"

#include "common/db/DbError.h"
#include "common/db/IncomingFile.h"
#include "common/ui/DisplayFormat.h"
#include "common/ui/FileDialogs.h"
#include "common/ui/ImportPreview.h"
#include "common/util/Messages.h"
#include "examadmin/shell/AdminWindows.h"
#include "examadmin/students/StudentFields.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Gives the field's label without its closing full-width colon, so "学号：" heads its column as "学号".
// A column without a field is headed by its own name.
QString headingOf(const QString& column)
{
    const StudentFields::Field* f = StudentFields::byColumn(column);
    QString label = f ? f->label : column;
    if (label.endsWith(QChar(0xFF1A)))
        label.chop(1);
    return label;
}

// For display only: the import writes the values in m_preview, so nothing shortened here reaches
// the database.
QString cellText(const QVariant& value)
{
    // Midnight is taken to mean a date without a time, so 2008-09-01 00:00:00 shows as
    // "2008-09-01".
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().time() == QTime(0, 0)
                   ? value.toDateTime().toString(QStringLiteral("yyyy-MM-dd"))
                   : value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // Uses the default of six significant digits, without trailing zeros: 86.50 shows as "86.5".
    if (value.typeId() == QMetaType::Double)
        return QString::number(value.toDouble());
    return value.toString();
}

// Fills the table with the rows: the line, the reason when asked for, then
// the values of the columns.
void fill(QTableWidget* table, const QList<StudentImport::Row>& rows, const QStringList& columns,
          bool withReason)
{
    QStringList headings{QStringLiteral("行")};
    if (withReason)
        headings << QStringLiteral("不能导入的原因");
    for (const QString& c : columns)
        headings << headingOf(c);
    // Removes the previous file's cells and headings. The column count has to be set before the
    // labels, which only go to existing columns.
    table->clear();
    table->setColumnCount(int(headings.size()));
    table->setHorizontalHeaderLabels(headings);
    table->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        const StudentImport::Row& row = rows.at(r);
        // Counts on across the optional reason, so the cells keep the order in which the headings
        // were built: line, reason, columns.
        int c = 0;
        table->setItem(r, c++, new QTableWidgetItem(QString::number(row.line)));
        if (withReason)
            table->setItem(r, c++, new QTableWidgetItem(row.reason));
        // A row without a value for some column yields an invalid QVariant, which shows as an
        // empty cell.
        for (const QString& column : columns)
            table->setItem(r, c++, new QTableWidgetItem(cellText(row.values.value(column))));
    }
    table->resizeColumnsToContents();
}

} // namespace

daoruxuesheng::daoruxuesheng(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("daoruxuesheng"));
    setWindowTitle(QStringLiteral("导入学生"));
    AdminWindows::makeWindow(this, [this] { close(); });

    xuanzewenjian = new QPushButton(QStringLiteral("选择文件..."), this);
    xuanzewenjian->setObjectName(QStringLiteral("xuanzewenjian"));
    wenjian = new QLabel(
        QStringLiteral("请选择 Excel 工作簿（.xlsx，读第一张工作表）或从电子表格另存的 CSV 文件"
                       "（UTF-8 或 GBK），第一行写各列的名称。"),
        this);
    wenjian->setObjectName(QStringLiteral("wenjian"));
    wenjian->setWordWrap(true);
    jieshou = ImportPreview::table("jieshou", this);
    jujue = ImportPreview::table("jujue", this);
    tiaoguo = new QCheckBox(QStringLiteral("跳过不能导入的行"), this);
    tiaoguo->setObjectName(QStringLiteral("tiaoguo"));
    jindu = new QProgressBar(this);
    jindu->setObjectName(QStringLiteral("jindu"));
    jindu->setValue(0);
    daoru = new QPushButton(QStringLiteral("导入"), this);
    daoru->setObjectName(QStringLiteral("daoru"));
    // Nothing can be imported until showPreview() finds accepted rows.
    daoru->setEnabled(false);
    tuichu = new QPushButton(QStringLiteral("ESC退出"), this);
    tuichu->setObjectName(QStringLiteral("tuichu"));

    auto* commands = new QHBoxLayout;
    commands->addWidget(tiaoguo);
    commands->addWidget(jindu, 1);
    commands->addWidget(daoru);
    commands->addWidget(tuichu);
    ImportPreview::layOut(this, nullptr, xuanzewenjian, wenjian, jieshou,
                          QStringLiteral("将要导入的学生"), jujue, QStringLiteral("不能导入的行"),
                          commands);
    resize(1000, 680);

    connect(xuanzewenjian, &QPushButton::clicked, this, &daoruxuesheng::xuanzewenjian_Click);
    connect(daoru, &QPushButton::clicked, this, &daoruxuesheng::daoru_Click);
    connect(tuichu, &QPushButton::clicked, this, &QWidget::close);
}

void daoruxuesheng::xuanzewenjian_Click()
{
    const QString path = FileDialogs::getOpenFileName(
        this, QStringLiteral("导入学生"), QStringLiteral("电子表格 (*.xlsx *.csv *.txt)"));
    // An empty path means the dialog was cancelled; the preview on screen then stays.
    if (!path.isEmpty())
        loadFile(path);
}

void daoruxuesheng::loadFile(const QString& path)
{
    // Set first, because showPreview() names the file even when it couldn't be read.
    m_path = path;
    const IncomingFile::Contents file = IncomingFile::read(path, IncomingFile::Kind::Table);
    if (!file.problem.isEmpty()) {
        Messages::show(file.problem, QString(), Messages::Icon::Warning);
        // Drops the rows of the file before, which could otherwise be imported under the new
        // file's name.
        m_preview = {};
        showPreview();
        return;
    }
    m_preview = StudentImport::check(file.bytes);
    // The tables are updated before the message, so they already match the file while the box is
    // open.
    showPreview();
    if (!m_preview.problem.isEmpty())
        Messages::show(m_preview.problem, QString(), Messages::Icon::Warning);
}

void daoruxuesheng::showPreview()
{
    fill(jieshou, m_preview.accepted, m_preview.columns, false);
    fill(jujue, m_preview.refused, m_preview.columns, true);
    // Resets the bar too, which is why daoru_Click() has to fill it again afterwards.
    jindu->setValue(0);
    QString text = QStringLiteral("%1（%2）：可以导入 %3 行，不能导入 %4 行。")
                       .arg(m_path, m_preview.encoding)
                       .arg(m_preview.accepted.size())
                       .arg(m_preview.refused.size());
    if (!m_preview.unknownHeadings.isEmpty())
        text += QStringLiteral("没有用到的列：") +
                m_preview.unknownHeadings.join(QStringLiteral("、")) + QStringLiteral("。");
    wenjian->setText(text);
    // One accepted row is enough, even with refused ones beside it; daoru_Click() deals with
    // those.
    daoru->setEnabled(!m_preview.accepted.isEmpty());
}

// What became of an import that was refused.
QString daoruxuesheng::nothingWritten()
{
    // Has no full stop, because refusalText() puts it in the middle of a sentence and adds the
    // stop itself.
    return QStringLiteral("本次导入没有写入任何学生");
}

// The first refused row said as it clashes ("学号 0015005 已经存在，本次导入
// 没有写入任何学生。"), how many more there are, and what to do.
QString daoruxuesheng::refusalText() const
{
    // Needs at least one refused row; daoru_Click() calls this only when there is one.
    const StudentImport::Row& first = m_preview.refused.first();
    // A reason that starts with the student number already tells which student is meant. Others
    // get their line in front, as in "第 3 行：…".
    QString text = first.reason.startsWith(QStringLiteral("学号"))
                       ? first.reason
                       : QStringLiteral("第 %1 行：%2").arg(first.line).arg(first.reason);
    text += QChar(0xFF0C) + nothingWritten() + QChar(0x3002);
    if (m_preview.refused.size() > 1)
        text +=
            QStringLiteral("共有 %1 行不能导入，见“不能导入的行”。").arg(m_preview.refused.size());
    return text + QStringLiteral("\n请改正文件后重新选择，或者勾选“跳过不能导入的行”。");
}

// Writes the accepted rows. With refused rows present it goes on only if the user has ticked the
// box to skip them; otherwise it explains and leaves the preview as it is.
void daoruxuesheng::daoru_Click()
{
    if (m_preview.accepted.isEmpty())
        return;
    if (!m_preview.refused.isEmpty() && !tiaoguo->isChecked()) {
        Messages::show(refusalText());
        return;
    }
    bool done = false;
    try {
        done = StudentImport::write(m_preview.accepted, [this](int written, int total) {
            jindu->setMaximum(total);
            jindu->setValue(written);
            // Lets the bar repaint during the write but holds back clicks and keys, so the import
            // can't be started a second time from within itself.
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            // The import doesn't offer a cancel, so the answer is to go on each time.
            return true;
        });
    } catch (const DbError& error) {
        Messages::show(error.message(nothingWritten()), QString(), Messages::Icon::Warning);
        return;
    }
    // Without success there is no message, and the preview keeps its rows for another try.
    if (!done)
        return;
    // Taken before the list is cleared, or the message would report 0 students.
    const int added = int(m_preview.accepted.size());
    // The same file again would now refuse every row as stored already.
    m_preview.accepted.clear();
    // With no accepted rows left this disables the import button. It also sets the bar to 0, so
    // filling the bar has to come after it.
    showPreview();
    jindu->setValue(jindu->maximum());
    Messages::show(QStringLiteral("已经导入 %1 个学生。").arg(added));
}
