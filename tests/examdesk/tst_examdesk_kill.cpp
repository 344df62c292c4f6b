#include "DeskProgram.h"
#include "ExamFixture.h"
#include "XvfbSession.h"

#include "common/db/Database.h"
#include "common/db/Recordset.h"
#include "examdesk/ExamAttempt.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <chrono>
#include <csignal>
#include <thread>

using namespace ExamFixture;

namespace {

const QString kPaper = QStringLiteral("202612130001");
constexpr int kQuestions = 12;     // eleven choice questions, then an essay
constexpr double kFullScore = 100; // above any score the choice rule can give
constexpr int kKills = 50;

enum Phase { Starting, Moving, Autosaving, HandingIn, PhaseCount };
const char* const kPhaseNames[PhaseCount] = {"starting", "moving", "autosaving", "handing in"};

enum State { Absent, Unfinished, HandedIn, StateCount };
const char* const kStateNames[StateCount] = {"absent", "whole and unfinished",
                                             "whole and handed in"};

QString studentNumber(int run)
{
    return QStringLiteral("2026%1").arg(run, 4, 10, QLatin1Char('0'));
}

bool isChoice(int question)
{
    return question < kQuestions - 1;
}

// The ticks the script gives a choice question in a run: one choice in a
// single-choice question, two in a multiple-choice one.
std::array<int, 6> scriptedTicks(int run, int question)
{
    std::array<int, 6> ticks{};
    ticks[size_t((run + question) % 4)] = 1;
    if (question % 2 == 1)
        ticks[size_t((run + question + 1) % 4)] = 1;
    return ticks;
}

QString scriptedEssay(int run)
{
    return QStringLiteral("essay %1 done").arg(run);
}

// The keys that answer every choice question and move on from each.
QStringList movingKeys(int run)
{
    QStringList keys;
    for (int q = 0; q < kQuestions - 1; ++q) {
        const std::array<int, 6> ticks = scriptedTicks(run, q);
        for (int i = 0; i < 6; ++i)
            if (ticks[size_t(i)])
                keys << QStringLiteral("F%1").arg(i + 1);
        keys << QStringLiteral("Next");
    }
    return keys;
}

// The keys that type a text of letters, digits and blanks.
QStringList keysOf(const QString& text)
{
    QStringList keys;
    for (const QChar c : text)
        keys << (c == QLatin1Char(' ') ? QStringLiteral("space") : QString(c));
    return keys;
}

// Kills a process after a delay, from a thread of its own, so that the test
// can go on driving the program meanwhile.
class Killer
{
public:
    Killer(qint64 pid, int delayMs)
        : m_thread([pid, delayMs] {
              std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
              ::kill(pid_t(pid), SIGKILL);
          })
    {
    }
    ~Killer() { m_thread.join(); }

private:
    std::thread m_thread;
};

} // namespace

// The real examdesk killed at random instants of a scripted exam: while the
// attempt starts, while the student moves from question to question, while
// the clock keeps a copy of the typing, and while the paper is handed in.
// After every kill the database is sound, every answer stored before the
// kill is intact, and the attempt is absent, whole and unfinished, or whole
// and handed in; never half.
class tst_examdesk_kill : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void undisturbedExamSetsTheTimes();
    void killedAtRandomInstants();

private:
    struct Run
    {
        int number = 0;
        Phase phase = Starting;
        int delayMs = -1; // -1: not killed
    };
    // Runs the script of one exam; kills the program at the run's phase.
    // Gives false with a reason in m_failure when the script could not go on.
    bool script(const Run& run);
    bool waitFor(const std::function<bool()>& condition, int timeoutMs);
    void drive(const QString& window, const QStringList& keys);
    bool choicesStored(int run);
    bool essayStored(int run);
    State checkAfter(const Run& run);
    QString failureText(const QString& what);

    XvfbSession m_x;
    QTemporaryDir m_dir;
    QProcess* m_desk = nullptr;
    QString m_failure;
    // The span each phase's random instants are drawn from (ms): how long
    // the phase took in the undisturbed exam; for autosaving one tick of the
    // clock (3 s) and a little.
    int m_span[PhaseCount] = {0, 0, 3200, 0};
    bool m_mixerBox = false;
};

