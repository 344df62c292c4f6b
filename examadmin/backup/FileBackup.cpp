#include "examadmin/backup/FileBackup.h"

#include "common/db/Database.h"
#include "common/db/DbError.h"
#include "common/db/Migrations.h"
#include "common/db/Schema.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <sqlite3.h>

namespace FileBackup {
namespace {

// Pages copied per step of a backup (4 MB of 4 KB pages): the progress bar
// moves, and each step is short.
constexpr int kPagesPerStep = 1024;
constexpr int kBusyTimeoutMs = 60000;

// One connection of our own to a database file, on SQLite's own API.
class File
{
public:
    File(const QString& path, int flags)
    {
        const QByteArray name = QFile::encodeName(path);
        if (sqlite3_open_v2(name.constData(), &m_db, flags, nullptr) != SQLITE_OK)
            m_error = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("打不开文件");
        else
            sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
    }
    ~File() { sqlite3_close_v2(m_db); }
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    sqlite3* handle() const { return m_db; }
    QString error() const { return m_error; }
    QString lastError() const { return QString::fromUtf8(sqlite3_errmsg(m_db)); }

    // Runs statements without rows; false with error() set on failure.
    bool exec(const char* sql)
    {
        char* message = nullptr;
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, &message) == SQLITE_OK)
            return true;
        m_error = message ? QString::fromUtf8(message) : lastError();
        sqlite3_free(message);
        return false;
    }

    // The first column of every row; false with error() set on failure.
    bool rows(const QString& sql, QStringList* out)
    {
        sqlite3_stmt* statement = nullptr;
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &statement, nullptr) !=
            SQLITE_OK) {
            m_error = lastError();
            return false;
        }
        int rc = SQLITE_ROW;
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW)
            out->append(QString::fromUtf8(
                reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))));
        sqlite3_finalize(statement);
        if (rc != SQLITE_DONE) {
            m_error = lastError();
            return false;
        }
        return true;
    }

    void setError(const QString& error) { m_error = error; }

private:
    sqlite3* m_db = nullptr;
    QString m_error;
};

constexpr int kReadOnly = SQLITE_OPEN_READONLY;
constexpr int kReadWrite = SQLITE_OPEN_READWRITE;
constexpr int kCreate = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;

// The version and the rows of every table of the schema; the error set
// when the file is not a database of this system.
BackupCheck count(File& file)
{
    BackupCheck check;
    QStringList version;
    if (!file.rows(QStringLiteral("SELECT max(version) FROM schemaversion"), &version)) {
        check.error = QStringLiteral("不是本系统的数据库（") + file.error() + QStringLiteral("）");
        return check;
    }
    check.version = version.value(0).toInt();
    if (check.version > Migrations::latestVersion()) {
        check.error = QStringLiteral("来自更新的程序版本（%1），本程序只认识到版本 %2")
                          .arg(check.version)
                          .arg(Migrations::latestVersion());
        return check;
    }
    for (const Schema::Table& table : Schema::tables()) {
        QStringList rows;
        if (!file.rows(QStringLiteral("SELECT count(*) FROM ") + table.name, &rows)) {
            // A table of a later schema version is missing from an older copy.
            if (check.version < Migrations::latestVersion())
                continue;
            check.error = QStringLiteral("读不出“") + tableCaption(table.name) +
                          QStringLiteral("”（") + file.error() + QStringLiteral("）");
            return check;
        }
        check.counts << TableCount{table.name, rows.value(0).toLongLong()};
    }
    return check;
}

// How deep a check reads a file.
enum class Depth {
    // PRAGMA quick_check: every page, every record and every NOT NULL and
    // CHECK constraint; not the contents of each index against its table.
    // A copy the backup API has just made from the live database has the
    // indexes that database has, so this is the check of a new backup.
    Pages,
    // Pages, then every index counted against its table: a backup that
    // comes from elsewhere (a restore) may have lost index entries, which
    // quick_check does not see. Costs a walk of each index, a fraction of
    // integrity_check's lookup of every entry.
    PagesAndIndexes,
};

