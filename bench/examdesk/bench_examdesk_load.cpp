// An exam room on one database: the parent makes a paper and its students,
// then starts one process per exam machine. Every process loads, connects
// and readies its connection as examdesk does when it starts, says it is
// ready and waits; once all are ready they begin in the same second, as a
// room does in the exam's first minute: admission, the start's rows and the
// first question. Each then sits a whole attempt through ExamAttempt as the
// exam window does, without drawing: for each question store the answer and
// read the next question's rows (the answer row, the shiti row and its RTF
// columns), one move per pace, then the hand-in. A machine that handed in
// stays on until the whole room has, as an exam machine stays on its result.
// Afterwards the parent checks the database: no failed process, no merged
// attempt, every answer and score as written. It reports the spread of
// start and move times across all processes.
//
// The private PostgreSQL server syncs every commit to disk (fsync and
// synchronous_commit on) with PostgreSQL's own lock settings, as a school's
// server runs; the file syncs its commits too (synchronous FULL).
//
// Runs a paper of 15 questions on the database file and on the server, with
// 100 and then 300 machines, and a paper of 100 questions with 300 machines on
// the server. Beside the start's 99th percentile it prints the bound the
// machine sets: the processor time all starts took together (the exam
// processes', their server processes' and the server's other processes'),
// divided by the cores, which no room on this machine can beat by much. The
// options choose other runs, every combination of the lists given:
//   bench_examdesk_load [--engines file,server] [--processes 100,300]
//                       [--questions 15,100] [--move-ms 1000] [--picture-kb 20]
#include "DeskBenchPaper.h"
#include "DeskBenchStats.h"
#include "ProcessCpu.h"
#include "tests/OpenTarget.h"
#include "tests/PrivatePostgres.h"

#include "common/db/Database.h"
#include "common/db/DbError.h"
#include "common/db/Recordset.h"
#include "examdesk/ExamAttempt.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QProcess>
#include <QSaveFile>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <memory>
#include <numeric>

using namespace DeskBenchStats;

