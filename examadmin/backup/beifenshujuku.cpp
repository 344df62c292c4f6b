/*
 * Window that makes a manual backup of the current database into a chosen folder. The constructor
 * builds the widgets, connects the three buttons and fills in the configured folder. Starting a
 * backup hands the folder to DatabaseBackup::backupNow and waits for its outcome in the same call,
 * with the window disabled and the bar fed through a progress callback; the outcome then decides
 * between the summary and a warning.
 */
#include "examadmin/backup/beifenshujuku.h"

#include "common/util/Messages.h"
#include "examadmin/backup/BackupWindowParts.h"
#include "examadmin/backup/DatabaseBackup.h"
#include "examadmin/shell/AdminWindows.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

beifenshujuku::beifenshujuku(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("beifenshujuku"));
    setWindowTitle(QStringLiteral("备份数据库"));
    AdminWindows::makeWindow(this, [this] { Command2_Click(); });

    // Sets the folder field and its button through the two pointers, so it has to come before the
    // connections and MyConndb, which use them.
    QHBoxLayout* folderRow = BackupWindowParts::folderRow(this, QStringLiteral("备份到文件夹："),
                                                          &beifenwenjianjia, &Command3);

    ProgressBar1 = BackupWindowParts::progressBar(this);
    jieguo = new QLabel(this);
    jieguo->setObjectName(QStringLiteral("jieguo"));
    jieguo->setWordWrap(true);
    jieguo->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    // Lets the user copy the path of the finished backup out of the result.
    jieguo->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Command1 = new QPushButton(QStringLiteral("开始备份(&B)"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command2 = new QPushButton(QStringLiteral("退出"), this);
    Command2->setObjectName(QStringLiteral("Command2"));

    QLabel* note = AdminWindows::note(
        this, QStringLiteral("备份时考试可以照常进行。备份文件以日期和时间命名，"
                             "备份完成前会检查文件是否完好、各类数据的记录数是否一致。"));

    QHBoxLayout* buttons = AdminWindows::buttonRow({Command1, Command2});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(12);
    layout->addLayout(folderRow);
    layout->addWidget(note);
    layout->addWidget(ProgressBar1);
    layout->addWidget(jieguo, 1);
    layout->addLayout(buttons);
    setMinimumSize(640, 400);

    connect(Command1, &QPushButton::clicked, this, &beifenshujuku::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &beifenshujuku::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &beifenshujuku::Command3_Click);
    MyConndb();
}

void beifenshujuku::MyConndb()
{
    beifenwenjianjia->setText(QDir::toNativeSeparators(DatabaseBackup::current().backupFolder));
}

void beifenshujuku::Command1_Click()
{
    // The field's text counts, not the configured folder, so a path typed by hand is used for this
    // backup.
    const QString folder = beifenwenjianjia->text().trimmed();
    if (folder.isEmpty()) {
        Messages::show(QStringLiteral("请选择备份文件夹！"));
        beifenwenjianjia->setFocus();
        return;
    }
    jieguo->setText(QStringLiteral("正在备份......"));
    // Keeps a second click from starting another backup if events are handled while this one
    // reports progress.
    setEnabled(false);
    const DatabaseBackup::Outcome outcome = DatabaseBackup::backupNow(
        DatabaseBackup::current(), QDir::fromNativeSeparators(folder), BackupFolder::Kind::Manual,
        BackupWindowParts::progressOn(ProgressBar1));
    // Comes before the outcome is examined, so the window is usable again after a failure as well.
    setEnabled(true);
    // Progress without a known length can leave the bar in another range, and QProgressBar ignores
    // values outside its range; 0 to 1000 makes the values set below valid.
    ProgressBar1->setRange(0, 1000);
    if (!outcome.check.ok()) {
        ProgressBar1->setValue(0);
        jieguo->setText(QStringLiteral("没有备份。"));
        Messages::show(QStringLiteral("没有备份：") + outcome.check.error, QString(),
                       Messages::Icon::Warning);
        return;
    }
    ProgressBar1->setValue(1000);
    // The count is filled in first, then the lines and the path together in one call, so a percent
    // sign in a folder name is not taken for a placeholder.
    jieguo->setText(QStringLiteral("备份完成，文件完好，共 %1 条记录：\n%2\n\n%3")
                        .arg(outcome.check.totalRows())
                        .arg(outcome.check.lines().join(QStringLiteral("，")),
                             QDir::toNativeSeparators(outcome.path)));
}

// Serves both the exit button and the function handed to makeWindow.
void beifenshujuku::Command2_Click()
{
    close();
}

void beifenshujuku::Command3_Click()
{
    BackupWindowParts::chooseFolder(this, beifenwenjianjia);
}
