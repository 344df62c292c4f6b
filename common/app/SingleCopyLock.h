#pragma once

#include <QLockFile>
#include <QString>

#include <memory>

// Keeps a second copy of one program from running on the machine. The lock
// is a file in the temporary folder named after the program, so examadmin
// and examdesk each have their own. The lock of a copy that crashed is taken
// over by the next start.
class SingleCopyLock
{
public:
    explicit SingleCopyLock(const QString& programName);

    // True when this process now holds the lock.
    bool acquire();

    QString path() const { return m_path; }

private:
    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
};
