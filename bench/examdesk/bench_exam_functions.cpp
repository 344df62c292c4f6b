// An exam's start and hand-in on a private PostgreSQL server that syncs
// every commit, on a paper of 100 questions, two ways in the same run:
//  - today's exam client: ExamAttempt's admission, start and hand-in on the
//    tables;
//  - the exam machines' functions (the exam role's way): the student and
//    paper looked up, zelbrin_exam_start, the answer rows read through
//    zelbrin_exam_answers, and zelbrin_exam_hand_in.
// For each: the wall time and the processor time of the server process that
// serves the connection, per start and per hand-in (medians over the
// students, after one warm-up each). Figures only; no goal is set for them.
//
// bench_exam_functions [students] changes the 20 students per side.
#include "DeskBenchPaper.h"
#include "DeskBenchStats.h"
#include "ProcessCpu.h"

#include "common/db/Database.h"
#include "common/db/Recordset.h"
#include "common/util/NewId.h"
#include "examdesk/ExamAttempt.h"
#include "tests/PrivatePostgres.h"

#include <QDateTime>
#include <QGuiApplication>

#include <cstdio>

using namespace DeskBenchStats;

namespace {

constexpr int kQuestions = 100;
const QString kPaper = QStringLiteral("202612150800000001");

struct Side
{
    std::vector<double> startMs, startServerMs, handInMs, handInServerMs;
};

// Wall and server time of one step.
template <typename Step>
void measure(qint64 backend, std::vector<double>& wall, std::vector<double>& server,
             const Step& step)
{
    QElapsedTimer t;
    t.start();
    const double before = ProcessCpu::cpuMs(backend);
    step();
    wall.push_back(ms(t));
    server.push_back(ProcessCpu::cpuMs(backend) - before);
}

void onTables(int student, qint64 backend, Side& side)
{
    ExamAttempt attempt;
    measure(backend, side.startMs, side.startServerMs, [&] {
        if (attempt.admit(DeskBenchPaper::studentNumber(student), kPaper) !=
                ExamAttempt::Admission::Admitted ||
            attempt.start(QDateTime::currentDateTime()) != ExamAttempt::Admission::Admitted)
            std::printf("  student %d was not admitted\n", student);
    });
    measure(backend, side.handInMs, side.handInServerMs,
            [&] { attempt.handIn(ExamAttempt::Answer{}); });
}

void throughFunctions(int student, qint64 backend, Side& side)
{
    QString attempt;
    QString token;
    measure(backend, side.startMs, side.startServerMs, [&] {
        const QString number = DeskBenchPaper::studentNumber(student);
        const RecordsetPtr who =
            OpenRecordset(QStringLiteral("select * from zelbrin_exam_student(?)"), {number});
        const RecordsetPtr paper =
            OpenRecordset(QStringLiteral("select * from zelbrin_exam_paper(?)"), {kPaper});
        QStringList ids;
        for (int i = 0; i <= kQuestions; ++i)
            ids << NewId();
        Db::Transaction transaction;
        const RecordsetPtr started = OpenRecordset(
            QStringLiteral("select * from zelbrin_exam_start(?, ?, ?, CAST(? AS TEXT[]))"),
            {number, kPaper, ExamAttempt::machineName(),
             QString(QLatin1Char('{') + ids.join(QLatin1Char(',')) + QLatin1Char('}'))});
        attempt = started->Fields(QStringLiteral("attempt_id")).toString();
        token = started->Fields(QStringLiteral("token")).toString();
        const RecordsetPtr rows = OpenRecordset(
            QStringLiteral("select * from zelbrin_exam_answers(?, ?)"), {attempt, token});
        transaction.commit();
        if (who->RecordCount() != 1 || paper->RecordCount() != 1 ||
            rows->RecordCount() != kQuestions)
            std::printf("  student %d: the start did not give the paper's rows\n", student);
    });
    measure(backend, side.handInMs, side.handInServerMs, [&] {
        Db::scalar(QStringLiteral("select zelbrin_exam_hand_in(?, ?, 0)"), {attempt, token});
    });
}

void report(const char* name, const Side& side)
{
    std::printf("  %-22s start %7.2f ms (server %5.2f ms)   hand-in %7.2f ms (server %5.2f ms)\n",
                name, median(side.startMs), median(side.startServerMs), median(side.handInMs),
                median(side.handInServerMs));
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const int students = argc > 1 ? std::max(2, atoi(argv[1])) : 20;
    PrivatePostgres& server =
        PrivatePostgres::instance(PrivatePostgres::Durability::SyncEveryCommit);
    const QString database = server.createDatabase();
    if (database.isEmpty() || !Db::openSharedServer(server.address(database)).isEmpty()) {
        std::printf("bench_exam_functions: no private server: %s\n", qPrintable(server.error()));
        return 1;
    }
    DeskBenchPaper::addPaper(kPaper, kQuestions, 60, 2 * 1024);
    DeskBenchPaper::addStudents(2 * students + 2);
    const qint64 backend = Db::scalar(QStringLiteral("select pg_backend_pid()")).toLongLong();

    std::printf("exam start and hand-in on the server (fsync on), %d questions, %d students "
                "each (medians):\n",
                kQuestions, students);
    Side tables;
    Side functions;
    // One warm-up each, not counted; then the two ways take turns.
    Side warmUp;
    onTables(2 * students, backend, warmUp);
    throughFunctions(2 * students + 1, backend, warmUp);
    for (int n = 0; n < students; ++n) {
        onTables(2 * n, backend, tables);
        throughFunctions(2 * n + 1, backend, functions);
    }
    report("on the tables", tables);
    report("through the functions", functions);
    Db::closeShared();
    return 0;
}