void tst_examdesk_kill::initTestCase()
{
    for (const char* tool : {"Xvfb", "xdotool"})
        QVERIFY2(!QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty(),
                 qPrintable(QStringLiteral("%1 is missing (scripts/install-deps installs it)")
                                .arg(QString::fromLatin1(tool))));
    QVERIFY(m_x.start());
    QVERIFY(DeskProgram::install(m_dir.path()));
    QCOMPARE(Db::openShared(m_dir.filePath(QStringLiteral("exam.mdb"))), QString());
    {
        Db::Transaction transaction;
        for (int run = 0; run <= kKills; ++run)
            addStudent(studentNumber(run));
        addPaper(kPaper);
        for (int q = 0; q < kQuestions; ++q) {
            Question question;
            question.fullScore = kFullScore;
            question.correct = {1, 0, 0, 0, 0, 0};
            if (!isChoice(q)) {
                question.type = QStringLiteral("问答题");
                question.correct = {0, 0, 0, 0, 0, 0};
            } else if (q % 2 == 1) {
                question.type = QStringLiteral("多选题");
                question.correct = {1, 0, 1, 0, 0, 0};
            }
            addQuestion(kPaper, q + 1, question);
        }
        transaction.commit();
    }
    Db::closeShared();
}

void tst_examdesk_kill::cleanupTestCase()
{
    if (m_desk) {
        m_desk->kill();
        m_desk->waitForFinished(5000);
        delete m_desk;
    }
    Db::closeShared();
}

static std::array<int, 6> ticksOf(const Recordset& rows)
{
    std::array<int, 6> ticks{};
    for (int i = 0; i < 6; ++i)
        ticks[size_t(i)] = rows.Fields(QStringLiteral("xuanze%1").arg(i + 1)).toInt();
    return ticks;
}

QString tst_examdesk_kill::failureText(const QString& what)
{
    QString stored;
    if (Db::hasSharedConnection()) {
        const RecordsetPtr rows = OpenRecordset(
            QStringLiteral("select * from kaoshijilu order by studentid desc, paixu"));
        for (int n = 0; n < kQuestions && !rows->isEOF(); ++n, rows->MoveNext()) {
            const std::array<int, 6> ticks = ticksOf(*rows);
            stored += QStringLiteral("\n  %1 %2: ")
                          .arg(rows->Fields(QStringLiteral("studentid")).toString())
                          .arg(n + 1);
            for (int t : ticks)
                stored += QString::number(t);
            stored += QLatin1Char(' ') + rows->Fields(QStringLiteral("wendatidaan")).toString();
        }
    }
    return what + QStringLiteral("\nstored answers:") + stored +
           QStringLiteral("\nexamdesk said: ") +
           (m_desk ? QString::fromUtf8(m_desk->readAll()) : QString()) +
           QStringLiteral("\nwindows: ") + m_x.windowNames();
}

bool tst_examdesk_kill::waitFor(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < timeoutMs) {
        if (condition())
            return true;
        QThread::msleep(50);
    }
    return condition();
}

// Presses keys on the window in one xdotool call, 20 ms apart, so that a run
// takes seconds.
void tst_examdesk_kill::drive(const QString& window, const QStringList& keys)
{
    m_x.focus(window);
    m_x.xdotool(
        QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("20")} + keys);
}

// The database as a program starting after the kill finds it.
static void reopen(const QString& path)
{
    Db::closeShared();
    const QString reason = Db::openShared(path);
    if (!reason.isEmpty())
        qFatal("cannot open the database after a kill: %s", qPrintable(reason));
}

static RecordsetPtr answerRowsOf(int run)
{
    return OpenRecordset(
        QStringLiteral("select * from kaoshijilu where studentid=? order by paixu"),
        {studentNumber(run)});
}

