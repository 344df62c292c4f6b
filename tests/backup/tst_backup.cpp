// Backups of the database file and their restore: consistent while an exam
// writes, restored byte for byte, damaged backups refused before anything
// changes, the automatic backup keeping its number, the windows and the
// command line of scheduled jobs.
#include "BackupFixture.h"
#include "TestDatabase.h"

#include "common/db/Migrations.h"
#include "common/ui/FileDialogs.h"
#include "common/util/Messages.h"
#include "examadmin/backup/DatabaseBackup.h"
#include "examadmin/backup/FileBackup.h"
#include "examadmin/backup/beifenshujuku.h"
#include "examadmin/backup/huifushujuku.h"

#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

#include <atomic>
#include <thread>

using namespace BackupTest;

// Each test gets a fresh file database that init() fills with two papers and one picture, and
// cleanup() releases. The tests enter at different heights: FileBackup takes bare file paths,
// DatabaseBackup works on the place() of a database and its backup folder, and the last two tests
// drive the windows and the built program. Contents are compared by digest() taken before and
// after. A function ending in _data supplies rows for the test of the same name, and Qt Test runs
// init() and cleanup() around each row.
class tst_backup : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void backupWhileAnExamWritesIsConsistent();
    void restoreGivesBackTheSameRowsAndBytes();
    void restoreThroughACopyBeside_data();
    void restoreThroughACopyBeside();
    void damagedBackupRefusedBeforeAnythingChanges_data();
    void damagedBackupRefusedBeforeAnythingChanges();
    void automaticBackupKeepsExactlyN();
    void windowsBackUpAndRestore();
    void commandLineExitCodes();

private:
    DatabaseBackup::Place place() const;
    std::unique_ptr<TestDatabase> m_db;
};

void tst_backup::init()
{
    // The tests copy, delete and open the database by its path, so it has to be a file. It must
    // exist before addPaper() writes through the shared connection.
    m_db = std::make_unique<TestDatabase>(TestDatabase::AlwaysFile);
    addPaper(QStringLiteral("100000000000000001"), QStringLiteral("期中数学"));
    addPaper(QStringLiteral("100000000000000002"), QStringLiteral("期末语文"));
    // 307200 bytes fill about 75 pages of 4096, so the value runs over many pages of the file.
    QByteArray picture(300 * 1024, '\0');
    // i * 7 alone repeats every 256 bytes and would make all pages alike. i / 251 grows by 16 or
    // 17 from one page to the next, so swapped or repeated neighbouring pages change the digest.
    for (int i = 0; i < picture.size(); ++i)
        picture[i] = char((i * 7 + i / 251) & 0xff);
    addPicture(QStringLiteral("200000000000000001"), picture);
    // windowsBackUpAndRestore() reads the recorded messages; recording starts afresh for each
    // test.
    Messages::startRecording();
}

void tst_backup::cleanup()
{
    Messages::stopRecording();
    m_db.reset();
}

// Only names the paths and creates nothing. The damaged-backup test relies on this: there the
// backup folder exists only if a restore made a backup first.
DatabaseBackup::Place tst_backup::place() const
{
    DatabaseBackup::Place p;
    p.databaseFile = m_db->path();
    p.backupFolder = m_db->folder() + QStringLiteral("/backup");
    return p;
}

