/*
 * Tests the database layer from outside: building and upgrading the schema, opening files and
 * servers, sorting engine errors into kinds and user messages, nesting transactions, drawing ids
 * in competing processes, and reading settings files. QtTest runs each slot by itself, once for
 * every row of the slot with the same name plus _data, where there is one. Many tests create a
 * TestDatabase and then work through the one shared connection of the process, so tests that open
 * that connection themselves also close it. Engine differences are handled by asking onServer(),
 * by forcing a file with AlwaysFile, or by using the private PostgreSQL server.
 */
#include "LogCapture.h"
#include "LosingTheDatabase.h"
#include "TestDatabase.h"

#include "common/db/Connection.h"
#include "common/db/ConnectionSettings.h"
#include "common/db/DbError.h"
#include "common/db/DeliveredData.h"
#include "common/db/Migrations.h"
#include "common/db/Schema.h"
#include "common/db/ServerExecutor.h"
#include "common/db/Settings.h"
#include "common/util/FileSystemKind.h"
#include "common/util/NewId.h"
#include "common/util/PasswordHash.h"

#include <QProcess>
#include <QSqlError>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>
#include <stdexcept>

// QtTest finds the tests as private slots and runs them in the order declared here. None of them
// counts on rows left by an earlier one: a test that needs a database makes its own, and does so
// again for each data row.
class tst_database : public QObject
{
    Q_OBJECT

private slots:
    void newDatabaseHoldsEveryTableAndColumn();
    void newDatabaseHoldsDeliveredListsSettingsAndFirstAccount();
    void deliveredListsComeInTheirOrderById_data();
    void deliveredListsComeInTheirOrderById();
    void firstPasswordFromEnvironment();
    void reopeningKeepsDataAndVersion();
    void olderFileGetsRowVersionsAndAttemptKey_data();
    void olderFileGetsRowVersionsAndAttemptKey();
    void olderFileGetsTheExamRoomAndKeepsItsAttemptsHandedIn();
    void olderDatabaseGivesTheRoomMonitorToItsQuestionBankAccounts();
    void refusedCommitRollsBack();
    void unopenableFiles_data();
    void unopenableFiles();
    void lockedFileIsReported();
    void serverFailuresAreSortedIntoKinds_data();
    void serverFailuresAreSortedIntoKinds();
    void serverParametersAreNumberedOutsideQuotes_data();
    void serverParametersAreNumberedOutsideQuotes();
    void failuresComeWithTheirKind();
    void failureMessageSaysWhatItMeans_data();
    void failureMessageSaysWhatItMeans();
    void nestedTransactionWhoseInnerPartFailedCommitsNothing();
    void rowsComeOneAtATime();
    void idsNeverMergeAcrossProcesses();
    void twoProgramsCreateOneSchemaOnAnEmptyServer();
    void serverDatabaseWithOtherTablesIsRefused();
    void settingsFile_data();
    void settingsFile();
    void serverConnectionNamesItselfAndSaysWhatToCheck();
    void encryptionRequiredOfAServerWithoutItIsRefused();
    void passwordFileMustBeTheOwnersAlone_data();
    void passwordFileMustBeTheOwnersAlone();
    void fileOnNetworkFileSystemKeepsRollbackJournal();
    void networkFileSystemTypes_data();
    void networkFileSystemTypes();
    void connectionComesBackAfterTheServerEndedIt();
};

namespace {

// Returns the first column of every row as text, in the order the engine delivers it, so a caller
// that compares several rows sorts both sides or puts an order by into the statement. NULL and
// empty text both come out as an empty string. A refused statement ends the whole test program
// through qFatal, since QVERIFY can't be used in a function that returns a value.
QStringList column(const QString& sql)
{
    QStringList out;
    QSqlQuery q(Db::SharedConnection());
    if (!q.exec(sql))
        qFatal("%s", qPrintable(sql));
    while (q.next())
        out << q.value(0).toString();
    return out;
}

// Sorts its own copy, so the caller's list keeps its order. Comparing two sorted lists ignores the
// row order but still notices a missing, extra or repeated entry.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// The names of the indexes of the shared connection's tables.
QStringList indexNames()
{
    // The connection is asked for its engine instead of TestDatabase::onServer(), because
    // twoProgramsCreateOneSchemaOnAnEmptyServer calls this on the private server even when the run
    // itself uses files. The filter on the public schema keeps out the indexes of PostgreSQL's own
    // catalogs.
    if (Dialect::engineOf(Db::SharedConnection()) == Dialect::Engine::Server)
        return column(
            QStringLiteral("select indexname from pg_indexes where schemaname = 'public'"));
    return column(QStringLiteral("select name from sqlite_master where type = 'index'"));
}

// A QVERIFY that fails in here marks the running test as failed, but it returns only from this
// helper and not from the test that called it.
void writeFile(const QString& path, const QByteArray& bytes, QFile::Permissions permissions)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();
    // The permissions are set after the bytes are written and the file is closed, so the same
    // helper can also produce a file that its owner may only read.
    QVERIFY(f.setPermissions(permissions));
}

// A path that can't be opened, such as a missing file or a folder, gives empty bytes.
// unopenableFiles relies on this: it compares the content before and after for those cases too,
// and empty equals empty.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Checks the live tables against Schema::tables() in both directions. An equal number of columns
// together with every declared name being present leaves no room for a column the schema doesn't
// declare.
void tst_database::newDatabaseHoldsEveryTableAndColumn()
{
    TestDatabase db;
    const QSqlDatabase shared = Db::SharedConnection();
    for (const Schema::Table& table : Schema::tables()) {
        const QSqlRecord record = shared.record(table.name);
        // Names are compared in lower case because PostgreSQL folds unquoted names to lower case,
        // while SQLite keeps them as they were written.
        QStringList names;
        for (int i = 0; i < record.count(); ++i)
            names << record.fieldName(i).toLower();
        QCOMPARE(names.size(), table.columns.size());
        for (const Schema::Column& col : table.columns)
            QVERIFY2(names.contains(col.name.toLower()),
                     qPrintable(table.name + QLatin1Char('.') + col.name));
        const QSqlIndex key = shared.primaryIndex(table.name);
        QCOMPARE(key.count(), 1);
        QCOMPARE(key.fieldName(0).toLower(), QStringLiteral("id"));
    }
    // The index names are spelled out here and not taken from Schema, so an index that disappears
    // from the schema description is noticed as well.
    const QStringList indexes = indexNames();
    for (const char* wanted :
         {"ix_kaoshijilu_kaoshiid", "ix_kaoshichengji_studentid", "ix_kaoshichengji_shitimuluid",
          "ix_shijuan_shitimuluid", "ix_pingyu_studentid", "ix_jiangfa_studentid",
          "ix_teacher_loginname"})
        QVERIFY2(indexes.contains(QLatin1String(wanted)), wanted);
    if (!TestDatabase::onServer())
        QCOMPARE(column(QStringLiteral("PRAGMA journal_mode")), QStringList{QStringLiteral("wal")});
    // A new database carries the latest version from the start, the same number that an upgraded
    // one must reach in the tests of older files.
    QCOMPARE(Migrations::versionOf(Db::SharedConnection()), Migrations::latestVersion());
}

