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
#include "bench/grading/ResultsDatabase.h"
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
using namespace ResultsDatabase;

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
