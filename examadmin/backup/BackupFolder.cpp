/*
 * Keeps all knowledge about a backup in its file name, with no index beside it. newPath writes the
 * name and parse reads it back; list, automaticMadeOn and prune build on parse, so a renamed file
 * changes its age or kind or drops out. Dates come from the name, not from the file system.
 */
#include "examadmin/backup/BackupFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace BackupFolder {
namespace {

// Written by newPath and read by parse, whose pattern expects the same eight digits, dash and six
// digits; change them together.
const QString kStampFormat = QStringLiteral("yyyyMMdd-HHmmss");

QString suffixOf(Kind kind)
{
    switch (kind) {
    case Kind::Automatic:
        return QStringLiteral("-auto");
    case Kind::BeforeRestore:
        return QStringLiteral("-pre");
    case Kind::Manual:
        break;
    }
    return {};
}

} // namespace

QString manifestOf(const QString& dump)
{
    // Cuts five characters without looking at them, so the path must end in ".dump":
    // exam-20261214-104500-auto.dump gives exam-20261214-104500-auto.json.
    return dump.left(dump.size() - int(qstrlen(".dump"))) + QStringLiteral(".json");
}

QString defaultFolder(const QString& databaseFolder)
{
    return QDir(databaseFolder).absoluteFilePath(QStringLiteral("backup"));
}

QString newPath(const QString& folder, const QDateTime& when, Kind kind, bool server)
{
    const QDir dir(folder);
    QDateTime at = when;
    while (true) {
        const QString path = dir.absoluteFilePath(
            QStringLiteral("exam-") + at.toString(kStampFormat) + suffixOf(kind) +
            (server ? QStringLiteral(".dump") : QStringLiteral(".mdb")));
        // A ".part" file of that name also counts as taken. With 10:45:00 in use the next try is
        // 104501, so the stamp can run slightly ahead of `when`.
        if (!QFileInfo::exists(path) && !QFileInfo::exists(path + QStringLiteral(".part")))
            return path;
        at = at.addSecs(1);
    }
}

bool parse(const QString& path, Entry* entry)
{
    static const QRegularExpression pattern(
        QStringLiteral("^exam-(\\d{8}-\\d{6})(-auto|-pre)?\\.(mdb|dump)$"));
    const QRegularExpressionMatch match = pattern.match(QFileInfo(path).fileName());
    if (!match.hasMatch())
        return false;
    const QDateTime made = QDateTime::fromString(match.captured(1), kStampFormat);
    // The pattern checks digits, not dates: a month 13 matches it and is turned away here.
    if (!made.isValid())
        return false;
    entry->path = QFileInfo(path).absoluteFilePath();
    entry->made = made;
    entry->kind = match.captured(2) == QLatin1String("-auto")  ? Kind::Automatic
                  : match.captured(2) == QLatin1String("-pre") ? Kind::BeforeRestore
                                                               : Kind::Manual;
    entry->server = match.captured(3) == QLatin1String("dump");
    return true;
}

QList<Entry> list(const QString& folder)
{
    QList<Entry> entries;
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files, QDir::Name);
    for (const QFileInfo& file : files) {
        Entry entry;
        if (parse(file.absoluteFilePath(), &entry))
            entries << entry;
    }
    // Newest first is what prune counts on; the path settles equal stamps, so the order is the
    // same at each call.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return a.made != b.made ? a.made > b.made : a.path > b.path;
    });
    return entries;
}

bool automaticMadeOn(const QString& folder, const QDate& day, bool server)
{
    for (const Entry& entry : list(folder))
        if (entry.kind == Kind::Automatic && entry.server == server && entry.made.date() == day)
            return true;
    return false;
}

QStringList prune(const QString& folder, int keep, bool server)
{
    QStringList deleted;
    int kept = 0;
    for (const Entry& entry : list(folder)) {
        if (entry.kind != Kind::Automatic || entry.server != server)
            continue;
        // With keep 2 and automatic backups of the 14th, 13th, 12th and 11th, the first two are
        // passed over and the 12th and 11th deleted. A keep of 0 deletes them all.
        if (kept < keep) {
            ++kept;
            continue;
        }
        // The manifest goes only after its dump is gone, so a dump that could not be deleted still
        // has its counts; such a dump is not reported.
        if (QFile::remove(entry.path)) {
            if (server)
                QFile::remove(manifestOf(entry.path));
            deleted << entry.path;
        }
    }
    return deleted;
}

QString kindText(Kind kind)
{
    switch (kind) {
    case Kind::Automatic:
        return QStringLiteral("自动");
    case Kind::BeforeRestore:
        return QStringLiteral("恢复前");
    case Kind::Manual:
        break;
    }
    return QStringLiteral("手动");
}

} // namespace BackupFolder