// A second thread keeps inserting while the copy runs, and the progress callback holds the copy up
// until more answers are stored. The row count in the copy is then compared with the counts taken
// before and after.
void tst_backup::backupWhileAnExamWritesIsConsistent()
{
    // An exam machine stores answers on a connection of its own, one
    // transaction per answer, all through the backup.
    std::atomic<bool> stop{false};
    std::atomic<int> written{0};
    std::thread exam([&] {
        sqlite3* db = nullptr;
        sqlite3_open(QFile::encodeName(m_db->path()).constData(), &db);
        // A locked database makes the insert wait up to 60 seconds instead of failing at once with
        // SQLITE_BUSY.
        sqlite3_busy_timeout(db, 60000);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db,
                           "INSERT INTO kaoshijilu (id, kaoshiID, studentid, shitimuluid, "
                           "wendatidaan) VALUES (?, 'k1', 's1', '100000000000000001', '答案')",
                           -1, &insert, nullptr);
        for (int i = 0; !stop; ++i) {
            // Ids count up from 300000000000000000 and i advances even after a failed insert, so
            // no id is used twice.
            const QByteArray id = QByteArray::number(300000000000000000LL + i);
            // SQLITE_TRANSIENT makes SQLite copy the text, since id is gone at the end of each
            // round.
            sqlite3_bind_text(insert, 1, id.constData(), int(id.size()), SQLITE_TRANSIENT);
            // Without a BEGIN each insert commits by itself. The counter rises only after the
            // commit, so it can lag behind the file by one answer but never run ahead of it.
            if (sqlite3_step(insert) == SQLITE_DONE)
                ++written;
            // A statement that has been stepped must be reset before its parameters can be bound
            // again.
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_close(db);
    });
    // Starts the copy only once the writer is really storing answers.
    QTRY_VERIFY(written > 50);

    // The copy is read step by step; between the steps the exam goes on.
    int seenDuring = -1;
    const int before = written;
    const QString target = m_db->folder() + QStringLiteral("/copy.mdb");
    const BackupCheck check =
        FileBackup::backup(m_db->path(), target, [&](qint64 done, qint64 total) {
            // Only the first call waits; -1 marks that none has come yet. With before at 60, the
            // copy stands still until 111 answers are stored, which can happen only if it does not
            // lock the writer out between steps.
            if (seenDuring < 0) {
                QTRY_VERIFY(written > before + 50);
                seenDuring = written;
            }
            QVERIFY(done <= total);
        });
    // After join() no more answers arrive, so written and the row count of the database are final
    // when compared below.
    stop = true;
    exam.join();

    QVERIFY2(check.ok(), qPrintable(check.error));
    // Also fails if the callback was never called, because seenDuring is then still -1.
    QVERIFY(seenDuring > before);
    // The copy holds one state of the database: every answer stored before
    // the copy began and none of those stored while it ran.
    const qint64 answers = check.rowsOf(QStringLiteral("kaoshijilu"));
    // With before at 60 and 400 answers at the end, any count from 60 to 399 passes. A count of
    // 400 would mean the copy had followed the writer to its end.
    QVERIFY2(answers >= before && answers < written, qPrintable(QString::number(answers)));
    QVERIFY(count(QStringLiteral("kaoshijilu")) > answers);
    // Reads the finished file afresh, so the counts reported by backup() are confirmed from what
    // is on disk.
    const BackupCheck again = FileBackup::inspect(target);
    QVERIFY2(again.ok(), qPrintable(again.error));
    QCOMPARE(again.rowsOf(QStringLiteral("kaoshijilu")), answers);
    QCOMPARE(again.version, Migrations::latestVersion());
    QVERIFY(!QFile::exists(target + QStringLiteral(".part")));
}