void tst_database::newDatabaseHoldsDeliveredListsSettingsAndFirstAccount()
{
    TestDatabase db;
    QCOMPARE(sorted(column(QStringLiteral("select kaoshileixingmingcheng from kaoshileixing"))),
             sorted(DeliveredData::examTypes()));
    QVERIFY(DeliveredData::examTypes().contains(QStringLiteral("期末考试")));
    QCOMPARE(sorted(column(QStringLiteral("select zhuangtaimingcheng from zhuangtaifenlei"))),
             sorted({QStringLiteral("在读"), QStringLiteral("休学"), QStringLiteral("转学"),
                     QStringLiteral("退学"), QStringLiteral("毕业")}));
    const QStringList minzu = column(QStringLiteral("select name from minzu"));
    QCOMPARE(minzu.size(), 56);
    QVERIFY(minzu.contains(QStringLiteral("汉族")));
    // 56 rows with 56 different names means that no name was delivered twice; the row count alone
    // wouldn't show that.
    QCOMPARE(QSet<QString>(minzu.begin(), minzu.end()).size(), 56);

    QCOMPARE(Settings::newAccountPassword(), QStringLiteral("907318"));
    QCOMPARE(Settings::firstAccountPassword(), QStringLiteral("kvxrel"));
    QCOMPARE(Settings::schoolName(), QString());
    QCOMPARE(Settings::probeAddress(), QString());
    // The value contains a space, both kinds of quotes and a percent sign, characters that would
    // end a literal or be taken as a placeholder if a statement were put together from text. It
    // has to come back unchanged.
    Settings::setValue(Settings::Key::SchoolName, QStringLiteral("第一中学 'O\"%"));
    QCOMPARE(Settings::schoolName(), QStringLiteral("第一中学 'O\"%"));
    // Counted after setValue: storing a value must change the row of its key and not add one, so
    // there are still exactly as many rows as keys.
    QCOMPARE(Db::scalar(QStringLiteral("select count(*) from shezhi")).toInt(),
             Settings::allKeys().size());

    QSqlQuery q(Db::SharedConnection());
    QVERIFY(q.exec(QStringLiteral("select loginname, pw, chineseName, qx from teacher")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("aaa"));
    // The pw column is checked through PasswordHash::verify and never compared as text. The second
    // check shows that the first account doesn't accept the password meant for new accounts, so
    // the two settings aren't mixed up.
    QVERIFY(PasswordHash::verify(QStringLiteral("kvxrel"), q.value(1).toString()));
    QVERIFY(!PasswordHash::verify(QStringLiteral("907318"), q.value(1).toString()));
    QCOMPARE(q.value(2).toString(), QStringLiteral("系统管理员"));
    QCOMPARE(q.value(3).toString(),
             QStringLiteral("/考题管理/学生管理/员工设置/后台管理/系统管理/考场监控"));
    // The first account is the only one; a second row here would be an account nobody asked for.
    QVERIFY(!q.next());
}

void tst_database::deliveredListsComeInTheirOrderById_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("delivered");
    // The expected order comes from DeliveredData itself, so the test compares how the rows were
    // stored with how they were declared, and an entry added to a list needs no change here.
    QTest::newRow("exam types") << QStringLiteral("kaoshileixing")
                                << QStringLiteral("kaoshileixingmingcheng")
                                << DeliveredData::examTypes();
    QTest::newRow("statuses") << QStringLiteral("zhuangtaifenlei")
                              << QStringLiteral("zhuangtaimingcheng")
                              << DeliveredData::statusCategories();
    QTest::newRow("ethnic groups")
        << QStringLiteral("minzu") << QStringLiteral("name") << DeliveredData::ethnicGroups();
}

// The windows read these lists ordered by id and select the first entry.
void tst_database::deliveredListsComeInTheirOrderById()
{
    QFETCH(QString, table);
    QFETCH(QString, name);
    QFETCH(QStringList, delivered);
    TestDatabase db;
    // Ids carry a number drawn from 1 to 9000, so the declared order doesn't follow by itself: the
    // ids given to one list have to sort in the order of its entries. The table and column names
    // are pasted into the statement because SQL parameters can stand for values only.
    QCOMPARE(column(QStringLiteral("select ") + name + QStringLiteral(" from ") + table +
                    QStringLiteral(" order by id")),
             delivered);
    // Still ids of the usual shape: the second they were made, then 1..9000.
    for (const QString& id : column(QStringLiteral("select id from ") + table)) {
        // The first 14 characters must parse as a real point in time: four digits for the year and
        // two each for month, day, hour, minute and second. A value such as month 13 makes the
        // QDateTime invalid.
        QVERIFY2(QDateTime::fromString(id.left(14), QStringLiteral("yyyyMMddHHmmss")).isValid(),
                 qPrintable(id));
        QVERIFY2(randomPartOf(id) >= 1 && randomPartOf(id) <= 9000, qPrintable(id));
    }
}

void tst_database::firstPasswordFromEnvironment()
{
    // The variable has to be set before TestDatabase is built, because the first account is
    // written while the database is created. It is removed straight afterwards, so that databases
    // created by later tests get the usual first password again.
    qputenv("EXAM_INITIAL_PASSWORD", "Secret-2026");
    TestDatabase db;
    qunsetenv("EXAM_INITIAL_PASSWORD");
    const QString pw =
        Db::scalar(QStringLiteral("select pw from teacher where loginname = 'aaa'")).toString();
    // The variable was set with a capital letter, yet the text verified here is all lower case.
    // The password taken from the environment is therefore accepted without regard to that
    // capital.
    QVERIFY(PasswordHash::verify(QStringLiteral("secret-2026"), pw));
    QVERIFY(!PasswordHash::verify(QStringLiteral("kvxrel"), pw));
}

void tst_database::reopeningKeepsDataAndVersion()
{
    TestDatabase db;
    Db::exec(QStringLiteral("insert into nianji (id, nianjimingcheng) values ('1', '初一')"));
    // Opening an existing database runs the same entry point as creating one. If the delivered
    // rows were inserted again, the counts below would be 2 and 112 instead of 1 and 56.
    QCOMPARE(db.reopen(), QString());
    QCOMPARE(Db::scalar(QStringLiteral("select nianjimingcheng from nianji")).toString(),
             QStringLiteral("初一"));
    QCOMPARE(Db::scalar(QStringLiteral("select count(*) from teacher")).toInt(), 1);
    QCOMPARE(Db::scalar(QStringLiteral("select count(*) from minzu")).toInt(), 56);
}

namespace {

// Turns a new file back into one of schema version 1: no row versions, no
// key over a student's attempts.
void makeVersion1(const QSqlDatabase& db)
{
    for (const Schema::Table& table : Schema::tables()) {
        // Only tables with a long binary column are rebuilt without the row version; the others
        // are left as the current schema made them.
        if (!Schema::hasLongBinary(table))
            continue;
        QStringList columns;
        for (const Schema::Column& col : table.columns)
            if (col.name != Schema::rowVersionColumn())
                columns << col.name;
        const QString list = columns.join(QStringLiteral(", "));
        // CREATE TABLE AS copies names and rows but neither the primary key nor defaults, and
        // dropping the original also drops its indexes. The upgrade therefore meets tables with
        // bare columns; olderFileGetsRowVersionsAndAttemptKey checks that ix_shiti_kebie is there
        // again afterwards.
        Db::exec(db, QStringLiteral("CREATE TABLE old_t AS SELECT ") + list +
                         QStringLiteral(" FROM ") + table.name);
        Db::exec(db, QStringLiteral("DROP TABLE ") + table.name);
        Db::exec(db, QStringLiteral("ALTER TABLE old_t RENAME TO ") + table.name);
    }
    // This works only while the table of this index isn't among those rebuilt above. Had it been
    // dropped there, the index would be gone with it and this statement would throw.
    Db::exec(db, QStringLiteral("DROP INDEX ux_kaoshichengji_attempt"));
    // The stored version decides which upgrade steps the next opening runs, so it has to match the
    // shape the tables were just given.
    Db::exec(db, QStringLiteral("UPDATE schemaversion SET version = 1"));
}

} // namespace

void tst_database::olderFileGetsTheExamRoomAndKeepsItsAttemptsHandedIn()
{
    // Takes a new file back by hand to the state before the exam room: the columns and the table
    // that came later are dropped and the version is set to 4. AlwaysFile keeps the test on a file
    // whichever engine the run uses.
    TestDatabase db(TestDatabase::AlwaysFile);
    const QSqlDatabase c = Db::SharedConnection();
    for (const char* name : {"jiqiming", "zuihoulianxi", "dangqiantimu", "yidatishu",
                             "jiaojuanshijian", "jiashifenzhong", "jixuxukeren"})
        Db::exec(c, QStringLiteral("ALTER TABLE kaoshichengji DROP COLUMN ") + QLatin1String(name));
    Db::exec(c, QStringLiteral("DROP TABLE kaoshicaozuo"));
    Db::exec(c, QStringLiteral("UPDATE schemaversion SET version = 4"));
    // The attempt is stored while jiaojuanshijian doesn't exist, so only the upgrade can fill it.
    // With kaoshishijian at 10:00:00, the value read back below must be 10:00:00 of the same day.
    Db::exec(QStringLiteral("insert into kaoshichengji (id, studentid, shitimuluid, "
                            "kaoshishijian) values ('a1', 's1', 'P1', '2026-03-04 10:00:00')"));
    QCOMPARE(db.reopen(), QString());
    QCOMPARE(Migrations::versionOf(Db::SharedConnection()), Migrations::latestVersion());
    // The attempt counts as handed in at its start: no permission can
    // take it up again.
    QCOMPARE(Db::scalar(QStringLiteral("select jiaojuanshijian from kaoshichengji")).toDateTime(),
             QDateTime(QDate(2026, 3, 4), QTime(10, 0, 0)));
    // The insert succeeds only if the upgrade has created the table dropped above again, with
    // these columns.
    Db::exec(QStringLiteral("insert into kaoshicaozuo (id, kaoshiID, caozuo) values ('c1', 'a1', "
                            "'延长时间')"));
    QCOMPARE(Db::scalar(QStringLiteral("select count(*) from kaoshicaozuo")).toInt(), 1);
}

