/*
 * Runs the probe program as child processes and judges them from outside, by their output, exit
 * code and the files they leave. A test calls start, then either waits for a word with
 * waitForOutput and ends the child by creating a file "stop" in its database folder, or waits for
 * the child to end by itself. init gives every test and data row fresh temporary and runtime
 * folders, so children of one test share their locks while tests do not disturb each other. The
 * splash and the busy notice are tested inside this process instead, and the server test also
 * opens the database itself through Db.
 */
#include "PrivatePostgres.h"

#include "common/app/MsgForm.h"
#include "common/app/frmSplash.h"
#include "common/db/ConnectionSettings.h"
#include "common/db/Database.h"

#include <QLabel>
#include <QProcess>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

// The start of both programs, run as real processes: one copy per program,
// a crashed copy's lock taken over, and a database that cannot be opened or
// fails during the run reported before an orderly end.
class tst_startup : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void secondCopyIsRefused();
    void twoProgramsRunSideBySide();
    void staleLockOfACrashedCopyIsTakenOver();
    void unopenableDatabaseEndsInOrder();
    void databaseErrorDuringTheRun_data();
    void databaseErrorDuringTheRun();
    void lockIsTheUsersOwn();
    void scratchFolderThatCannotBeMadeIsReported();
    void refusedSignInEndsWithoutWindow();
    void splashClosesOnClickAndKey();
    void busyNoticeShowsItsText();
    void serverModeFromTheSettingsFile();
    void unreachableServerEndsInOrderWithoutThePassword();
    void networkFileSystemIsToldOnce_data();
    void networkFileSystemIsToldOnce();

private:
    QProcess* start(const QString& program, const QString& folder, const QString& mode,
                    const QStringList& extraEnvironment = {});
    static bool waitForOutput(QProcess* p, const QByteArray& text, int ms = 30000);
    static QString output(QProcess* p); // everything the process wrote

    std::unique_ptr<QTemporaryDir> m_tmp;     // TMPDIR of the probes
    std::unique_ptr<QTemporaryDir> m_runtime; // XDG_RUNTIME_DIR of the probes: their locks
};

// Qt Test calls this before each test function and each data row. Replacing the pointers deletes
// the folders of the test before, with any lock left in them.
void tst_startup::init()
{
    m_tmp = std::make_unique<QTemporaryDir>();
    m_runtime = std::make_unique<QTemporaryDir>();
}

// The process belongs to the test object and lives until that is destroyed; QProcess then kills a
// child that a failed check left running. A failed start is not reported here but shows in the
// caller's wait, which returns false.
QProcess* tst_startup::start(const QString& program, const QString& folder, const QString& mode,
                             const QStringList& extraEnvironment)
{
    auto* p = new QProcess(this);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Splits at the first "=", so a value may contain more of them: A=b=c sets A to b=c.
    for (const QString& entry : extraEnvironment)
        env.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
    // Set after the extra entries, so that those cannot lead a probe out of the test's own
    // folders.
    env.insert(QStringLiteral("TMPDIR"), m_tmp->path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime->path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p->setProcessEnvironment(env);
    // STARTUP_PROBE is a macro and must expand to a string literal, the probe's path. The probe
    // wants exactly these three arguments and ends with 2 otherwise.
    p->start(QStringLiteral(STARTUP_PROBE), {program, folder, mode});
    return p;
}

// True as soon as the text has been seen, false if the process ended without it or the time ran
// out.
bool tst_startup::waitForOutput(QProcess* p, const QByteArray& text, int ms)
{
    // What was read is kept with the process, so that a later wait and the
    // final check see it too.
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        // Waits in short slices so that the time limit and the process's end are noticed soon. The
        // result does not matter: without new output the loop just goes round again.
        p->waitForReadyRead(100);
        const QByteArray seen = p->property("seen").toByteArray() + p->readAllStandardOutput();
        p->setProperty("seen", seen);
        // Searches all that was collected, since a word may arrive in two pieces, "REA" and then
        // "DY".
        if (seen.contains(text))
            return true;
        // Looked at after the output, so that a text printed just before the end still counts.
        if (p->state() == QProcess::NotRunning)
            return false;
    }
    return false;
}