// Takes two digests, one before and one after the mistake. The first restore must lead to the
// first digest, and restoring the copy kept by that restore must lead back to the second.
void tst_backup::restoreGivesBackTheSameRowsAndBytes()
{
    const QByteArray original = digest(Db::SharedConnection());
    const DatabaseBackup::Outcome made =
        DatabaseBackup::backupNow(place(), place().backupFolder, BackupFolder::Kind::Manual);
    QVERIFY2(made.check.ok(), qPrintable(made.check.error));

    // A mistake after the backup: a paper deleted, a picture changed.
    Db::exec(QStringLiteral("DELETE FROM shitimulu WHERE id = ?"),
             {QStringLiteral("100000000000000001")});
    // The picture shrinks from many pages to a few bytes, so the restore has to bring back whole
    // pages and not just one row.
    Db::exec(QStringLiteral("UPDATE sucai SET picture = ?"), {QByteArray("short")});
    const QByteArray mistaken = digest(Db::SharedConnection());

    const DatabaseBackup::Outcome restored = DatabaseBackup::restore(place(), made.path);
    QVERIFY2(restored.check.ok(), qPrintable(restored.check.error));
    // The shared connection of the program sees the restored rows at once.
    QCOMPARE(digest(Db::SharedConnection()), original);
    QCOMPARE(count(QStringLiteral("shitimulu")), 2);
    // An empty text means that the check after the restore agrees with the one made at the backup.
    QCOMPARE(restored.check.differenceFrom(made.check), QString());

    // The database as it was before the restore was kept and restores back.
    QVERIFY(restored.path.endsWith(QLatin1String("-pre.mdb")));
    const DatabaseBackup::Outcome undone = DatabaseBackup::restore(place(), restored.path);
    QVERIFY2(undone.check.ok(), qPrintable(undone.check.error));
    QCOMPARE(digest(Db::SharedConnection()), mistaken);
    QCOMPARE(Db::scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
}

void tst_backup::restoreThroughACopyBeside_data()
{
    QTest::addColumn<QString>("situation");
    QTest::newRow("the database file is gone") << "gone";
    QTest::newRow("the backup has pages of another size") << "pages";
}

// Calls FileBackup::restore() directly with two paths, so it also works with no connection open.
// Both situations must end with the original contents, pages of 4096 bytes and no helper file.
void tst_backup::restoreThroughACopyBeside()
{
    QFETCH(QString, situation);
    const QByteArray original = digest(Db::SharedConnection());
    const DatabaseBackup::Outcome made =
        DatabaseBackup::backupNow(place(), m_db->folder(), BackupFolder::Kind::Manual);
    QVERIFY2(made.check.ok(), qPrintable(made.check.error));
    if (situation == QLatin1String("pages")) {
        sqlite3* db = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(made.path).constData(), &db), SQLITE_OK);
        // SQLite applies a new page size to an existing database only when VACUUM rewrites the
        // file, so both statements are needed.
        QCOMPARE(sqlite3_exec(db, "PRAGMA page_size=8192; VACUUM", nullptr, nullptr, nullptr),
                 SQLITE_OK);
        sqlite3_close(db);
        // Makes the database differ from the backup; otherwise a restore that did nothing would
        // pass the digest check.
        Db::exec(QStringLiteral("DELETE FROM sucai"));
    } else {
        // A new machine: no database yet, the program not running.
        Db::closeShared();
        // SQLite keeps its log and shared memory in files with these suffixes. They belong to the
        // removed database and must go with it.
        for (const char* suffix : {"", "-wal", "-shm"})
            QFile::remove(place().databaseFile + QString::fromLatin1(suffix));
    }
    const BackupCheck restored = FileBackup::restore(place().databaseFile, made.path);
    QVERIFY2(restored.ok(), qPrintable(restored.error));
    // Only the "gone" case closed the connection. In the "pages" case it stayed open during the
    // restore and must show the restored rows without being reopened.
    if (!Db::hasSharedConnection())
        QVERIFY(Db::openShared(place().databaseFile).isEmpty());
    QCOMPARE(digest(Db::SharedConnection()), original);
    // The database has its usual page size even when the backup came with 8192.
    QCOMPARE(Db::scalar(QStringLiteral("PRAGMA page_size")).toInt(), 4096);
    // The pattern needs a dot after mdb, so it passes over exam.mdb and exam.mdb-wal and finds
    // only helper files left by the restore.
    QCOMPARE(QDir(QFileInfo(place().databaseFile).path())
                 .entryList({QStringLiteral("exam.mdb.*")}, QDir::Files),
             QStringList());
}

