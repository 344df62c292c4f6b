/*
 * Pins down the small utilities: making ids, reading and showing numbers, the scratch folder,
 * password hashes, recorded messages and the clock. Much of this is reached through static calls
 * whose settings outlast a single test, so the tests that fix the clock, record messages or follow
 * a server undo that at their end. Time comes from a fixed moment or from FakeServer, which lets
 * the clock tests decide what the server says and whether it answers.
 */
#include "common/util/Clock.h"
#include "common/util/Messages.h"
#include "common/util/NewId.h"
#include "common/util/NumberText.h"
#include "common/util/PasswordHash.h"
#include "common/util/ScratchDir.h"

#include <QFileInfo>
#include <QSet>
#include <QtTest>

#include <sys/stat.h>

class tst_utilities : public QObject
{
    Q_OBJECT

private slots:
    void newIdFormat();
    void newIdRangeAndUniqueness();
    void numberRead_data();
    void numberRead();
    void numberShow_data();
    void numberShow();
    void scratchFolderIsPrivate();
    void passwordHashBlindToCaseAndBlanks();
    void messagesRecordAndTitle();
    void clockFollowsTheServerNotTheLocalClock();
    void clockKeepsFollowingWhenTheServerCannotBeRead();
};

void tst_utilities::newIdFormat()
{
    // Fourteen digits of date and time, then the number padded to four: 42 becomes 0042, which
    // makes 18 characters.
    QCOMPARE(formatId(QDateTime(QDate(2004, 7, 9), QTime(8, 5, 3)), 42),
             QStringLiteral("200407090805030042"));
    Clock::setFixedTime(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
    const QString id = NewId();
    Clock::useRealClock();
    QCOMPARE(id.size(), 18);
    QVERIFY(id.startsWith(QLatin1String("20260102030405")));
    QVERIFY(isIssuedId(id));
    // This id has the right length and digits but was not returned by NewId here. It must be
    // refused, so a check of the shape alone would not do.
    QVERIFY(!isIssuedId(QStringLiteral("200407090805030042")));
}

void tst_utilities::newIdRangeAndUniqueness()
{
    // All in one second: 8000 ids of 9000 possible random parts must all
    // differ, and every part lies in 1..9000.
    Clock::setFixedTime(QDateTime(QDate(2026, 5, 6), QTime(7, 8, 9)));
    QSet<QString> seen;
    // Both start outside what a valid id can give (9999 is above 9000, 0 is below 1), so the first
    // id replaces them.
    int lowest = 9999;
    int highest = 0;
    // With the time fixed, the first 14 digits are the same for every id and only the random part
    // can differ. Independent draws would almost surely repeat within 8000 tries, so NewId has to
    // avoid the parts already used in that second.
    for (int i = 0; i < 8000; ++i) {
        const QString id = NewId();
        QVERIFY2(!seen.contains(id), qPrintable(id));
        seen.insert(id);
        lowest = qMin(lowest, randomPartOf(id));
        highest = qMax(highest, randomPartOf(id));
    }
    Clock::useRealClock();
    QVERIFY(lowest >= 1);
    QVERIFY(highest <= 9000);
    // Being different already forces the highest of 8000 parts up to at least 8000; 8500 asks for
    // more than that.
    QVERIFY(highest > 8500); // the whole range is used, not a part of it
}

void tst_utilities::numberRead_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    // The longest number at the start counts and the rest is ignored: "1.2.3" stops at the second
    // point and gives 1.2, "2e" falls back to 2. Text without a number gives 0 and is not an
    // error.
    QTest::newRow("plain") << QStringLiteral("12") << 12.0;
    QTest::newRow("leading blanks") << QStringLiteral("   3.5") << 3.5;
    QTest::newRow("trailing text") << QStringLiteral("4分") << 4.0;
    QTest::newRow("no number") << QStringLiteral("abc") << 0.0;
    QTest::newRow("empty") << QString() << 0.0;
    QTest::newRow("negative") << QStringLiteral("-2.25x") << -2.25;
    QTest::newRow("point first") << QStringLiteral(".5") << 0.5;
    QTest::newRow("lone point") << QStringLiteral(".") << 0.0;
    QTest::newRow("lone sign") << QStringLiteral("-") << 0.0;
    QTest::newRow("exponent") << QStringLiteral("1e3") << 1000.0;
    QTest::newRow("dangling exponent") << QStringLiteral("2e") << 2.0;
    QTest::newRow("second point") << QStringLiteral("1.2.3") << 1.2;
    QTest::newRow("blank inside") << QStringLiteral("1 2") << 1.0;
}

