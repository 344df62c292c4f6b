#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

// The backups in a folder. Each backup's name tells when it was made, of
// which database (the file or the server) and why:
//   exam-20261214-104500.mdb           made by a teacher or a scheduled job
//   exam-20261214-104500-auto.mdb      the first start of the day
//   exam-20261214-104500-pre.mdb       the database as it was before a restore
// A server's backups end in ".dump" and have a ".json" beside them with
// their version and row counts.
namespace BackupFolder {

enum class Kind { Manual, Automatic, BeforeRestore };

struct Entry
{
    QString path;
    QDateTime made;
    Kind kind = Kind::Manual;
    bool server = false;
};

// "backup" beside the database file, or for a server beside the settings.
QString defaultFolder(const QString& databaseFolder);

// The path of a new backup made at `when` (a second later while one of that
// name exists).
QString newPath(const QString& folder, const QDateTime& when, Kind kind, bool server);

// The backups of the folder, newest first; other files are left out.
QList<Entry> list(const QString& folder);

// Reads a backup's name; false when it is none.
bool parse(const QString& path, Entry* entry);

// Whether an automatic backup of that kind of database was made that day.
bool automaticMadeOn(const QString& folder, const QDate& day, bool server);

// Deletes the oldest automatic backups of that kind of database until
// `keep` are left; the paths deleted.
QStringList prune(const QString& folder, int keep, bool server);

// The file beside a server's dump that keeps its version and row counts.
QString manifestOf(const QString& dump);

// The kind in the user's words: "手动", "自动", "恢复前".
QString kindText(Kind kind);

} // namespace BackupFolder
