/*
 * Lets the user choose a folder in a tree and store its files in the material library, singly or
 * as a batch. setFolder keeps the chosen folder in m_folder, from which both the file list and the
 * paths put in filename are built. SucaiLibrary::store gives a refusal back in its result, while a
 * database failure arrives as DbError. A batch is a chain of zero-delay timers: Command2_Click
 * copies the selected names and sets m_batchIndex to 0, saveNextOfBatch handles one name per call,
 * and finishBatch sets the index back to -1, which means that no batch is running.
 */
#include "examadmin/questionbank/inputsucai.h"

#include "common/db/DbError.h"
#include "common/ui/ListFill.h"
#include "common/util/Messages.h"
#include "examadmin/questionbank/SucaiLibrary.h"
#include "examadmin/shell/AdminWindows.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// Matches on the exact reason text, so a new wording in SucaiLibrary would send these two cases to
// the general message of Command1_Click.
bool isMissingOrEmpty(const SucaiLibrary::StoreResult& result)
{
    return result.reason == QStringLiteral("文件为空") ||
           result.reason == QStringLiteral("文件不存在");
}

} // namespace

inputsucai::inputsucai(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("inputsucai"));
    setWindowTitle(QStringLiteral("素材"));
    AdminWindows::makeWindow(this, [this] { close(); });

    m_folders = new QFileSystemModel(this);
    // Folders only; the files of the chosen folder go to File1.
    m_folders->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    m_folders->setRootPath(QDir::rootPath());
    Dir1 = new QTreeView(this);
    Dir1->setObjectName(QStringLiteral("Dir1"));
    Dir1->setModel(m_folders);
    // Column 0 holds the names. The model's other columns are hidden, which leaves a plain folder
    // list.
    for (int column = 1; column < m_folders->columnCount(); ++column)
        Dir1->hideColumn(column);
    Dir1->header()->hide();
    Dir1->setRootIndex(m_folders->index(QDir::rootPath()));

    File1 = new QListWidget(this);
    File1->setObjectName(QStringLiteral("File1"));
    File1->setSelectionMode(QAbstractItemView::ExtendedSelection);

    auto* chooser = new QGroupBox(QStringLiteral("选择文件"), this);
    auto* lists = new QHBoxLayout;
    lists->addWidget(Dir1, 1);
    lists->addWidget(File1, 1);
    auto* chooserLayout = new QVBoxLayout(chooser);
    chooserLayout->addLayout(lists, 1);
    chooserLayout->addWidget(
        new QLabel(QStringLiteral("说明：在文件列表中可以用鼠标拖拉来选择多个文件！"), chooser));

    kebie = new QComboBox(this);
    kebie->setObjectName(QStringLiteral("kebie"));
    // Editable, so a category that is not in table kebie can be typed as well; store gets the
    // text, not an id.
    kebie->setEditable(true);
    Text2 = new QLineEdit(this);
    Text2->setObjectName(QStringLiteral("Text2"));
    filename = new QLineEdit(this);
    filename->setObjectName(QStringLiteral("filename"));

    Command1 = new QPushButton(QStringLiteral("保存单个素材(&S)"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command2 = new QPushButton(QStringLiteral("批量保存"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command3 = new QPushButton(QStringLiteral("退出"), this);
    Command3->setObjectName(QStringLiteral("Command3"));
    quxiao = new QPushButton(QStringLiteral("取消"), this);
    quxiao->setObjectName(QStringLiteral("quxiao"));
    quxiao->hide();
    jindu = new QProgressBar(this);
    jindu->setObjectName(QStringLiteral("jindu"));
    jindu->hide();

    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("素材分类："), kebie);
    fields->addRow(QStringLiteral("素材描述："), Text2);
    fields->addRow(QStringLiteral("文件："), filename);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(jindu, 1);
    buttons->addWidget(quxiao);
    buttons->addStretch(0);
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    buttons->addWidget(Command3);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(chooser, 1);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    resize(760, 560);

    RecordsetPtr subjects = OpenRecordset(QStringLiteral("select * from kebie order by id"));
    FillListFromRecordset(kebie, *subjects, QStringLiteral("kebiemingcheng"));

    // The tree fills in the background, and every level read above the
    // chosen folder moves it down: each time, it is brought into view again.
    connect(m_folders, &QFileSystemModel::directoryLoaded, this, [this](const QString& path) {
        // The added slash keeps the prefix test to whole folder names. With m_folder "/home/user",
        // a loaded "/home" becomes "/home/" and matches, while "/home/us" becomes "/home/us/" and
        // does not. The root already ends in a slash and stays "/".
        const QString above = path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
        if (path == m_folder || m_folder.startsWith(above))
            showCurrentFolder();
    });
    connect(Dir1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid())
                    setFolder(m_folders->filePath(current));
            });
    // Connected to two signals: currentItemChanged follows the keyboard, and itemClicked also
    // covers a click on the entry that is already current, which puts its path back after filename
    // was edited. The item is null when the list has no current entry.
    auto takeEntry = [this](QListWidgetItem* item) {
        if (item)
            filename->setText(QDir(m_folder).filePath(item->text()));
    };
    connect(File1, &QListWidget::itemClicked, this, takeEntry);
    connect(File1, &QListWidget::currentItemChanged, this, takeEntry);
    connect(Command1, &QPushButton::clicked, this, &inputsucai::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &inputsucai::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &QWidget::close);
    // Only raises a flag. saveNextOfBatch reads it before it takes the next file, so a file being
    // stored is finished first.
    connect(quxiao, &QPushButton::clicked, this, [this] { m_cancelled = true; });
    AdminWindows::enterMovesFocus({kebie, Text2, filename});

    // Comes after the widgets and connections, because setFolder uses the tree, the model and the
    // file list.
    setFolder(QDir::homePath());
    Dir1->setFocus();
}

