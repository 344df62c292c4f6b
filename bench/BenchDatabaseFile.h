#pragma once

// The large databases of the benchmarks: made once per build folder in
// bench-data/ through sqlite3 alone (one transaction, no journal) on the
// schema as the programs create it, and kept for later runs.
#include "common/db/Database.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>

namespace BenchDatabaseFile {

inline void check(int rc, sqlite3* db, const char* what)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "%s: %s\n", what, sqlite3_errmsg(db));
        std::exit(2);
    }
}

// The file of that name in the build folder's bench-data/.
inline QString pathOf(const QString& fileName)
{
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/bench-data");
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + fileName;
}

// A new database beside `path`, with the schema and its indexes, open in a
// transaction for the rows; nullptr when the database is made already.
inline sqlite3* beginMaking(const QString& path)
{
    if (QFile::exists(path))
        return nullptr;
    std::printf("making %s (once) ...\n", qPrintable(path));
    std::fflush(stdout);
    const QString partial = path + QStringLiteral(".part");
    QFile::remove(partial);
    if (const QString reason = Db::openShared(partial); !reason.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(reason));
        std::exit(2);
    }
    Db::closeShared();

    sqlite3* db = nullptr;
    check(sqlite3_open(QFile::encodeName(partial).constData(), &db), db, "open");
    check(sqlite3_exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN", nullptr,
                       nullptr, nullptr),
          db, "begin");
    return db;
}

// Commits the rows, gathers the planner's statistics and puts the file in
// its place.
inline void finishMaking(sqlite3* db, const QString& path)
{
    check(sqlite3_exec(db, "COMMIT; ANALYZE", nullptr, nullptr, nullptr), db, "commit");
    sqlite3_close(db);
    QFile::rename(path + QStringLiteral(".part"), path);
}

} // namespace BenchDatabaseFile