// Joins what waitForOutput kept and what is still unread. The unread part is not kept here, so a
// second call would lack it; call it once, after the process has ended.
QString tst_startup::output(QProcess* p)
{
    return QString::fromUtf8(p->property("seen").toByteArray() + p->readAllStandardOutput());
}

// The two copies get different database folders, so the refusal can come from the program's name
// alone and not from a shared database.
void tst_startup::secondCopyIsRefused()
{
    QTemporaryDir first;
    QTemporaryDir second;
    QProcess* running = start(QStringLiteral("examadmin"), first.path(), QStringLiteral("wait"));
    // Once the first window is being made the lock is held; starting the second copy earlier would
    // leave open which of them wins.
    QVERIFY(waitForOutput(running, "READY"));

    QProcess* again = start(QStringLiteral("examadmin"), second.path(), QStringLiteral("wait"));
    QVERIFY(again->waitForFinished(30000));
    // Being refused is an orderly end with 0, unlike a database that cannot be opened, which gives
    // 1.
    QCOMPARE(again->exitCode(), 0);
    const QByteArray out = again->readAllStandardOutput();
    QVERIFY2(out.contains(QStringLiteral("MESSAGE[探针]: 程序已经运行!").toUtf8()),
             out.constData());
    QVERIFY(!out.contains("READY"));
    // It ended before opening a database.
    QVERIFY(!QFileInfo::exists(second.path() + QStringLiteral("/exam.mdb")));

    // The running copy was not disturbed.
    QCOMPARE(running->state(), QProcess::Running);
    // Creating the empty file is enough: the temporary QFile closes it at once, and the probe
    // looks for it every 50 ms.
    QFile(first.path() + QStringLiteral("/stop")).open(QIODevice::WriteOnly);
    QVERIFY(running->waitForFinished(30000));
    QCOMPARE(running->exitCode(), 0);
}

// Both use one database folder, so this also shows that the second program can open a database the
// first has open. One stop file ends them both.
void tst_startup::twoProgramsRunSideBySide()
{
    QTemporaryDir folder;
    QProcess* admin = start(QStringLiteral("examadmin"), folder.path(), QStringLiteral("wait"));
    QVERIFY(waitForOutput(admin, "READY"));
    QProcess* desk = start(QStringLiteral("examdesk"), folder.path(), QStringLiteral("wait"));
    QVERIFY(waitForOutput(desk, "READY"));
    QFile(folder.path() + QStringLiteral("/stop")).open(QIODevice::WriteOnly);
    QVERIFY(admin->waitForFinished(30000));
    QVERIFY(desk->waitForFinished(30000));
}

void tst_startup::staleLockOfACrashedCopyIsTakenOver()
{
    QTemporaryDir folder;
    QProcess* crashed = start(QStringLiteral("examdesk"), folder.path(), QStringLiteral("wait"));
    QVERIFY(waitForOutput(crashed, "READY"));
    ::kill(pid_t(crashed->processId()), SIGKILL);
    // Also collects the dead child. Until then its process number stays in use, and a check of
    // that number could take the lock for a live one.
    QVERIFY(crashed->waitForFinished(30000));
    // SIGKILL leaves no chance to tidy up. Without this check the test could pass with no stale
    // lock to take over.
    QVERIFY(QFileInfo::exists(m_runtime->path() + QStringLiteral("/zelbrin-examdesk.lock")));

    QProcess* next = start(QStringLiteral("examdesk"), folder.path(), QStringLiteral("wait"));
    QVERIFY(waitForOutput(next, "READY"));
    QFile(folder.path() + QStringLiteral("/stop")).open(QIODevice::WriteOnly);
    QVERIFY(next->waitForFinished(30000));
}