void tst_database::olderDatabaseGivesTheRoomMonitorToItsQuestionBankAccounts()
{
    // A database of the version before the room monitor had a right of its
    // own, on the engine the run says.
    TestDatabase db;
    // A new database already gives the first account the monitor right, so it is taken away first.
    // The other accounts are added afterwards, because this update has no where clause and would
    // overwrite them.
    Db::exec(QStringLiteral("UPDATE teacher SET qx = ?"),
             {QStringLiteral("/考题管理/学生管理/员工设置/后台管理/系统管理")});
    // The upgrade appends /考场监控 where qx contains 考题管理 and doesn't have the monitor right yet. The
    // second row shows that 考题管理 counts even without a leading slash and with other text after it.
    // Accounts without it stay as they are, and so do the empty text and NULL.
    const QList<QPair<QVariant, QVariant>> accounts{
        // qx before, qx after
        {QStringLiteral("/考题管理/后台管理"), QStringLiteral("/考题管理/后台管理/考场监控")},
        {QStringLiteral("考题管理 以及其他"), QStringLiteral("考题管理 以及其他/考场监控")},
        {QStringLiteral("/学生管理/后台管理"), QStringLiteral("/学生管理/后台管理")},
        {QStringLiteral("/考题管理/考场监控"), QStringLiteral("/考题管理/考场监控")},
        {QStringLiteral("/考场监控"), QStringLiteral("/考场监控")},
        {QString(QLatin1String("")), QString(QLatin1String(""))},
        {QVariant(), QVariant()},
    };
    for (int i = 0; i < accounts.size(); ++i)
        Db::exec(QStringLiteral("INSERT INTO teacher (id, loginname, qx) VALUES (?, ?, ?)"),
                 {QStringLiteral("t%1").arg(i), QStringLiteral("teacher%1").arg(i),
                  accounts.at(i).first});
    // The version is lowered only after the accounts are in place; the reopening below then runs
    // the step that adds the right.
    Db::exec(QStringLiteral("UPDATE schemaversion SET version = 6"));

    QCOMPARE(db.reopen(), QString());
    QCOMPARE(Migrations::versionOf(Db::SharedConnection()), Migrations::latestVersion());
    QCOMPARE(
        Db::scalar(QStringLiteral("SELECT qx FROM teacher WHERE loginname = 'aaa'")).toString(),
        QStringLiteral("/考题管理/学生管理/员工设置/后台管理/系统管理/考场监控"));
    for (int i = 0; i < accounts.size(); ++i) {
        const QVariant after = Db::scalar(QStringLiteral("SELECT qx FROM teacher WHERE id = ?"),
                                          {QStringLiteral("t%1").arg(i)});
        const QByteArray row = accounts.at(i).first.toString().toUtf8();
        // NULL is compared separately because toString() gives an empty string for NULL and for
        // empty text alike. Without this line an upgrade that turned NULL into empty text would
        // pass.
        QVERIFY2(after.isNull() == accounts.at(i).second.isNull(), row.constData());
        QCOMPARE(after.toString(), accounts.at(i).second.toString());
    }

    // Opened again, nothing is added twice.
    QCOMPARE(db.reopen(), QString());
    // Account t0 is one of those that received the right in the first opening, so a second append
    // would show in it as the same ending twice.
    QCOMPARE(Db::scalar(QStringLiteral("SELECT qx FROM teacher WHERE id = 't0'")).toString(),
             QStringLiteral("/考题管理/后台管理/考场监控"));
}

void tst_database::olderFileGetsRowVersionsAndAttemptKey_data()
{
    QTest::addColumn<bool>("satTwice");
    // In the second case the file already holds two attempts of one student at one paper, which a
    // unique key can't cover. The upgrade has to succeed anyway and keep both rows.
    QTest::newRow("one attempt per student and paper") << false;
    QTest::newRow("a student already admitted twice") << true;
}

void tst_database::olderFileGetsRowVersionsAndAttemptKey()
{
    QFETCH(bool, satTwice);
    TestDatabase db(TestDatabase::AlwaysFile);
    makeVersion1(Db::SharedConnection());
    // The long value has to survive the rebuilding of its table byte for byte, which the
    // comparison after the upgrade checks.
    const QByteArray text(300000, 'r');
    Db::exec(QStringLiteral("insert into shiti (id, shitileixing, shitineirong) values ('q1', "
                            "'单选题', ?)"),
             {text});
    const QString attempt = QStringLiteral(
        "insert into kaoshichengji (id, studentid, shitimuluid) values (?, 's1', ?)");
    Db::exec(attempt, {QStringLiteral("a1"), QStringLiteral("P1")});
    if (satTwice)
        Db::exec(attempt, {QStringLiteral("a2"), QStringLiteral("P1")});
    Db::closeShared();

    QCOMPARE(Db::openShared(db.path()), QString());
    QCOMPARE(Migrations::versionOf(Db::SharedConnection()), Migrations::latestVersion());
    QCOMPARE(
        Db::scalar(QStringLiteral("select shitineirong from shiti where id='q1'")).toByteArray(),
        text);
    // The row was written before the version column existed, so the upgrade has to give it a
    // starting value, and that is 0 and not NULL.
    QCOMPARE(Db::scalar(QStringLiteral("select banben from shiti where id='q1'")).toInt(), 0);
    // The version sits before the long values, as in a new file.
    const QStringList order = column(QStringLiteral("select name from pragma_table_info('shiti')"));
    QVERIFY(order.indexOf(QStringLiteral("banben")) <
            order.indexOf(QStringLiteral("shitineirong")));
    QVERIFY(column(QStringLiteral("select name from sqlite_master where type = 'index'"))
                .contains(QStringLiteral("ix_shiti_kebie")));
    QCOMPARE(Db::scalar(QStringLiteral("select count(*) from kaoshichengji")).toInt(),
             satTwice ? 2 : 1);

    // Hand-entered results (no paper) repeat freely; a second online attempt
    // is refused by the database unless the file already held one.
    const QString hand = QStringLiteral(
        "insert into kaoshichengji (id, studentid, shitimuluid) values (?, 's1', '')");
    Db::exec(hand, {QStringLiteral("h1")});
    Db::exec(hand, {QStringLiteral("h2")});
    // Attempt a3 repeats student s1 and paper P1. In a file that already had a1 and a2 it is
    // accepted, because the key could not be set up there; in the other file a1 is the only one
    // and a3 is refused. Inserting h1 and h2 before shows that an empty paper isn't covered by the
    // key in either case.
    if (satTwice)
        Db::exec(attempt, {QStringLiteral("a3"), QStringLiteral("P1")});
    else
        QVERIFY_THROWS_EXCEPTION(DbError,
                                 Db::exec(attempt, {QStringLiteral("a3"), QStringLiteral("P1")}));
}

void tst_database::refusedCommitRollsBack()
{
    TestDatabase db(TestDatabase::AlwaysFile);
    const QSqlDatabase conn = Db::SharedConnection();
    // A deferred key is checked at COMMIT, which then fails and leaves the
    // transaction open unless it is rolled back.
    Db::exec(QStringLiteral("PRAGMA foreign_keys = ON"));
    Db::exec(QStringLiteral("CREATE TABLE parent (id TEXT PRIMARY KEY)"));
    Db::exec(QStringLiteral("CREATE TABLE child (id TEXT PRIMARY KEY, parent TEXT REFERENCES "
                            "parent(id) DEFERRABLE INITIALLY DEFERRED)"));
    {
        // The insert itself goes through, since the parent row is looked for only at COMMIT. The
        // block ends the life of the transaction object before the checks that follow, so these
        // see the state a caller is left with.
        Db::Transaction transaction;
        Db::exec(QStringLiteral("insert into child (id, parent) values ('c1', 'missing')"));
        QVERIFY_THROWS_EXCEPTION(DbError, transaction.commit());
    }
    QVERIFY(!Db::inTransaction(conn));
    QCOMPARE(Db::scalar(QStringLiteral("select count(*) from child")).toInt(), 0);
    // The connection is usable for the next step.
    Db::Transaction next;
    // If the failed transaction were still open, this step would not start a transaction of its
    // own, and the count below would not show a commit that really happened.
    Db::exec(QStringLiteral("insert into parent (id) values ('p1')"));
    next.commit();
    QCOMPARE(Db::scalar(QStringLiteral("select count(*) from parent")).toInt(), 1);
}

void tst_database::unopenableFiles_data()
{
    // The kind selects how unopenableFiles prepares the path, and reasonPart is a piece of the
    // message the user must see. Each case has a different piece, so a refusal for the wrong
    // reason fails the test.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reasonPart");
    QTest::newRow("not a database") << QStringLiteral("garbage") << QStringLiteral("不是数据库");
    QTest::newRow("another program's database")
        << QStringLiteral("foreign") << QStringLiteral("不是本系统的数据库");
    QTest::newRow("a newer version") << QStringLiteral("newer") << QStringLiteral("更新的程序版本");
    QTest::newRow("a folder in its place")
        << QStringLiteral("folder") << QStringLiteral("不是数据库文件");
    QTest::newRow("missing folder") << QStringLiteral("nofolder") << QStringLiteral("文件夹不存在");
}

