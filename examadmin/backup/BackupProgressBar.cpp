/*
 * Makes a progress callback that scales the work to 0 to 1000, so 250 of 2000 shows as 125, and
 * lets the window repaint. The bar is held by plain pointer and must outlive the callback.
 */
#include "examadmin/backup/BackupProgressBar.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProgressBar>

#include <memory>

BackupProgress progressOn(QProgressBar* bar)
{
    auto painted = std::make_shared<QElapsedTimer>();
    painted->start();
    return [bar, painted](qint64 done, qint64 total) {
        if (total <= 0) {
            bar->setRange(0, 0);
        } else {
            bar->setRange(0, 1000);
            bar->setValue(int(done * 1000 / total));
        }
        // A few times a second is enough for the eye.
        if (painted->elapsed() >= 50 || done == total) {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            painted->restart();
        }
    };
}
