/*
 * Lets the user pick a backup from a folder, checks it and restores the database from it. The
 * folder's text feeds MyConndb, which fills m_entries and the table row for row; choosing a row
 * leads to MyShowData, which inspects that backup and keeps the result in m_check with its path in
 * m_checkedPath. Command1_Click relies on this pair: it goes on only with a good check of the
 * chosen path, asks, closes the other windows, restores, and lists the folder again.
 */
#include "examadmin/backup/huifushujuku.h"

#include "common/util/Messages.h"
#include "examadmin/backup/BackupWindowParts.h"
#include "examadmin/backup/DatabaseBackup.h"
#include "examadmin/shell/AdminWindows.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The list, the details and the questions take their time text from here, so a backup reads the
// same in each. An invalid time gives an empty text.
QString dateText(const QDateTime& made)
{
    return made.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace

huifushujuku::huifushujuku(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("huifushujuku"));
    setWindowTitle(QStringLiteral("恢复数据库"));
    AdminWindows::makeWindow(this, [this] { Command2_Click(); });

    // folderRow hands back the line edit and the button through the two pointers, so it has to run
    // before either is used or connected below.
    QHBoxLayout* folderRow = BackupWindowParts::folderRow(this, QStringLiteral("备份文件夹："),
                                                          &beifenwenjianjia, &Command3);

    // The folder changes only through Command3_Click, which lists again at once; typing here would
    // leave the table showing another folder's backups.
    beifenwenjianjia->setReadOnly(true);

    beifenliebiao = new QTableWidget(0, 3, this);
    beifenliebiao->setObjectName(QStringLiteral("beifenliebiao"));
    beifenliebiao->setHorizontalHeaderLabels(
        {QStringLiteral("备份时间"), QStringLiteral("种类"), QStringLiteral("备份文件")});
    beifenliebiao->setSelectionBehavior(QAbstractItemView::SelectRows);
    beifenliebiao->setSelectionMode(QAbstractItemView::SingleSelection);
    beifenliebiao->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the table for the next control instead of walking from cell to cell.
    beifenliebiao->setTabKeyNavigation(false);
    beifenliebiao->verticalHeader()->hide();
    beifenliebiao->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    beifenliebiao->horizontalHeader()->setStretchLastSection(true);

    xiangqing = new QLabel(this);
    xiangqing->setObjectName(QStringLiteral("xiangqing"));
    xiangqing->setWordWrap(true);
    xiangqing->setTextInteractionFlags(Qt::TextSelectableByMouse);
    xiangqing->setMinimumHeight(90);
    xiangqing->setAlignment(Qt::AlignTop | Qt::AlignLeft);

    ProgressBar1 = BackupWindowParts::progressBar(this);
    Command1 = new QPushButton(QStringLiteral("恢复(&R)"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command2 = new QPushButton(QStringLiteral("退出"), this);
    Command2->setObjectName(QStringLiteral("Command2"));

    QLabel* note = AdminWindows::note(
        this, QStringLiteral("恢复后，数据库的内容和备份时一样，备份之后录入的内容都不在了。"
                             "恢复前会先备份现在的数据库（种类为“恢复前”），"
                             "所以恢复也可以撤回。"));

    QHBoxLayout* buttons = AdminWindows::buttonRow({Command1, Command2});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(10);
    layout->addLayout(folderRow);
    layout->addWidget(beifenliebiao, 1);
    layout->addWidget(xiangqing);
    layout->addWidget(note);
    layout->addWidget(ProgressBar1);
    layout->addLayout(buttons);
    setMinimumSize(640, 480);

    connect(Command1, &QPushButton::clicked, this, &huifushujuku::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &huifushujuku::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &huifushujuku::Command3_Click);
    connect(beifenliebiao, &QTableWidget::currentCellChanged, this, [this] { MyShowData(); });
    // These two calls come last because MyConndb reads the folder from this field and writes to
    // the table, the label and Command1. The text is kept with the platform's separators: on
    // Windows D:/a/b shows as D:\a\b, and MyConndb turns it back.
    beifenwenjianjia->setText(QDir::toNativeSeparators(DatabaseBackup::current().backupFolder));
    MyConndb();
}

// Keeps only the backups of the kind of database now in use, server or file, since the other kind
// cannot be put in its place. Row n of the table must stay entry n of m_entries: chosenPath and
// the date lookups go by the row number alone.
void huifushujuku::MyConndb()
{
    const bool onServer = DatabaseBackup::current().onServer();
    m_entries.clear();
    for (const BackupFolder::Entry& entry :
         BackupFolder::list(QDir::fromNativeSeparators(beifenwenjianjia->text())))
        if (entry.server == onServer)
            m_entries << entry;
    // Resizing the table and setting its current cell would each emit currentCellChanged and so
    // inspect a backup, perhaps with the rows half filled. With the signals held back, the one
    // call at the end does it once.
    const QSignalBlocker quiet(beifenliebiao);
    beifenliebiao->setRowCount(int(m_entries.size()));
    for (int row = 0; row < m_entries.size(); ++row) {
        const BackupFolder::Entry& entry = m_entries.at(row);
        beifenliebiao->setItem(row, 0, new QTableWidgetItem(dateText(entry.made)));
        beifenliebiao->setItem(row, 1, new QTableWidgetItem(BackupFolder::kindText(entry.kind)));
        beifenliebiao->setItem(row, 2, new QTableWidgetItem(QFileInfo(entry.path).fileName()));
    }
    beifenliebiao->resizeColumnToContents(0);
    beifenliebiao->resizeColumnToContents(1);
    if (!m_entries.isEmpty())
        beifenliebiao->setCurrentCell(0, 0);
    MyShowData();
}

// An empty table has the current row -1, which gives an empty path; callers test for that before
// they look up the entry by row.
QString huifushujuku::chosenPath() const
{
    const int row = beifenliebiao->currentRow();
    return row >= 0 && row < m_entries.size() ? m_entries.at(row).path : QString();
}

// Inspects the backup anew at each call and remembers which path the result belongs to. A backup
// that fails the check leaves Command1 enabled; Command1_Click then refuses it and gives the
// reason.
void huifushujuku::MyShowData()
{
    const QString path = chosenPath();
    Command1->setEnabled(!path.isEmpty());
    if (path.isEmpty()) {
        // m_check keeps its former result here, so the cleared path is what marks it as belonging
        // to no chosen backup.
        m_checkedPath.clear();
        xiangqing->setText(QStringLiteral("这个文件夹里没有备份。"));
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_check = DatabaseBackup::inspect(path);
    QApplication::restoreOverrideCursor();
    m_checkedPath = path;
    const QString when = dateText(m_entries.at(beifenliebiao->currentRow()).made);
    if (!m_check.ok()) {
        // Both values go in with one arg call, so a percent sign followed by a digit inside the
        // error text is not taken for a placeholder.
        xiangqing->setText(
            QStringLiteral("备份时间：%1\n这个备份不能用：%2").arg(when, m_check.error));
        return;
    }
    xiangqing->setText(QStringLiteral("备份时间：%1\n文件完好，共 %2 条记录：%3")
                           .arg(when)
                           .arg(m_check.totalRows())
                           .arg(m_check.lines().join(QStringLiteral("，"))));
}

// Asks each visible window under the owner to close and tells whether they did. This window is
// left out, and without an owner there is nothing to close.
bool huifushujuku::closeOtherWindows()
{
    QWidget* owner = AdminWindows::owner();
    if (!owner)
        return true;
    const QList<QWidget*> windows = owner->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* window : windows)
        if (window != this && window->isWindow() && window->isVisible())
            window->close();
    // A window may refuse to close, so the children are looked up afresh: one still visible stops
    // the restore.
    for (QWidget* window : owner->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (window != this && window->isWindow() && window->isVisible())
            return false;
    return true;
}

void huifushujuku::Command1_Click()
{
    const QString path = chosenPath();
    if (path.isEmpty()) {
        Messages::show(QStringLiteral("请选择一个备份！"));
        return;
    }
    // Makes sure that m_check speaks of the path about to be restored before it is relied on.
    if (m_checkedPath != path)
        MyShowData();
    if (!m_check.ok()) {
        Messages::show(QStringLiteral("这个备份不能用：") + m_check.error, QString(),
                       Messages::Icon::Warning);
        return;
    }
    // Taken now, because MyConndb below fills the list again and moves the choice to the first
    // row; the closing message must still name the backup that was restored.
    const QString when = dateText(m_entries.at(beifenliebiao->currentRow()).made);
    if (!Messages::ask(
            QStringLiteral("用 %1 的备份恢复数据库吗？\n现在的数据库会先备份；"
                           "备份之后录入的内容在恢复后都不在了。其他打开的窗口会先关闭。")
                .arg(when)))
        return;
    if (!closeOtherWindows()) {
        Messages::show(QStringLiteral("请先关闭其他窗口，再恢复数据库。"));
        return;
    }
    // The window takes no input during the restore, so neither the choice nor the button can be
    // used a second time meanwhile.
    setEnabled(false);
    const DatabaseBackup::Outcome outcome = DatabaseBackup::restore(
        DatabaseBackup::current(), path, BackupWindowParts::progressOn(ProgressBar1));
    setEnabled(true);
    // Sets the bar to its end state whatever the progress reports left: 1000 of 1000 after a good
    // outcome, 0 after a failed one.
    ProgressBar1->setRange(0, 1000);
    ProgressBar1->setValue(outcome.check.ok() ? 1000 : 0);
    const QString before = outcome.path.isEmpty() ? QString()
                                                  : QStringLiteral("\n恢复前的数据库已备份为：") +
                                                        QDir::toNativeSeparators(outcome.path);
    // Runs after success and failure alike, so that a backup newly written to the listed folder
    // appears.
    MyConndb();
    if (!outcome.check.ok()) {
        Messages::show(QStringLiteral("没有恢复，数据库没有改变：") + outcome.check.error + before,
                       QString(), Messages::Icon::Warning);
        return;
    }
    // The path is appended after the arg calls, so a percent sign in a folder name stays as it is.
    Messages::show(QStringLiteral("数据库已恢复到 %1 的样子，共 %2 条记录。")
                       .arg(when)
                       .arg(outcome.check.totalRows()) +
                   before);
}

void huifushujuku::Command2_Click()
{
    close();
}

void huifushujuku::Command3_Click()
{
    if (BackupWindowParts::chooseFolder(this, beifenwenjianjia))
        MyConndb();
}