void tst_startup::unopenableDatabaseEndsInOrder()
{
    QTemporaryDir folder;
    const QString path = folder.path() + QStringLiteral("/exam.mdb");
    {
        // The block closes the file, so that all 3000 bytes are on disk before the probe opens it.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // An SQLite file starts with a fixed header, which these bytes lack.
        f.write(QByteArray(3000, 'z'));
    }
    QProcess* p = start(QStringLiteral("examadmin"), folder.path(), QStringLiteral("wait"));
    QVERIFY(p->waitForFinished(30000));
    // The exit code means something just after a normal exit, so the status is checked first.
    QCOMPARE(p->exitStatus(), QProcess::NormalExit);
    QCOMPARE(p->exitCode(), 1);
    const QString out = QString::fromUtf8(p->readAllStandardOutput());
    QVERIFY2(out.contains(path) && out.contains(QStringLiteral("不是数据库")), qPrintable(out));
    QVERIFY(!out.contains(QLatin1String("READY")));
    // The faulty file must be left as it was, neither emptied nor replaced by a new database.
    QCOMPARE(QFileInfo(path).size(), 3000);
}

void tst_startup::databaseErrorDuringTheRun_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<bool>("ends");
    // The exam client cannot go on safely; a teacher's program shows the
    // reason and keeps its windows.
    QTest::newRow("examdesk ends in order") << QStringLiteral("examdesk") << true;
    QTest::newRow("examadmin goes on") << QStringLiteral("examadmin") << false;
}

// The probe runs the faulty statement 50 ms after its window is made and prints STILL RUNNING at
// 150 ms. A program that goes on gets that far and needs the stop file; one that ends must do so
// unasked, with 1.
void tst_startup::databaseErrorDuringTheRun()
{
    QFETCH(QString, program);
    QFETCH(bool, ends);
    QTemporaryDir folder;
    QProcess* p = start(program, folder.path(), QStringLiteral("dberror"));
    if (ends) {
        QVERIFY(p->waitForFinished(30000));
        QCOMPARE(p->exitStatus(), QProcess::NormalExit); // a message and an end, not a crash
        QCOMPARE(p->exitCode(), 1);
    } else {
        QVERIFY(waitForOutput(p, "STILL RUNNING"));
        QFile(folder.path() + QStringLiteral("/stop")).open(QIODevice::WriteOnly);
        QVERIFY(p->waitForFinished(30000));
        QCOMPARE(p->exitCode(), 0);
    }
    // waitForOutput has already taken part of the output in the second case, so reading the
    // process directly would miss the message.
    const QString out = output(p);
    // The user is told what it means; the table and the engine's words go
    // to the log (standard error) only.
    QVERIFY2(out.contains(QStringLiteral("MESSAGE[探针]: 数据库拒绝了这一步操作")),
             qPrintable(out));
    QVERIFY2(!out.contains(QLatin1String("nosuchtable")), qPrintable(out));
    const QString log = QString::fromUtf8(p->readAllStandardError());
    QVERIFY2(log.contains(QStringLiteral("table nosuchtable")), qPrintable(log));
    // Would be printed right after the faulty statement. Its absence shows that the error leaves
    // the calling function in both programs, also where the program goes on.
    QVERIFY(!out.contains(QLatin1String("NOT REACHED")));
}

void tst_startup::lockIsTheUsersOwn()
{
    // Another user of the machine leaves a file where a lock in the shared
    // temporary folder would be: nothing is blocked.
    for (const char* name : {"/zelbrin-examadmin.lock", "/zelbrin-examdesk.lock"}) {
        // The same file names as the real locks, but in TMPDIR: a program looking for its lock
        // there would run into them.
        QFile planted(m_tmp->path() + QString::fromLatin1(name));
        QVERIFY(planted.open(QIODevice::WriteOnly));
        // Names another host, so a look at this machine's processes could not show that the lock
        // is stale.
        planted.write("99999\nexamadmin\nother-host\n");
    }
    QTemporaryDir folder;
    QProcess* p = start(QStringLiteral("examadmin"), folder.path(), QStringLiteral("wait"));
    QVERIFY(waitForOutput(p, "READY"));
    // The lock actually taken lies in the user's runtime folder.
    QVERIFY(QFileInfo::exists(m_runtime->path() + QStringLiteral("/zelbrin-examadmin.lock")));
    QFile(folder.path() + QStringLiteral("/stop")).open(QIODevice::WriteOnly);
    QVERIFY(p->waitForFinished(30000));
}