// Whether every full index of the file holds one entry for each row of its
// table; the error names the first that does not.
QString indexesMatchTables(File& file)
{
    QStringList indexes;
    if (!file.rows(QStringLiteral("SELECT name || char(9) || tbl_name FROM sqlite_master "
                                  "WHERE type = 'index' AND (sql IS NULL OR sql NOT LIKE "
                                  "'% WHERE %') ORDER BY tbl_name, name"),
                   &indexes))
        return file.error();
    QString table;
    QStringList rows;
    for (const QString& entry : std::as_const(indexes)) {
        const QString index = entry.section(QLatin1Char('\t'), 0, 0);
        if (entry.section(QLatin1Char('\t'), 1) != table) {
            table = entry.section(QLatin1Char('\t'), 1);
            rows.clear();
            if (!file.rows(QStringLiteral("SELECT count(*) FROM \"%1\" NOT INDEXED").arg(table),
                           &rows))
                return file.error();
        }
        QStringList entries;
        if (!file.rows(
                QStringLiteral("SELECT count(*) FROM \"%1\" INDEXED BY \"%2\"").arg(table, index),
                &entries))
            return file.error();
        if (entries != rows)
            return QStringLiteral("索引 %1 与“%2”的行数不符").arg(index, tableCaption(table));
    }
    return {};
}

// The check of the pages (and indexes) and the counts; the error names the
// first fault.
BackupCheck checkWhole(File& file, Depth depth)
{
    // Through memory-mapped pages the check reads the file without copying
    // it page by page into the cache.
    file.exec("PRAGMA mmap_size=4294967296");
    QStringList verdict;
    if (!file.rows(QStringLiteral("PRAGMA quick_check"), &verdict)) {
        BackupCheck failed;
        failed.error =
            QStringLiteral("文件已损坏或不是数据库（") + file.error() + QStringLiteral("）");
        return failed;
    }
    if (verdict != QStringList{QStringLiteral("ok")}) {
        BackupCheck failed;
        failed.error = QStringLiteral("文件已损坏（") + verdict.value(0) + QStringLiteral("）");
        return failed;
    }
    if (depth == Depth::PagesAndIndexes) {
        const QString indexes = indexesMatchTables(file);
        if (!indexes.isEmpty()) {
            BackupCheck failed;
            failed.error = QStringLiteral("文件已损坏（") + indexes + QStringLiteral("）");
            return failed;
        }
    }
    return count(file);
}

// Copies every page of `from` into `to`, in steps; SQLite's backup error
// when it failed.
QString copyPages(File& from, File& to, int pagesPerStep, const BackupProgress& progress)
{
    sqlite3_backup* backup = sqlite3_backup_init(to.handle(), "main", from.handle(), "main");
    if (!backup)
        return to.lastError();
    int rc = SQLITE_OK;
    while (true) {
        rc = sqlite3_backup_step(backup, pagesPerStep);
        if (progress) {
            const int total = sqlite3_backup_pagecount(backup);
            progress(total - sqlite3_backup_remaining(backup), total);
        }
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
            QThread::msleep(20);
        else if (rc != SQLITE_OK)
            break;
    }
    sqlite3_backup_finish(backup);
    return rc == SQLITE_DONE ? QString() : QString::fromUtf8(sqlite3_errstr(rc));
}

// A file of its own, in rollback-journal mode: one file that can be moved
// and copied alone.
bool makeSingleFile(File& file)
{
    return file.exec("PRAGMA journal_mode=DELETE");
}

// The page size of a database file; 0 when it cannot be read.
int pageSizeOf(const QString& path)
{
    File file(path, kReadOnly);
    QStringList size;
    return file.rows(QStringLiteral("PRAGMA page_size"), &size) ? size.value(0).toInt() : 0;
}

BackupCheck failed(const QString& error)
{
    BackupCheck check;
    check.error = error;
    return check;
}

QString sqliteFileCopy(const QString& from, const QString& to, const BackupProgress& progress,
                       BackupCheck* sourceState)
{
    File source(from, kReadWrite);
    if (!source.error().isEmpty())
        return source.error();
    // The pages are read through memory-mapped file pages, not copied into
    // the page cache first.
    source.exec("PRAGMA mmap_size=4294967296");
    // One read transaction over the counts and every step of the copy: the
    // copy and the counts see the same state, however much is written
    // meanwhile.
    if (!source.exec("BEGIN"))
        return source.error();
    *sourceState = count(source);
    if (!sourceState->ok())
        return sourceState->error;
    File target(to, kCreate);
    if (!target.error().isEmpty())
        return target.error();
    const QString copied = copyPages(source, target, kPagesPerStep, progress);
    source.exec("COMMIT");
    if (!copied.isEmpty())
        return copied;
    if (!makeSingleFile(target))
        return target.error();
    return {};
}

} // namespace