void tst_database::unopenableFiles()
{
    QFETCH(QString, kind);
    QFETCH(QString, reasonPart);
    QTemporaryDir dir;
    QString path = dir.path() + QStringLiteral("/exam.mdb");
    if (kind == QLatin1String("garbage")) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The file needs content: SQLite takes an empty file for a new database and would simply
        // fill it, while 5000 bytes without its header are recognised as something else.
        f.write(QByteArray(5000, 'x'));
    } else if (kind == QLatin1String("foreign") || kind == QLatin1String("newer")) {
        {
            // Both cases start from a proper database and then change one thing. Without
            // schemaversion the remaining tables look like those of another program; with version
            // 999 the file is ahead of every upgrade step known here.
            QCOMPARE(Db::openShared(path), QString());
            if (kind == QLatin1String("foreign"))
                Db::exec(QStringLiteral("drop table schemaversion"));
            else
                Db::exec(QStringLiteral("update schemaversion set version = 999"));
            Db::closeShared();
        }
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkdir(path));
    } else {
        // The folder named missing is deliberately not created, so the path fails one level above
        // the file.
        path = dir.path() + QStringLiteral("/missing/exam.mdb");
    }
    const QByteArray before = readFile(path);
    const QString reason = Db::openShared(path);
    QVERIFY2(reason.contains(reasonPart), qPrintable(reason));
    QVERIFY(!Db::hasSharedConnection());
    QCOMPARE(readFile(path), before); // nothing was written in its place
    // Opening must not create the folder either; otherwise a mistyped path would turn into an
    // empty new database.
    if (kind == QLatin1String("nofolder"))
        QVERIFY(!QFileInfo::exists(dir.path() + QStringLiteral("/missing")));
}

void tst_database::lockedFileIsReported()
{
    TestDatabase db(TestDatabase::AlwaysFile);
    // The shared connection has to go first, because the holder can't get exclusive use of the
    // file while another connection has it open.
    Db::closeShared();
    // Another program holds the file in exclusive use.
    QCOMPARE(Db::openNamed(QStringLiteral("holder"), db.path()), QString());
    {
        // The query lives in a block of its own so that it is gone before closeNamed gives up the
        // connection it belongs to.
        QSqlQuery q(QSqlDatabase::database(QStringLiteral("holder")));
        // In WAL mode BEGIN EXCLUSIVE alone still lets other connections read. With the exclusive
        // locking mode set before it, readers are kept out too, so even the first look into the
        // file fails for the next program.
        QVERIFY(q.exec(QStringLiteral("PRAGMA locking_mode=EXCLUSIVE")));
        QVERIFY(q.exec(QStringLiteral("BEGIN EXCLUSIVE")));
        QVERIFY(q.exec(QStringLiteral("insert into nianji (id) values ('held')")));
    }
    Db::OpenOptions quick;
    // The wait is cut to 200 ms because the holder never lets go during the attempt; a longer one
    // would only slow the test down.
    quick.busyTimeoutMs = 200;
    const QString reason = Db::openShared(db.path(), quick);
    QVERIFY2(reason.contains(QStringLiteral("锁定")), qPrintable(reason));
    QVERIFY(!Db::hasSharedConnection());
    Db::closeNamed(QStringLiteral("holder"));
    // With the holder gone the same path opens normally, so the refused attempt left nothing
    // behind that blocks it.
    QCOMPARE(Db::openShared(db.path()), QString());
}

void tst_database::serverFailuresAreSortedIntoKinds_data()
{
    // Each row gives the text and the SQLSTATE code as the driver reports them, the kind classify
    // must choose, and a part of the message shown to the user. The kind is stored as an int
    // because the enum isn't registered with Qt's meta types here.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("shownPart");
    using K = DbError::Kind;
    const QString otherMachine = QStringLiteral("数据库正被其他计算机使用");
    QTest::newRow("deadlock")
        << "ERROR:  deadlock detected\nDETAIL:  Process 1 waits for "
           "ShareLock on transaction 2.\n(40P01) QPSQL: Unable to create query"
        << "40P01" << int(K::Conflict) << otherMachine;
    QTest::newRow("serialization") << "ERROR:  could not serialize access due to concurrent update"
                                   << "40001" << int(K::Conflict) << otherMachine;
    QTest::newRow("lock timeout") << "ERROR:  canceling statement due to lock timeout"
                                  << "55P03" << int(K::Conflict) << otherMachine;
    // The code field is empty in this row, so the kind has to be found from the code in
    // parentheses within the text, here (40P01).
    QTest::newRow("code only in the text")
        << "ERROR:  deadlock detected\n(40P01) QPSQL: Unable to create query"
        << "" << int(K::Conflict) << otherMachine;
    QTest::newRow("id taken") << "ERROR:  duplicate key value violates unique constraint "
                                 "\"student_pkey\""
                              << "23505" << int(K::DuplicateKey)
                              << QStringLiteral("已经有相同编号的记录");
    QTest::newRow("out of locks")
        << "ERROR:  out of shared memory\nHINT:  You might need to increase "
           "max_locks_per_transaction."
        << "53200" << int(K::OutOfLocks) << QStringLiteral("同时处理的工作太多");
    QTest::newRow("server shut down")
        << "FATAL:  terminating connection due to administrator command"
        << "57P01" << int(K::ConnectionLost) << QStringLiteral("连接已断开");
    // A broken connection brings no code at all, neither in the field nor in the text, so the
    // wording is the only thing left to recognise it by.
    QTest::newRow("connection gone")
        << "server closed the connection unexpectedly"
        << "" << int(K::ConnectionLost) << QStringLiteral("连接已断开");
    // 53100 shares its first two digits with 53200 above, yet one is Other and the other
    // OutOfLocks. The whole code counts, not just its class.
    QTest::newRow("disk full") << "ERROR:  could not extend file"
                               << "53100" << int(K::Other)
                               << QStringLiteral("数据库拒绝了这一步操作");
}

void tst_database::serverFailuresAreSortedIntoKinds()
{
    QFETCH(QString, text);
    QFETCH(QString, code);
    QFETCH(int, kind);
    QFETCH(QString, shownPart);
    Db::StatementResult result;
    Db::ServerExecutor::classify(QSqlError(QString(), text, QSqlError::StatementError, code),
                                 result);
    QCOMPARE(int(result.kind), kind);
    const DbError error(QStringLiteral("kaoshijilu"), result.error, QString(), result.kind);
    // message() returns the user's text and also writes the technical one to the log. The first
    // call runs inside logOf to collect the log lines, the second only supplies the text for the
    // checks.
    const QStringList logged = logOf([&] { error.message(); });
    const QString shown = error.message();
    QVERIFY2(shown.contains(shownPart), qPrintable(shown));
    // The engine's own words and the table go to the log, for whoever looks
    // into it; the user reads none of them.
    QVERIFY(!shown.contains(QStringLiteral("kaoshijilu")));
    QVERIFY(!shown.contains(text.trimmed()));
    QCOMPARE(logged.size(), 1);
    QVERIFY2(logged.first().contains(text.trimmed()) &&
                 logged.first().contains(QStringLiteral("kaoshijilu")),
             qPrintable(logged.first()));
}

void tst_database::serverParametersAreNumberedOutsideQuotes_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("numbered");
    QTest::addColumn<int>("count");
    // PostgreSQL expects numbered parameters, so each question mark outside quotes becomes $1, $2
    // and so on, and count is how many were replaced.
    QTest::newRow("marks") << "select * from t where a=? and b=?"
                           << "select * from t where a=$1 and b=$2" << 2;
    QTest::newRow("in a text") << "update t set c='wer?' where id=?"
                               << "update t set c='wer?' where id=$1" << 1;
    // The two quotes after it are one quote inside the literal, not its end. The question mark
    // that follows is therefore still text and stays, and the one after the comma becomes $1.
    QTest::newRow("doubled quote") << "select 'it''s ?', ? from t"
                                   << "select 'it''s ?', $1 from t" << 1;
    QTest::newRow("in a name") << "select \"a?b\" from t where x=?"
                               << "select \"a?b\" from t where x=$1" << 1;
    QTest::newRow("none") << "select count(*) from t"
                          << "select count(*) from t" << 0;
}

void tst_database::serverParametersAreNumberedOutsideQuotes()
{
    QFETCH(QString, sql);
    QFETCH(QString, numbered);
    QFETCH(int, count);
    // Starting at -1 shows that the function writes the count itself: in the row without
    // parameters it has to come back as 0.
    int found = -1;
    QCOMPARE(QString::fromUtf8(Db::ServerExecutor::numberedParameters(sql, &found)), numbered);
    QCOMPARE(found, count);
}