// Builds the process by hand, because start sets TMPDIR to the existing m_tmp whatever extra
// entries it is given. Here TMPDIR names a folder that was not made.
void tst_startup::scratchFolderThatCannotBeMadeIsReported()
{
    QTemporaryDir folder;
    const QString missing = m_tmp->path() + QStringLiteral("/gone");
    auto* p = new QProcess(this);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), missing);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime->path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p->setProcessEnvironment(env);
    p->start(QStringLiteral(STARTUP_PROBE),
             {QStringLiteral("examdesk"), folder.path(), QStringLiteral("wait")});
    QVERIFY(p->waitForFinished(30000));
    QCOMPARE(p->exitCode(), 1);
    const QString out = QString::fromUtf8(p->readAllStandardOutput());
    // The message must name the folder, so that the user can tell which one is wrong.
    QVERIFY2(out.contains(missing) && out.contains(QStringLiteral("工作文件夹")), qPrintable(out));
    QVERIFY(!out.contains(QLatin1String("READY")));
    // A path put together from an empty scratch folder would begin at the root of the file system.
    QVERIFY(!QFileInfo::exists(QStringLiteral("/a.rtf")));
}

// The probe's createFirstWindow returns null in this mode. That ends the program with 0 and
// without a stop file: a failed sign-in is no error.
void tst_startup::refusedSignInEndsWithoutWindow()
{
    QTemporaryDir folder;
    QProcess* p = start(QStringLiteral("examdesk"), folder.path(), QStringLiteral("refuse"));
    QVERIFY(p->waitForFinished(30000));
    QCOMPARE(p->exitCode(), 0);
    // The database was opened (and so created) before the first window loaded.
    QVERIFY(QFileInfo::exists(folder.path() + QStringLiteral("/exam.mdb")));
}

// Each way of closing needs a splash of its own, as the first is gone after the click. The labels
// are found by object name, so renaming them in the form breaks this test.
void tst_startup::splashClosesOnClickAndKey()
{
    frmSplash byMouse(QStringLiteral("版本3.5"));
    byMouse.show();
    // Input is sent once the window is really shown, not just asked to show.
    QVERIFY(QTest::qWaitForWindowExposed(&byMouse));
    QCOMPARE(byMouse.findChild<QLabel*>(QStringLiteral("lblVersion"))->text(),
             QStringLiteral("版本3.5"));
    QCOMPARE(byMouse.findChild<QLabel*>(QStringLiteral("lblProductName"))->text(),
             QStringLiteral("Zelbrin考试及学生档案     管理系统"));
    // A press without a release: the splash must close on the press itself.
    QTest::mousePress(&byMouse, Qt::LeftButton);
    QVERIFY(!byMouse.isVisible());

    frmSplash byKey(QStringLiteral("版本3.0"));
    byKey.show();
    QVERIFY(QTest::qWaitForWindowExposed(&byKey));
    QTest::keyClick(&byKey, Qt::Key_A);
    QVERIFY(!byKey.isVisible());
}

// The notice lives as long as the BusyNotice object: its constructor shows the form and leaving
// the block takes it away.
void tst_startup::busyNoticeShowsItsText()
{
    // Becomes null if the form is deleted, so the last check holds whether the notice hides its
    // form or destroys it.
    QPointer<MsgForm> form;
    {
        BusyNotice notice;
        const auto forms = QApplication::topLevelWidgets();
        // The notice does not hand out its form, so it is looked for among this process's
        // top-level windows.
        for (QWidget* w : forms)
            if (auto* f = qobject_cast<MsgForm*>(w); f && f->isVisible())
                form = f;
        QVERIFY(form);
        QCOMPARE(form->windowTitle(), QStringLiteral("信息"));
        QCOMPARE(form->findChild<QLabel*>()->text(), QStringLiteral("正在处理......"));
    }
    QVERIFY(!form || !form->isVisible());
}

