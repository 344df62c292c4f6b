// The results window on a large school's database: 1,000,000 results over
// five years and 20,000 students. Measured beside plain sqlite3 running the
// same statement in the same run:
//  1. opening the window (its query of today's results, shown in the grid);
//  2. a query that lists 100,000 results: time until the grid shows them and
//     the peak memory of a process that does only that;
//  3. the report of 10,000 results written as a PDF file.
// Each measurement runs in a child process of its own, so that its peak
// memory is its own.
#include "bench/BenchFigures.h"
#include "common/db/Database.h"
#include "common/ui/DataGrid.h"
#include "common/ui/DatePicker.h"
#include "common/ui/ReportEngine.h"
#include "common/ui/ReportLayouts.h"
#include "common/util/Clock.h"
#include "common/util/Messages.h"
#include "examadmin/grading/ResultsQuery.h"
#include "examadmin/grading/chaxunkaoshiform.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <sqlite3.h>

#include <cstdio>

namespace {

using BenchFigures::peakKilobytes;

constexpr int kResults = 1000000;
constexpr int kStudents = 20000;
const QDate kFirstDay(2020, 1, 1);
constexpr int kDays = 5 * 365;
// A day in the middle of the five years: the window opens on it.
const QDate kToday = kFirstDay.addDays(kDays / 2);

void check(int rc, sqlite3* db, const char* what)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "%s: %s\n", what, sqlite3_errmsg(db));
        std::exit(2);
    }
}

// The database, made once per build folder and kept for later runs.
QString databasePath()
{
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/bench-data");
    QDir().mkpath(dir);
    return dir + QStringLiteral("/grading-1m.mdb");
}