void tst_database::failureMessageSaysWhatItMeans_data()
{
    // The record says which row is concerned and the outcome what it means for the user's work;
    // both may be empty. Without an outcome the message falls back to a general clause, so in the
    // busy row it says that this step wasn't completed.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<QString>("shown");
    using K = DbError::Kind;
    const QString sqliteUnique = QStringLiteral("UNIQUE constraint failed: student.id");
    QTest::newRow("busy") << int(K::Busy) << QStringLiteral("database is locked") << QString()
                          << QString()
                          << QStringLiteral(
                                 "数据库正被其他计算机使用，这一步没有完成，请稍后再试。");
    QTest::newRow("conflict") << int(K::Conflict) << QStringLiteral("deadlock detected")
                              << QString() << QStringLiteral("没有修改任何学生")
                              << QStringLiteral(
                                     "数据库正被其他计算机使用，没有修改任何学生，请稍后再试。");
    QTest::newRow("out of locks")
        << int(K::OutOfLocks) << QStringLiteral("out of shared memory") << QString() << QString()
        << QStringLiteral("数据库服务器同时处理的工作太多，这一步没有完成，请稍后再试。");
    QTest::newRow("connection lost")
        << int(K::ConnectionLost) << QStringLiteral("server closed the connection unexpectedly")
        << QString() << QString()
        << QStringLiteral("与数据库服务器的连接已断开，这一步没有完成，请检查网络连接后再试。");
    QTest::newRow("duplicate, record unknown")
        << int(K::DuplicateKey) << sqliteUnique << QString() << QString()
        << QStringLiteral("已经有相同编号的记录，没有保存。");
    QTest::newRow("duplicate, record named")
        << int(K::DuplicateKey) << sqliteUnique << QStringLiteral("学号 0015005")
        << QStringLiteral("本次导入没有写入任何学生")
        << QStringLiteral("学号 0015005 已经存在，本次导入没有写入任何学生。");
    // With a record set, the sentence is built around its name and the reason is left out. In the
    // next row no record is set, so the reason itself opens the sentence and the outcome follows
    // it.
    QTest::newRow("row changed, record named")
        << int(K::RowChanged)
        << QStringLiteral("这条记录在读出之后已被其他用户修改或删除，没有保存")
        << QStringLiteral("账号 zhang") << QStringLiteral("权限没有保存")
        << QStringLiteral("账号 zhang 在读出之后已被其他用户修改或删除，权限没有保存。");
    QTest::newRow("row changed, own words")
        << int(K::RowChanged) << QStringLiteral("本试卷的得分已被其他人修改") << QString()
        << QStringLiteral("本次评卷的成绩没有保存")
        << QStringLiteral("本试卷的得分已被其他人修改，本次评卷的成绩没有保存。");
    // For the kind Other an engine's own text is replaced by a general sentence that points to the
    // log. The next row has a reason in the program's own words, which is shown as it stands with
    // a full stop added.
    QTest::newRow("other, engine text")
        << int(K::Other) << QStringLiteral("no such table: nosuchtable") << QString() << QString()
        << QStringLiteral("数据库拒绝了这一步操作，没有保存任何内容，详细原因已写入程序日志。");
    QTest::newRow("other, own words")
        << int(K::Other) << QStringLiteral("这项操作中有一步没有完成，整个操作没有保存")
        << QString() << QString() << QStringLiteral("这项操作中有一步没有完成，整个操作没有保存。");
}

void tst_database::failureMessageSaysWhatItMeans()
{
    QFETCH(int, kind);
    QFETCH(QString, reason);
    QFETCH(QString, record);
    QFETCH(QString, outcome);
    QFETCH(QString, shown);
    const QString statement = QStringLiteral("insert into student (id, name) values (?, ?)");
    DbError error(QStringLiteral("student"), reason, statement, DbError::Kind(kind));
    if (!record.isEmpty())
        error.setRecord(record);
    QString text;
    const QStringList logged = logOf([&] { text = error.message(outcome); });
    QCOMPARE(text, shown);
    // Limited to messages without a record, because a record such as 账号 zhang brings Latin letters
    // of its own.
    if (record.isEmpty()) {
        // No table, column, constraint or engine word: nothing in Latin letters.
        static const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
        QVERIFY2(!text.contains(latin), qPrintable(text));
    }
    // The technical text is logged once, whole.
    QCOMPARE(logged.size(), 1);
    // The table, the reason and the statement have to be in one and the same log entry, so that
    // whoever reads the log can connect them.
    for (const QString& part : {QStringLiteral("student"), reason, statement})
        QVERIFY2(logged.first().contains(part), qPrintable(logged.first()));
}

void tst_database::failuresComeWithTheirKind()
{
    TestDatabase db;
    // Runs a step and returns the kind of its DbError. A step that throws nothing gives Other;
    // since the callers below expect different kinds, a step that wrongly succeeds fails the
    // comparison too.
    const auto kindOf = [](const std::function<void()>& step) {
        try {
            step();
        } catch (const DbError& e) {
            return e.kind();
        }
        return DbError::Kind::Other;
    };
    const QString insert = QStringLiteral("insert into nianji (id, nianjimingcheng) values (?, ?)");
    Db::exec(insert, {QStringLiteral("n1"), QStringLiteral("一年级")});
    QCOMPARE(kindOf([&] {
                 Db::exec(insert, {QStringLiteral("n1"), QStringLiteral("again")});
             }),
             DbError::Kind::DuplicateKey);

    if (!TestDatabase::onServer()) {
        // Another program holds the file's write lock longer than we wait.
        QCOMPARE(db.openSecond(QStringLiteral("holder")), QString());
        // The connection is looked up by name at each use. A QSqlDatabase kept in a variable would
        // still refer to it when closeNamed is called further down.
        const auto holder = [] { return QSqlDatabase::database(QStringLiteral("holder")); };
        // BEGIN IMMEDIATE takes SQLite's write lock at once, without a write. The waiter can still
        // open the file and read, and it runs into the lock only when it inserts, 100 ms after
        // which it gives up.
        Db::exec(holder(), QStringLiteral("BEGIN IMMEDIATE"));
        Db::OpenOptions quick;
        quick.busyTimeoutMs = 100;
        QCOMPARE(Db::openNamed(QStringLiteral("waiter"), db.path(), quick), QString());
        QCOMPARE(kindOf([] {
                     Db::exec(QSqlDatabase::database(QStringLiteral("waiter")),
                              QStringLiteral("insert into nianji (id) values ('n2')"));
                 }),
                 DbError::Kind::Busy);
        Db::exec(holder(), QStringLiteral("ROLLBACK"));
        Db::closeNamed(QStringLiteral("waiter"));
        Db::closeNamed(QStringLiteral("holder"));
        // What follows needs a server: a table of locks that can fill up and a session that can be
        // ended from outside.
        return;
    }

    // More locks in one transaction than the server has room for.
    {
        // Advisory locks of this kind are kept until the transaction ends, so 200000 of them pile
        // up until the server's lock table is full. The transaction is never committed; leaving
        // the block has to clear it away, and the query after it shows that the connection works
        // and n1 is still there.
        Db::Transaction step;
        QCOMPARE(kindOf([] {
                     Db::scalar(QStringLiteral("SELECT count(pg_advisory_xact_lock(g)) FROM "
                                               "generate_series(1, 200000) g"));
                 }),
                 DbError::Kind::OutOfLocks);
    }
    QCOMPARE(Db::scalar(QStringLiteral("select count(*) from nianji where id = 'n1'")).toInt(), 1);

    // The server ends a connection (a restart, an administrator).
    QCOMPARE(db.openSecond(QStringLiteral("victim")), QString());
    const auto victim = [] { return QSqlDatabase::database(QStringLiteral("victim")); };
    // The victim reports its own server process, and the shared connection then ends that process.
    // The victim notices nothing until its next statement, which is why the kind is checked on a
    // plain select.
    const QVariant pid = Db::scalar(victim(), QStringLiteral("select pg_backend_pid()"));
    QVERIFY(Db::scalar(QStringLiteral("select pg_terminate_backend(?)"), {pid}).toBool());
    QCOMPARE(kindOf([&] { Db::scalar(victim(), QStringLiteral("select count(*) from nianji")); }),
             DbError::Kind::ConnectionLost);
    Db::closeNamed(QStringLiteral("victim"));
}

