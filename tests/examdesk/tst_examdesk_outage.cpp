/*
 * Runs a whole exam room against a database server that is stopped and started again, and checks
 * that each answer typed meanwhile reaches the database. Answers are followed through three
 * places: the keys sent to an exam window, the JSON files on that machine's disk, and the rows
 * read back at the end. The machines built at the start are shared by the helpers and the single
 * test, whose steps depend on each other: store with the server up, type without it, restart, hand
 * in, then let the late student continue. The test's own database connection stays closed while
 * the room works.
 */
#include "DeskProgram.h"
#include "ExamFixture.h"
#include "TestDatabase.h"
#include "XvfbSession.h"

#include "common/db/Database.h"
#include "common/db/Recordset.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>

using namespace ExamFixture;

namespace {

// Machines 0 to 19 form the room; index 20, one past it, is the late machine. Loops up to and
// including kRoom cover both.
constexpr int kRoom = 20;
const QString kPaper = QStringLiteral("202612140001");      // an hour, three written questions
const QString kShortPaper = QStringLiteral("202612140002"); // one minute, one question
// The shortest outage; the wait for the late machine's time to run out may stretch it.
constexpr int kOutageSeconds = 30;

// Machine 0 gives 20260001 and the late machine, 20, gives 20260021.
QString studentOf(int machine)
{
    return QStringLiteral("2026%1").arg(machine + 1, 4, 10, QLatin1Char('0'));
}

// One exam machine: a display, a disk of its own and the program on it.
struct Machine
{
    XvfbSession x;
    QString disk;
    // Owned by hand: startProgram replaces it and cleanupTestCase deletes it, as the struct itself
    // does not.
    QProcess* desk = nullptr;
    QString exam; // the exam window
};

} // namespace

// An exam room whose server restarts in the middle of the exam: twenty real
// examdesk programs, each on a display and a disk of its own, sit a paper
// by real keys while the private server is stopped for half a minute; a
// further machine's time runs out while the server is away.
class tst_examdesk_outage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void roomRidesOutAServerRestart();

private:
    void startProgram(Machine& m);
    QString signIn(Machine& m, const QString& student, const QString& paper);
    // The text is added to what the question already holds: "a0" followed later by "c0" becomes
    // "a0c0".
    void typeAnswer(Machine& m, const QString& text);
    // The answers a machine keeps on its disk, by text.
    QStringList keptTexts(const Machine& m) const;
    int keptFiles(const Machine& m) const;
    void runServer(const QString& command);

    std::unique_ptr<TestDatabase> m_db;
    QTemporaryDir m_root;
    QString m_program;
    std::vector<std::unique_ptr<Machine>> m_machines;
};

void tst_examdesk_outage::initTestCase()
{
    if (!XvfbSession::available())
        QFAIL("Xvfb and xdotool are needed and missing (scripts/install-deps installs them)");
    // Without a server of its own the test would have nothing to stop and start.
    QVERIFY2(TestDatabase::onServer(), "this test runs against the private PostgreSQL server");
    m_db = std::make_unique<TestDatabase>();
    m_program = m_root.path() + QStringLiteral("/program");
    QVERIFY(QDir().mkpath(m_program));
    QVERIFY(DeskProgram::install(m_program));
    // One installed program and its settings serve all machines; only the display and the disk
    // differ.
    m_db->writeSettingsInto(m_program);
    Question written;
    written.type = QStringLiteral("填空题");
    written.correct = {0, 0, 0, 0, 0, 0};
    addPaper(kPaper, 60);
    for (int q = 1; q <= 3; ++q)
        addQuestion(kPaper, q, written);
    addPaper(kShortPaper, 1);
    addQuestion(kShortPaper, 1, written);
    for (int i = 0; i <= kRoom; ++i)
        addStudent(studentOf(i));
    for (int i = 0; i <= kRoom; ++i) {
        // Held by pointer, so references to a machine stay good while the vector grows.
        auto m = std::make_unique<Machine>();
        QVERIFY(m->x.start());
        m->disk = m_root.path() + QStringLiteral("/machine%1").arg(i);
        QVERIFY(QDir().mkpath(m->disk + QStringLiteral("/data")));
        m_machines.push_back(std::move(m));
    }
}

