#include "common/app/SingleCopyLock.h"

#include <QDir>
#include <QStandardPaths>

// The user's own runtime folder (mode 0700): another user of the machine can
// neither see nor block the lock, as one could in the shared temporary folder.
SingleCopyLock::SingleCopyLock(const QString& programName)
    : m_path(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) +
             QStringLiteral("/zelbrin-") + programName + QStringLiteral(".lock"))
{
}

bool SingleCopyLock::acquire()
{
    m_lock = std::make_unique<QLockFile>(m_path);
    // A lock is stale only when the process that holds it is gone, never
    // because of its age: a copy may run for days.
    m_lock->setStaleLockTime(0);
    return m_lock->tryLock(0);
}
