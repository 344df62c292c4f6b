// The paper analysis of a paper of 50 questions sat 20,000 times: 1,000,000
// answer rows. Measured beside a plain computation of the same sums through
// sqlite3 alone in the same run (the attempts' totals, then every question's
// sums over the answer rows joined to them). The analysis runs in a child
// process of its own, so that its peak memory is its own.
#include "bench/BenchDatabaseFile.h"
#include "bench/BenchFigures.h"
#include "common/db/Database.h"
#include "common/util/Messages.h"
#include "examadmin/grading/PaperAnalysis.h"
#include "examadmin/grading/ResultsQuery.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace {

using BenchFigures::peakKilobytes;

constexpr int kAttempts = 20000;
constexpr int kQuestions = 50;
// makeDatabase's insert into shitimulu spells this id out again as a literal, and the two have to
// match: the analysis and the plain sums select by this constant.
const char* const kPaper = "202612140900000001";

using BenchDatabaseFile::check;

QString databasePath()
{
    return BenchDatabaseFile::pathOf(QStringLiteral("analysis-1m.mdb"));
}

sqlite3_stmt* prepare(sqlite3* db, const char* sql)
{
    sqlite3_stmt* statement = nullptr;
    check(sqlite3_prepare_v2(db, sql, -1, &statement, nullptr), db, sql);
    return statement;
}

// SQLITE_TRANSIENT makes SQLite copy the bytes before the call returns, so callers may pass
// temporaries such as the result of toUtf8().
void text(sqlite3_stmt* statement, int column, const QByteArray& value)
{
    sqlite3_bind_text(statement, column, value.constData(), int(value.size()), SQLITE_TRANSIENT);
}

// Runs a statement once and rewinds it for the next row. A reset keeps the bound values, so each
// pass has to bind every parameter that differs from the row before.
void step(sqlite3* db, sqlite3_stmt* statement, const char* what)
{
    check(sqlite3_step(statement), db, what);
    sqlite3_reset(statement);
}

// Question q: 35 choice questions (single and multiple, 2 to 4 points, the
// right choice 1 + q % 4) and 15 essays of 10 points.
bool isEssay(int q)
{
    // The last three of every ten numbers are essays: 7, 8, 9, 17 and so on up to 49.
    return q % 10 >= 7;
}

double fullMarks(int q)
{
    // Choice questions cycle through 2, 3 and 4 points, so question 4 is worth 3. The paper comes
    // to 254 points: 150 for the essays and 104 for the choices.
    return isEssay(q) ? 10 : 2 + q % 3;
}

