// Record sets against plain SQLite, measured side by side in one run:
//  1. writing the 100 answer rows of an attempt in one transaction, through
//     a record set and through sqlite3 prepared statements;
//  2. opening a list of 10,000 questions, each with a 100 KB long binary
//     value, without reading the values: peak memory of a process that does
//     only that, beside one that keeps the rows the way a plain select does.
#include "bench/BenchFigures.h"
#include "common/db/Database.h"
#include "common/db/Recordset.h"
#include "common/util/NewId.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlQuery>

#include "bench/PlainStatements.h"
#include <QSqlRecord>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using BenchFigures::median;
using BenchFigures::peakKilobytes;

constexpr int kRows = 100;
constexpr int kRounds = 60;

// Adds the rows through a record set, one AddNew/Update pair each. The select on id '0' is there
// to give the record set the columns of kaoshijilu; the loop reads none of its rows.
void writeThroughRecordset(int round)
{
    // One transaction spans all 100 rows, as in the other two writers, so that a round pays for
    // one commit and not for a hundred.
    Db::Transaction transaction;
    RecordsetPtr rs = OpenRecordset(QStringLiteral("select * from kaoshijilu where id='0'"));
    for (int i = 0; i < kRows; ++i) {
        rs->AddNew();
        rs->setField(QStringLiteral("id"), NewId());
        // The three writers share one table; the prefixes rs, qt and pl with the round's number
        // keep their attempts apart, e.g. "rs7" beside "pl7".
        rs->setField(QStringLiteral("kaoshiID"), QStringLiteral("rs%1").arg(round));
        rs->setField(QStringLiteral("studentid"), QStringLiteral("20260001"));
        rs->setField(QStringLiteral("shitimuluid"), QStringLiteral("202601010000000001"));
        rs->setField(QStringLiteral("shitiid"), QStringLiteral("202601010000000002"));
        rs->setField(QStringLiteral("paixu"), i);
        rs->setField(QStringLiteral("timushuoming"), QStringLiteral("选择正确的答案"));
        rs->setField(QStringLiteral("meigexuanzedefen"), 2.0);
        rs->setField(QStringLiteral("meigecuowujianfen"), 1.0);
        // Fields are set by name, so the two column groups can be filled in one loop here; the SQL
        // writers need a loop for each group. Choice 2 alone is marked 1, and xuanze1 to xuanze6
        // stay 0.
        for (int k = 1; k <= 6; ++k) {
            rs->setField(QStringLiteral("shifouzhengque%1").arg(k), k == 2 ? 1 : 0);
            rs->setField(QStringLiteral("xuanze%1").arg(k), 0);
        }
        rs->setField(QStringLiteral("zongdefen"), 4.0);
        rs->setField(QStringLiteral("wendatidaan"), QString());
        rs->Update();
    }
    transaction.commit();
}