// The column says holds a part of the expected error, matched with contains(), so the full message
// may be longer.
void tst_backup::damagedBackupRefusedBeforeAnythingChanges_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("says");
    QTest::newRow("cut short") << "cut"
                               << "损坏";
    QTest::newRow("no database at all") << "text"
                                        << "损坏或不是数据库";
    QTest::newRow("a page overwritten") << "page"
                                        << "损坏";
    // Pages and records sound, but an index lacks the entries of its rows.
    QTest::newRow("an index that lost its entries") << "index"
                                                    << "索引 ix_lost 与“试卷目录”的行数不符";
    QTest::newRow("another program's database") << "foreign"
                                                << "不是本系统的数据库";
    QTest::newRow("a newer program's database") << "newer"
                                                << "更新的程序版本";
    QTest::newRow("a server's backup") << "dump"
                                       << "数据库服务器的备份";
}

// Makes a good backup, spoils it in one way and expects the restore to refuse it. The backup goes
// beside the database and not into place().backupFolder, so that folder stays absent unless the
// restore wrongly makes a backup first.
void tst_backup::damagedBackupRefusedBeforeAnythingChanges()
{
    QFETCH(QString, damage);
    QFETCH(QString, says);
    const DatabaseBackup::Outcome made =
        DatabaseBackup::backupNow(place(), m_db->folder(), BackupFolder::Kind::Manual);
    QVERIFY2(made.check.ok(), qPrintable(made.check.error));
    QString path = made.path;
    QFile file(path);
    if (damage == QLatin1String("cut")) {
        // The first page survives, so the file still starts like a database but lacks half of its
        // pages.
        QVERIFY(file.resize(file.size() / 2));
    } else if (damage == QLatin1String("text")) {
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray(8192, 'x'));
        file.close();
    } else if (damage == QLatin1String("page")) {
        // The pages of the picture's row, in the middle of the file.
        QVERIFY(file.open(QIODevice::ReadWrite));
        // Writes from 4096 bytes before the middle to 4096 after it. That covers at least one
        // whole page of 4096 even if the middle falls inside a page, and leaves the file header
        // intact.
        file.seek(file.size() / 2 - 4096);
        file.write(QByteArray(8192, '\xA5'));
        file.close();
    } else if (damage == QLatin1String("index")) {
        // An index made empty, then declared whole: it should hold every
        // paper, and holds none.
        sqlite3* db = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
        // WHERE 0 matches no row, so the index is built empty. Changing its text in sqlite_master
        // does not rebuild it, and SQLite permits that change only while writable_schema is on.
        // The index then claims two papers and holds none.
        const char* sql = "CREATE INDEX ix_lost ON shitimulu(shitimiaoshu) WHERE 0;"
                          "PRAGMA writable_schema=ON;"
                          "UPDATE sqlite_master SET sql = 'CREATE INDEX ix_lost ON "
                          "shitimulu(shitimiaoshu)' WHERE name = 'ix_lost';"
                          "PRAGMA writable_schema=OFF;";
        QCOMPARE(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    } else if (damage == QLatin1String("foreign") || damage == QLatin1String("newer")) {
        sqlite3* db = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
        // Without the table schemaversion the file does not count as one of this system. A version
        // raised by one is above the latest the program knows.
        const char* sql = damage == QLatin1String("foreign")
                              ? "DROP TABLE schemaversion"
                              : "UPDATE schemaversion SET version = version + 1";
        QCOMPARE(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    } else {
        // The bytes are those of a good backup and only the name differs, so the refusal has to
        // come from the .dump ending.
        path = m_db->folder() + QStringLiteral("/exam-20260101-080000.dump");
        QVERIFY(QFile::copy(made.path, path));
    }
    // The database now differs from the backup, so a restore that went through after all would
    // show in the digest.
    Db::exec(QStringLiteral("DELETE FROM shitimulu WHERE id = ?"),
             {QStringLiteral("100000000000000002")});
    const QByteArray before = digest(Db::SharedConnection());

    const DatabaseBackup::Outcome outcome = DatabaseBackup::restore(place(), path);
    QVERIFY(!outcome.check.ok());
    QVERIFY2(outcome.check.error.contains(says), qPrintable(outcome.check.error));
    // Nothing changed, nothing was backed up first, nothing left beside.
    QCOMPARE(digest(Db::SharedConnection()), before);
    QVERIFY(outcome.path.isEmpty());
    QVERIFY(!QDir(place().backupFolder).exists());
    QCOMPARE(QDir(m_db->folder()).entryList({QStringLiteral("exam.mdb.*")}, QDir::Files),
             QStringList());
}

// Fills the folder with 20 old automatic backups and two of other kinds, then lets runIfDue() add
// one and prune to 14. The other kinds must neither count nor be deleted.
void tst_backup::automaticBackupKeepsExactlyN()
{
    const QString folder = place().backupFolder;
    QVERIFY(QDir().mkpath(folder));
    // Twenty days of automatic backups, a teacher's own and one made before
    // a restore.
    const QDate today = QDate::currentDate();
    QStringList old;
    // Goes from 20 days ago to yesterday, so old is sorted oldest first.
    for (int day = 20; day >= 1; --day) {
        const QString path =
            BackupFolder::newPath(folder, QDateTime(today.addDays(-day), QTime(7, 30)),
                                  BackupFolder::Kind::Automatic, false);
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        old << path;
    }
    // Both are older than every automatic backup, so pruning by age alone would delete them first.
    const QStringList kept{BackupFolder::newPath(folder, QDateTime(today.addDays(-30), QTime(9, 0)),
                                                 BackupFolder::Kind::Manual, false),
                           BackupFolder::newPath(folder, QDateTime(today.addDays(-30), QTime(9, 0)),
                                                 BackupFolder::Kind::BeforeRestore, false)};
    for (const QString& path : kept) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }

    const DatabaseBackup::Outcome first = DatabaseBackup::runIfDue(place(), today, 14);
    QVERIFY2(first.check.ok(), qPrintable(first.check.error));
    QVERIFY(!first.path.isEmpty());
    // A second start the same day makes none.
    QVERIFY(DatabaseBackup::runIfDue(place(), today, 14).path.isEmpty());

    QStringList automatic;
    for (const BackupFolder::Entry& entry : BackupFolder::list(folder))
        if (entry.kind == BackupFolder::Kind::Automatic)
            automatic << entry.path;
    // 20 old ones and today's make 21, of which 7 must go.
    QCOMPARE(automatic.size(), 14);
    QCOMPARE(automatic.first(), first.path);
    // The newest thirteen of the old ones are left, the oldest seven gone.
    QCOMPARE(automatic.mid(1), [&] {
        // Entries 0 to 6 are 20 to 14 days old and are dropped; the 13 left are reversed because
        // list() gives the newest first.
        QStringList newest = old.mid(7);
        std::reverse(newest.begin(), newest.end());
        return newest;
    }());
    for (const QString& path : kept)
        QVERIFY(QFile::exists(path));
    // The next day a backup would be due again, but a number of 0 turns automatic backups off.
    QCOMPARE(DatabaseBackup::runIfDue(place(), today.addDays(1), 0).path, QString());
}

