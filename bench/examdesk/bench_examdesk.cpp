// The exam window on a paper of 100 questions whose texts are RTF documents
// with a 200 KB picture each, measured beside the same database writes done
// with plain sqlite3 prepared statements in the same run:
//  1. start: from the confirmed sign-in to the first question shown
//     (kaoshi::MyConndb on a fresh window) beside the result row and the 100
//     answer rows written in one transaction;
//  2. one move (Command2_Click: store the answer, show the next question);
//  3. the hand-in (closing the window) beside the answer, the 100 scores and
//     the total written in one transaction.
// Beside both also the attempt class alone (ExamAttempt without a window), to
// tell the database layer's share from the window's. The goal of at most 1.5x
// the plain writes is the attempt class's; the window's ratio, which adds
// reading and laying out the question's RTF, is a figure. Each round is three new
// students on the same paper, one per side, taking turns at going first; the
// first round warms up and is not counted.
//
// bench_examdesk [rounds moves] changes the 7 rounds of 99 moves, e.g.
// "150 1" to give a profiler many starts and hand-ins.
#include "DeskBenchPaper.h"
#include "DeskBenchStats.h"
#include "PlainAttempt.h"

#include "common/db/Database.h"
#include "common/util/Messages.h"
#include "examdesk/KeptAnswers.h"
#include "examdesk/kaoshi.h"
#include "examdesk/showchengji.h"
#include "tests/fakes/MediaPlayerFake.h"
#include "tests/fakes/MixerFake.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <memory>

using namespace DeskBenchStats;