void inputsucai::showCurrentFolder()
{
    if (Dir1->currentIndex().isValid())
        Dir1->scrollTo(Dir1->currentIndex(), QAbstractItemView::PositionAtCenter);
}

void inputsucai::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Only a laid-out tree can scroll: once the window is on screen.
    QTimer::singleShot(0, this, &inputsucai::showCurrentFolder);
}

// Reached from code and from the tree's currentChanged signal. Setting the tree's current index
// below raises that signal and calls this method again; as m_folder is already assigned by then,
// the inner call returns at once and the list is filled once.
void inputsucai::setFolder(const QString& path)
{
    const QString folder = QDir(path).absolutePath();
    if (folder == m_folder)
        return;
    m_folder = folder;
    const QModelIndex index = m_folders->index(folder);
    // When the user picked the folder in the tree, its index is already current and the view is
    // left where it is.
    if (index.isValid() && Dir1->currentIndex() != index) {
        Dir1->setCurrentIndex(index);
        showCurrentFolder();
    }
    fillFiles();
}

// Lists bare names, sorted without regard to case; whoever needs a path joins the name to
// m_folder.
void inputsucai::fillFiles()
{
    File1->clear();
    const QStringList files = QDir(m_folder).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    File1->addItems(files);
}

// Stores the file named in filename, which may also be typed by hand. On a refusal or a database
// error the fields stay as they are for another try; on success only the description is cleared,
// so the category serves for the next file.
void inputsucai::Command1_Click()
{
    const QString path = filename->text().trimmed();
    if (path.isEmpty()) {
        Messages::show(QStringLiteral("请先读取素材！"));
        return;
    }
    SucaiLibrary::StoreResult result;
    try {
        result = SucaiLibrary::store(path, kebie->currentText(), Text2->text());
    } catch (const DbError& error) {
        Messages::show(error.message(), QString(), Messages::Icon::Warning);
        return;
    }
    if (!result.stored) {
        if (isMissingOrEmpty(result))
            Messages::show(path + QStringLiteral(" 无 内 容 或 不 存 在 !"));
        else
            Messages::show(path + QStringLiteral("：") + result.reason +
                           QStringLiteral("，未保存！"));
        return;
    }
    Text2->clear();
}

void inputsucai::Command2_Click()
{
    // A second start would reset the index and counters of the batch in progress.
    if (isBatchRunning())
        return;
    if (!Messages::ask(QStringLiteral("您确认将资料保存到") + kebie->currentText() +
                       QStringLiteral("分类中吗？")))
        return;
    m_batch.clear();
    // Walking the rows gives the batch the order of the list, whatever order the entries were
    // selected in.
    for (int row = 0; row < File1->count(); ++row)
        if (File1->item(row)->isSelected())
            m_batch << File1->item(row)->text();
    if (m_batch.isEmpty())
        return;
    // From here on isBatchRunning() is true; the counters and the skipped list start afresh for
    // each batch.
    m_batchIndex = 0;
    m_cancelled = false;
    m_stored = 0;
    m_skipped.clear();
    Command2->setEnabled(false);
    jindu->setRange(0, int(m_batch.size()));
    jindu->setValue(0);
    jindu->show();
    quxiao->show();
    QTimer::singleShot(0, this, &inputsucai::saveNextOfBatch);
}

// Each call handles one file and then returns to the event loop, which lets the progress bar
// repaint and a click on quxiao get through. Without a running batch it does nothing.
void inputsucai::saveNextOfBatch()
{
    if (m_batchIndex < 0)
        return;
    if (m_cancelled || m_batchIndex >= m_batch.size()) {
        finishBatch();
        return;
    }
    // The index moves on before storing, so a file that fails is not tried again and the progress
    // value below counts handled files, stored or skipped.
    const QString entry = m_batch.at(m_batchIndex++);
    filename->setText(QDir(m_folder).filePath(entry));
    Text2->setText(SucaiLibrary::batchDescription(entry));
    try {
        const SucaiLibrary::StoreResult result =
            SucaiLibrary::store(filename->text(), kebie->currentText(), Text2->text());
        if (result.stored) {
            ++m_stored;
            Text2->clear();
        } else {
            m_skipped << entry + QStringLiteral("：") + result.reason;
        }
    } catch (const DbError& error) {
        // A database error is noted against its file and the batch goes on with the next one.
        m_skipped << entry + QStringLiteral("：") + error.message();
    }
    jindu->setValue(m_batchIndex);
    QTimer::singleShot(0, this, &inputsucai::saveNextOfBatch);
}

void inputsucai::finishBatch()
{
    // Must be worked out before the batch is cleared. With 5 files and a cancel after the second,
    // the index is 2 and 3 files are left.
    const int left = int(m_batch.size()) - m_batchIndex;
    m_batch.clear();
    m_batchIndex = -1;
    Command2->setEnabled(true);
    jindu->hide();
    quxiao->hide();
    // A batch that stored everything ends without a message.
    if (m_skipped.isEmpty() && !m_cancelled)
        return;
    QString note = QStringLiteral("已保存%1个素材。").arg(m_stored);
    // A cancel that comes after the last file leaves 0 files over, so this sentence is dropped and
    // just the count is shown.
    if (m_cancelled && left > 0)
        note += QStringLiteral("\n批量保存已取消，其余%1个文件未保存。").arg(left);
    if (!m_skipped.isEmpty())
        note += QStringLiteral("\n以下文件未保存：\n") + m_skipped.join(QLatin1Char('\n'));
    Messages::show(note);
}
