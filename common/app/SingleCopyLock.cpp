#include "common/app/SingleCopyLock.h"

#include <QDir>

SingleCopyLock::SingleCopyLock(const QString& programName)
    : m_path(QDir::tempPath() + QStringLiteral("/zelbrin-") + programName + QStringLiteral(".lock"))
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