void tst_database::rowsComeOneAtATime()
{
    TestDatabase db;
    const QString insert =
        QStringLiteral("insert into shijuan (id, shitimuluid, shitiid, paixu) values (?, ?, ?, ?)");
    // The three rows cover a full row, one with NULLs and one with empty text and a negative
    // number. An empty QVariant is stored as NULL but a null QString as empty text, so j2 reads
    // j2|null|null while j3 reads j3||-2.
    Db::exec(insert, {QStringLiteral("j1"), QStringLiteral("试卷"), QStringLiteral("题一"), 1.5});
    Db::exec(insert, {QStringLiteral("j2"), QStringLiteral("试卷"), QVariant(), QVariant()});
    Db::exec(insert, {QStringLiteral("j3"), QStringLiteral("试卷"), QString(), -2.0});
    const QString rows =
        QStringLiteral("select id, shitiid, paixu from shijuan where shitimuluid = ? order by id");

    QStringList seen;
    // Columns are read by position, in the order of the select list. text() gives UTF-8 bytes, and
    // isNull() has to be asked first to tell NULL from an empty text.
    Db::forEachRow(rows, {QStringLiteral("试卷")}, [&](const Db::RowReader& row) {
        seen << QString::fromUtf8(row.text(0)) + QLatin1Char('|') +
                    (row.isNull(1) ? QStringLiteral("null") : QString::fromUtf8(row.text(1))) +
                    QLatin1Char('|') +
                    (row.isNull(2) ? QStringLiteral("null") : QString::number(row.number(2)));
    });
    QCOMPARE(seen, QStringList({QStringLiteral("j1|题一|1.5"), QStringLiteral("j2|null|null"),
                                QStringLiteral("j3||-2")}));

    // A visitor that gives up: its exception goes on, and the connection
    // takes the next statement, inside a transaction as outside.
    for (const bool inTransaction : {false, true}) {
        // The optional lets one loop body run first without a transaction and then inside one. The
        // visitor throws at the second of three rows, so the result is abandoned with a row still
        // unread.
        std::optional<Db::Transaction> step;
        if (inTransaction)
            step.emplace();
        int read = 0;
        QVERIFY_THROWS_EXCEPTION(
            std::runtime_error,
            Db::forEachRow(rows, {QStringLiteral("试卷")}, [&](const Db::RowReader&) {
                if (++read == 2)
                    throw std::runtime_error("enough");
            }));
        QCOMPARE(read, 2);
        // Counted before j4 is inserted, so it is 3 in both passes. The insert happens only in the
        // pass with a transaction, which makes it 4 after the loop and shows that the commit still
        // works.
        QCOMPARE(Db::scalar(QStringLiteral("select count(*) from shijuan")).toInt(), 3);
        if (step) {
            Db::exec(insert, {QStringLiteral("j4"), QStringLiteral("试卷"), QVariant(), 4.0});
            step->commit();
        }
    }
    QCOMPARE(Db::scalar(QStringLiteral("select count(*) from shijuan")).toInt(), 4);

    // A statement the database refuses is a DbError, the connection unharmed.
    try {
        Db::forEachRow(QStringLiteral("select nosuchcolumn from shijuan"), {},
                       [](const Db::RowReader&) {});
        // Reached only if the statement ran. QFAIL returns from the test without throwing, so the
        // catch below doesn't take it for a database error.
        QFAIL("a statement naming no column ran");
    } catch (const DbError& e) {
        QCOMPARE(e.kind(), DbError::Kind::Other);
    }
    QCOMPARE(Db::scalar(QStringLiteral("select count(*) from shijuan")).toInt(), 4);
}

void tst_database::nestedTransactionWhoseInnerPartFailedCommitsNothing()
{
    TestDatabase db;
    const QString insert = QStringLiteral("insert into nianji (id, nianjimingcheng) values (?, ?)");
    {
        Db::Transaction outer;
        Db::exec(insert, {QStringLiteral("n1"), QStringLiteral("a")});
        try {
            Db::Transaction inner;
            Db::exec(insert, {QStringLiteral("n2"), QStringLiteral("b")});
            // The test throws this itself, without any refused statement, so to the engine the
            // transaction is still in order. Only the record that the inner part ended without
            // commit() can make the outer commit fail, and n1 has to go along with n2.
            throw DbError(QStringLiteral("nianji"), QStringLiteral("a step of the inner part"));
        } catch (const DbError&) {
            // caught, as a caller that carries on would
        }
        QVERIFY_THROWS_EXCEPTION(DbError, outer.commit());
    }
    QVERIFY(!Db::inTransaction(Db::SharedConnection()));
    QCOMPARE(
        Db::scalar(QStringLiteral("select count(*) from nianji where id in ('n1', 'n2')")).toInt(),
        0);

    // A statement refused inside a transaction: the server has ended the
    // transaction and its commit says so instead of reporting success; the
    // file carries on with the rest.
    {
        Db::Transaction step;
        Db::exec(insert, {QStringLiteral("n3"), QStringLiteral("c")});
        QVERIFY_THROWS_EXCEPTION(DbError,
                                 Db::exec(insert, {QStringLiteral("n3"), QStringLiteral("d")}));
        // PostgreSQL answers COMMIT in a failed transaction with a rollback and no error, so
        // commit() has to find that out and throw. SQLite undoes only the refused statement, so
        // the first n3 is committed there. The count afterwards is 0 on the server and 1 in a
        // file.
        if (TestDatabase::onServer())
            QVERIFY_THROWS_EXCEPTION(DbError, step.commit());
        else
            step.commit();
    }
    QCOMPARE(Db::scalar(QStringLiteral("select count(*) from nianji where id = 'n3'")).toInt(),
             TestDatabase::onServer() ? 0 : 1);

    // Inner parts that commit make one whole with the outer one.
    {
        Db::Transaction outer;
        {
            Db::Transaction inner;
            Db::exec(insert, {QStringLiteral("n4"), QStringLiteral("e")});
            // The inner commit doesn't end the transaction by itself: n5 is added after it, and
            // both rows are there once the outer one has committed.
            inner.commit();
        }
        Db::exec(insert, {QStringLiteral("n5"), QStringLiteral("f")});
        outer.commit();
    }
    QCOMPARE(
        Db::scalar(QStringLiteral("select count(*) from nianji where id in ('n4', 'n5')")).toInt(),
        2);
}

void tst_database::idsNeverMergeAcrossProcesses()
{
    TestDatabase db;
    // The writers are separate processes that open the database themselves, so this one lets go of
    // it first and looks at the result only after reopening.
    Db::closeShared();
    // The writers find the database as a program does: the file, or the
    // settings file that names the server.
    const QString target = db.target();
    // Two machines start at once, in the same second: 2 x 3000 rows from
    // 9000 possible ids collide many times over.
    QProcess first;
    QProcess second;
    first.start(QStringLiteral(ID_RACE_WRITER),
                {target, QStringLiteral("3000"), QStringLiteral("A")});
    second.start(QStringLiteral(ID_RACE_WRITER),
                 {target, QStringLiteral("3000"), QStringLiteral("B")});
    QVERIFY(first.waitForFinished(300000));
    QVERIFY(second.waitForFinished(300000));
    // The writer exits with 2 for wrong arguments, 3 when the database can't be opened and 4 for a
    // DbError. For the last two it puts the reason on its error output, which becomes the failure
    // text here.
    QVERIFY2(first.exitCode() == 0, first.readAllStandardError().constData());
    QVERIFY2(second.exitCode() == 0, second.readAllStandardError().constData());
    QCOMPARE(db.reopen(), QString());
    QCOMPARE(
        Db::scalar(QStringLiteral("select count(*) from kaoshijilu where kaoshiid = 'A'")).toInt(),
        3000);
    QCOMPARE(
        Db::scalar(QStringLiteral("select count(*) from kaoshijilu where kaoshiid = 'B'")).toInt(),
        3000);
    // Each writer numbers its rows from 0 to 2999 in paixu. 3000 different numbers mean that no
    // row was replaced by, or merged with, another one that drew the same id.
    QCOMPARE(Db::scalar(QStringLiteral(
                            "select count(distinct paixu) from kaoshijilu where kaoshiid = 'A'"))
                 .toInt(),
             3000);
    // Every id still begins with the second the writers set as their fixed time. Neither writer
    // moved on to another second for free ids, so all 6000 rows really share the same 9000.
    QCOMPARE(Db::scalar(QStringLiteral(
                            "select count(*) from kaoshijilu where id not like '20260601090000%'"))
                 .toInt(),
             0);
}

void tst_database::twoProgramsCreateOneSchemaOnAnEmptyServer()
{
    // Runs against the private server in both runs: the server is what is tested.
    PrivatePostgres& server = PrivatePostgres::instance();
    const QString name = server.createDatabase();
    QVERIFY2(!name.isEmpty(), qPrintable(server.error()));
    QTemporaryDir folder;
    // The writers are given the folder and not a database file; the settings file in it leads them
    // to the server.
    writeFile(folder.path() + QLatin1Char('/') + ConnectionSettings::fileName(),
              server.settingsText(name).toUtf8(), QFile::ReadOwner | QFile::WriteOwner);
    // Three programs start without waiting for each other, so each may find the database still
    // empty. QProcess can't be copied, hence the pointers, which are deleted together once all
    // have finished.
    QList<QProcess*> programs;
    for (const char* tag : {"A", "B", "C"}) {
        auto* p = new QProcess;
        p->start(QStringLiteral(ID_RACE_WRITER),
                 {folder.path(), QStringLiteral("1"), QString::fromLatin1(tag)});
        programs << p;
    }
    for (QProcess* p : programs) {
        QVERIFY(p->waitForFinished(120000));
        QVERIFY2(p->exitCode() == 0, p->readAllStandardError().constData());
    }
    qDeleteAll(programs);

    QCOMPARE(Db::openSharedServer(server.address(name)), QString());
    // Exactly one row with the latest version: a program that set up the schema a second time
    // would leave another row or fail. The counts after it check the same for the delivered rows,
    // and the three kaoshijilu rows are one from each program.
    QCOMPARE(column(QStringLiteral("select version from schemaversion")),
             QStringList{QString::number(Migrations::latestVersion())});
    QCOMPARE(Db::scalar(QStringLiteral("select count(*) from teacher")).toInt(), 1);
    QCOMPARE(Db::scalar(QStringLiteral("select count(*) from minzu")).toInt(), 56);
    QCOMPARE(Db::scalar(QStringLiteral("select count(*) from shezhi")).toInt(),
             Settings::allKeys().size());
    QCOMPARE(Db::scalar(QStringLiteral("select count(*) from kaoshijilu")).toInt(), 3);
    const QStringList tables = Db::SharedConnection().tables();
    for (const Schema::Table& table : Schema::tables())
        QVERIFY2(tables.contains(table.name, Qt::CaseInsensitive), qPrintable(table.name));
    QVERIFY(indexNames().contains(QStringLiteral("ix_kaoshijilu_kaoshiid")));
    Db::closeShared();
}

