/*
 * Loads outside files into memory under a size limit for each kind. read() starts with check(),
 * which judges the size on disk and tries to open the file, then opens it again and counts the
 * bytes itself. A refused file comes back through refused(), which fills both problem and reason,
 * so an empty problem means success.
 */
#include "common/db/IncomingFile.h"

#include "common/db/DbError.h"

#include <QFile>
#include <QFileInfo>

namespace IncomingFile {

namespace {

constexpr qint64 Megabyte = 1024 * 1024;

QString kindName(Kind kind)
{
    switch (kind) {
    case Kind::Picture:
        return QStringLiteral("图片");
    case Kind::Sound:
        return QStringLiteral("声音");
    case Kind::Table:
        return QStringLiteral("导入文件");
    case Kind::Rtf:
        return QStringLiteral("RTF 文档");
    }
    return {};
}

QString overLimit(Kind kind)
{
    return QStringLiteral("超过了%1的上限 %2（上限可以在“系统设置”中修改）")
        .arg(kindName(kind), sizeText(limit(kind)));
}

// An over-limit reason continues the sentence after the path, while other reasons follow a colon;
// tooLarge picks the form.
Contents refused(const QString& path, const QString& reason, bool tooLarge)
{
    Contents c;
    c.reason = reason;
    c.problem = tooLarge ? QStringLiteral("文件 %1 %2，没有读入。").arg(path, reason)
                         : QStringLiteral("文件 %1 无法读取：%2").arg(path, reason);
    return c;
}

Contents unreadable(const QString& path, const QFile& file)
{
    return refused(path, file.exists() ? file.errorString() : QStringLiteral("文件不存在"), false);
}

} // namespace

Settings::Key settingOf(Kind kind)
{
    switch (kind) {
    // Leaves for the final return, which also gives a value outside the enum a limit.
    case Kind::Picture:
        break;
    case Kind::Sound:
        return Settings::Key::SoundLimitMb;
    case Kind::Table:
        return Settings::Key::TableLimitMb;
    case Kind::Rtf:
        return Settings::Key::RtfLimitMb;
    }
    return Settings::Key::PictureLimitMb;
}

qint64 limit(Kind kind)
{
    const Settings::Key key = settingOf(kind);
    QString stored;
    try {
        stored = Settings::value(key);
    } catch (const DbError&) {
        // No settings to read (no database open): the default still limits.
    }
    bool ok = false;
    qint64 mb = stored.trimmed().toLongLong(&ok);
    // After a DbError the text is still empty and fails the conversion, as "1.5" does; "10" gives
    // 10485760 bytes.
    if (!ok || mb <= 0)
        mb = Settings::defaultOf(key).toLongLong();
    return mb * Megabyte;
}

QString sizeText(qint64 bytes)
{
    if (bytes % Megabyte == 0)
        return QStringLiteral("%1 MB").arg(bytes / Megabyte);
    // One decimal is rounded: 10485761 bytes, one over 10 MB, reads "10.0 MB".
    return QStringLiteral("%1 MB").arg(double(bytes) / double(Megabyte), 0, 'f', 1);
}

QString tooLarge(qint64 size, Kind kind)
{
    if (size <= limit(kind))
        return {};
    return QStringLiteral("有 %1，").arg(sizeText(size)) + overLimit(kind);
}

Contents check(const QString& path, Kind kind)
{
    QFile file(path);
    if (!file.exists())
        return unreadable(path, file);
    // The size a regular file has on disk; other files are judged as they are read.
    const QFileInfo info(path);
    if (info.isFile()) {
        const QString reason = tooLarge(info.size(), kind);
        if (!reason.isEmpty())
            return refused(path, reason, true);
    }
    if (!file.open(QIODevice::ReadOnly))
        return unreadable(path, file);
    return {};
}

Contents read(const QString& path, Kind kind)
{
    Contents contents = check(path, kind);
    if (!contents.problem.isEmpty())
        return contents;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return unreadable(path, file);
    const qint64 most = limit(kind);
    // One byte past the limit tells a stream that goes on from one that ends there.
    QByteArray bytes;
    if (!file.isSequential())
        bytes.reserve(qMin(file.size(), most + 1));
    char chunk[64 * 1024];
    while (bytes.size() <= most) {
        // The request shrinks near the limit: at 10 MB, after 160 full chunks, just one more byte
        // is asked for.
        const qint64 n = file.read(chunk, qMin(qint64(sizeof chunk), most + 1 - bytes.size()));
        if (n <= 0)
            break;
        bytes.append(chunk, n);
    }
    // The loop stops alike at the end of the file and on a failed read; without this test a
    // partial array would pass as the whole file.
    if (file.error() != QFileDevice::NoError)
        return unreadable(path, file);
    // Reading stopped early, so the full size is unknown and the message names the limit alone.
    if (bytes.size() > most)
        return refused(path, overLimit(kind), true);
    contents.bytes = std::move(bytes);
    return contents;
}

} // namespace IncomingFile