namespace {

// One run's shape.
struct Room
{
    bool server = false;
    int processes = 100;
    int questions = 15;
    int moveEveryMs = 1000;
    int pictureBytes = 20 * 1024;
    QString engineName() const
    {
        return server ? QStringLiteral("PostgreSQL server") : QStringLiteral("database file");
    }
};

// Every process ready, the common start lies this far ahead.
constexpr int kGoAfterReadyMs = 1500;
// Slower than this and a run is given up (the processes are killed).
constexpr int kLoadSeconds = 300;
const QString kPaper = QStringLiteral("202603040800000002");

QString questionId(int k)
{
    return QStringLiteral("q%1-%2").arg(kPaper).arg(k + 1);
}

// What the exam window reads to show the current question, without drawing:
// the answer row's values, then the question row and its long columns.
// Gives the bytes of rich text read.
qint64 readQuestion(ExamAttempt& attempt)
{
    Recordset& rows = attempt.AnswerRows();
    const ExamAttempt::Answer stored = attempt.storedAnswer();
    qint64 bytes =
        stored.text.size() + rows.Fields(QStringLiteral("timushuoming")).toString().size();
    const RecordsetPtr question = ExamAttempt::openQuestion(rows.Fields(QStringLiteral("shitiid")));
    if (question->RecordCount() == 0)
        throw DbError(QStringLiteral("shiti"), QStringLiteral("question missing"));
    bytes += question->Fields(QStringLiteral("shitineirong")).toByteArray().size();
    for (int i = 1; i <= 6; ++i) {
        bytes += question->Fields(QStringLiteral("shitixuanze%1").arg(i)).toByteArray().size();
        question->Fields(QStringLiteral("xuanze%1youxiao").arg(i));
    }
    question->Fields(QStringLiteral("shitileixing"));
    question->Fields(QStringLiteral("duomeititype"));
    bytes += question->Fields(QStringLiteral("duomeiti")).toByteArray().size();
    return bytes;
}

// Writes an empty file or one holding the text: a sign to the parent.
void markFile(const QString& path, const QByteArray& text = QByteArray())
{
    QSaveFile f(path); // appears whole, with its text
    if (f.open(QIODevice::WriteOnly)) {
        f.write(text);
        f.commit();
    }
}

// One exam machine. It connects as the exam program does when it starts,
// says it is ready (the file `ready`, holding the process id of its server
// process on a server), waits for the file `go` to name the common starting
// time, then sits the attempt; `ready`.started says its start is done. It
// prints "ok <began, epoch ms> <connect ms> <start ms> <start cpu ms>
// <server start cpu ms> <hand-in ms> <total> <late moves> <bytes read> :
// <store µs>,<read µs>,<cpu µs> ..." (one triple per move) or "fail
// <reason>".
int sitAttempt(const QString& target, int student, const QString& ready, const QString& go,
               int questions, int moveEveryMs)
{
    QElapsedTimer t;
    t.start();
    const QString failure = openTarget(target);
    if (!failure.isEmpty()) {
        std::printf("fail open: %s\n", qPrintable(failure));
        return 2;
    }
    ExamAttempt::prepareConnection();
    const double connectMs = ms(t);
    // The server process that serves this machine's connection.
    const bool onServer = QFileInfo(target).isDir();
    const qint64 backend =
        onServer ? Db::scalar(QStringLiteral("select pg_backend_pid()")).toLongLong() : 0;
    markFile(ready, backend ? QByteArray::number(backend) : QByteArray());
    qint64 goAt = 0;
    while (goAt == 0) {
        QFile f(go);
        if (f.open(QIODevice::ReadOnly))
            goAt = f.readAll().trimmed().toLongLong();
        else
            QThread::msleep(50);
    }
    const qint64 wait = goAt - QDateTime::currentMSecsSinceEpoch();
    if (wait > 0)
        QThread::msleep(quint64(wait));
    const qint64 began = QDateTime::currentMSecsSinceEpoch();
    t.restart();
    const double cpuBefore = processCpuMs();
    const double serverCpuBefore = backend ? ProcessCpu::cpuMs(backend) : 0;
    try {
        ExamAttempt attempt;
        const ExamAttempt::Admission admission =
            attempt.admit(DeskBenchPaper::studentNumber(student), kPaper);
        if (admission != ExamAttempt::Admission::Admitted) {
            std::printf("fail admission: %s\n", qPrintable(ExamAttempt::messageFor(admission)));
            return 1;
        }
        attempt.start(QDateTime::currentDateTime());
        qint64 bytes = readQuestion(attempt);
        const double startMs = ms(t);
        const double startCpuMs = processCpuMs() - cpuBefore;
        const double serverStartCpuMs = backend ? ProcessCpu::cpuMs(backend) - serverCpuBefore : 0;
        markFile(ready + QStringLiteral(".started"));

        QElapsedTimer clock;
        clock.start();
        struct Move
        {
            double store;
            double read;
            double cpu;
        };
        std::vector<Move> moves;
        int late = 0;
        Recordset& rows = attempt.AnswerRows();
        for (int k = 0; k < questions; ++k) {
            const qint64 due = qint64(k + 1) * moveEveryMs;
            const qint64 wait = due - clock.elapsed();
            if (wait > 0)
                QThread::msleep(quint64(wait));
            else
                ++late;
            const DeskBenchPaper::Answer answer = DeskBenchPaper::answerOf(student, k);
            Stopwatch s;
            // A move as the window makes it: store, step on (staying on the
            // last question), show.
            attempt.SaveCurrentData({answer.ticks, answer.text});
            const double store = s.wallMs();
            rows.MoveNext();
            if (rows.isEOF())
                rows.MoveLast();
            bytes += readQuestion(attempt);
            moves.push_back({store, s.wallMs() - store, s.cpuMs()});
        }
        const DeskBenchPaper::Answer last = DeskBenchPaper::answerOf(student, questions - 1);
        t.restart();
        const double total = attempt.handIn({last.ticks, last.text});
        const double handInMs = ms(t);

        std::printf("ok %lld %.3f %.3f %.3f %.3f %.3f %.17g %d %lld :", began, connectMs, startMs,
                    startCpuMs, serverStartCpuMs, handInMs, total, late, bytes);
        for (const Move& m : moves)
            std::printf(" %.0f,%.0f,%.0f", m.store * 1000, m.read * 1000, m.cpu * 1000);
        std::printf("\n");
        std::fflush(stdout);
        // Handed in, the machine stays on its result until the whole room
        // has handed in: a program closing (and its server process ending)
        // is not part of the exam's last minute.
        markFile(ready + QStringLiteral(".handed-in"));
        const QDeadlineTimer deadline(kLoadSeconds * 1000);
        while (!QFileInfo::exists(go + QStringLiteral(".end")) && !deadline.hasExpired())
            QThread::msleep(100);
        return 0;
    } catch (const DbError& e) {
        std::printf("fail %s\n", qPrintable(e.message()));
        return 1;
    }
}

// Move timings in milliseconds: the whole move, its store and its read on
// the wall clock, and its processor time.
struct MoveSamples
{
    std::vector<double> moves;
    std::vector<double> stores;
    std::vector<double> reads;
    std::vector<double> cpu;