void tst_database::serverDatabaseWithOtherTablesIsRefused()
{
    PrivatePostgres& server = PrivatePostgres::instance();
    const QString name = server.createDatabase();
    QVERIFY2(!name.isEmpty(), qPrintable(server.error()));
    // Opening the empty database through a named connection creates the full schema in it.
    // Dropping schemaversion then leaves tables without a version, as in the foreign case of
    // unopenableFiles, but on a server.
    QCOMPARE(Db::openNamedServer(QStringLiteral("setup"), server.address(name)), QString());
    Db::exec(QSqlDatabase::database(QStringLiteral("setup")),
             QStringLiteral("drop table schemaversion"));
    Db::closeNamed(QStringLiteral("setup"));
    const QString reason = Db::openSharedServer(server.address(name));
    QVERIFY2(reason.contains(QStringLiteral("不是本系统的数据库")), qPrintable(reason));
    QVERIFY(!Db::hasSharedConnection());
}

void tst_database::settingsFile_data()
{
    // An empty text means that no settings file is written at all. The mode is expected even where
    // the file is refused, described is the connection as describe() prints it, and errorPart is a
    // piece of the refusal.
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("described");
    QTest::addColumn<QString>("errorPart");
    QTest::newRow("no file: the database file") << QByteArray() << "dj"
                                                << ""
                                                << "";
    QTest::newRow("server")
        << QByteArray("[database]\nmode=wl\nhost=db.school\nport=6543\ndbname=exam\nuser=t1\n")
        << "wl"
        << "Driver=QPSQL;host=db.school;port=6543;dbname=exam;user=t1"
        << "";
    // Parts missing from the file are also missing from the description, which leaves them to
    // libpq and its environment variables.
    QTest::newRow("server from libpq's environment") << QByteArray("[database]\nmode=wl\n") << "wl"
                                                     << "Driver=QPSQL"
                                                     << "";
    QTest::newRow("explicit file mode") << QByteArray("[database]\nmode=dj\n") << "dj"
                                        << ""
                                        << "";
    QTest::newRow("unknown mode") << QByteArray("[database]\nmode=cloud\n") << "cloud"
                                  << ""
                                  << "mode";
    // The same refusal is checked in three spellings, since a password must not get through by way
    // of other capitals or spaces around the equals sign.
    QTest::newRow("a password in the file")
        << QByteArray("[database]\nmode=wl\nuser=t1\npassword=secret\n") << "wl"
        << ""
        << "不能写口令";
    QTest::newRow("a password in the file, any letter case")
        << QByteArray("[Database]\nMode=wl\nuser=t1\nPassword=secret\n") << "wl"
        << ""
        << "不能写口令";
    QTest::newRow("a password in the file, spaced")
        << QByteArray("[DATABASE]\nmode=wl\nPASSWORD = secret\n") << "wl"
        << ""
        << "不能写口令";
    // The names are matched in any letter case. The value of sslmode is turned into lower case as
    // well, from Verify-Full to verify-full, the spelling libpq knows.
    QTest::newRow("names in any letter case")
        << QByteArray("[Database]\nMODE=wl\nHost=db.school\nPort=6543\nDBName=exam\nUser=t1\n"
                      "SSLMode=Verify-Full\n")
        << "wl"
        << "Driver=QPSQL;host=db.school;port=6543;dbname=exam;user=t1;sslmode=verify-full"
        << "";
    QTest::newRow("unknown TLS mode") << QByteArray("[database]\nmode=wl\nsslmode=maybe\n") << "wl"
                                      << ""
                                      << "sslmode 只能是";
    QTest::newRow("missing root certificate")
        << QByteArray("[database]\nmode=wl\nsslmode=verify-full\nsslrootcert=/nonexistent/ca.crt\n")
        << "wl"
        << ""
        << "根证书文件不存在";
    // TCP ports end at 65535, so 99999 is a number but not a port.
    QTest::newRow("bad port") << QByteArray("[database]\nmode=wl\nport=99999\n") << "wl"
                              << ""
                              << "端口";
    QTest::newRow("missing password file")
        << QByteArray("[database]\nmode=wl\npassfile=/nonexistent/pgpass\n") << "wl"
        << ""
        << "口令文件不存在";
}

void tst_database::settingsFile()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, mode);
    QFETCH(QString, described);
    QFETCH(QString, errorPart);
    QTemporaryDir folder;
    if (!text.isEmpty())
        writeFile(folder.path() + QLatin1Char('/') + ConnectionSettings::fileName(), text,
                  QFile::ReadOwner | QFile::WriteOwner);
    const ConnectionSettings::Choice choice = ConnectionSettings::read(folder.path());
    QCOMPARE(choice.mode, mode);
    if (errorPart.isEmpty()) {
        QCOMPARE(choice.error, QString());
        // A row that leaves described empty, such as the explicit file mode, has no server to
        // describe, so nothing is compared.
        if (!described.isEmpty())
            QCOMPARE(choice.server.describe(), described);
    } else {
        QVERIFY2(choice.error.contains(errorPart), qPrintable(choice.error));
        // The refusal never repeats a password.
        QVERIFY(!choice.error.contains(QStringLiteral("secret")));
    }
}

void tst_database::serverConnectionNamesItselfAndSaysWhatToCheck()
{
    // Runs against the private server in both runs: the server is what is tested.
    PrivatePostgres& server = PrivatePostgres::instance();
    const QString name = server.createDatabase();
    QVERIFY2(!name.isEmpty(), qPrintable(server.error()));
    QCOMPARE(Db::openSharedServer(server.address(name)), QString());
    // The server's list of connections shows the program and the machine.
    const QString shown = Db::scalar(QStringLiteral("select application_name from pg_stat_activity "
                                                    "where pid = pg_backend_pid()"))
                              .toString();
    QCOMPARE(shown, ConnectionSettings::applicationName());
    // The name alone could be equal to applicationName() and still be useless in the list; this
    // makes sure that it begins with the program's name, followed by a space and more.
    QVERIFY2(shown.startsWith(QCoreApplication::applicationName() + QLatin1Char(' ')),
             qPrintable(shown));
    Db::closeShared();

    // Failures in the user's terms: which server, what to check; the
    // driver's words go to the log only.
    ConnectionSettings::Server missing = server.address(QStringLiteral("nosuchdatabase"));
    // Declared outside the lambda because logOf returns the captured log lines, so the reason has
    // to come out by reference.
    QString reason;
    const QString log =
        logOf([&] { reason = Db::openSharedServer(missing); }).join(QLatin1Char('\n'));
    QVERIFY2(reason.contains(QStringLiteral("数据库 nosuchdatabase")), qPrintable(reason));
    // The message names the very setting to look at, dbname, while the server's English words may
    // appear only in the log. Both sides are checked, so the details are neither shown to the user
    // nor lost.
    QVERIFY2(reason.contains(QStringLiteral("请检查设置文件中的 dbname")), qPrintable(reason));
    QVERIFY2(!reason.contains(QLatin1String("does not exist")), qPrintable(reason));
    QVERIFY2(log.contains(QLatin1String("does not exist")), qPrintable(log));

    ConnectionSettings::Server nobody = server.address(name);
    nobody.port = 1; // no server listens there
    const QString unanswered = Db::openSharedServer(nobody);
    QVERIFY2(unanswered.contains(QStringLiteral("服务器没有应答")), qPrintable(unanswered));
}