void makeDatabase(const QString& path)
{
    sqlite3* db = BenchDatabaseFile::beginMaking(path);
    if (!db)
        return;
    QRandomGenerator random(20261214);

    check(sqlite3_exec(db,
                       "insert into shitimulu (id, shitimiaoshu, timukebie) values "
                       "('202612140900000001', '初二数学期末考试', '数学')",
                       nullptr, nullptr, nullptr),
          db, "paper");
    sqlite3_stmt* question =
        prepare(db, "insert into shiti (id, shitileixing, xuanze1youxiao, xuanze2youxiao, "
                    "xuanze3youxiao, xuanze4youxiao) values (?, ?, 1, 1, 1, 1)");
    sqlite3_stmt* member = prepare(
        db,
        "insert into shijuan (id, shitimuluid, shitiid, paixu, zongdefen) values (?, ?, ?, ?, ?)");
    for (int q = 0; q < kQuestions; ++q) {
        // The answer loop below rebuilds these ids from the same base plus q instead of looking
        // them up, so a change of the base has to be made in both places.
        const QByteArray id = QByteArray::number(qint64(300000000000000000LL) + q);
        text(question, 1, id);
        text(question, 2,
             (isEssay(q) ? QStringLiteral("问答题")
              : q % 2    ? QStringLiteral("多选题")
                         : QStringLiteral("单选题"))
                 .toUtf8());
        step(db, question, "question");
        text(member, 1, QByteArray::number(qint64(400000000000000000LL) + q));
        text(member, 2, kPaper);
        text(member, 3, id);
        sqlite3_bind_double(member, 4, (q + 1) * 10.0);
        sqlite3_bind_double(member, 5, fullMarks(q));
        step(db, member, "member");
    }
    sqlite3_finalize(question);
    sqlite3_finalize(member);

    sqlite3_stmt* student =
        prepare(db, "insert into student (id, Name, nianji, banji) values (?, ?, '初二', ?)");
    sqlite3_stmt* result = prepare(
        db, "insert into kaoshichengji (id, studentid, shitimuluid, shitimiaoshu, kaoshikemu, "
            "kaoshichengji, kaoshirennianji, kaoshirenbanji, kaoshishijian, shifoupingjuan) "
            "values (?, ?, ?, '初二数学期末考试', '数学', ?, '初二', ?, ?, '是')");
    sqlite3_stmt* answer = prepare(
        db, "insert into kaoshijilu (id, kaoshiID, studentid, shitimuluid, shitiid, paixu, "
            "meigexuanzedefen, meigecuowujianfen, shifouzhengque1, shifouzhengque2, "
            "shifouzhengque3, shifouzhengque4, shifouzhengque5, shifouzhengque6, zongdefen, "
            "xuanze1, xuanze2, xuanze3, xuanze4, xuanze5, xuanze6, wendatidaan) "
            "values (?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?, ?, 0, 0, ?, ?, ?, ?, ?, 0, 0, '')");
    qint64 rowId = 500000000000000000LL;
    // One pass writes the student, the 50 answers and then the result, which comes last because
    // its mark is the total gathered over the answers.
    for (int a = 0; a < kAttempts; ++a) {
        const QByteArray sid = QByteArray::number(20200000 + a);
        const QByteArray banji = QStringLiteral("%1班").arg(1 + a % 12).toUtf8();
        text(student, 1, sid);
        text(student, 2, QStringLiteral("学生%1").arg(a).toUtf8());
        text(student, 3, banji);
        step(db, student, "student");

        const QByteArray attempt = QByteArray::number(qint64(600000000000000000LL) + a);
        // Drawn once per attempt and used for all its questions, so a strong student tends to do
        // well throughout and question scores rise with the totals.
        const double ability = random.generateDouble();
        double total = 0;
        for (int q = 0; q < kQuestions; ++q) {
            const double full = fullMarks(q);
            const int right = 1 + q % 4;
            double score = 0;
            int ticked = 0;
            if (isEssay(q)) {
                // Ability 0.5 gives 10 * 0.55 = 5.5, and the noise shifts that by up to 2 either
                // way before rounding to a whole mark. The clamp is needed near ability 1, where 9
                // plus 2 would pass the full 10 marks.
                score = std::round(std::clamp(
                    full * (0.2 + 0.7 * ability) + 4 * (random.generateDouble() - 0.5), 0.0, full));
            } else {
                // The chance of a right answer runs from 0.2 at ability 0 to nearly 0.9 at ability
                // 1.
                const bool correct = random.generateDouble() < 0.2 + 0.7 * ability;
                score = correct ? full : 0;
                // A wrong tick never hits the right choice: with right = 4 the draws 0, 1 and 2
                // give the choices 1, 2 and 3, and with right = 1 they give 2, 3 and 4.
                ticked = correct ? right : 1 + (right + int(random.bounded(3))) % 4;
            }
            total += score;
            text(answer, 1, QByteArray::number(rowId++));
            text(answer, 2, attempt);
            text(answer, 3, sid);
            text(answer, 4, kPaper);
            text(answer, 5, QByteArray::number(qint64(300000000000000000LL) + q));
            sqlite3_bind_double(answer, 6, (q + 1) * 10.0);
            sqlite3_bind_double(answer, 7, full);
            // Parameters 8 to 11 mark the right choice and 13 to 16 the ticked one, with the score
            // at 12 between them. An essay leaves all eight at 0, since its ticked stays 0.
            for (int c = 1; c <= 4; ++c)
                sqlite3_bind_int(answer, 7 + c, !isEssay(q) && c == right ? 1 : 0);
            sqlite3_bind_double(answer, 12, score);
            for (int c = 1; c <= 4; ++c)
                sqlite3_bind_int(answer, 12 + c, c == ticked ? 1 : 0);
            step(db, answer, "answer");
        }
        text(result, 1, attempt);
        text(result, 2, sid);
        text(result, 3, kPaper);
        sqlite3_bind_double(result, 4, total);
        text(result, 5, banji);
        text(result, 6, QByteArray("2026-12-14 09:00:00"));
        step(db, result, "result");
    }
    sqlite3_finalize(student);
    sqlite3_finalize(result);
    sqlite3_finalize(answer);
    BenchDatabaseFile::finishMaking(db, path);
}