bool tst_examdesk_kill::choicesStored(int run)
{
    reopen(m_dir.filePath(QStringLiteral("exam.mdb")));
    const RecordsetPtr rows = answerRowsOf(run);
    if (rows->RecordCount() != kQuestions)
        return false;
    for (int q = 0; q < kQuestions - 1; ++q, rows->MoveNext())
        if (ticksOf(*rows) != scriptedTicks(run, q))
            return false;
    return true;
}

bool tst_examdesk_kill::essayStored(int run)
{
    reopen(m_dir.filePath(QStringLiteral("exam.mdb")));
    const RecordsetPtr rows = answerRowsOf(run);
    if (rows->RecordCount() != kQuestions)
        return false;
    rows->MoveLast();
    return rows->Fields(QStringLiteral("wendatidaan")).toString() == scriptedEssay(run);
}

bool tst_examdesk_kill::script(const Run& run)
{
    const auto fail = [this](const QString& what) {
        m_failure = failureText(what);
        return false;
    };
    const bool measuring = run.delayMs < 0;
    std::unique_ptr<Killer> killer;
    // Arms the kill when the run is to die in this phase; true once armed.
    const auto killIn = [&](Phase phase) {
        if (run.phase == phase && !measuring && !killer)
            killer = std::make_unique<Killer>(m_desk->processId(), run.delayMs);
        return bool(killer);
    };
    QElapsedTimer phaseTime;

    delete m_desk;
    m_desk = DeskProgram::start(m_x.display(), m_dir.path());
    const QString dialog = m_x.waitForWindow(QStringLiteral("开始考试"), 60000);
    if (dialog.isEmpty())
        return fail(QStringLiteral("no sign-in dialog"));

    // Starting: from the confirmation to the first question. On a machine
    // without a mixer a box comes first, before anything is written; then the
    // phase starts when it is closed. The numbers are typed, Enter moves on
    // to "确认", Space presses it.
    const bool boxExpected = m_mixerBox;
    if (!boxExpected)
        killIn(Starting);
    phaseTime.start();
    drive(dialog, keysOf(studentNumber(run.number)) + QStringList{QStringLiteral("Tab")} +
                      keysOf(kPaper) +
                      QStringList{QStringLiteral("Return"), QStringLiteral("space")});
    if (boxExpected || measuring) {
        const QString box = m_x.waitForWindow(QStringLiteral("Volume Control"), 3000);
        if (measuring)
            m_mixerBox = !box.isEmpty();
        if (!box.isEmpty()) {
            killIn(Starting);
            phaseTime.start();
            drive(box, {QStringLiteral("Return")});
        }
    }
    if (killer)
        return true;
    const QString exam = m_x.waitForWindow(QStringLiteral("^Zelbrin考试系统$"), 30000);
    if (exam.isEmpty())
        return fail(QStringLiteral("no exam window"));
    if (measuring)
        m_span[Starting] = int(phaseTime.elapsed());

    // Moving: every choice question answered with its F keys, Page Down on.
    m_x.focus(exam);
    killIn(Moving);
    phaseTime.start();
    m_x.xdotool(
        QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("30")} +
        movingKeys(run.number));
    if (measuring)
        m_span[Moving] = int(phaseTime.elapsed());
    if (killer)
        return true;
    if (!waitFor([&] { return choicesStored(run.number); }, 15000))
        return fail(QStringLiteral("the choice answers were not stored"));

    // Autosaving: the essay typed; the clock keeps a copy every 3 seconds.
    drive(exam, QStringList{QStringLiteral("F7")} + keysOf(scriptedEssay(run.number)));
    if (killIn(Autosaving))
        return true;
    if (!waitFor([&] { return essayStored(run.number); }, 8000))
        return fail(QStringLiteral("the clock did not keep the essay"));

    // Handing in: F10, then Enter on the question's default button Yes.
    drive(exam, {QStringLiteral("F10")});
    if (!waitFor([&] { return m_x.xdotool({QStringLiteral("getwindowfocus")}) != exam; }, 5000))
        return fail(QStringLiteral("no question before the hand-in"));
    QThread::msleep(100); // the question's button takes the focus as it shows
    killIn(HandingIn);
    phaseTime.start();
    m_x.xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    if (killer)
        return true;
    if (m_x.waitForWindow(QStringLiteral("考试成绩"), 20000).isEmpty())
        return fail(QStringLiteral("no result window"));
    m_span[HandingIn] = int(phaseTime.elapsed());
    if (!m_desk->waitForFinished(20000))
        return fail(QStringLiteral("the program did not end after the hand-in"));
    return true;
}