// Backs up into a chosen folder through one window, deletes all papers and restores through the
// other, first answering no and then yes.
void tst_backup::windowsBackUpAndRestore()
{
    // The windows work on the program's own database and its backup folder.
    beifenshujuku backup;
    QCOMPARE(QDir::fromNativeSeparators(backup.beifenwenjianjia->text()), place().backupFolder);
    const QString chosen = m_db->folder() + QStringLiteral("/chosen");
    QVERIFY(QDir().mkpath(chosen));
    // The answer for the file dialog has to be set before the click that asks for it.
    FileDialogs::setNextFileName(chosen);
    QTest::mouseClick(backup.Command3, Qt::LeftButton);
    QCOMPARE(QDir::fromNativeSeparators(backup.beifenwenjianjia->text()), chosen);
    QTest::mouseClick(backup.Command1, Qt::LeftButton);
    // A successful backup shows its result in the window and raises no message.
    QCOMPARE(Messages::recorded(), QStringList());
    QVERIFY2(backup.jieguo->text().contains(QStringLiteral("试卷目录：2")),
             qPrintable(backup.jieguo->text()));
    QCOMPARE(BackupFolder::list(chosen).size(), 1);

    Db::exec(QStringLiteral("DELETE FROM shitimulu"));
    huifushujuku restore;
    FileDialogs::setNextFileName(chosen);
    QTest::mouseClick(restore.Command3, Qt::LeftButton);
    QCOMPARE(restore.beifenliebiao->rowCount(), 1);
    QCOMPARE(restore.beifenliebiao->item(0, 1)->text(), QStringLiteral("手动"));
    // No row was clicked, so the window itself has selected the backup and shows its details.
    QVERIFY2(restore.xiangqing->text().contains(QStringLiteral("试卷目录：2")),
             qPrintable(restore.xiangqing->text()));

    // "否" keeps everything as it is.
    Messages::setNextAnswers({false});
    QTest::mouseClick(restore.Command1, Qt::LeftButton);
    QCOMPARE(count(QStringLiteral("shitimulu")), 0);
    Messages::setNextAnswers({true});
    QTest::mouseClick(restore.Command1, Qt::LeftButton);
    QCOMPARE(count(QStringLiteral("shitimulu")), 2);
    QVERIFY2(Messages::recorded().last().startsWith(QStringLiteral("数据库已恢复")),
             qPrintable(Messages::recorded().join(QLatin1Char('|'))));
    // The database before the restore is in the default folder.
    QCOMPARE(BackupFolder::list(place().backupFolder).size(), 1);
    // A single entry in that folder also shows that the restore declined with "否" made no backup.
    QCOMPARE(BackupFolder::list(place().backupFolder).first().kind,
             BackupFolder::Kind::BeforeRestore);
}

