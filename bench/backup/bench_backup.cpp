// Backup and restore of the large school's database (1,000,000 results),
// beside the sqlite3 shell's own .backup and .restore of the same file in
// the same run. Ours checks as it goes (quick_check and the row count of
// every table before a backup is called done; before a restore is written
// also every index counted against its table), the shell's copies pages and
// checks nothing. The full integrity_check is timed apart: what the checks
// would cost with it.
#include "bench/BenchFigures.h"
#include "bench/grading/ResultsDatabase.h"
#include "examadmin/backup/FileBackup.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <sqlite3.h>

#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int kRuns = 3;

void removeDatabase(const QString& path)
{
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(path + QString::fromLatin1(suffix));
}

// The median milliseconds of a few runs of `work`, each after `prepare`.
double medianMs(const std::function<void()>& prepare, const std::function<void()>& work)
{
    std::vector<double> ms;
    for (int i = 0; i < kRuns; ++i) {
        prepare();
        QElapsedTimer timer;
        timer.start();
        work();
        ms.push_back(timer.nsecsElapsed() / 1e6);
    }
    return BenchFigures::median(ms);
}

void sqliteShell(const QString& database, const QString& command)
{
    QProcess shell;
    shell.start(QStringLiteral("sqlite3"), {database, command});
    shell.waitForFinished(-1);
    if (shell.exitCode() != 0) {
        std::fprintf(stderr, "sqlite3 %s failed: %s\n", qPrintable(command),
                     shell.readAllStandardError().constData());
        std::exit(2);
    }
}

void must(const BackupCheck& check, const char* what)
{
    if (!check.ok()) {
        std::fprintf(stderr, "%s failed: %s\n", what, qPrintable(check.error));
        std::exit(2);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString source = ResultsDatabase::databasePath();
    ResultsDatabase::makeDatabase(source);
    const QString dir = QFileInfo(source).absolutePath();
    const QString ours = dir + QStringLiteral("/backup-ours.mdb");
    const QString theirs = dir + QStringLiteral("/backup-sqlite3.mdb");
    const QString live = dir + QStringLiteral("/backup-live.mdb");
    const double megabytes = QFileInfo(source).size() / 1048576.0;

    const double shellBackup = medianMs(
        [&] { removeDatabase(theirs); },
        [&] { sqliteShell(source, QStringLiteral(".backup '") + theirs + QStringLiteral("'")); });
    const double ourBackup = medianMs([&] { removeDatabase(ours); },
                                      [&] { must(FileBackup::backup(source, ours), "backup"); });

    // What the check of a backup file alone costs (the restore's: pages,
    // indexes against tables, counts), and what integrity_check would.
    const double check = medianMs([] {}, [&] { must(FileBackup::inspect(ours), "check"); });
    const double integrity =
        medianMs([] {},
                 [&] {
                     sqlite3* db = nullptr;
                     sqlite3_open_v2(QFile::encodeName(ours).constData(), &db, SQLITE_OPEN_READONLY,
                                     nullptr);
                     sqlite3_exec(db, "PRAGMA mmap_size=4294967296", nullptr, nullptr, nullptr);
                     sqlite3_exec(db, "PRAGMA integrity_check", nullptr, nullptr, nullptr);
                     sqlite3_close(db);
                 });

    // The restores write over a copy of the database, never over the
    // benchmark's own file.
    const auto freshLive = [&] {
        removeDatabase(live);
        QFile::copy(theirs, live);
    };
    const double shellRestore = medianMs(freshLive, [&] {
        sqliteShell(live, QStringLiteral(".restore '") + ours + QStringLiteral("'"));
    });
    const double ourRestore =
        medianMs(freshLive, [&] { must(FileBackup::restore(live, ours), "restore"); });

    std::printf("backup and restore of the database of %d results (%.0f MB), median of %d\n",
                ResultsDatabase::kResults, megabytes, kRuns);
    std::printf("  backup:  %8.1f ms checked (quick_check and row counts); sqlite3 .backup "
                "%8.1f ms; ratio %.2f (goal: at most 1.5)\n",
                ourBackup, shellBackup, ourBackup / shellBackup);
    std::printf("           a backup file's check as a restore makes it (quick_check, every "
                "index against its table, row counts) %8.1f ms\n",
                check);
    std::printf("  restore: %8.1f ms checked, all or nothing; sqlite3 .restore %8.1f ms; "
                "ratio %.2f (goal: at most 1.5)\n",
                ourRestore, shellRestore, ourRestore / shellRestore);
    std::printf("           of which the check of the backup %8.1f ms; without it ratio %.2f\n",
                check, (ourRestore - check) / shellRestore);
    std::printf("  PRAGMA integrity_check of the backup alone: %8.1f ms; with it in place of "
                "the restore's check, ratio about %.2f\n",
                integrity, (ourRestore - check + integrity) / shellRestore);
    for (const QString& path : {ours, theirs, live})
        removeDatabase(path);
    return 0;
}