namespace {

// Takes the file's name from ConnectionSettings, so the tests follow if it changes. The folder is
// the one the probe gets as its database folder.
void writeSettings(const QString& folder, const QString& text)
{
    QFile f(folder + QLatin1Char('/') + ConnectionSettings::fileName());
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text.toUtf8());
}

// The value of "NAME=value" in a probe's output.
QString reported(const QString& out, const QString& name)
{
    // Cuts at the first "=" after the name and keeps later ones: CONNECTION=Driver=QPSQL;host=x
    // gives Driver=QPSQL;host=x.
    for (const QString& line : out.split(QLatin1Char('\n')))
        if (line.startsWith(name + QLatin1Char('=')))
            return line.mid(name.size() + 1);
    // A missing line then fails the caller's comparison; as a clock reading it turns into 0, far
    // from any expected time.
    return {};
}

} // namespace

// Runs the probe twice with the same wrong clock, without and with a settings file, so the file
// alone makes the difference.
void tst_startup::serverModeFromTheSettingsFile()
{
    PrivatePostgres& server = PrivatePostgres::instance();
    const QString database = server.createDatabase();
    QVERIFY2(!database.isEmpty(), qPrintable(server.error()));
    // 10800 seconds, far more than the 60 allowed below for the run itself, so the two clocks
    // cannot be mistaken for each other.
    const qint64 threeHours = 3 * 3600;
    const QStringList skewed{QStringLiteral("EXAM_PROBE_CLOCK_OFFSET=%1").arg(threeHours)};

    // Without the settings file: the file beside the program and the
    // machine's own (wrong) clock.
    QTemporaryDir plain;
    QProcess* local =
        start(QStringLiteral("examdesk"), plain.path(), QStringLiteral("report"), skewed);
    QVERIFY(local->waitForFinished(30000));
    const QString localOut = QString::fromUtf8(local->readAllStandardOutput());
    QCOMPARE(reported(localOut, QStringLiteral("MODE")), QStringLiteral("dj"));
    QVERIFY(qAbs(reported(localOut, QStringLiteral("CLOCK")).toLongLong() -
                 (QDateTime::currentSecsSinceEpoch() + threeHours)) < 60);

    // With it: the server, and the server's clock.
    QTemporaryDir folder;
    writeSettings(folder.path(), server.settingsText(database));
    QProcess* p =
        start(QStringLiteral("examdesk"), folder.path(), QStringLiteral("report"), skewed);
    QVERIFY(p->waitForFinished(60000));
    const QString out = QString::fromUtf8(p->readAllStandardOutput());
    QCOMPARE(p->exitCode(), 0);
    QCOMPARE(reported(out, QStringLiteral("MODE")), QStringLiteral("wl"));
    const QString connection = reported(out, QStringLiteral("CONNECTION"));
    // The host is a folder: PostgreSQL's client library takes a host beginning with a slash as the
    // place of a local socket.
    QVERIFY2(connection.startsWith(QStringLiteral("Driver=QPSQL;host=") + server.folder()),
             qPrintable(connection));
    QVERIFY(connection.contains(QStringLiteral("dbname=") + database));
    // The offset is still set for this probe, so a reading near the true time shows that the
    // server's clock was used.
    QVERIFY(qAbs(reported(out, QStringLiteral("CLOCK")).toLongLong() -
                 QDateTime::currentSecsSinceEpoch()) < 60);
    QVERIFY(!QFileInfo::exists(folder.path() + QStringLiteral("/exam.mdb")));

    // The server's database got the schema and the first account.
    QCOMPARE(Db::openSharedServer(server.address(database)), QString());
    QCOMPARE(Db::scalar(QStringLiteral("select loginname from teacher")).toString(),
             QStringLiteral("aaa"));
    // The shared connection would otherwise stay open for the tests that follow.
    Db::closeShared();
}