BackupCheck backup(const QString& database, const QString& target, const BackupProgress& progress)
{
    if (!QFileInfo(database).isFile())
        return failed(QStringLiteral("没有数据库文件：") + database);
    if (QFileInfo::exists(target))
        return failed(QStringLiteral("备份文件已经存在：") + target);
    const QString part = target + QStringLiteral(".part");
    QFile::remove(part);
    BackupCheck source;
    QString error = sqliteFileCopy(database, part, progress, &source);
    BackupCheck copy;
    if (error.isEmpty()) {
        if (progress)
            progress(0, 0); // the check of the copy: of no known length
        File written(part, kReadOnly);
        copy = checkWhole(written, Depth::Pages);
        error = copy.ok() ? source.differenceFrom(copy) : copy.error;
    }
    if (error.isEmpty() && !QFile::rename(part, target))
        error = QStringLiteral("无法把备份文件改名为 ") + target;
    if (!error.isEmpty()) {
        QFile::remove(part);
        return failed(error);
    }
    return copy;
}

BackupCheck inspect(const QString& file)
{
    if (!QFileInfo(file).isFile())
        return failed(QStringLiteral("没有备份文件：") + file);
    File backup(file, kReadOnly);
    if (!backup.error().isEmpty())
        return failed(backup.error());
    return checkWhole(backup, Depth::PagesAndIndexes);
}

BackupCheck restore(const QString& database, const QString& backupFile,
                    const BackupProgress& progress)
{
    // 1. The backup itself must be whole before anything is written.
    const BackupCheck original = inspect(backupFile);
    if (!original.ok())
        return original;
    // A database that is gone (a new machine) gets the checked copy as it is.
    const bool fresh = !QFileInfo::exists(database);
    const bool older = original.version < Migrations::latestVersion();
    const int livePageSize = fresh ? 0 : pageSizeOf(database);
    // Pages are written over the database as they are: both must have pages
    // of one size.
    const bool resize = !fresh && livePageSize != pageSizeOf(backupFile);

    // 2. Where the backup cannot be written over the database as it is, a
    // copy beside the database, brought up to this program's version and
    // page size, and checked whole again.
    const QString staged =
        database + QStringLiteral(".restoring-%1").arg(QCoreApplication::applicationPid());
    const auto removeStaged = [&staged] {
        for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"),
                                      QStringLiteral("-journal")})
            QFile::remove(staged + suffix);
    };
    QString error;
    QString source = backupFile;
    BackupCheck ready = original;
    if (fresh || older || resize) {
        removeStaged();
        source = staged;
        BackupCheck ignored;
        error = sqliteFileCopy(backupFile, staged, progress, &ignored);
        if (error.isEmpty() && older) {
            const QString name = QStringLiteral("restoring");
            Db::OpenOptions existingOnly;
            existingOnly.createIfMissing = false;
            error = Db::openNamed(name, staged, existingOnly);
            Db::closeNamed(name);
        }
        if (error.isEmpty() && resize) {
            File stagedFile(staged, kReadWrite);
            const QByteArray sql =
                "PRAGMA journal_mode=DELETE; PRAGMA page_size=" + QByteArray::number(livePageSize) +
                "; VACUUM";
            if (!stagedFile.exec(sql.constData()))
                error = stagedFile.error();
        }
        if (error.isEmpty()) {
            File stagedFile(staged, kReadOnly);
            ready = checkWhole(stagedFile, Depth::PagesAndIndexes);
            error = ready.error;
        }
    }

    // 3. The checked copy written over the database in one transaction.
    if (progress)
        progress(0, 0);
    if (error.isEmpty() && fresh) {
        if (!QFile::rename(staged, database))
            error = QStringLiteral("无法把恢复的数据库放到 ") + database;
    } else if (error.isEmpty()) {
        File from(source, kReadOnly);
        File live(database, kReadWrite);
        if (!from.error().isEmpty() || !live.error().isEmpty())
            error = from.error().isEmpty() ? live.error() : from.error();
        else
            error = copyPages(from, live, -1, {});
    }
    BackupCheck restored;
    if (error.isEmpty()) {
        File live(database, kReadOnly);
        restored = count(live);
        error = restored.ok() ? ready.differenceFrom(restored) : restored.error;
    }
    removeStaged();
    if (!error.isEmpty())
        return failed(error);
    return restored;
}

} // namespace FileBackup