// The checks after a run: the database is sound, the attempt is absent or
// whole, and each stored answer is one the script gave.
State tst_examdesk_kill::checkAfter(const Run& run)
{
    reopen(m_dir.filePath(QStringLiteral("exam.mdb")));
    const QString where = QStringLiteral("run %1 (%2 after %3 ms): ")
                              .arg(run.number)
                              .arg(QString::fromLatin1(kPhaseNames[run.phase]))
                              .arg(run.delayMs);
    const auto check = [&](bool ok, const QString& what) {
        if (!ok)
            m_failure = where + what;
        return ok;
    };
    m_failure.clear();
    const QString integrity = Db::scalar(QStringLiteral("PRAGMA integrity_check")).toString();
    if (!check(integrity == QStringLiteral("ok"), QStringLiteral("integrity_check: ") + integrity))
        return StateCount;

    const RecordsetPtr results =
        OpenRecordset(QStringLiteral("select * from kaoshichengji where studentid=?"),
                      {studentNumber(run.number)});
    const RecordsetPtr rows = answerRowsOf(run.number);
    if (results->RecordCount() == 0)
        return check(rows->RecordCount() == 0,
                     QStringLiteral("answer rows without their result row"))
                   ? Absent
                   : StateCount;
    if (!check(results->RecordCount() == 1, QStringLiteral("two result rows")) ||
        !check(rows->RecordCount() == kQuestions,
               QStringLiteral("%1 answer rows of %2").arg(rows->RecordCount()).arg(kQuestions)))
        return StateCount;
    const QString attempt = results->Fields(QStringLiteral("id")).toString();

    bool allScored = true, allUnscored = true, gap = false;
    double sum = 0;
    for (int q = 0; q < kQuestions; ++q, rows->MoveNext()) {
        if (!check(rows->Fields(QStringLiteral("kaoshiID")).toString() == attempt,
                   QStringLiteral("an answer row of another attempt")))
            return StateCount;
        std::array<QVariant, 6> correct, ticks;
        for (int i = 0; i < 6; ++i) {
            correct[size_t(i)] = rows->Fields(QStringLiteral("shifouzhengque%1").arg(i + 1));
            ticks[size_t(i)] = rows->Fields(QStringLiteral("xuanze%1").arg(i + 1));
        }
        const double scored =
            ExamAttempt::score(correct, ticks, rows->Fields(QStringLiteral("meigexuanzedefen")),
                               rows->Fields(QStringLiteral("meigecuowujianfen")));
        const double stored = rows->Fields(QStringLiteral("zongdefen")).toDouble();
        allScored = allScored && stored == scored;
        allUnscored = allUnscored && stored == kFullScore;
        sum += scored;

        const std::array<int, 6> got = ticksOf(*rows);
        const QString text = rows->Fields(QStringLiteral("wendatidaan")).toString();
        if (isChoice(q)) {
            const bool empty = got == std::array<int, 6>{};
            const bool answered = got == scriptedTicks(run.number, q);
            // Answers are stored question by question: the stored ones
            // come first, and none is stored in part.
            if (!check(
                    (empty || answered) && text.isEmpty() && !(answered && gap),
                    QStringLiteral("question %1 holds a torn or out-of-order answer").arg(q + 1)))
                return StateCount;
            gap = gap || empty;
            if (!check(run.phase == Starting || run.phase == Moving || answered,
                       QStringLiteral("question %1 lost its stored answer").arg(q + 1)))
                return StateCount;
        } else {
            // The clock may have kept part of the typing; before a hand-in
            // the whole essay had been kept.
            if (!check(got == std::array<int, 6>{} && scriptedEssay(run.number).startsWith(text),
                       QStringLiteral("the essay holds \"%1\"").arg(text)) ||
                !check(run.phase != HandingIn || text == scriptedEssay(run.number),
                       QStringLiteral("the essay lost its stored text")))
                return StateCount;
        }
    }
    const double total = results->Fields(QStringLiteral("kaoshichengji")).toDouble();
    if (allScored && total == sum) {
        rows->MoveLast();
        return check(run.phase == HandingIn || run.delayMs < 0,
                     QStringLiteral("handed in before the hand-in")) &&
                       check(rows->Fields(QStringLiteral("wendatidaan")).toString() ==
                                 scriptedEssay(run.number),
                             QStringLiteral("handed in without the essay on screen"))
                   ? HandedIn
                   : StateCount;
    }
    if (allUnscored && total == 0)
        return Unfinished;
    check(false, QStringLiteral("half handed in: scores %1, total %2")
                     .arg(allScored     ? QStringLiteral("all new")
                          : allUnscored ? QStringLiteral("all full")
                                        : QStringLiteral("mixed"))
                     .arg(total));
    return StateCount;
}