void tst_startup::unreachableServerEndsInOrderWithoutThePassword()
{
    QTemporaryDir folder;
    const QString passfile = folder.path() + QStringLiteral("/pgpass");
    {
        QFile f(passfile);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The fields are host, port, database, user and password; the stars match anything.
        f.write("*:*:*:exam:Geheim-Wort-77\n");
        f.close();
        // PostgreSQL's client library ignores a password file that group or others may read, and
        // the password would then not be in play at all.
        QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
    }
    // The socket folder does not exist, so connecting fails without any network. Both values go
    // into one arg call, so a percent sign in the first is not taken for a placeholder.
    writeSettings(folder.path(),
                  QStringLiteral("[database]\nmode=wl\nhost=%1/nosocket\nport=5432\ndbname=exam\n"
                                 "user=exam\npassfile=%2\n")
                      .arg(folder.path(), passfile));
    QProcess* p = start(QStringLiteral("examadmin"), folder.path(), QStringLiteral("wait"));
    QVERIFY(p->waitForFinished(60000));
    QCOMPARE(p->exitStatus(), QProcess::NormalExit);
    QCOMPARE(p->exitCode(), 1);
    // Joins both channels: the password may appear neither in the message nor in the log.
    const QString out = QString::fromUtf8(p->readAllStandardOutput() + p->readAllStandardError());
    QVERIFY2(out.contains(QStringLiteral("无法连接数据库服务器")), qPrintable(out));
    QVERIFY(!out.contains(QLatin1String("READY")));
    // Looks for the first part of the password, so that a shortened one is found too.
    QVERIFY(!out.contains(QLatin1String("Geheim")));
    // An unreachable server must not lead to a local database being made in its place.
    QVERIFY(!QFileInfo::exists(folder.path() + QStringLiteral("/exam.mdb")));
}

void tst_startup::networkFileSystemIsToldOnce_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<bool>("onNetwork");
    QTest::addColumn<int>("notices");
    QTest::newRow("examadmin, network") << "examadmin" << true << 1;
    QTest::newRow("examadmin, local disk") << "examadmin" << false << 0;
    // The exam client opens the same kind of folder but says nothing; the notice is for the
    // management program.
    QTest::newRow("examdesk, network") << "examdesk" << true << 0;
}

void tst_startup::networkFileSystemIsToldOnce()
{
    QFETCH(QString, program);
    QFETCH(bool, onNetwork);
    QFETCH(int, notices);
    QTemporaryDir folder;
    // Stays empty for a local disk, and the probe then leaves the file system check alone.
    QStringList env;
    if (onNetwork)
        env << QStringLiteral("EXAM_PROBE_NETWORK_FS=1");
    // The program ends as soon as its window is there.
    QFile(folder.path() + QStringLiteral("/stop")).open(QIODevice::WriteOnly);
    QProcess* p = start(program, folder.path(), QStringLiteral("wait"), env);
    QVERIFY(p->waitForFinished(30000));
    const QString out = QString::fromUtf8(p->readAllStandardOutput());
    QVERIFY2(out.contains(QLatin1String("READY")), qPrintable(out));
    // Counts the word instead of just looking for it, so a notice shown twice fails as well.
    QCOMPARE(out.count(QStringLiteral("网络版")), notices);
    // The journal kind stays in the file: read it as it was left.
    {
        // A plain connection past Db, which might set the journal mode itself on opening. The
        // block makes sure that it and the query are gone before removeDatabase, which warns about
        // a connection still in use.
        QSqlDatabase raw =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
        raw.setDatabaseName(folder.path() + QStringLiteral("/exam.mdb"));
        QVERIFY(raw.open());
        QSqlQuery q(raw);
        QVERIFY(q.exec(QStringLiteral("PRAGMA journal_mode")) && q.next());
        // SQLite's write-ahead log needs memory shared between the processes and so does not work
        // over a network file system; there the rollback journal is expected.
        QCOMPARE(q.value(0).toString(),
                 onNetwork ? QStringLiteral("delete") : QStringLiteral("wal"));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("raw"));
}

// The splash and the notice are widgets, so this process needs a full QApplication and a platform
// to show them on; start sets "offscreen" for the children alone.
QTEST_MAIN(tst_startup)
#include "tst_startup.moc"
