// Backups of a server database through pg_dump and their restore through
// pg_restore on a private PostgreSQL server: a paper deleted after the
// backup comes back with every row and byte, a restore is refused while
// another program is connected, and a damaged dump changes nothing.
#include "BackupFixture.h"
#include "PrivatePostgres.h"

#include "examadmin/backup/DatabaseBackup.h"
#include "examadmin/backup/ServerBackup.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace BackupTest;

// QtTest runs init() before each test and cleanup() after it, so a test starts on a database of
// its own with two papers and one picture. All the tests go through the shared connection.
class tst_backupserver : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void restoreGivesBackTheSameRowsAndBytes();
    void refusedWhileAnotherProgramIsConnected();
    void damagedDumpChangesNothing();

private:
    // Filled by init() with the new server address and backup folder, so values from the test
    // before do not carry over.
    DatabaseBackup::Place m_place;
    // Lives as long as the test object; each database gets its own subfolder of it.
    QTemporaryDir m_dir;
};

void tst_backupserver::initTestCase()
{
    // A failed check in initTestCase makes QtTest skip the tests, so a missing server or tool is
    // reported once with its reason.
    QVERIFY2(PrivatePostgres::instance().error().isEmpty(),
             qPrintable(PrivatePostgres::instance().error()));
    for (const char* tool : {"pg_dump", "pg_restore"})
        QVERIFY2(!QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty(),
                 "pg_dump and pg_restore are needed (postgresql-client, scripts/install-deps)");
}

void tst_backupserver::init()
{
    const QString database = PrivatePostgres::instance().createDatabase();
    QVERIFY2(!database.isEmpty(), qPrintable(PrivatePostgres::instance().error()));
    m_place.server = PrivatePostgres::instance().address(database);
    // The folder is named after the database, so dumps of one test do not mix with those of
    // another.
    m_place.backupFolder = m_dir.path() + QStringLiteral("/") + database;
    const QString reason = Db::openSharedServer(m_place.server);
    QVERIFY2(reason.isEmpty(), qPrintable(reason));
    addPaper(QStringLiteral("100000000000000001"), QStringLiteral("期中数学"));
    addPaper(QStringLiteral("100000000000000002"), QStringLiteral("期末语文"));
    // 204800 bytes that hold zeros and high values. The i / 253 term keeps the pattern from
    // repeating every 256 bytes: byte 0 is 0, byte 256 is 1. Lost or swapped blocks therefore
    // change the content.
    QByteArray picture(200 * 1024, '\0');
    for (int i = 0; i < picture.size(); ++i)
        picture[i] = char((i * 13 + i / 253) & 0xff);
    addPicture(QStringLiteral("200000000000000001"), picture);
}

void tst_backupserver::cleanup()
{
    Db::closeShared();
}

void tst_backupserver::restoreGivesBackTheSameRowsAndBytes()
{
    // Taken before the backup, as the state the restore has to reproduce.
    const QByteArray original = digest(Db::SharedConnection());
    const DatabaseBackup::Outcome made =
        DatabaseBackup::backupNow(m_place, m_place.backupFolder, BackupFolder::Kind::Manual);
    QVERIFY2(made.check.ok(), qPrintable(made.check.error));
    QVERIFY(made.path.endsWith(QLatin1String(".dump")));
    QCOMPARE(made.check.rowsOf(QStringLiteral("shitimulu")), 2);
    // What the restore window shows of it, read back from the folder.
    const BackupCheck listed = DatabaseBackup::inspect(made.path);
    QVERIFY2(listed.ok(), qPrintable(listed.error));
    QCOMPARE(listed.differenceFrom(made.check), QString());

    Db::exec(QStringLiteral("DELETE FROM shitimulu WHERE id = ?"),
             {QStringLiteral("100000000000000001")});
    // Shortens the picture but leaves the row count alone, so the digest has to catch it and the
    // counts cannot.
    Db::exec(QStringLiteral("UPDATE sucai SET picture = ?"), {QByteArray("short")});
    QCOMPARE(count(QStringLiteral("shitimulu")), 1);

    const DatabaseBackup::Outcome restored = DatabaseBackup::restore(m_place, made.path);
    QVERIFY2(restored.check.ok(), qPrintable(restored.check.error));
    QCOMPARE(count(QStringLiteral("shitimulu")), 2);
    QCOMPARE(digest(Db::SharedConnection()), original);
    // The database before the restore was dumped first.
    QVERIFY(restored.path.endsWith(QLatin1String("-pre.dump")));
    // One row, because this dump was taken after the DELETE above and before the restore brought
    // the second paper back.
    QCOMPARE(DatabaseBackup::inspect(restored.path).rowsOf(QStringLiteral("shitimulu")), 1);
    // The program goes on writing on its connection.
    addPaper(QStringLiteral("100000000000000003"), QStringLiteral("补考"));
    QCOMPARE(count(QStringLiteral("shitimulu")), 3);
}

void tst_backupserver::refusedWhileAnotherProgramIsConnected()
{
    const DatabaseBackup::Outcome made =
        DatabaseBackup::backupNow(m_place, m_place.backupFolder, BackupFolder::Kind::Manual);
    QVERIFY2(made.check.ok(), qPrintable(made.check.error));
    // With the table empty, the count of 0 below shows that the refused restore wrote nothing.
    Db::exec(QStringLiteral("DELETE FROM shitimulu"));
    const QString exam = QStringLiteral("exam-machine");
    // A second named connection stands for the other program. The message must count 1, so the
    // program's own shared connection is not included.
    QVERIFY(Db::openNamedServer(exam, m_place.server).isEmpty());

    const DatabaseBackup::Outcome refused = DatabaseBackup::restore(m_place, made.path);
    QVERIFY(!refused.check.ok());
    QVERIFY2(refused.check.error.contains(QStringLiteral("还有 1 个程序")),
             qPrintable(refused.check.error));
    QCOMPARE(count(QStringLiteral("shitimulu")), 0);
    // An empty path means the refused restore reports no dump of the state before it.
    QVERIFY(refused.path.isEmpty());

    Db::closeNamed(exam);
    // The same dump restores once the other connection is closed, so the refusal left it usable.
    const DatabaseBackup::Outcome done = DatabaseBackup::restore(m_place, made.path);
    QVERIFY2(done.check.ok(), qPrintable(done.check.error));
    QCOMPARE(count(QStringLiteral("shitimulu")), 2);
}

void tst_backupserver::damagedDumpChangesNothing()
{
    const DatabaseBackup::Outcome made =
        DatabaseBackup::backupNow(m_place, m_place.backupFolder, BackupFolder::Kind::Manual);
    QVERIFY2(made.check.ok(), qPrintable(made.check.error));
    QFile dump(made.path);
    // Keeps the first half of the file, so the dump still exists but is incomplete.
    QVERIFY(dump.resize(dump.size() / 2));
    // Makes the database differ from the dump; otherwise a restore that went through would leave
    // the digest equal and pass unnoticed.
    Db::exec(QStringLiteral("DELETE FROM shitimulu WHERE id = ?"),
             {QStringLiteral("100000000000000002")});
    const QByteArray before = digest(Db::SharedConnection());

    const DatabaseBackup::Outcome outcome = DatabaseBackup::restore(m_place, made.path);
    QVERIFY(!outcome.check.ok());
    QVERIFY2(outcome.check.error.contains(QStringLiteral("损坏")), qPrintable(outcome.check.error));
    QCOMPARE(digest(Db::SharedConnection()), before);
    QVERIFY(outcome.path.isEmpty());
}

// No window is opened here, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(tst_backupserver)
#include "tst_backupserver.moc"