void tst_examdesk_outage::cleanupTestCase()
{
    // The programs are ended before clear() destroys the machines with their displays, and before
    // the database goes.
    for (auto& m : m_machines) {
        if (m->desk) {
            m->desk->kill();
            m->desk->waitForFinished(5000);
            delete m->desk;
        }
    }
    m_machines.clear();
    m_db.reset();
}

void tst_examdesk_outage::runServer(const QString& command)
{
    QStringList arguments{command, PrivatePostgres::instance().folder()};
    if (command == QLatin1String("start"))
        arguments << QStringLiteral("--fast");
    QCOMPARE(QProcess::execute(QStringLiteral(PG_PRIVATE_SCRIPT), arguments), 0);
}

void tst_examdesk_outage::startProgram(Machine& m)
{
    // On the first start this deletes a null pointer, which does nothing. On a later start it
    // drops the finished process, while the disk folder stays, so the new program finds what the
    // old one kept.
    delete m.desk;
    m.desk = new QProcess;
    QProcessEnvironment env = XvfbSession::programEnvironment(m.x.display(), m.disk);
    // The kept answers lie below this folder; keptTexts and keptFiles look there, so the paths
    // must change together.
    env.insert(QStringLiteral("XDG_DATA_HOME"), m.disk + QStringLiteral("/data"));
    m.desk->setProcessEnvironment(env);
    // Failure messages print readAll(), which this way includes the error output too.
    m.desk->setProcessChannelMode(QProcess::MergedChannels);
    // Does not wait for the window, so the whole room can start up side by side; signIn does the
    // waiting.
    m.desk->start(m_program + QStringLiteral("/examdesk"), {});
}

// Returns the exam window's id, or an empty string when the sign-in or the exam window does not
// appear in time.
QString tst_examdesk_outage::signIn(Machine& m, const QString& student, const QString& paper)
{
    const QString dialog = m.x.waitForWindow(QStringLiteral("开始考试"), 60000);
    if (dialog.isEmpty())
        return {};
    DeskProgram::typeNumbers(m.x, dialog, student, paper);
    m.x.key(dialog, QStringLiteral("Return"));
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 30000) {
        // The message may come up at any moment before the exam window, so it is looked for again
        // on each round of about half a second.
        DeskProgram::dismissMixerMessage(m.x);
        const QString exam = m.x.waitForWindow(QStringLiteral("^Zelbrin考试系统$"), 500);
        if (!exam.isEmpty())
            return exam;
    }
    return {};
}

void tst_examdesk_outage::typeAnswer(Machine& m, const QString& text)
{
    m.x.key(m.exam, QStringLiteral("F7"));
    m.x.type(m.exam, text);
}