void tst_database::encryptionRequiredOfAServerWithoutItIsRefused()
{
    // A server of its own on the loopback address: libpq applies sslmode to
    // TCP connections only. The port: one the system has just found free.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    QVERIFY(fd >= 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The address structure starts out zeroed, so the port is 0 and the system chooses a free one.
    // getsockname then reads the chosen port back, in network byte order. The socket is closed
    // again before the server starts, because the server has to bind the same port.
    QVERIFY(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0);
    QVERIFY(::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0);
    const int port = ntohs(address.sin_port);
    ::close(fd);

    QTemporaryDir folder;
    QProcess start;
    start.start(QStringLiteral(PG_PRIVATE_SCRIPT),
                {QStringLiteral("start"), folder.path(), QStringLiteral("--fast"),
                 QStringLiteral("--tcp"), QString::number(port)});
    QVERIFY(start.waitForFinished(120000));
    QVERIFY2(start.exitCode() == 0, start.readAllStandardError().constData());
    // Set up only once the server has started, and run on every way out, including a QVERIFY that
    // returns early. It is declared after folder and so runs before folder is destroyed, while the
    // server's files still exist.
    const auto stop = qScopeGuard([&] {
        QProcess::execute(QStringLiteral(PG_PRIVATE_SCRIPT),
                          {QStringLiteral("stop"), folder.path()});
    });

    ConnectionSettings::Server tcp;
    tcp.host = QStringLiteral("127.0.0.1");
    tcp.port = port;
    tcp.database = QStringLiteral("postgres");
    tcp.user = QStringLiteral("exam");
    tcp.passfile = folder.path() + QStringLiteral("/pgpass");
    // Plain, the server takes the connection; encryption required, it is refused.
    QCOMPARE(Db::openNamedServer(QStringLiteral("tcp"), tcp), QString());
    // The first connection proves that address, user and password file are right, so the refusal
    // that follows can only come from the sslmode.
    Db::closeNamed(QStringLiteral("tcp"));
    // With require, libpq gives up when the server offers no encryption, where its default would
    // go on in plain text.
    tcp.sslmode = QStringLiteral("require");
    QString reason;
    const QString log = logOf([&] {
                            reason = Db::openNamedServer(QStringLiteral("tcp"), tcp);
                        }).join(QLatin1Char('\n'));
    QVERIFY2(reason.contains(QStringLiteral("服务器不支持加密")), qPrintable(reason));
    QVERIFY2(reason.contains(QStringLiteral("127.0.0.1")), qPrintable(reason));
    QVERIFY2(log.contains(QLatin1String("SSL")), qPrintable(log));
}

void tst_database::passwordFileMustBeTheOwnersAlone_data()
{
    QTest::addColumn<int>("permissions");
    QTest::addColumn<bool>("accepted");
    // The deciding point is whether anyone but the owner has access: owner read only is accepted
    // as well, so the permissions needn't be exactly 600.
    QTest::newRow("owner read/write") << int(QFile::ReadOwner | QFile::WriteOwner) << true;
    QTest::newRow("owner read only") << int(QFile::ReadOwner) << true;
    QTest::newRow("group may read") << int(QFile::ReadOwner | QFile::ReadGroup) << false;
    QTest::newRow("anyone may read") << int(QFile::ReadOwner | QFile::ReadOther) << false;
}

void tst_database::passwordFileMustBeTheOwnersAlone()
{
    QFETCH(int, permissions);
    QFETCH(bool, accepted);
    QTemporaryDir folder;
    const QString passfile = folder.path() + QStringLiteral("/pgpass");
    writeFile(passfile, "*:*:*:exam:pw\n", QFile::Permissions(permissions));
    // The settings file itself has the same proper permissions in every row, so only those of the
    // password file can lead to a refusal.
    writeFile(folder.path() + QLatin1Char('/') + ConnectionSettings::fileName(),
              "[database]\nmode=wl\npassfile=" + QFile::encodeName(passfile) + "\n",
              QFile::ReadOwner | QFile::WriteOwner);
    const ConnectionSettings::Choice choice = ConnectionSettings::read(folder.path());
    QCOMPARE(choice.error.isEmpty(), accepted);
    // The message has to name 600, the mode the user should give the file.
    if (!accepted)
        QVERIFY2(choice.error.contains(QStringLiteral("600")), qPrintable(choice.error));
}

void tst_database::fileOnNetworkFileSystemKeepsRollbackJournal()
{
    QTemporaryDir folder;
    const QString path = folder.path() + QStringLiteral("/exam.mdb");
    FileSystemKind::assumeForTests(true);
    const QString reason = Db::openShared(path);
    // Reset before the first comparison, because a failed QCOMPARE leaves the test at once and
    // every later test would then take its folder for a network one.
    FileSystemKind::assumeForTests(std::nullopt);
    QCOMPARE(reason, QString());
    QVERIFY(Db::sharedFileOnNetwork());
    // delete is SQLite's name for the ordinary rollback journal. WAL needs memory shared by all
    // the processes that use the file, which doesn't work across machines.
    QCOMPARE(column(QStringLiteral("PRAGMA journal_mode")), QStringList{QStringLiteral("delete")});
    QVERIFY(!QFileInfo::exists(path + QStringLiteral("-wal")));
    Db::closeShared();

    // The same file back on a local disk runs in WAL mode again.
    QCOMPARE(Db::openShared(path), QString());
    QVERIFY(!Db::sharedFileOnNetwork());
    // SQLite keeps the journal mode in the file, so the file arrives here without WAL. Opening it
    // has to choose the mode anew from where the file is now.
    QCOMPARE(column(QStringLiteral("PRAGMA journal_mode")), QStringList{QStringLiteral("wal")});
    Db::closeShared();
}

void tst_database::networkFileSystemTypes_data()
{
    // The type is 64 bits wide because values such as 0xFF534D42 have the top bit of 32 set: held
    // in a 32-bit int they would be negative and match nothing in the list.
    QTest::addColumn<qint64>("type");
    QTest::addColumn<bool>("network");
    QTest::newRow("nfs") << qint64(0x6969) << true;
    QTest::newRow("cifs") << qint64(0xFF534D42) << true;
    QTest::newRow("smb2") << qint64(0xFE534D42) << true;
    QTest::newRow("smbfs") << qint64(0x517B) << true;
    QTest::newRow("ceph") << qint64(0x00C36400) << true;
    QTest::newRow("9p") << qint64(0x01021997) << true;
    QTest::newRow("fuse (sshfs)") << qint64(0x65735546) << true;
    QTest::newRow("ext4") << qint64(0xEF53) << false;
    QTest::newRow("xfs") << qint64(0x58465342) << false;
    QTest::newRow("btrfs") << qint64(0x9123683E) << false;
    // This value differs from that of 9p only in its last digit, 4 against 7, so the whole number
    // has to be compared.
    QTest::newRow("tmpfs") << qint64(0x01021994) << false;
    QTest::newRow("overlayfs") << qint64(0x794C7630) << false;
}

void tst_database::networkFileSystemTypes()
{
    QFETCH(qint64, type);
    QFETCH(bool, network);
    QCOMPARE(FileSystemKind::isNetworkType(type), network);
    // The folders of this machine's tests are local.
    QVERIFY(!FileSystemKind::isOnNetwork(QDir::tempPath()));
}

void tst_database::connectionComesBackAfterTheServerEndedIt()
{
    TestDatabase db;
    Settings::setValue(Settings::Key::SchoolName, QStringLiteral("青山一中"));
    // Run before the session ends, so that a statement with this wording and an id from NewId()
    // have both been used once; the same two things are repeated after the reconnect.
    Db::exec(QStringLiteral("insert into shezhi (id, mingcheng, zhi) values (?, 'a', '1')"),
             {NewId()});
    Db::Connection& connection = Db::Connection::of(Db::SharedConnection());
    // A file has no session that could be ended. There reconnect() is called on a working
    // connection and must leave it just as usable.
    if (TestDatabase::onServer()) {
        // The loss shows only at the next statement, which has to throw ConnectionLost and not
        // return an empty school name.
        LosingTheDatabase::endServerSession(db);
        try {
            Settings::schoolName();
            QFAIL("an ended session answered");
        } catch (const DbError& e) {
            QCOMPARE(e.kind(), DbError::Kind::ConnectionLost);
        }
    }
    QVERIFY(connection.reconnect());
    // The statements prepared before are prepared again in the new session,
    // and new rows draw their ids as before.
    QCOMPARE(Settings::schoolName(), QStringLiteral("青山一中"));
    Db::exec(QStringLiteral("insert into shezhi (id, mingcheng, zhi) values (?, 'b', '2')"),
             {NewId()});
    QCOMPARE(Db::scalar(QStringLiteral("select count(*) from shezhi where mingcheng in ('a', "
                                       "'b')"))
                 .toInt(),
             2);
    // Ids were drawn both before and after the lost session, yet just one range is held on the
    // server at the end. With a file there are no ranges to hold.
    QCOMPARE(connection.idRangesHeld(), TestDatabase::onServer() ? 1 : 0);
}

// Gives the tests a QCoreApplication without any windows, so they run without a display. QProcess
// and the application name checked above need that object.
QTEST_GUILESS_MAIN(tst_database)
#include "tst_database.moc"