    void add(double store, double read, double processor)
    {
        moves.push_back(store + read);
        stores.push_back(store);
        reads.push_back(read);
        cpu.push_back(processor);
    }
    void append(const MoveSamples& other)
    {
        moves.insert(moves.end(), other.moves.begin(), other.moves.end());
        stores.insert(stores.end(), other.stores.begin(), other.stores.end());
        reads.insert(reads.end(), other.reads.begin(), other.reads.end());
        cpu.insert(cpu.end(), other.cpu.begin(), other.cpu.end());
    }
};

struct Outcome
{
    bool ok = false;
    QString failure;
    qint64 began = 0; // epoch ms
    double connectMs = 0;
    double startMs = 0;
    double startCpuMs = 0;
    double serverStartCpuMs = 0;
    double handInMs = 0;
    double total = 0;
    int late = 0;
    MoveSamples samples;
};

Outcome readOutcome(QProcess& process, const QString& outFile, const QString& errFile,
                    int questions)
{
    Outcome o;
    QFile out(outFile);
    out.open(QIODevice::ReadOnly);
    const QByteArray text = out.readAll().trimmed();
    if (process.state() != QProcess::NotRunning || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0 || !text.startsWith("ok ")) {
        QFile err(errFile);
        err.open(QIODevice::ReadOnly);
        o.failure = QString::fromUtf8(text + ' ' + err.readAll().trimmed()).simplified();
        if (o.failure.isEmpty())
            o.failure = QStringLiteral("exit code %1").arg(process.exitCode());
        return o;
    }
    const QList<QByteArray> parts = text.split(':');
    const QList<QByteArray> head = parts.value(0).simplified().split(' ');
    o.began = head.value(1).toLongLong();
    o.connectMs = head.value(2).toDouble();
    o.startMs = head.value(3).toDouble();
    o.startCpuMs = head.value(4).toDouble();
    o.serverStartCpuMs = head.value(5).toDouble();
    o.handInMs = head.value(6).toDouble();
    o.total = head.value(7).toDouble();
    o.late = head.value(8).toInt();
    for (const QByteArray& m : parts.value(1).simplified().split(' ')) {
        const QList<QByteArray> three = m.split(',');
        if (three.size() != 3)
            continue;
        o.samples.add(three[0].toDouble() / 1000, three[1].toDouble() / 1000,
                      three[2].toDouble() / 1000);
    }
    o.ok = int(o.samples.moves.size()) == questions;
    if (!o.ok)
        o.failure = QStringLiteral("%1 moves reported").arg(o.samples.moves.size());
    return o;
}

struct Check
{
    int resultRows = 0;
    int distinctResultIds = 0;
    int distinctStudents = 0;
    int attemptsWithWrongRowCount = 0;
    int answerRows = 0;
    int distinctAnswerIds = 0;
    int rowsOfAnotherStudent = 0;
    int wrongAnswers = 0;
    int wrongScores = 0;
    int wrongTotals = 0;
    QString integrity;
};

// The database after the run, against the answers each process was given.
Check checkDatabase(const Room& room, const std::vector<Outcome>& outcomes)
{
    Check c;
    c.resultRows =
        Db::scalar(QStringLiteral("select count(*) from kaoshichengji where shitimuluid=?"),
                   {kPaper})
            .toInt();
    c.distinctResultIds =
        Db::scalar(
            QStringLiteral("select count(distinct id) from kaoshichengji where shitimuluid=?"),
            {kPaper})
            .toInt();
    c.distinctStudents =
        Db::scalar(QStringLiteral(
                       "select count(distinct studentid) from kaoshichengji where shitimuluid=?"),
                   {kPaper})
            .toInt();
    c.attemptsWithWrongRowCount =
        Db::scalar(QStringLiteral("select count(*) from kaoshichengji c where c.shitimuluid=? and "
                                  "(select count(*) from kaoshijilu j where j.kaoshiID=c.id) <> ?"),
                   {kPaper, room.questions})
            .toInt();
    c.answerRows =
        Db::scalar(QStringLiteral("select count(*) from kaoshijilu where shitimuluid=?"), {kPaper})
            .toInt();
    c.distinctAnswerIds =
        Db::scalar(QStringLiteral("select count(distinct id) from kaoshijilu where shitimuluid=?"),
                   {kPaper})
            .toInt();
    c.rowsOfAnotherStudent =
        Db::scalar(QStringLiteral(
                       "select count(*) from kaoshijilu j join kaoshichengji c on j.kaoshiID=c.id "
                       "where j.shitimuluid=? and j.studentid<>c.studentid"),
                   {kPaper})
            .toInt();
    // The server keeps its own pages whole; the file is checked page by page.
    c.integrity = room.server ? QStringLiteral("ok")
                              : Db::scalar(QStringLiteral("PRAGMA integrity_check")).toString();

    // The paper's scoring data, question by question.
    struct Scoring
    {
        std::array<QVariant, 6> correct;
        QVariant perChoice;
        QVariant deduction;
    };
    QHash<QString, Scoring> scoring;
    const RecordsetPtr members = OpenRecordset(
        QStringLiteral("select * from shijuan where shitimuluid=? order by paixu"), {kPaper});
    for (; !members->isEOF(); members->MoveNext()) {
        Scoring s;
        for (int i = 0; i < 6; ++i)
            s.correct[size_t(i)] = members->Fields(QStringLiteral("shifouzhengque%1").arg(i + 1));
        s.perChoice = members->Fields(QStringLiteral("meigexuanzedefen"));
        s.deduction = members->Fields(QStringLiteral("meigecuowujianfen"));
        scoring.insert(members->Fields(QStringLiteral("shitiid")).toString(), s);
    }

    // Every answer row of the paper, read at once (a statement per answer
    // would cost a scan of all of them each on a long paper).
    struct Stored
    {
        int rows = 0;
        QString text;
        std::array<int, 6> ticks{};
        double score = 0;
    };
    QHash<QString, Stored> stored; // by student and question
    const RecordsetPtr answerRows =
        OpenRecordset(QStringLiteral("select * from kaoshijilu where shitimuluid=?"), {kPaper});
    for (; !answerRows->isEOF(); answerRows->MoveNext()) {
        Stored& row =
            stored[answerRows->Fields(QStringLiteral("studentid")).toString() + QLatin1Char('|') +
                   answerRows->Fields(QStringLiteral("shitiid")).toString()];
        ++row.rows;
        row.text = answerRows->Fields(QStringLiteral("wendatidaan")).toString();
        for (int i = 0; i < 6; ++i)
            row.ticks[size_t(i)] =
                answerRows->Fields(QStringLiteral("xuanze%1").arg(i + 1)).toInt();
        row.score = answerRows->Fields(QStringLiteral("zongdefen")).toDouble();
    }

    QHash<QString, double> expectedTotals;
    for (int n = 0; n < room.processes; ++n) {
        double total = 0;
        for (int k = 0; k < room.questions; ++k) {
            const DeskBenchPaper::Answer a = DeskBenchPaper::answerOf(n, k);
            const Scoring& s = scoring[questionId(k)];
            std::array<QVariant, 6> ticks;
            for (int i = 0; i < 6; ++i)
                ticks[size_t(i)] = a.ticks[size_t(i)];
            const double expected = ExamAttempt::score(s.correct, ticks, s.perChoice, s.deduction);
            total += expected;
            // Exactly one row per student and question, holding his answer and its score.
            const Stored row =
                stored.value(DeskBenchPaper::studentNumber(n) + QLatin1Char('|') + questionId(k));
            if (row.rows != 1 || row.text != a.text || row.ticks != a.ticks)
                ++c.wrongAnswers;
            else if (row.score != expected)
                ++c.wrongScores;
        }
        expectedTotals.insert(DeskBenchPaper::studentNumber(n), total);
        if (outcomes[size_t(n)].ok && outcomes[size_t(n)].total != total)
            ++c.wrongTotals;
    }
    const RecordsetPtr results =
        OpenRecordset(QStringLiteral("select * from kaoshichengji where shitimuluid=?"), {kPaper});
    for (; !results->isEOF(); results->MoveNext()) {
        const QString student = results->Fields(QStringLiteral("studentid")).toString();
        if (!expectedTotals.contains(student) ||
            results->Fields(QStringLiteral("KaoShichengJi")).toDouble() != expectedTotals[student])
            ++c.wrongTotals;
    }
    return c;
}

// The database of a run: a file in the folder, or a new database on the
// private server with the settings file in the folder that names it. Gives
// what the processes are told to open.
QString makeDatabase(const Room& room, const QString& folder)
{
    QString failure;
    QString target = folder + QStringLiteral("/exam.mdb");
    if (room.server) {
        PrivatePostgres& server =
            PrivatePostgres::instance(PrivatePostgres::Durability::SyncEveryCommit);
        const QString database = server.createDatabase();
        if (database.isEmpty())
            qFatal("no database on the private server: %s", qPrintable(server.error()));
        QSaveFile settings(folder + QLatin1Char('/') + ConnectionSettings::fileName());
        settings.open(QIODevice::WriteOnly);
        settings.write(server.settingsText(database).toUtf8());
        if (!settings.commit())
            qFatal("cannot write the settings file in %s", qPrintable(folder));
        target = folder;
    }
    failure = room.server ? openTarget(target) : Db::openShared(target);
    if (!failure.isEmpty())
        qFatal("cannot create the database: %s", qPrintable(failure));
    return target;
}

// How the open database keeps its commits, as its engine reports it.
QString durability(const Room& room)
{
    if (!room.server) {
        const int level = Db::scalar(QStringLiteral("PRAGMA synchronous")).toInt();
        const QStringList names{QStringLiteral("OFF"), QStringLiteral("NORMAL"),
                                QStringLiteral("FULL"), QStringLiteral("EXTRA")};
        return QStringLiteral("synchronous %1").arg(names.value(level, QString::number(level)));
    }
    QStringList settings;
    for (const char* name :
         {"fsync", "synchronous_commit", "max_locks_per_transaction", "max_connections"})
        settings << QStringLiteral("%1 %2").arg(
            QLatin1String(name),
            Db::scalar(QStringLiteral("select current_setting(?)"), {QString::fromLatin1(name)})
                .toString());
    return settings.join(QStringLiteral(", "));
}

// The server processes of the exam machines, as their ready files name them.
QSet<qint64> serverProcessesOf(const QString& folder, int processes)
{
    QSet<qint64> pids;
    for (int n = 0; n < processes; ++n) {
        QFile ready(folder + QStringLiteral("/ready%1").arg(n));
        if (ready.open(QIODevice::ReadOnly))
            pids.insert(ready.readAll().trimmed().toLongLong());
    }
    pids.remove(0);
    return pids;
}

// Waits until every process has written its ready file, with the suffix
// given (or ended); false when the wait ran out.
bool waitUntilReady(const QString& folder, std::vector<std::unique_ptr<QProcess>>& processes,
                    const QString& suffix = QString())
{
    const QDeadlineTimer deadline(kLoadSeconds * 1000);
    for (size_t n = 0; n < processes.size(); ++n) {
        const QString ready = folder + QStringLiteral("/ready%1").arg(n) + suffix;
        while (!QFileInfo::exists(ready) && processes[n]->state() != QProcess::NotRunning) {
            if (deadline.hasExpired())
                return false;
            processes[n]->waitForFinished(20);
        }
    }
    return true;
}

// " (goal ...: met)" or "MISSED", to follow a figure.
QByteArray goal(const char* what, bool met)
{
    return QByteArray(" (goal ") + what + ": " + (met ? "met)" : "MISSED)");
}

double sum(const std::vector<double>& v)
{
    return std::accumulate(v.begin(), v.end(), 0.0);
}

// The processor time of a start, and the bound the machine's cores set on a
// room's start: every start's work done one after another on all cores at
// once. The start's 99th percentile cannot lie much below it.
void reportStartBound(const Room& room, const std::vector<double>& starts,
                      const std::vector<double>& startCpu,
                      const std::vector<double>& serverStartCpu, double serverRestMs)
{
    // The goals of a start's processor time are set for a paper of 100 questions.
    const bool paperOf100 = room.server && room.questions == 100;
    std::printf("    processor time of a start in the exam process: median %.1f ms%s, 99th "
                "percentile %.1f ms\n",
                median(startCpu),
                paperOf100 ? goal("under 8 ms", median(startCpu) < 8).constData() : "",
                percentile(startCpu, 0.99));
    if (room.server)
        std::printf("    processor time of a start in its server process: median %.1f ms%s, 99th "
                    "percentile %.1f ms; the server's other processes meanwhile: %.0f ms\n",
                    median(serverStartCpu),
                    paperOf100 ? goal("under 8 ms", median(serverStartCpu) < 8).constData() : "",
                    percentile(serverStartCpu, 0.99), serverRestMs);
    const int cores = QThread::idealThreadCount();
    const double spent = sum(startCpu) + sum(serverStartCpu) + serverRestMs;
    const double bound = spent / cores;
    const double p99 = percentile(starts, 0.99);
    std::printf(
        "    start 99th percentile %.1f ms beside the bound this machine sets, %.1f ms (the "
        "starts' processor time %.0f ms over %d cores): %.2fx%s\n",
        p99, bound, spent, cores, bound > 0 ? p99 / bound : 0.0,
        room.server ? goal("within 1.5x of that bound", p99 <= 1.5 * bound).constData() : "");
}

int runLoad(const Room& room)
{
    QTemporaryDir folder;
    const QString target = makeDatabase(room, folder.path());
    const qint64 textBytes =
        DeskBenchPaper::addPaper(kPaper, room.questions, 60, room.pictureBytes);
    DeskBenchPaper::addStudents(room.processes);
    const QString kept = durability(room);
    Db::closeShared();
    std::printf("\nload run on the %s (%s): %d processes, each a whole attempt of %d questions "
                "(question texts %.0f KB of RTF), a move every %d ms\n",
                qPrintable(room.engineName()), qPrintable(kept), room.processes, room.questions,
                double(textBytes) / 1024, room.moveEveryMs);
    std::fflush(stdout);

    QElapsedTimer run;
    run.start();
    std::vector<std::unique_ptr<QProcess>> processes;
    const QString go = folder.filePath(QStringLiteral("go"));
    for (int n = 0; n < room.processes; ++n) {
        auto p = std::make_unique<QProcess>();
        p->setProgram(QCoreApplication::applicationFilePath());
        p->setArguments({QStringLiteral("--attempt"), target, QString::number(n),
                         folder.filePath(QStringLiteral("ready%1").arg(n)), go,
                         QString::number(room.questions), QString::number(room.moveEveryMs)});
        p->setStandardInputFile(QProcess::nullDevice());
        p->setStandardOutputFile(folder.filePath(QStringLiteral("out%1").arg(n)));
        p->setStandardErrorFile(folder.filePath(QStringLiteral("err%1").arg(n)));
        p->start();
        processes.push_back(std::move(p));
    }
    const bool ready = waitUntilReady(folder.path(), processes);
    const double launchMs = ms(run);
    // The server's own processes (the writer of its log, the checkpointer
    // and the like) also work for the starts.
    const ProcessCpu::Watch serverRest(
        room.server ? ProcessCpu::postmasterOf(PrivatePostgres::instance().folder() +
                                               QStringLiteral("/data"))
                    : 0,
        serverProcessesOf(folder.path(), room.processes));
    // The attempts begin together: the room's first minute.
    const qint64 goAt = QDateTime::currentMSecsSinceEpoch() + kGoAfterReadyMs;
    markFile(go, QByteArray::number(goAt));
    if (!ready)
        std::printf("  not every process was ready after %d s\n", kLoadSeconds);
    waitUntilReady(folder.path(), processes, QStringLiteral(".started"));
    const double serverRestMs = serverRest.spentMs();

    // Every machine handed in: the room closes its programs.
    waitUntilReady(folder.path(), processes, QStringLiteral(".handed-in"));
    QFile(go + QStringLiteral(".end")).open(QIODevice::WriteOnly);

    const QDeadlineTimer deadline(kLoadSeconds * 1000);
    std::vector<Outcome> outcomes;
    for (int n = 0; n < room.processes; ++n) {
        QProcess& p = *processes[size_t(n)];
        if (!p.waitForFinished(int(qMax<qint64>(1, deadline.remainingTime())))) {
            p.kill();
            p.waitForFinished(5000);
        }
        outcomes.push_back(readOutcome(p, folder.filePath(QStringLiteral("out%1").arg(n)),
                                       folder.filePath(QStringLiteral("err%1").arg(n)),
                                       room.questions));
    }
    const double runMs = ms(run);

    int failed = 0;
    qint64 firstStart = std::numeric_limits<qint64>::max();
    qint64 lastStart = 0;
    int late = 0;
    MoveSamples all;
    std::vector<double> connects;
    std::vector<double> starts;
    std::vector<double> startCpu;
    std::vector<double> serverStartCpu;
    std::vector<double> handIns;
    for (int n = 0; n < room.processes; ++n) {
        const Outcome& o = outcomes[size_t(n)];
        if (!o.ok) {
            ++failed;
            if (failed <= 10)
                std::printf("  process %d failed: %s\n", n, qPrintable(o.failure));
            continue;
        }
        firstStart = qMin(firstStart, o.began);
        lastStart = qMax(lastStart, o.began);
        late += o.late;
        all.append(o.samples);
        connects.push_back(o.connectMs);
        starts.push_back(o.startMs);
        startCpu.push_back(o.startCpuMs);
        serverStartCpu.push_back(o.serverStartCpuMs);
        handIns.push_back(o.handInMs);
    }

    const QString failure = room.server ? openTarget(target) : Db::openShared(target);
    if (!failure.isEmpty())
        qFatal("cannot reopen the database: %s", qPrintable(failure));
    const Check c = checkDatabase(room, outcomes);
    Db::closeShared();

    const int answers = room.processes * room.questions;
    std::printf("  %d processes loaded and ready in %.1f s; their attempts began within %lld ms "
                "of each other, %lld ms after the common starting time; whole run %.1f s\n",
                room.processes, launchMs / 1000,
                lastStart >= firstStart ? lastStart - firstStart : -1,
                lastStart >= firstStart ? lastStart - goAt : -1, runMs / 1000);
    std::printf("  failed processes: %d (goal 0)\n", failed);
    std::printf("  result rows %d (distinct ids %d, distinct students %d); answer rows %d "
                "(distinct ids %d); attempts without exactly %d answer rows: %d; answer rows "
                "under another student's attempt: %d\n",
                c.resultRows, c.distinctResultIds, c.distinctStudents, c.answerRows,
                c.distinctAnswerIds, room.questions, c.attemptsWithWrongRowCount,
                c.rowsOfAnotherStudent);
    const bool merged = c.resultRows != room.processes || c.distinctResultIds != room.processes ||
                        c.distinctStudents != room.processes || c.answerRows != answers ||
                        c.distinctAnswerIds != c.answerRows || c.attemptsWithWrongRowCount != 0 ||
                        c.rowsOfAnotherStudent != 0;
    std::printf("  merged or broken attempts: %s (goal none)\n", merged ? "YES" : "none");
    std::printf("  answers present as written: %d of %d (goal all); wrong question scores: %d; "
                "wrong totals: %d; integrity check: %s\n",
                answers - c.wrongAnswers, answers, c.wrongScores, c.wrongTotals,
                qPrintable(c.integrity));
    const double moveP99 = percentile(all.moves, 0.99);
    std::printf("  move (store + read the next question): median %.2f ms, 90th percentile %.2f ms, "
                "99th percentile %.2f ms%s, max %.2f ms over %zu moves; %d moves fell behind the "
                "%d ms pace\n",
                median(all.moves), percentile(all.moves, 0.9), moveP99,
                room.server ? goal("under 100 ms on the server", moveP99 < 100).constData() : "",
                maximum(all.moves), all.moves.size(), late, room.moveEveryMs);
    std::printf(
        "    of it storing the answer: median %.2f ms, 99th percentile %.2f ms; reading the next "
        "question: median %.2f ms, 99th percentile %.2f ms; processor time of a move: median "
        "%.2f ms, 99th percentile %.2f ms\n",
        median(all.stores), percentile(all.stores, 0.99), median(all.reads),
        percentile(all.reads, 0.99), median(all.cpu), percentile(all.cpu, 0.99));
    std::printf("  start, all in the same second (admission + rows + first question): median "
                "%.1f ms, 99th percentile %.1f ms, max %.1f ms; connecting as the programs "
                "started, all launched at once: median %.1f ms, 99th percentile %.1f ms\n",
                median(starts), percentile(starts, 0.99), maximum(starts), median(connects),
                percentile(connects, 0.99));
    reportStartBound(room, starts, startCpu, serverStartCpu, serverRestMs);
    std::printf("  hand-in: median %.1f ms, 99th percentile %.1f ms\n", median(handIns),
                percentile(handIns, 0.99));
    const bool sound = failed == 0 && !merged && c.wrongAnswers == 0 && c.wrongScores == 0 &&
                       c.wrongTotals == 0 && c.integrity == QLatin1String("ok");
    std::printf("  verdict: %s\n", sound ? "every attempt whole and every answer as written"
                                         : "FAILED: see the lines above");
    std::fflush(stdout);
    return sound ? 0 : 1;
}

// The numbers of a comma-separated option value.
QList<int> numbers(const QString& text)
{
    QList<int> out;
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
        out << part.toInt();
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 8 && qstrcmp(argv[1], "--attempt") == 0) {
        QCoreApplication app(argc, argv);
        return sitAttempt(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toInt(),
                          QString::fromLocal8Bit(argv[4]), QString::fromLocal8Bit(argv[5]),
                          QByteArray(argv[6]).toInt(), QByteArray(argv[7]).toInt());
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // the RTF writer lays out the question texts

    QStringList engines{QStringLiteral("file"), QStringLiteral("server")};
    QList<int> counts{100, 300};
    QList<int> papers{15};
    bool chosen = false;
    Room shape;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        const QString& name = args[i];
        const QString& value = args[i + 1];
        if (name == QLatin1String("--engines"))
            engines = value.split(QLatin1Char(','), Qt::SkipEmptyParts);
        else if (name == QLatin1String("--processes"))
            counts = numbers(value);
        else if (name == QLatin1String("--questions"))
            papers = numbers(value);
        else if (name == QLatin1String("--move-ms"))
            shape.moveEveryMs = value.toInt();
        else if (name == QLatin1String("--picture-kb"))
            shape.pictureBytes = value.toInt() * 1024;
        else
            qFatal("unknown option %s", qPrintable(name));
        chosen = chosen || name == QLatin1String("--engines") ||
                 name == QLatin1String("--processes") || name == QLatin1String("--questions");
    }
    std::vector<Room> rooms;
    for (const QString& engine : engines)
        for (const int questions : papers)
            for (const int count : counts) {
                Room room = shape;
                room.server = engine == QLatin1String("server");
                room.processes = count;
                room.questions = questions;
                rooms.push_back(room);
            }
    if (!chosen) {
        // A long paper: a start's cost grows with the paper's questions.
        Room room = shape;
        room.server = true;
        room.processes = 300;
        room.questions = 100;
        rooms.push_back(room);
    }
    int failed = 0;
    for (const Room& room : rooms)
        failed += runLoad(room);
    return failed == 0 ? 0 : 1;
}
