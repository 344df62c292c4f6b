#include "common/util/ScratchDir.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>

namespace {

std::unique_ptr<QTemporaryDir>& folder()
{
    static std::unique_ptr<QTemporaryDir> dir;
    return dir;
}

void removeAtExit()
{
    folder().reset();
}

} // namespace

namespace ScratchDir {

QString path()
{
    if (!folder()) {
        static bool registered = false;
        if (!registered) {
            registered = true;
            std::atexit(removeAtExit);
        }
        folder() = std::make_unique<QTemporaryDir>(QDir::tempPath() +
                                                   QStringLiteral("/exam-scratch-XXXXXX"));
        // QTemporaryDir creates the folder with mode 0700 already; say so
        // explicitly, since the privacy of the scratch files depends on it.
        QFile::setPermissions(folder()->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                    QFileDevice::ExeOwner);
    }
    return folder()->path();
}

QString file(const QString& name)
{
    return path() + QLatin1Char('/') + name;
}

void removeNow()
{
    folder().reset();
}

} // namespace ScratchDir