// Writes the same rows through Qt SQL. `prepared` compiles the INSERT on the first call and hands
// back the kept query afterwards, so later rounds pay only for binding and running it.
void writeThroughQtSql(PlainStatements& prepared, int round)
{
    Db::Transaction transaction;
    QSqlQuery& q =
        prepared(QStringLiteral("INSERT INTO kaoshijilu (id, kaoshiID, studentid, shitimuluid, "
                                "shitiid, paixu, timushuoming, "
                                "meigexuanzedefen, meigecuowujianfen, shifouzhengque1, "
                                "shifouzhengque2, shifouzhengque3, "
                                "shifouzhengque4, shifouzhengque5, shifouzhengque6, zongdefen, "
                                "xuanze1, xuanze2, xuanze3, "
                                "xuanze4, xuanze5, xuanze6, wendatidaan) "
                                "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
    for (int i = 0; i < kRows; ++i) {
        // Values go in by position and must follow the column list: 9 single values, 6
        // shifouzhengque flags, zongdefen, 6 xuanze values and wendatidaan, 23 in all.
        q.addBindValue(NewId());
        q.addBindValue(QStringLiteral("qt%1").arg(round));
        q.addBindValue(QStringLiteral("20260001"));
        q.addBindValue(QStringLiteral("202601010000000001"));
        q.addBindValue(QStringLiteral("202601010000000002"));
        q.addBindValue(double(i));
        q.addBindValue(QStringLiteral("选择正确的答案"));
        q.addBindValue(2.0);
        q.addBindValue(1.0);
        for (int k = 1; k <= 6; ++k)
            q.addBindValue(k == 2 ? 1 : 0);
        q.addBindValue(4.0);
        for (int k = 1; k <= 6; ++k)
            q.addBindValue(0);
        q.addBindValue(QString());
        // exec() also sets the bind position back, so the next row's addBindValue starts again at
        // the first placeholder.
        q.exec();
    }
    transaction.commit();
}

// Writes the same rows through the C interface on a connection of its own. The statement is
// compiled and finalized in every call, so each timed round includes that cost.
void writeThroughSqlite(sqlite3* db, int round)
{
    // IMMEDIATE takes the write lock at the start, so any waiting for another connection happens
    // here and not at the first INSERT.
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(
        db,
        "INSERT INTO kaoshijilu (id, kaoshiID, studentid, shitimuluid, shitiid, paixu, "
        "timushuoming, "
        "meigexuanzedefen, meigecuowujianfen, shifouzhengque1, shifouzhengque2, shifouzhengque3, "
        "shifouzhengque4, shifouzhengque5, shifouzhengque6, zongdefen, xuanze1, xuanze2, xuanze3, "
        "xuanze4, xuanze5, xuanze6, wendatidaan) "
        "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
        -1, &st, nullptr);
    // The texts that are the same for all rows are converted to UTF-8 once, before the loop; only
    // the id is made for each row.
    const QByteArray tag = QStringLiteral("pl%1").arg(round).toUtf8();
    const QByteArray note = QStringLiteral("选择正确的答案").toUtf8();
    for (int i = 0; i < kRows; ++i) {
        const QByteArray id = NewId().toUtf8();
        // SQLite counts parameters from 1. The first nine binds take 1 to 9, the flags 10 to 15,
        // zongdefen 16, the xuanze values 17 to 22 and wendatidaan 23; a new column must be added
        // at the same place in the SQL and here.
        int c = 1;
        // SQLITE_TRANSIENT makes SQLite copy the bytes, as `id` lives for one pass of the loop
        // only. The literals below outlive the statement and can be bound as SQLITE_STATIC without
        // a copy.
        sqlite3_bind_text(st, c++, id.constData(), int(id.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, c++, tag.constData(), int(tag.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, c++, "20260001", -1, SQLITE_STATIC);
        sqlite3_bind_text(st, c++, "202601010000000001", -1, SQLITE_STATIC);
        sqlite3_bind_text(st, c++, "202601010000000002", -1, SQLITE_STATIC);
        sqlite3_bind_double(st, c++, i);
        sqlite3_bind_text(st, c++, note.constData(), int(note.size()), SQLITE_TRANSIENT);
        sqlite3_bind_double(st, c++, 2.0);
        sqlite3_bind_double(st, c++, 1.0);
        for (int k = 1; k <= 6; ++k)
            sqlite3_bind_int(st, c++, k == 2 ? 1 : 0);
        sqlite3_bind_double(st, c++, 4.0);
        for (int k = 1; k <= 6; ++k)
            sqlite3_bind_int(st, c++, 0);
        sqlite3_bind_text(st, c++, "", 0, SQLITE_STATIC);
        sqlite3_step(st);
        // A statement that has been stepped must be reset before it takes new values. The old
        // bindings survive the reset, but the next pass overwrites all 23.
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

// Runs the three writers in turn within every round on one database file, so that a slow spell of
// the machine or a growing table weighs on all of them alike.
void benchWrites(const QString& folder)
{
    const QString path = folder + QStringLiteral("/writes.mdb");
    // openShared gives an empty string on success and the reason otherwise; it also creates the
    // file that the second connection opens below.
    if (!Db::openShared(path).isEmpty())
        qFatal("cannot create %s", qPrintable(path));
    sqlite3* plain = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &plain);
    // Two connections write to this file. Each writer commits before the next begins, and the
    // timeout lets the plain one wait up to 8 seconds for a lock instead of failing at once.
    sqlite3_busy_timeout(plain, 8000);
    // With FULL, SQLite flushes to disk at each commit, so the plain time includes the wait for
    // the disk.
    sqlite3_exec(plain, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);

    std::vector<double> ours;
    std::vector<double> theirs;
    std::vector<double> ratios;
    std::vector<double> qtsql;
    PlainStatements statements(Db::SharedConnection());
    for (int round = 0; round < kRounds; ++round) {
        QElapsedTimer t;
        t.start();
        writeThroughRecordset(round);
        const double a = double(t.nsecsElapsed()) / 1e6;
        t.restart();
        writeThroughSqlite(plain, round);
        const double b = double(t.nsecsElapsed()) / 1e6;
        t.restart();
        writeThroughQtSql(statements, round);
        qtsql.push_back(double(t.nsecsElapsed()) / 1e6);
        // Rounds 0 to 4 fill caches and grow the file. Leaving them out gives 55 samples for the
        // record set, for sqlite3 and for their ratio.
        if (round < 5)
            continue; // warm-up
        ours.push_back(a);
        theirs.push_back(b);
        // The ratio is taken within each round, e.g. 3 ms against 2 ms gives 1.5, so a disturbance
        // that slows both writers of a round largely cancels out.
        ratios.push_back(a / b);
    }
    sqlite3_close(plain);
    // Assigning an empty set destroys the kept queries and the copy of the connection; both have
    // to be gone before closeShared closes the database.
    statements = PlainStatements(QSqlDatabase());
    Db::closeShared();
    std::printf("answer rows: %d rows in one transaction, %d rounds\n", kRows, kRounds - 5);
    std::printf("  record set            median %8.3f ms\n", median(ours));
    std::printf("  sqlite3 prepared      median %8.3f ms\n", median(theirs));
    std::printf("  Qt SQL prepared       median %8.3f ms (for reference)\n", median(qtsql));
    std::printf("  ratio record set / plain: median %.2fx (goal: at most 1.5x)\n", median(ratios));
}

// Child process: open the list and report the peak memory.
int openList(const QString& path, bool eager)
{
    // The peak before the database is opened shows what the process itself takes. A peak never
    // falls, so the later reading covers everything up to then.
    const long before = peakKilobytes();
    if (!Db::openShared(path).isEmpty())
        return 3;
    QElapsedTimer timer;
    timer.start();
    int rows = 0;
    if (eager) {
        // What a snapshot holding every column would keep.
        QSqlQuery q(Db::SharedConnection());
        // Forward-only keeps Qt from caching the rows as well, so that they are held once, in
        // `kept`.
        q.setForwardOnly(true);
        q.exec(QStringLiteral("select * from shiti"));
        std::vector<QVariantList> kept;
        while (q.next()) {
            QVariantList row;
            for (int i = 0; i < q.record().count(); ++i)
                row << q.value(i);
            kept.push_back(row);
        }
        rows = int(kept.size());
    } else {
        RecordsetPtr rs = OpenRecordset(QStringLiteral("select * from shiti"));
        rows = rs->RecordCount();
    }
    // benchOpenList splits this line at the blanks and expects exactly four parts: rows, peak
    // before in kB, peak after in kB, milliseconds. The rows are already freed here, but the peak
    // still includes them.
    std::printf("%d %ld %ld %lld\n", rows, before, peakKilobytes(), timer.elapsed());
    return 0;
}

// Makes the list's database: openShared creates the file and its tables, then a plain connection
// fills in the questions. None of this is timed.
QString makeQuestionList(const QString& folder)
{
    const QString path = folder + QStringLiteral("/list.mdb");
    if (!Db::openShared(path).isEmpty())
        qFatal("cannot create %s", qPrintable(path));
    Db::closeShared();
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    // The file is thrown away after the run, so flushing it to disk would only cost time.
    sqlite3_exec(db, "PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(
        db,
        "INSERT INTO shiti (id, shitileixing, kebie, nianji, shitimiaoshu, ceshizhishidian, "
        "zongdefen, "
        "shitineirong) VALUES (?, '单选题', '数学', '初二', '期中考试', '一元二次方程', 4, ?)",
        -1, &st, nullptr);
    // 102,400 bytes, left uninitialized because the loop below sets every one. As 31 is odd, the
    // pattern runs through all 256 byte values before it repeats.
    QByteArray blob(100 * 1024, Qt::Uninitialized);
    for (int i = 0; i < blob.size(); ++i)
        blob[i] = char(i * 31);
    for (int i = 0; i < 10000; ++i) {
        const QByteArray id = QByteArray::number(100000000000000000LL + i);
        sqlite3_bind_text(st, 1, id.constData(), int(id.size()), SQLITE_TRANSIENT);
        // The value stays unchanged until the statement is finalized, so SQLITE_STATIC is enough
        // and spares a 100 KB copy for each of the 10,000 rows.
        sqlite3_bind_blob(st, 2, blob.constData(), int(blob.size()), SQLITE_STATIC);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return path;
}

// Opens the list in a child process for each mode, because peak memory belongs to a whole process
// and never falls: in a shared one, the second mode would inherit the first one's peak.
void benchOpenList(const QString& folder)
{
    const QString path = makeQuestionList(folder);
    auto run = [&](const char* mode) {
        QProcess p;
        p.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(mode), path});
        p.waitForFinished(-1);
        const QList<QByteArray> parts = p.readAllStandardOutput().trimmed().split(' ');
        // A child that could not open the database prints no figures; four zeros then keep the
        // indexes used below valid.
        return parts.size() == 4 ? parts : QList<QByteArray>{"0", "0", "0", "0"};
    };
    const auto ours = run("--open-list");
    const auto plain = run("--open-list-eager");
    std::printf("question list: %s rows with a 100 KB long binary value each (%.0f MB of values)\n",
                ours[0].constData(), 10000 * 100.0 / 1024);
    // The child reports kB; divided by 1024, a peak of 65536 becomes 64.0 MB.
    std::printf(
        "  record set, values not read   peak %7.1f MB, %5s ms (process before opening: %.1f MB) "
        "(goal: under 64 MB)\n",
        ours[2].toDouble() / 1024, ours[3].constData(), ours[1].toDouble() / 1024);
    std::printf("  plain select keeping rows     peak %7.1f MB, %5s ms\n",
                plain[2].toDouble() / 1024, plain[3].constData());
    std::printf("  ratio record set / plain: %.3f\n", ours[2].toDouble() / plain[2].toDouble());
}

} // namespace

// The same program is parent and child. The child modes return before anything else is set up, so
// their memory is that of opening the list alone.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args[1] == QLatin1String("--open-list"))
        return openList(args[2], false);
    if (args.size() == 3 && args[1] == QLatin1String("--open-list-eager"))
        return openList(args[2], true);

    // The folder and both databases in it are deleted when main returns.
    QTemporaryDir folder;
    benchWrites(folder.path());
    // --writes-only spares making the list, whose values alone take about 977 MB.
    if (!args.contains(QLatin1String("--writes-only")))
        benchOpenList(folder.path());
    return 0;
}
