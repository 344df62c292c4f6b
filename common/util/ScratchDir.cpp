#include "common/util/ScratchDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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

Unavailable::Unavailable(const QString& message)
    : std::runtime_error(message.toStdString()), m_message(message)
{
}

QString path()
{
    if (!folder()) {
        static bool registered = false;
        if (!registered) {
            registered = true;
            std::atexit(removeAtExit);
        }
        // A temporary folder that does not exist reads as an empty path,
        // which would put the folder at the file system's root.
        const QString base = QDir::tempPath();
        if (base.isEmpty() || !QFileInfo(base).isDir())
            throw Unavailable(QStringLiteral("临时文件夹 %1 不存在，无法建立程序的工作文件夹")
                                  .arg(qEnvironmentVariable("TMPDIR", base)));
        auto made = std::make_unique<QTemporaryDir>(base + QStringLiteral("/exam-scratch-XXXXXX"));
        if (!made->isValid())
            throw Unavailable(QStringLiteral("无法在临时文件夹 %1 中建立程序的工作文件夹（%2）")
                                  .arg(base, made->errorString()));
        // QTemporaryDir creates the folder with mode 0700 already; say so
        // explicitly, since the privacy of the scratch files depends on it.
        QFile::setPermissions(made->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ExeOwner);
        folder() = std::move(made);
    }
    return folder()->path();
}

QString check()
{
    try {
        path();
    } catch (const Unavailable& e) {
        return e.message();
    }
    return {};
}

QString file(const QString& name)
{
    return path() + QLatin1Char('/') + name;
}

QString cleanExtension(const QString& type)
{
    constexpr int MostCharacters = 8;
    QString clean;
    for (QChar c : type) {
        if (c == QLatin1Char('.') || c == QLatin1Char('/') || c == QLatin1Char('\\'))
            clean.clear();
        else if (c.isLetterOrNumber() && c.unicode() < 0x80 && clean.size() < MostCharacters)
            clean += c;
    }
    return clean.isEmpty() ? QStringLiteral("dat") : clean;
}

void removeNow()
{
    folder().reset();
}

} // namespace ScratchDir