// Expects exit code 0 for success, 1 for a refused restore and 2 for an incomplete command line.
void tst_backup::commandLineExitCodes()
{
    // The real program beside a database of its own, as a school's job runs it.
    QTemporaryDir dir;
    // The program is copied into the temporary folder so that it works on the exam.mdb placed
    // beside it and not on the test's own database.
    const QString program = dir.path() + QStringLiteral("/examadmin");
    QVERIFY(QFile::copy(QStringLiteral(EXAMADMIN_BIN), program));
    QVERIFY(QFile::copy(m_db->path(), dir.path() + QStringLiteral("/exam.mdb")));
    // Joins both output streams, so the checks do not depend on which one a message goes to.
    // Without an output pointer the text is dropped.
    const auto run = [&](const QStringList& arguments, QString* output = nullptr) {
        QProcess p;
        p.start(program, arguments);
        p.waitForFinished(60000);
        if (output)
            *output = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
        return p.exitCode();
    };
    QString said;
    const QString folder = dir.path() + QStringLiteral("/nightly");
    // The folder nightly does not exist yet; the program has to create it.
    QCOMPARE(run({QStringLiteral("--backup"), folder}, &said), 0);
    QVERIFY2(said.contains(QStringLiteral("备份完成")), qPrintable(said));
    const QList<BackupFolder::Entry> made = BackupFolder::list(folder);
    QCOMPARE(made.size(), 1);

    QFile broken(dir.path() + QStringLiteral("/broken.mdb"));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("not a database");
    broken.close();
    QCOMPARE(run({QStringLiteral("--restore"), broken.fileName()}, &said), 1);
    QVERIFY2(said.contains(QStringLiteral("没有恢复")), qPrintable(said));
    // The same database takes a good backup after the refused one.
    QCOMPARE(run({QStringLiteral("--restore"), made.first().path}, &said), 0);
    QVERIFY2(said.contains(QStringLiteral("恢复完成")), qPrintable(said));
    QCOMPARE(run({QStringLiteral("--backup")}, &said), 2);
    QVERIFY2(said.contains(QStringLiteral("--backup 后面缺少文件夹")), qPrintable(said));
}

// Sets up the QApplication that the window test needs for its widgets.
QTEST_MAIN(tst_backup)
#include "tst_backup.moc"
