#include "common/util/StagedFile.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace {

// The permissions a new file gets here: what the user's umask allows of
// read and write for all.
QFileDevice::Permissions newFilePermissions()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    const mode_t mode = 0666 & ~mask;
    QFileDevice::Permissions p;
    if (mode & S_IRUSR)
        p |= QFileDevice::ReadOwner | QFileDevice::ReadUser;
    if (mode & S_IWUSR)
        p |= QFileDevice::WriteOwner | QFileDevice::WriteUser;
    if (mode & S_IRGRP)
        p |= QFileDevice::ReadGroup;
    if (mode & S_IWGRP)
        p |= QFileDevice::WriteGroup;
    if (mode & S_IROTH)
        p |= QFileDevice::ReadOther;
    if (mode & S_IWOTH)
        p |= QFileDevice::WriteOther;
    return p;
}

} // namespace

StagedFile::StagedFile(const QString& target) : m_target(target)
{
    QTemporaryFile file(target + QStringLiteral(".XXXXXX.part"));
    file.setAutoRemove(false);
    if (!file.open()) {
        m_error = file.errorString();
        return;
    }
    m_path = file.fileName();
    file.close();
    const QFileInfo existing(target);
    file.setPermissions(existing.isFile() ? existing.permissions() : newFilePermissions());
}

StagedFile::~StagedFile()
{
    if (!m_path.isEmpty())
        QFile::remove(m_path);
}

bool StagedFile::commit()
{
    if (m_path.isEmpty())
        return false;
    // rename() replaces the target in one step: a reader sees the old file
    // or the new one, never a part.
    if (std::rename(QFile::encodeName(m_path).constData(),
                    QFile::encodeName(m_target).constData()) != 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(m_path);
        m_path.clear();
        return false;
    }
    m_path.clear();
    return true;
}