// The script once without a kill: it must work as a whole, and it measures
// how long each phase takes on this machine.
void tst_examdesk_kill::undisturbedExamSetsTheTimes()
{
    Run run;
    QVERIFY2(script(run), qPrintable(m_failure));
    QCOMPARE(checkAfter(run), HandedIn);
    QCOMPARE(m_desk->exitCode(), 0);
    qInfo("phase times: starting %d ms, moving %d ms, handing in %d ms; mixer box: %s",
          m_span[Starting], m_span[Moving], m_span[HandingIn], m_mixerBox ? "yes" : "no");
}

void tst_examdesk_kill::killedAtRandomInstants()
{
    QVERIFY2(m_span[HandingIn] > 0, "the undisturbed exam did not run");
    const quint32 seed = qEnvironmentVariableIsSet("EXAM_KILL_SEED")
                             ? quint32(qEnvironmentVariableIntValue("EXAM_KILL_SEED"))
                             : QRandomGenerator::global()->generate();
    qInfo("seed %u (set EXAM_KILL_SEED to repeat these instants)", seed);
    QRandomGenerator random(seed);
    QList<Phase> phases;
    for (int i = 0; i < kKills; ++i)
        phases << Phase(i % PhaseCount);
    std::shuffle(phases.begin(), phases.end(), random);

    int kills[PhaseCount][StateCount] = {};
    for (int i = 0; i < kKills; ++i) {
        Run run;
        run.number = i + 1;
        run.phase = phases.at(i);
        run.delayMs = int(random.bounded(std::max(1, m_span[run.phase])));
        QVERIFY2(script(run), qPrintable(m_failure));
        QVERIFY2(m_desk->waitForFinished(20000), "the program outlived its kill");
        const State state = checkAfter(run);
        QVERIFY2(state != StateCount, qPrintable(m_failure));
        ++kills[run.phase][state];
    }

    qInfo("%d kills:", kKills);
    for (int p = 0; p < PhaseCount; ++p) {
        QStringList states;
        int total = 0;
        for (int s = 0; s < StateCount; ++s) {
            total += kills[p][s];
            states << QStringLiteral("%1 %2")
                          .arg(kills[p][s])
                          .arg(QString::fromLatin1(kStateNames[s]));
        }
        qInfo("  while %-10s %2d  (%s)", kPhaseNames[p], total,
              qPrintable(states.join(QStringLiteral(", "))));
    }
}

QTEST_GUILESS_MAIN(tst_examdesk_kill)
#include "tst_examdesk_kill.moc"