void makeDatabase(const QString& path)
{
    if (QFile::exists(path))
        return;
    std::printf("making %s (once) ...\n", qPrintable(path));
    std::fflush(stdout);
    const QString partial = path + QStringLiteral(".part");
    QFile::remove(partial);
    // The schema as the programs create it, indexes included.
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
    const char* grades[] = {"初一", "初二", "初三", "高一", "高二", "高三"};
    const char* subjects[] = {"语文", "数学", "英语", "物理", "化学", "生物", "历史", "地理"};
    const char* states[] = {"在校", "在校", "在校", "休学", "毕业"};
    QRandomGenerator random(20261213);

    sqlite3_stmt* student = nullptr;
    check(sqlite3_prepare_v2(db,
                             "insert into student (id, Name, nianji, banji, dangqianzhuangtai) "
                             "values (?, ?, ?, ?, ?)",
                             -1, &student, nullptr),
          db, "prepare student");
    for (int i = 0; i < kStudents; ++i) {
        const QByteArray id = QByteArray::number(20200000 + i);
        const QByteArray name = QStringLiteral("学生%1").arg(i).toUtf8();
        const QByteArray banji = QStringLiteral("%1班").arg(1 + i % 12).toUtf8();
        sqlite3_bind_text(student, 1, id.constData(), int(id.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(student, 2, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(student, 3, grades[i % 6], -1, SQLITE_STATIC);
        sqlite3_bind_text(student, 4, banji.constData(), int(banji.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(student, 5, states[i % 5], -1, SQLITE_STATIC);
        check(sqlite3_step(student), db, "student");
        sqlite3_reset(student);
    }
    sqlite3_finalize(student);

    sqlite3_stmt* result = nullptr;
    check(sqlite3_prepare_v2(
              db,
              "insert into kaoshichengji (id, studentid, shitimuluid, shitimiaoshu, kaoshikemu, "
              "kaoshijibie, kaoshileixing, kaoshifaqidanwei, kaoshizhixingdanwei, "
              "kaoshichengjipaiming, kaoshichengji, kaoshirennianji, kaoshirenbanji, "
              "kaoshishijian, kaoshishuoming, shifoupingjuan) values (?, ?, ?, ?, ?, '学校级', "
              "'期中考试', '教务处', '教务处', 0, ?, ?, ?, ?, '', ?)",
              -1, &result, nullptr),
          db, "prepare result");
    for (int i = 0; i < kResults; ++i) {
        const int s = int(random.bounded(kStudents));
        const int day = i / (kResults / kDays + 1);
        const QDateTime when(kFirstDay.addDays(day), QTime(8, 0).addSecs(random.bounded(36000)));
        const QByteArray id = QByteArray::number(qint64(100000000000000000LL) + i);
        const QByteArray sid = QByteArray::number(20200000 + s);
        // A student sits a paper once: every result has a paper of its own.
        const QByteArray paper = QByteArray::number(qint64(200000000000000000LL) + i);
        const char* subject = subjects[day % 8];
        const QByteArray text = (QString::fromUtf8(subject) + QStringLiteral("期中考试")).toUtf8();
        const QByteArray banji = QStringLiteral("%1班").arg(1 + s % 12).toUtf8();
        const QByteArray time = when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8();
        sqlite3_bind_text(result, 1, id.constData(), int(id.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(result, 2, sid.constData(), int(sid.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(result, 3, paper.constData(), int(paper.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(result, 4, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(result, 5, subject, -1, SQLITE_STATIC);
        sqlite3_bind_double(result, 6, double(random.bounded(1001)) / 10.0);
        sqlite3_bind_text(result, 7, grades[s % 6], -1, SQLITE_STATIC);
        sqlite3_bind_text(result, 8, banji.constData(), int(banji.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(result, 9, time.constData(), int(time.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(result, 10, i % 3 ? "是" : "否", -1, SQLITE_STATIC);
        check(sqlite3_step(result), db, "result");
        sqlite3_reset(result);
    }
    sqlite3_finalize(result);
    check(sqlite3_exec(db, "COMMIT; ANALYZE", nullptr, nullptr, nullptr), db, "commit");
    sqlite3_close(db);
    QFile::rename(partial, path);
}

// The same statement the window runs, through sqlite3 alone: every row
// stepped and every column read. Gives the rows and the milliseconds.
QPair<int, double> plainQuery(const QString& path, const SqlFilter& filter)
{
    QElapsedTimer timer;
    timer.start();
    sqlite3* db = nullptr;
    check(sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr),
          db, "open");
    sqlite3_stmt* q = nullptr;
    const QByteArray sql = filter.sql().toUtf8();
    check(sqlite3_prepare_v2(db, sql.constData(), -1, &q, nullptr), db, "prepare");
    int n = 1;
    for (const QVariant& v : filter.values()) {
        const QByteArray text = v.toString().toUtf8();
        sqlite3_bind_text(q, n++, text.constData(), int(text.size()), SQLITE_TRANSIENT);
    }
    int rows = 0;
    long long bytes = 0;
    while (sqlite3_step(q) == SQLITE_ROW) {
        ++rows;
        for (int c = 0; c < sqlite3_column_count(q); ++c)
            bytes += sqlite3_column_bytes(q, c);
    }
    sqlite3_finalize(q);
    sqlite3_close(db);
    return {rows, timer.nsecsElapsed() / 1e6};
}

ResultsFilters dateFilters(const QDate& from, const QDate& to)
{
    ResultsFilters f;
    f.kaoshiriqi = from;
    f.jieshuriqi = to;
    return f;
}

// The child processes: one measurement each, printed as "rows ms peak-kB".
int child(const QString& what, const QString& path)
{
    Messages::startRecording();
    if (const QString reason = Db::openShared(path); !reason.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(reason));
        return 2;
    }
    QElapsedTimer timer;
    if (what == QLatin1String("open")) {
        Clock::setFixedTime(QDateTime(kToday, QTime(16, 0)));
        timer.start();
        chaxunkaoshiform window;
        const int rows = window.DataGrid1->model()->rowCount();
        const double ms = timer.nsecsElapsed() / 1e6;
        std::printf("%d %.3f %ld\n", rows, ms, peakKilobytes());
        return 0;
    }
    if (what == QLatin1String("list")) {
        Clock::setFixedTime(QDateTime(kToday, QTime(16, 0)));
        chaxunkaoshiform window;
        window.kaoshimiaoshuCheck->setChecked(false);
        window.kaoshiriqi->setValue(kToday.addDays(-182));
        window.jieshuriqi->setValue(kToday);
        window.show();
        QApplication::processEvents();
        timer.start();
        window.Command1_Click();
        // Shown: the grid has laid out and painted its rows.
        window.DataGrid1->viewport()->repaint();
        QApplication::processEvents();
        const int rows = window.DataGrid1->model()->rowCount();
        const double ms = timer.nsecsElapsed() / 1e6;
        std::printf("%d %.3f %ld\n", rows, ms, peakKilobytes());
        return 0;
    }
    if (what == QLatin1String("report")) {
        ResultsFilters f = dateFilters(kToday.addDays(-17), kToday);
        f.kaoshimiaoshuOn = false;
        const SqlFilter query = ResultsQuery::build(f);
        timer.start();
        ReportEngine report(ReportLayouts::chengjiReport(QStringLiteral("第一实验中学")));
        report.setLabel(QStringLiteral("title"), QStringLiteral("期中考试学生成绩表"));
        report.setLabel(QStringLiteral("date"), kToday.toString(QStringLiteral("yyyy/MM/dd")));
        report.setRecordset(query.open());
        const QString pdf = QDir::temp().filePath(QStringLiteral("bench_grading_report.pdf"));
        const bool ok = report.exportPdf(pdf);
        const double ms = timer.nsecsElapsed() / 1e6;
        std::printf("%d %.3f %ld %d\n", report.recordset()->RecordCount(), ms, peakKilobytes(),
                    report.pageCount());
        QFile::remove(pdf);
        return ok ? 0 : 3;
    }
    return 2;
}

QStringList runChild(const QString& what, const QString& path)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), what, path});
    p.waitForFinished(-1);
    if (p.exitCode() != 0) {
        std::fprintf(stderr, "child %s failed\n", qPrintable(what));
        std::exit(2);
    }
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed().split(QLatin1Char(' '));
}

// The median of five children's figures (rows, ms, kB).
QList<double> medianOfFive(const QString& what, const QString& path)
{
    QList<QStringList> runs;
    for (int i = 0; i < 5; ++i)
        runs << runChild(what, path);
    std::sort(runs.begin(), runs.end(), [](const QStringList& a, const QStringList& b) {
        return a.value(1).toDouble() < b.value(1).toDouble();
    });
    QList<double> out;
    for (const QString& figure : runs[2])
        out << figure.toDouble();
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args[1] == QLatin1String("--child"))
        return child(args[2], args[3]);

    const QString path = databasePath();
    makeDatabase(path);
    std::printf("results window on %d results over five years, %d students\n", kResults, kStudents);

    const QList<double> open = medianOfFive(QStringLiteral("open"), path);
    ResultsFilters today = dateFilters(kToday, kToday);
    const auto plainToday = plainQuery(path, ResultsQuery::build(today));
    std::printf("  opening (today's %d results): median %8.1f ms (goal: under 100 ms); "
                "plain sqlite3 %6.1f ms\n",
                int(open[0]), open[1], plainToday.second);

    const QList<double> list = medianOfFive(QStringLiteral("list"), path);
    ResultsFilters half = dateFilters(kToday.addDays(-182), kToday);
    half.kaoshimiaoshuOn = false;
    const auto plainHalf = plainQuery(path, ResultsQuery::build(half));
    std::printf("  list of %d results shown: median %8.1f ms (goal: under 1 s), peak %.0f MB "
                "(goal: under 200 MB); plain sqlite3 %6.1f ms\n",
                int(list[0]), list[1], list[2] / 1024.0, plainHalf.second);

    const QList<double> report = medianOfFive(QStringLiteral("report"), path);
    std::printf("  report of %d results to PDF (%d pages): median %8.1f ms, peak %.0f MB\n",
                int(report[0]), int(report[3]), report[1], report[2] / 1024.0);
    return 0;
}
