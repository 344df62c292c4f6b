// The room monitor's refresh on a large school's database: 300 attempts in
// progress at one paper among 1,000,000 results. Measured beside plain
// sqlite3 reading the same attempts' rows by the paper's index in the same
// run. The results database of the grading benchmarks is copied first: the
// attempts are added to the copy.
#include "bench/BenchFigures.h"
#include "bench/grading/ResultsDatabase.h"
#include "common/db/Database.h"
#include "examadmin/examroom/RoomAttempts.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>
#include <vector>

namespace {

using namespace ResultsDatabase;

constexpr int kAttempts = 300;
const QString kPaper = QStringLiteral("300000000000000001");
constexpr double kGoalMs = 20;

void addRoom(const QDateTime& now)
{
    Db::Transaction transaction;
    Db::exec(QStringLiteral("insert into shitimulu (id, shitimiaoshu, kaoshishijian) values (?, "
                            "'期末数学', 90)"),
             {kPaper});
    for (int i = 0; i < kAttempts; ++i) {
        const QString student = QString::number(20200000 + i * 7);
        Db::exec(QStringLiteral("insert into kaoshichengji (id, studentid, shitimuluid, "
                                "kaoshirenbanji, kaoshishijian, jiqiming, zuihoulianxi, "
                                "dangqiantimu, yidatishu, kaoshichengji) values (?, ?, ?, ?, ?, ?, "
                                "?, ?, ?, 0)"),
                 {QStringLiteral("4000000000%1").arg(i, 8, 10, QLatin1Char('0')), student, kPaper,
                  QStringLiteral("%1班").arg(1 + (i * 7) % 12), now.addSecs(-20 * 60),
                  QStringLiteral("pc%1").arg(i), now.addSecs(-(i % 90)), 1 + i % 40, i % 40});
    }
    transaction.commit();
}

// The attempts' rows by the paper's index through sqlite3 alone, every
// column read.
double plainRead(const QString& path)
{
    sqlite3* db = nullptr;
    check(sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr),
          db, "open");
    QElapsedTimer timer;
    timer.start();
    sqlite3_stmt* q = nullptr;
    check(sqlite3_prepare_v2(db, "select * from kaoshichengji where shitimuluid = ?", -1, &q,
                             nullptr),
          db, "prepare");
    const QByteArray paper = kPaper.toUtf8();
    sqlite3_bind_text(q, 1, paper.constData(), int(paper.size()), SQLITE_TRANSIENT);
    int rows = 0;
    while (sqlite3_step(q) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(q); ++c)
            sqlite3_column_text(q, c);
        ++rows;
    }
    sqlite3_finalize(q);
    const double ms = timer.nsecsElapsed() / 1e6;
    sqlite3_close(db);
    return rows == kAttempts ? ms : -1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString source = databasePath();
    makeDatabase(source);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("room.mdb"));
    if (!QFile::copy(source, path)) {
        std::printf("room monitor: cannot copy %s\n", qPrintable(source));
        return 1;
    }
    const QString failure = Db::openShared(path);
    if (!failure.isEmpty()) {
        std::printf("room monitor: %s\n", qPrintable(failure));
        return 1;
    }
    const QDateTime now = QDateTime::currentDateTime();
    addRoom(now);

    std::vector<double> all;
    std::vector<double> ofClass;
    std::vector<double> plain;
    int listed = 0;
    int classListed = 0;
    for (int i = 0; i < 21; ++i) {
        QElapsedTimer timer;
        timer.start();
        listed = int(RoomAttempts::read(kPaper, QString(), 90, now).size());
        all.push_back(timer.nsecsElapsed() / 1e6);
        timer.restart();
        classListed = int(RoomAttempts::read(kPaper, QStringLiteral("1班"), 90, now).size());
        ofClass.push_back(timer.nsecsElapsed() / 1e6);
        plain.push_back(plainRead(path));
    }
    Db::closeShared();
    const double median = BenchFigures::median(all);
    const double classMedian = BenchFigures::median(ofClass);
    // The goal is the refresh of the room; the class's list beside it holds
    // every student of a class of this database (1,667 of them) who has
    // not started.
    std::printf("room monitor: refresh of %d attempts in progress among %d results: median %.1f "
                "ms (plain sqlite3 read of the same rows %.1f ms); goal under %.0f ms: %s; with "
                "one class (%d rows, its students not started included) %.1f ms\n",
                listed, kResults, median, BenchFigures::median(plain), kGoalMs,
                median < kGoalMs ? "met" : "MISSED", classListed, classMedian);
    return 0;
}