void tst_utilities::numberRead()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    QCOMPARE(NumberText::read(text), value);
}

void tst_utilities::numberShow_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    // The first place belongs to the sign, a blank for zero and above and a minus below. A zero
    // before the decimal point is dropped, so 0.5 shows as " .5".
    QTest::newRow("zero") << 0.0 << QStringLiteral(" 0");
    QTest::newRow("whole") << 3.0 << QStringLiteral(" 3");
    QTest::newRow("half") << 0.5 << QStringLiteral(" .5");
    QTest::newRow("negative fraction") << -0.25 << QStringLiteral("-.25");
    QTest::newRow("negative") << -3.0 << QStringLiteral("-3");
    QTest::newRow("decimal") << 12.75 << QStringLiteral(" 12.75");
    // As doubles, 0.1 + 0.2 is slightly more than 0.3 (0.30000000000000004), so the text has to be
    // rounded to fewer digits than the double holds.
    QTest::newRow("shortest") << 0.1 + 0.2 << QStringLiteral(" .3");
}

void tst_utilities::numberShow()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(NumberText::show(value), text);
}

void tst_utilities::scratchFolderIsPrivate()
{
    const QString a = ScratchDir::file(QStringLiteral("a.rtf"));
    const QFileInfo folder(ScratchDir::path());
    QVERIFY(folder.isDir());
    struct stat st
    {
    };
    // The system call needs the path in the file system's encoding, hence encodeName. The mask
    // keeps the nine permission bits, and 0700 leaves access to the owner alone; a folder made
    // with the common 0755 would fail.
    QCOMPARE(::stat(QFile::encodeName(folder.absoluteFilePath()).constData(), &st), 0);
    QCOMPARE(int(st.st_mode & 0777), 0700);
    QCOMPARE(QFileInfo(a).absolutePath(), folder.absoluteFilePath());
    // The folder must not be the shared temporary folder itself, since removeNow deletes it.
    QVERIFY(!folder.absoluteFilePath().endsWith(QLatin1String("/tmp")));
    ScratchDir::removeNow();
    // The static call asks the file system afresh, whereas the QFileInfo object may still hold
    // what it read earlier.
    QVERIFY(!QFileInfo::exists(folder.absoluteFilePath()));
}

void tst_utilities::passwordHashBlindToCaseAndBlanks()
{
    const QString stored = PasswordHash::hash(QStringLiteral("Kvxrel"));
    QVERIFY(PasswordHash::isHash(stored));
    QVERIFY(!stored.contains(QLatin1String("kvxrel"), Qt::CaseInsensitive));
    QVERIFY(PasswordHash::verify(QStringLiteral("kvxrel"), stored));
    QVERIFY(PasswordHash::verify(QStringLiteral("  KVXREL "), stored));
    QVERIFY(!PasswordHash::verify(QStringLiteral("kvxre"), stored));
    // A stored value that is plain text is refused even when it equals the password: verify
    // accepts only hashes.
    QVERIFY(!PasswordHash::verify(QStringLiteral("kvxrel"), QStringLiteral("kvxrel")));
    // Same password, different salt.
    QVERIFY(PasswordHash::hash(QStringLiteral("kvxrel")) != stored);
}

void tst_utilities::messagesRecordAndTitle()
{
    Messages::setProgramTitle(QStringLiteral("程序"));
    Messages::startRecording();
    // Answers are taken in order by ask alone: the show call that follows uses none, so the first
    // question still gets true.
    Messages::setNextAnswers({true, false});
    Messages::show(QStringLiteral("一"));
    QVERIFY(Messages::ask(QStringLiteral("二"), QStringLiteral("标题")));
    QVERIFY(!Messages::ask(QStringLiteral("三")));
    QVERIFY(!Messages::ask(QStringLiteral("四"))); // the script ran out: No
    QCOMPARE(Messages::recorded(), QStringList({QStringLiteral("一"), QStringLiteral("二"),
                                                QStringLiteral("三"), QStringLiteral("四")}));
    // Titles run parallel to the recorded texts. The first message gave no title and gets the
    // program's; the second keeps its own.
    QCOMPARE(Messages::recordedTitles().at(0), QStringLiteral("程序"));
    QCOMPARE(Messages::recordedTitles().at(1), QStringLiteral("标题"));
    Messages::stopRecording();
}

