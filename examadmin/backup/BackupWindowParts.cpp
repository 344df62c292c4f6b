/*
 * Builds the folder row and progress bar for a window and the callback that moves the bar.
 */
#include "examadmin/backup/BackupWindowParts.h"

#include "common/ui/FileDialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include <memory>

namespace BackupWindowParts {

QHBoxLayout* folderRow(QWidget* window, const QString& caption, QLineEdit** field,
                       QPushButton** choose)
{
    *field = new QLineEdit(window);
    (*field)->setObjectName(QStringLiteral("beifenwenjianjia"));
    *choose = new QPushButton(QStringLiteral("选择文件夹..."), window);
    (*choose)->setObjectName(QStringLiteral("Command3"));
    // The row has no parent yet: the caller puts it into the window's layout. The widgets already
    // belong to the window.
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(caption, window));
    row->addWidget(*field, 1);
    row->addWidget(*choose);
    return row;
}

bool chooseFolder(QWidget* window, QLineEdit* field)
{
    const QString chosen =
        FileDialogs::getExistingDirectory(window, QStringLiteral("选择备份文件夹"), field->text());
    // An empty answer means cancelled, and the field keeps its text.
    if (chosen.isEmpty())
        return false;
    field->setText(QDir::toNativeSeparators(chosen));
    return true;
}

QProgressBar* progressBar(QWidget* window)
{
    auto* bar = new QProgressBar(window);
    bar->setObjectName(QStringLiteral("ProgressBar1"));
    // The same scale as progressOn uses, so the bar starts empty rather than running.
    bar->setRange(0, 1000);
    bar->setValue(0);
    bar->setTextVisible(false);
    return bar;
}

BackupProgress progressOn(QProgressBar* bar)
{
    // Shared, because a std::function may be copied and its copies should keep one repaint clock.
    auto painted = std::make_shared<QElapsedTimer>();
    painted->start();
    return [bar, painted](qint64 done, qint64 total) {
        if (total <= 0) {
            // A range of 0 to 0 is Qt's busy display; a later call with a known total brings the
            // scale back.
            bar->setRange(0, 0);
        } else {
            bar->setRange(0, 1000);
            bar->setValue(int(done * 1000 / total));
        }
        // A few times a second is enough for the eye.
        if (painted->elapsed() >= 50 || done == total) {
            // User input stays queued, but timers and other events do run inside this call. Done
            // equal to total passes the time limit so that the final state is painted.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            painted->restart();
        }
    };
}

} // namespace BackupWindowParts