namespace {

constexpr int kQuestions = 100;
constexpr int kShowRepeats = 10;

// Counted rounds (after one warm-up) and moves per round; fewer moves and
// more rounds on the command line give a profiler more starts and hand-ins.
struct Plan
{
    int rounds = 7;
    int moves = kQuestions - 1;
};
const QString kPaper = QStringLiteral("202603040800000001");

struct Figures
{
    Timings start, attemptStart, admission, plainStart, resume;
    std::vector<double> startRatio, attemptStartRatio, startCpuRatio, attemptStartCpuRatio;
    std::vector<double> resumeRatio, resumeCpuRatio;
    Timings firstFrame;
    Timings moves, movesPainted, show;
    Timings store, plainStore;
    Timings handIn, attemptHandIn, plainHandIn;
    std::vector<double> handInRatio, attemptHandInRatio, handInCpuRatio, attemptHandInCpuRatio;
};

void putOnScreen(kaoshi& w, const DeskBenchPaper::Answer& answer)
{
    for (int i = 0; i < 6; ++i)
        w.Check2[i]->setChecked(answer.ticks[size_t(i)] == 1);
    w.wendatidaan->setPlainText(answer.text);
}

// Runs the three sides in an order that turns with the round.
void inTurn(int round, const std::vector<std::function<void()>>& sides)
{
    for (size_t i = 0; i < sides.size(); ++i)
        sides[(i + size_t(round)) % sides.size()]();
}

void runRound(const Plan& plan, int round, PlainAttempt& plain, Figures& f)
{
    const bool counted = round > 0;
    auto w = std::make_unique<kaoshi>();
    w->shitimuluid->setText(kPaper);
    w->kaoshirenxuehao->setText(DeskBenchPaper::studentNumber(3 * round));
    ExamAttempt bare;

    Stopwatch ours, mine, admission, theirs;
    inTurn(round,
           {[&] {
                ours.restart();
                if (!w->MyConndb())
                    qFatal("the exam window refused the student: %s",
                           qPrintable(Messages::recorded().join(QLatin1Char('|'))));
                ours = Stopwatch(ours);
                if (counted)
                    f.start.add(ours);
            },
            [&] {
                admission.restart();
                if (bare.admit(DeskBenchPaper::studentNumber(3 * round + 1), kPaper) !=
                    ExamAttempt::Admission::Admitted)
                    qFatal("the attempt class refused the student");
                if (counted)
                    f.admission.add(admission);
                mine.restart();
                bare.start(QDateTime::currentDateTime());
                if (counted)
                    f.attemptStart.add(mine);
                // The same attempt taken up again after a breakdown,
                // once a teacher allowed it: admission and start.
                Db::exec(
                    QStringLiteral("update kaoshichengji set jixuxukeren = 'bench' where id = ?"),
                    {bare.attemptId()});
                ExamAttempt again;
                Stopwatch resumed;
                if (again.admit(DeskBenchPaper::studentNumber(3 * round + 1), kPaper) !=
                        ExamAttempt::Admission::Admitted ||
                    again.start(QDateTime::currentDateTime()) != ExamAttempt::Admission::Admitted ||
                    again.questionCount() != kQuestions)
                    qFatal("the attempt did not go on");
                if (counted) {
                    f.resume.add(resumed);
                    const double startWall = f.admission.wall.back() + f.attemptStart.wall.back();
                    const double startCpu = f.admission.cpu.back() + f.attemptStart.cpu.back();
                    f.resumeRatio.push_back(f.resume.wall.back() / startWall);
                    f.resumeCpuRatio.push_back(f.resume.cpu.back() / startCpu);
                }
            },
            [&] {
                theirs.restart();
                plain.start(DeskBenchPaper::studentNumber(3 * round + 2), kPaper);
                if (counted)
                    f.plainStart.add(theirs);
            }});
    if (w->attempt().questionCount() != kQuestions || bare.questionCount() != kQuestions ||
        plain.rowCount() != kQuestions)
        qFatal("the attempts hold %d, %d and %d answer rows", w->attempt().questionCount(),
               bare.questionCount(), plain.rowCount());
    if (counted) {
        f.startRatio.push_back(f.start.wall.back() / f.plainStart.wall.back());
        f.attemptStartRatio.push_back(f.attemptStart.wall.back() / f.plainStart.wall.back());
        f.startCpuRatio.push_back(f.start.cpu.back() / f.plainStart.cpu.back());
        f.attemptStartCpuRatio.push_back(f.attemptStart.cpu.back() / f.plainStart.cpu.back());
    }

    Stopwatch s;
    w->showMaximized();
    QApplication::processEvents();
    w->repaint();
    if (counted)
        f.firstFrame.add(s);

    // All three get the same answers, so their totals must agree.
    for (int k = 0; k < plan.moves; ++k) {
        const DeskBenchPaper::Answer answer = DeskBenchPaper::answerOf(round, k);
        putOnScreen(*w, answer);
        s.restart();
        w->Command2_Click();
        const double moveWall = s.wallMs();
        const double moveCpu = s.cpuMs();
        w->repaint();
        if (counted) {
            f.moves.add(moveWall, moveCpu);
            f.movesPainted.add(s);
        }
        s.restart();
        bare.SaveCurrentData({answer.ticks, answer.text});
        if (counted)
            f.store.add(s);
        bare.AnswerRows().MoveNext();
        s.restart();
        plain.store(k, answer.ticks, answer.text);
        if (counted)
            f.plainStore.add(s);
    }
    // Showing alone, the larger part of a move.
    for (int i = 0; counted && i < kShowRepeats; ++i) {
        s.restart();
        w->MyShowData();
        f.show.add(s);
    }

    const DeskBenchPaper::Answer last = DeskBenchPaper::answerOf(round, plan.moves);
    putOnScreen(*w, last);
    double plainTotal = 0;
    double bareTotal = 0;
    inTurn(round, {[&] {
                       ours.restart();
                       w->close();
                       if (counted)
                           f.handIn.add(ours);
                   },
                   [&] {
                       mine.restart();
                       bareTotal = bare.handIn({last.ticks, last.text});
                       if (counted)
                           f.attemptHandIn.add(mine);
                   },
                   [&] {
                       theirs.restart();
                       plainTotal = plain.handIn(plan.moves, last.ticks, last.text);
                       if (counted)
                           f.plainHandIn.add(theirs);
                   }});
    if (!w->attempt().isHandedIn() || !w->resultWindow())
        qFatal("closing the window did not hand the paper in");
    const double total =
        w->attempt().handIn(w->answerOnScreen()); // the hand-in's total, not written again
    if (total != plainTotal || total != bareTotal)
        qFatal("totals differ: window %g, attempt class %g, plain writes %g", total, bareTotal,
               plainTotal);
    delete w->resultWindow().data();
    if (counted) {
        f.handInRatio.push_back(f.handIn.wall.back() / f.plainHandIn.wall.back());
        f.attemptHandInRatio.push_back(f.attemptHandIn.wall.back() / f.plainHandIn.wall.back());
        f.handInCpuRatio.push_back(f.handIn.cpu.back() / f.plainHandIn.cpu.back());
        f.attemptHandInCpuRatio.push_back(f.attemptHandIn.cpu.back() / f.plainHandIn.cpu.back());
    }
}

const char* verdict(bool met)
{
    return met ? "goal met" : "goal MISSED";
}

void line(const char* label, const Timings& t)
{
    std::printf("    %-44s wall median %8.2f ms (p90 %8.2f)   cpu median %8.2f ms\n", label,
                median(t.wall), percentile(t.wall, 0.9), median(t.cpu));
}

void ratio(const char* label, const std::vector<double>& wall, const std::vector<double>& cpu,
           bool goal)
{
    const double r = median(wall);
    std::printf("    %-44s wall %6.2fx (rounds %.2fx .. %.2fx)   cpu %6.2fx", label, r,
                percentile(wall, 0), maximum(wall), median(cpu));
    if (goal)
        std::printf("   goal at most 1.5x: %s", verdict(r <= 1.5));
    std::printf("\n");
}

void report(const Figures& f)
{
    std::printf("  start, from the confirmed sign-in to the first question shown:\n");
    line("exam window, kaoshi::MyConndb", f.start);
    line("attempt class: admission checks", f.admission);
    line("attempt class: ExamAttempt::start (rows)", f.attemptStart);
    line("sqlite3 prepared statements", f.plainStart);
    ratio("exam window / plain", f.startRatio, f.startCpuRatio, false);
    ratio("ExamAttempt::start / plain", f.attemptStartRatio, f.attemptStartCpuRatio, true);
    line("then showing and painting the window", f.firstFrame);
    line("attempt class: going on after a breakdown", f.resume);
    ratio("going on / admission and start", f.resumeRatio, f.resumeCpuRatio, true);

    std::printf("  move, store the answer and show the next question (%zu moves):\n",
                f.moves.wall.size());
    line("Command2_Click", f.moves);
    std::printf("    %-44s wall max %.2f ms; goal under 16 ms (median): %s\n", "",
                maximum(f.moves.wall), verdict(median(f.moves.wall) < 16));
    line("Command2_Click and painting the window", f.movesPainted);
    line("of it, showing alone (MyShowData)", f.show);
    line("of it, storing: ExamAttempt::SaveCurrentData", f.store);
    line("storing with a sqlite3 prepared statement", f.plainStore);

    std::printf("  hand-in:\n");
    line("exam window, closing it (with result window)", f.handIn);
    line("attempt class: ExamAttempt::handIn", f.attemptHandIn);
    line("sqlite3 prepared statements", f.plainHandIn);
    ratio("exam window / plain", f.handInRatio, f.handInCpuRatio, false);
    ratio("ExamAttempt::handIn / plain", f.attemptHandInRatio, f.attemptHandInCpuRatio, true);
}

// The offscreen platform warns about window features it lacks on every
// window shown; those lines say nothing about the figures.
void quietPlatform(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.startsWith(QLatin1String("This plugin does not support")))
        return;
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(quietPlatform);
    QApplication app(argc, argv);
    Plan plan;
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 3) {
        plan.rounds = qMax(1, args[1].toInt());
        plan.moves = qBound(1, args[2].toInt(), kQuestions - 1);
    }
    // No sound device and no message boxes: the window runs on fakes.
    FakeMediaPlayers players;
    FakeMixers mixers;
    Messages::startRecording();

    QTemporaryDir folder;
    // As on an exam machine: an answer the database refuses is kept on disk.
    KeptAnswers::setFolder(folder.path() + QStringLiteral("/kept-answers"));
    const QString path = folder.path() + QStringLiteral("/exam.mdb");
    const QString failure = Db::openShared(path);
    if (!failure.isEmpty())
        qFatal("cannot create %s: %s", qPrintable(path), qPrintable(failure));
    QElapsedTimer made;
    made.start();
    const qint64 textBytes = DeskBenchPaper::addPaper(kPaper, kQuestions, 60);
    DeskBenchPaper::addStudents(3 * (plan.rounds + 1));
    std::printf(
        "exam window: a paper of %d questions, each text an RTF document of %.0f KB (a %.0f KB PNG "
        "picture); database %.1f MB, made in %.1f s\n",
        kQuestions, double(textBytes) / 1024, double(DeskBenchPaper::noisePng(1).size()) / 1024,
        double(QFileInfo(path).size()) / (1024 * 1024), ms(made) / 1000);
    std::printf(
        "  medians of %d rounds after a warm-up, each side a new student per round. The machine is "
        "shared: wall times include waiting for other programs and for the disk's flushes, cpu "
        "times are this thread's own work.\n",
        plan.rounds);
    std::fflush(stdout);

    PlainAttempt plain(path);
    Figures figures;
    for (int round = 0; round <= plan.rounds; ++round)
        runRound(plan, round, plain, figures);
    report(figures);
    std::fflush(stdout);
    return 0;
}