namespace {

// A server whose clock the test sets, counting how often it is read.
struct FakeServer
{
    qint64 ms = 0;
    bool reachable = true;
    int reads = 0;
    Clock::ServerReader reader()
    {
        // The reader points back at this object, so the server must live as long as the clock may
        // call it.
        return [this]() -> std::optional<qint64> {
            // Counted before the reachability check, so failed attempts count too.
            ++reads;
            if (!reachable)
                return std::nullopt;
            return ms;
        };
    }
};

} // namespace

void tst_utilities::clockFollowsTheServerNotTheLocalClock()
{
    const QDateTime serverStart(QDate(2030, 3, 4), QTime(8, 0, 0));
    FakeServer server;
    server.ms = serverStart.toMSecsSinceEpoch();

    // The machine's own clock set three hours ahead: the local clock shows it.
    Clock::setLocalClockOffset(3 * 3600);
    const qint64 local = Clock::secondsSinceEpoch();
    // Two seconds of slack, because the two clocks are read at slightly different moments.
    QVERIFY(qAbs(local - (QDateTime::currentSecsSinceEpoch() + 3 * 3600)) <= 2);

    // With an interval of 3600 seconds the server is read once here and not again during the test,
    // so the count must still be 1 at the end.
    QVERIFY(Clock::followServer(server.reader(), 3600));
    QVERIFY(Clock::followsServer());
    QCOMPARE(server.reads, 1);
    const QDateTime first = Clock::GetServerTime();
    QVERIFY2(first >= serverStart && first < serverStart.addSecs(5),
             qPrintable(first.toString(Qt::ISODate)));
    // Changing the machine's clock again changes nothing.
    Clock::setLocalClockOffset(-86400);
    const qint64 seconds = Clock::secondsSinceEpoch();
    QVERIFY(seconds >= serverStart.toSecsSinceEpoch() &&
            seconds < serverStart.toSecsSinceEpoch() + 5);
    // Between readings the time runs on from the server's reading.
    QTest::qWait(1100);
    // The fake server's value stands still during the wait, so the advance has to come from the
    // clock's own measure of elapsed time. Waiting 1100 ms for 1000 leaves some room.
    QVERIFY(Clock::GetServerTime() >= first.addMSecs(1000));
    QCOMPARE(server.reads, 1);

    // Stops following before the local server object goes out of scope.
    Clock::followLocalClock();
    Clock::setLocalClockOffset(0);
    QVERIFY(!Clock::followsServer());
    QVERIFY(qAbs(Clock::secondsSinceEpoch() - QDateTime::currentSecsSinceEpoch()) <= 2);
}

void tst_utilities::clockKeepsFollowingWhenTheServerCannotBeRead()
{
    FakeServer server;
    server.reachable = false;
    // When the very first reading fails there is nothing to run on from, so following is refused
    // and the local clock stays in use.
    QVERIFY(!Clock::followServer(server.reader(), 0));
    QVERIFY(!Clock::followsServer());

    const QDateTime serverStart(QDate(2031, 1, 1), QTime(0, 0, 0));
    server.reachable = true;
    server.ms = serverStart.toMSecsSinceEpoch();
    QVERIFY(Clock::followServer(server.reader(), 0)); // read again at every reading
    // The server is gone for a while: the last reading is followed on.
    server.reachable = false;
    const QDateTime during = Clock::GetServerTime();
    QVERIFY(during >= serverStart && during < serverStart.addSecs(5));
    // One failed and one good followServer call make two reads; the third shows that GetServerTime
    // did try the server before running on from the last reading.
    QVERIFY(server.reads >= 3);
    // Back, with its clock moved on: the next reading takes it.
    server.reachable = true;
    server.ms = serverStart.addSecs(600).toMSecsSinceEpoch();
    const QDateTime after = Clock::GetServerTime();
    // Running on from the old reading would still lie within seconds of serverStart, so only a
    // fresh reading can be 600 seconds later.
    QVERIFY(after >= serverStart.addSecs(600) && after < serverStart.addSecs(605));
    Clock::followLocalClock();
}

QTEST_GUILESS_MAIN(tst_utilities)
#include "tst_utilities.moc"