QStringList tst_examdesk_outage::keptTexts(const Machine& m) const
{
    QStringList texts;
    const QDir kept(m.disk + QStringLiteral("/data/zelbrin/kept-answers"));
    for (const QString& name : kept.entryList({QStringLiteral("*.json")}, QDir::Files)) {
        QFile file(kept.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // Unreadable JSON yields an empty array here and adds no text.
        const QJsonArray rows = QJsonDocument::fromJson(file.readAll())
                                    .object()
                                    .value(QStringLiteral("answers"))
                                    .toArray();
        for (const QJsonValue& row : rows)
            texts << row.toObject().value(QStringLiteral("text")).toString();
    }
    // Sorted, so that the comparison does not depend on the order of files or rows.
    texts.sort();
    return texts;
}

int tst_examdesk_outage::keptFiles(const Machine& m) const
{
    // Counts files, not answers, and gives 0 as well when the folder does not exist.
    return QDir(m.disk + QStringLiteral("/data/zelbrin/kept-answers"))
        .entryList({QStringLiteral("*.json")}, QDir::Files)
        .size();
}

void tst_examdesk_outage::roomRidesOutAServerRestart()
{
    // The test lets go of its own connection before the server is stopped; reopen() brings it back
    // after the hand-ins.
    Db::closeShared();
    for (int i = 0; i < kRoom; ++i)
        startProgram(*m_machines[size_t(i)]);
    for (int i = 0; i < kRoom; ++i) {
        Machine& m = *m_machines[size_t(i)];
        m.exam = signIn(m, studentOf(i), kPaper);
        QVERIFY2(!m.exam.isEmpty(), qPrintable(QString::fromUtf8(m.desk->readAll())));
        typeAnswer(m, QStringLiteral("a%1").arg(i));
        m.x.key(m.exam, QStringLiteral("Next")); // stores it, and shows the second question
    }

    // The late machine signs in twenty to thirty seconds before a minute
    // ends: its one-minute paper is up at that minute's end, while the
    // server is away.
    Machine& late = *m_machines[size_t(kRoom)];
    // Polling twice a second cannot miss the span from second 25 to 35. A start at 10:04:30 makes
    // lateEnd 10:05:00, and the sign-in must be done by 10:04:52.
    while (QTime::currentTime().second() < 25 || QTime::currentTime().second() > 35)
        QTest::qWait(500);
    // The minute of its start; its paper is up when that minute ends.
    const QTime lateEnd =
        QTime(QTime::currentTime().hour(), QTime::currentTime().minute()).addSecs(60);
    startProgram(late);
    late.exam = signIn(late, studentOf(kRoom), kShortPaper);
    QVERIFY2(!late.exam.isEmpty(), qPrintable(QString::fromUtf8(late.desk->readAll())));
    typeAnswer(late, QStringLiteral("e"));
    late.x.key(late.exam, QStringLiteral("Next")); // stores it: the last question stays
    QVERIFY2(QTime::currentTime() < lateEnd.addSecs(-8),
             "the late machine took too long to sign in: its time would run out before the "
             "server goes");

    runServer(QStringLiteral("stop"));
    QElapsedTimer away;
    away.start();
    // Each machine stands on its second question here, so "b" goes there and "c" is added to the
    // first one.
    for (int i = 0; i < kRoom; ++i) {
        Machine& m = *m_machines[size_t(i)];
        typeAnswer(m, QStringLiteral("b%1").arg(i));
        m.x.key(m.exam, QStringLiteral("Prior")); // the first question, shown before
        typeAnswer(m, QStringLiteral("c%1").arg(i));
    }
    typeAnswer(late, QStringLiteral("f"));
    // No key leaves the question after the last typing, so "c" and "f" must reach the disk without
    // one.
    QTest::qWait(4000); // a tick of every clock
    for (int i = 0; i < kRoom; ++i) {
        // For machine 3 this is "a3c3" and "b3", already in sorted order as keptTexts returns
        // them.
        const QStringList expected{QStringLiteral("a%1c%1").arg(i), QStringLiteral("b%1").arg(i)};
        QCOMPARE(keptTexts(*m_machines[size_t(i)]), expected);
    }
    // The late machine's time runs out with the server away: its answer
    // stays on its disk, and the machine is switched off.
    while (QTime::currentTime() < lateEnd.addSecs(4) &&
           QTime::currentTime() > lateEnd.addSecs(-120))
        QTest::qWait(500);
    QCOMPARE(keptTexts(late), QStringList{QStringLiteral("ef")});
    // The program must outlive the end of its time; SIGKILL then gives it no chance to store or
    // tidy up anything.
    QVERIFY(late.desk->state() == QProcess::Running);
    ::kill(pid_t(late.desk->processId()), SIGKILL);
    QVERIFY(late.desk->waitForFinished(10000));

    // Waits only for the rest: after 22 seconds away, 8 more; after more than 30, none.
    QTest::qWait(int(qMax<qint64>(0, kOutageSeconds * 1000 - away.elapsed())));
    runServer(QStringLiteral("start"));
    // Every machine finds the server again and stores what it kept.
    for (int i = 0; i < kRoom; ++i) {
        Machine& m = *m_machines[size_t(i)];
        // An empty folder alone could also mean lost answers; the rows compared further down prove
        // that they were stored.
        QTRY_VERIFY_WITH_TIMEOUT(keptFiles(m) == 0, 30000);
        QVERIFY(m.desk->state() == QProcess::Running);
    }
    for (int i = 0; i < kRoom; ++i) {
        Machine& m = *m_machines[size_t(i)];
        // The machine was left on the first question, so the first key leads to the second.
        m.x.key(m.exam, QStringLiteral("Next"));
        m.x.key(m.exam, QStringLiteral("Next")); // the third question, never shown before
        typeAnswer(m, QStringLiteral("d%1").arg(i));
        m.x.key(m.exam, QStringLiteral("F10"));
        QThread::msleep(500);
        // Return goes to whichever window has the focus half a second after F10, not to the exam
        // window.
        m.x.key(m.x.xdotool({QStringLiteral("getwindowfocus")}), QStringLiteral("Return"));
    }
    // A loop of its own, so that the hand-ins of all machines overlap instead of waiting for one
    // another.
    for (int i = 0; i < kRoom; ++i) {
        Machine& m = *m_machines[size_t(i)];
        QVERIFY2(m.desk->waitForFinished(30000), qPrintable(QStringLiteral("machine %1").arg(i)));
        QCOMPARE(m.desk->exitCode(), 0);
    }

    QCOMPARE(m_db->reopen(), QString());
    QCOMPARE(count(QStringLiteral("kaoshichengji")), kRoom + 1);
    // 20 machines with three answers and the late one with a single answer make 61 rows; an answer
    // stored twice as a new row would show here.
    QCOMPARE(count(QStringLiteral("kaoshijilu")), kRoom * 3 + 1);
    for (int i = 0; i < kRoom; ++i) {
        const QString student = studentOf(i);
        QVERIFY(Db::scalar(QStringLiteral("select jiaojuanshijian from kaoshichengji where "
                                          "studentid = ?"),
                           {student})
                    .isValid());
        QStringList texts;
        const RecordsetPtr rows = OpenRecordset(
            QStringLiteral("select wendatidaan from kaoshijilu where studentid = ? order by paixu"),
            {student});
        for (int r = 0; r < rows->RecordCount(); ++r, rows->MoveNext())
            texts << rows->Fields(QStringLiteral("wendatidaan")).toString();
        // Machine 0 must have "a0c0", "b0" and "d0": text from before, during and after the
        // outage, in question order.
        QCOMPARE(texts, (QStringList{QStringLiteral("a%1c%1").arg(i), QStringLiteral("b%1").arg(i),
                                     QStringLiteral("d%1").arg(i)}));
    }

    // The teacher allows the late student to go on; on the same machine the
    // attempt stores what the machine kept and is handed in at once.
    const QString lateStudent = studentOf(kRoom);
    // No hand-in time yet: the late attempt is still open, which the continuation below relies on.
    QVERIFY(!Db::scalar(QStringLiteral("select jiaojuanshijian from kaoshichengji where "
                                       "studentid = ?"),
                        {lateStudent})
                 .isValid());
    Db::exec(QStringLiteral("update kaoshichengji set jixuxukeren = '王老师' where studentid = ?"),
             {lateStudent});
    Db::closeShared();
    startProgram(late);
    const QString dialog = late.x.waitForWindow(QStringLiteral("开始考试"), 60000);
    QVERIFY(!dialog.isEmpty());
    DeskProgram::typeNumbers(late.x, dialog, lateStudent, kShortPaper);
    late.x.key(dialog, QStringLiteral("Return"));
    QElapsedTimer waited;
    waited.start();
    QString result;
    // signIn is not used here, as it waits for the exam window, while this attempt is expected to
    // go straight to the result.
    while (result.isEmpty() && waited.elapsed() < 30000) {
        DeskProgram::dismissMixerMessage(late.x);
        result = late.x.waitForWindow(QStringLiteral("考试成绩"), 500);
    }
    QVERIFY2(!result.isEmpty(), qPrintable(QString::fromUtf8(late.desk->readAll())));
    QVERIFY(late.desk->waitForFinished(30000));
    QCOMPARE(keptFiles(late), 0);
    QCOMPARE(m_db->reopen(), QString());
    // "e" was stored before the outage and "f" existed only on the disk, so "ef" proves that the
    // kept text won over the older row.
    QCOMPARE(Db::scalar(QStringLiteral("select wendatidaan from kaoshijilu where studentid = ?"),
                        {lateStudent})
                 .toString(),
             QStringLiteral("ef"));
    QVERIFY(Db::scalar(QStringLiteral("select jiaojuanshijian from kaoshichengji where "
                                      "studentid = ?"),
                       {lateStudent})
                .isValid());
    // Still 21: going on reuses the student's row instead of adding a second attempt.
    QCOMPARE(count(QStringLiteral("kaoshichengji")), kRoom + 1);
}

// The test process needs no display itself; the windows belong to the programs it starts.
QTEST_GUILESS_MAIN(tst_examdesk_outage)
#include "tst_examdesk_outage.moc"