// The same sums by hand through sqlite3: the attempts' totals, then each
// question's count, sums of scores, squares and products with the total,
// and its choice counts. Gives the questions and the milliseconds.
QPair<int, double> plainSums(const QString& path)
{
    // The timer covers opening and closing the database as well as both queries.
    QElapsedTimer timer;
    timer.start();
    sqlite3* db = nullptr;
    check(sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr),
          db, "open");
    sqlite3_stmt* totals = prepare(db, "select kaoshiID, sum(zongdefen) from kaoshijilu "
                                       "where shitimuluid = ? group by kaoshiID");
    sqlite3_bind_text(totals, 1, kPaper, -1, SQLITE_STATIC);
    int attempts = 0;
    // Any return code but SQLITE_ROW ends the loop, an error included; the count is compared with
    // kAttempts further down.
    while (sqlite3_step(totals) == SQLITE_ROW)
        ++attempts;
    sqlite3_finalize(totals);
    // The totals are worked out again in the subquery, since the rows of the first query were
    // merely counted. The join limits the outer rows to the attempts of the bound paper.
    sqlite3_stmt* sums = prepare(
        db, "select j.shitiid, count(*), sum(j.zongdefen), sum(j.zongdefen * j.zongdefen), "
            "sum(j.zongdefen * t.total), sum(t.total), sum(t.total * t.total), sum(j.xuanze1), "
            "sum(j.xuanze2), sum(j.xuanze3), sum(j.xuanze4), sum(j.xuanze5), sum(j.xuanze6) "
            "from kaoshijilu j inner join (select kaoshiID as id, sum(zongdefen) as total "
            "from kaoshijilu where shitimuluid = ? group by kaoshiID) t on j.kaoshiID = t.id "
            "group by j.shitiid");
    sqlite3_bind_text(sums, 1, kPaper, -1, SQLITE_STATIC);
    int questions = 0;
    double checksum = 0;
    while (sqlite3_step(sums) == SQLITE_ROW) {
        ++questions;
        checksum += sqlite3_column_double(sums, 2);
    }
    sqlite3_finalize(sums);
    sqlite3_close(db);
    // A wrong count, or scores that do not add up to more than 0, is reported on stderr; the
    // measured time is still returned and used.
    if (attempts != kAttempts || checksum <= 0)
        std::fprintf(stderr, "plain sums: %d attempts\n", attempts);
    return {questions, timer.nsecsElapsed() / 1e6};
}

// The child process: one analysis, printed as "attempts questions ms
// peak-kB processor-ms".
int child(const QString& path)
{
    Messages::startRecording();
    // An empty reason means the database is open. Opening it and building the filter come before
    // the timer starts, so the child's milliseconds cover the analysis alone.
    if (const QString reason = Db::openShared(path); !reason.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(reason));
        return 2;
    }
    ResultsFilters every;
    every.riqiOn = false;
    every.kaoshimiaoshuOn = false;
    const SqlFilter results = ResultsQuery::analysed(every);
    QElapsedTimer timer;
    timer.start();
    // std::clock counts the processor time of the whole process, so with work on several threads
    // it can exceed the elapsed time.
    const std::clock_t cpuBefore = std::clock();
    const PaperAnalysis::Result r =
        PaperAnalysis::analyse(QString::fromLatin1(kPaper), results.sql(), results.values());
    const double ms = timer.nsecsElapsed() / 1e6;
    const double cpuMs = double(std::clock() - cpuBefore) * 1000 / CLOCKS_PER_SEC;
    // The parent reads these fields by position: 2 is the milliseconds, 3 the peak and 4 the
    // processor time. Other text on standard output would shift them.
    std::printf("%d %d %.3f %ld %.3f\n", r.attempts, int(r.questions.size()), ms, peakKilobytes(),
                cpuMs);
    // Code 3 says the analysis ran but did not find 20,000 attempts and 50 questions, which makes
    // runChild stop the benchmark instead of timing a wrong result.
    return r.attempts == kAttempts && r.questions.size() == kQuestions ? 0 : 3;
}

QStringList runChild(const QString& path)
{
    QProcess p;
    // Errors go straight to the parent's stderr, which keeps standard output for the line of
    // figures.
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), path});
    p.waitForFinished(-1);
    if (p.exitCode() != 0) {
        std::fprintf(stderr, "the analysis failed\n");
        std::exit(2);
    }
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed().split(QLatin1Char(' '));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args[1] == QLatin1String("--child"))
        return child(args[2]);

    const QString path = databasePath();
    makeDatabase(path);
    std::printf("paper analysis: %d questions sat %d times (%d answer rows)\n", kQuestions,
                kAttempts, kQuestions * kAttempts);
    std::vector<double> ms;
    std::vector<double> cpu;
    std::vector<double> plain;
    std::vector<double> plainCpu;
    long peak = 0;
    // Each round runs a child and then the plain sums, so both meet a similar machine load. The
    // peak kept is the highest of the five, while the times are reduced to medians.
    for (int i = 0; i < 5; ++i) {
        const QStringList figures = runChild(path);
        ms.push_back(figures.value(2).toDouble());
        peak = std::max(peak, figures.value(3).toLong());
        cpu.push_back(figures.value(4).toDouble());
        const std::clock_t cpuBefore = std::clock();
        plain.push_back(plainSums(path).second);
        plainCpu.push_back(double(std::clock() - cpuBefore) * 1000 / CLOCKS_PER_SEC);
    }
    // The processor time beside the elapsed time: on a machine whose cores
    // other work shares, the elapsed time includes the waits for a core.
    std::printf("  analysis: median %8.1f ms (processor %6.1f ms; goal: under 1 s), peak %.0f MB "
                "(goal: under 200 MB)\n  plain sqlite3 sums: median %8.1f ms (processor "
                "%6.1f ms)\n",
                BenchFigures::median(ms), BenchFigures::median(cpu), peak / 1024.0,
                BenchFigures::median(plain), BenchFigures::median(plainCpu));
    return 0;
}
