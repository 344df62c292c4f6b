/*
 * Drives Recordset and its openers against a test database and checks both what a set reports and
 * what a separate query finds stored. The usual path puts rows in with Db::exec, opens a set,
 * changes it with setField, AddNew or Delete, and lets Update or a move write it. Conflicts come
 * from writing through a second connection, or through Db::exec on the shared one, after the set
 * was opened. Further tests cover batches, drawn ids, filters, empty values, rollback and prepared
 * statements. The database made by init is the state they share, and it is renewed for each run.
 */
#include "TestDatabase.h"

#include "common/db/Connection.h"
#include "common/db/Database.h"
#include "common/db/DbError.h"
#include "common/db/IdBlocks.h"
#include "common/db/Recordset.h"
#include "common/db/SqlFilter.h"
#include "common/ui/RecordsetModel.h"
#include "common/util/NewId.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

// The contract every window relies on: a snapshot with both-way moves,
// fields by name, Null apart from empty text, and writes that go back by id,
// never over another user's change.
class tst_recordset : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void emptySetThenAddNewInserts();
    void movesAndEndMarkers();
    void moveFirstOnEmptySetIsAnError();
    void fieldsIgnoreCaseAndKeepNullApartFromEmpty();
    void valuesComeBackTyped();
    void pendingChangeIsWrittenWhenMovingAway();
    void updateFailsWhenAnotherConnectionChangedTheRow();
    void updateFailsWhenAnotherConnectionDeletedTheRow();
    void deleteRemovesRowAndMovesOn();
    void longBinaryIsFetchedWhenRead();
    void longValuesChangedElsewhereAreNotOverwritten_data();
    void longValuesChangedElsewhereAreNotOverwritten();
    void listReadsOnlyListedColumnsAndStaysChecked();
    void rowsAppendedAndAColumnWrittenById();
    void rowsAppendedTogetherDrawFreshIdsForTakenOnes();
    void rowsAppendedTogetherKeepEveryValueAsItWas();
    void twoMachinesWritingNewRowsAtOnceNeverWait();
    void oneConnectionNeverDrawsAnIdTwice();
    void wholeRowsAndSetsForNewRows();
    void joinsAreReadOnly();
    void nonSelectStatementRuns();
    void insertWithTakenIssuedIdDrawsAFreshOne();
    void insertWithTakenTypedIdFails();
    void newRowWithoutValuesAndCancel();
    void filterKeepsTypedTextOutOfSql_data();
    void filterKeepsTypedTextOutOfSql();
    void filterDateRange();
    void emptyValuesAreStoredAlikeByEveryWrite_data();
    void emptyValuesAreStoredAlikeByEveryWrite();
    void rollbackPutsTheSetBackAndTheNextSaveWorks();
    void preparedStatementsAreBounded();

private:
    // Left out, name is a QVariant without a value, which is stored as Null and not as an empty
    // text.
    void addTeacher(const QString& id, const QString& login, const QVariant& name = QVariant());

    // Replaced by init before each test function and data row. Several tests count whole tables,
    // sucai and shijuan among them, so they rely on those tables starting out empty.
    std::unique_ptr<TestDatabase> m_db;
};

void tst_recordset::init()
{
    m_db = std::make_unique<TestDatabase>();
}

void tst_recordset::cleanup()
{
    // The second connection is closed before the database it uses goes away, which also frees the
    // name for the next openSecond. This runs after tests that opened no second connection as
    // well.
    Db::closeNamed(QStringLiteral("other"));
    m_db.reset();
}

void tst_recordset::addTeacher(const QString& id, const QString& login, const QVariant& name)
{
    Db::exec(QStringLiteral("insert into teacher (id, loginname, chineseName) values (?, ?, ?)"),
             {id, login, name});
}

// A condition that matches nothing is the way to get a set used just for adding. Such a set still
// knows its columns, so AddNew and setField work although no row was read.
void tst_recordset::emptySetThenAddNewInserts()
{
    RecordsetPtr rs = OpenRecordset(QStringLiteral("select * from kaoshijilu where id='0'"));
    QCOMPARE(rs->RecordCount(), 0);
    // An empty set stands before its first and after its last row at once, so both markers are
    // true. With rows present, a freshly opened set has neither, as the next test checks.
    QVERIFY(rs->isBOF() && rs->isEOF());
    rs->AddNew();
    rs->setField(QStringLiteral("id"), QStringLiteral("1"));
    rs->setField(QStringLiteral("kaoshiID"), QStringLiteral("k1"));
    rs->setField(QStringLiteral("zongdefen"), 5);
    rs->Update();
    QCOMPARE(rs->RecordCount(), 1);
    QCOMPARE(
        Db::scalar(QStringLiteral("select count(*) from kaoshijilu where kaoshiid = 'k1'")).toInt(),
        1);
    // The score went in as the integer 5 and is compared as a double, since the column holds
    // numbers with fractions elsewhere in these tests.
    QCOMPARE(Db::scalar(QStringLiteral("select zongdefen from kaoshijilu")).toDouble(), 5.0);
}

// Walks the positions of a three-row set: row 3, the end marker, back to row 3, row 1, the start
// marker. One step past the last or before the first row is allowed and sets a marker; a second
// step in the same direction throws.
void tst_recordset::movesAndEndMarkers()
{
    for (int i = 1; i <= 3; ++i)
        addTeacher(QString::number(i), QStringLiteral("t%1").arg(i));
    RecordsetPtr rs = OpenRecordset(
        QStringLiteral("select * from teacher where loginname like 't%' order by id"));
    QCOMPARE(rs->RecordCount(), 3);
    QVERIFY(!rs->isBOF() && !rs->isEOF());
    // Opening already places the set on the first row, so a loop can read fields without calling
    // MoveFirst.
    QCOMPARE(rs->Fields(QStringLiteral("id")).toString(), QStringLiteral("1"));
    rs->MoveLast();
    QCOMPARE(rs->Fields(QStringLiteral("id")).toString(), QStringLiteral("3"));
    rs->MoveNext();
    QVERIFY(rs->isEOF());
    QVERIFY_THROWS_EXCEPTION(DbError, rs->Fields(QStringLiteral("id")));
    QVERIFY_THROWS_EXCEPTION(DbError, rs->MoveNext());
    // The refused MoveNext left the set at the end marker, so one step back lands on row 3 and not
    // on row 2.
    rs->MovePrevious();
    QCOMPARE(rs->Fields(QStringLiteral("id")).toString(), QStringLiteral("3"));
    rs->MoveFirst();
    rs->MovePrevious();
    QVERIFY(rs->isBOF());
    QVERIFY_THROWS_EXCEPTION(DbError, rs->MovePrevious());
}

// Callers have to test for an empty set before moving to its first or last row: both moves throw
// instead of quietly staying at the end marker.
void tst_recordset::moveFirstOnEmptySetIsAnError()
{
    RecordsetPtr rs = OpenRecordset(QStringLiteral("select * from student where id = ?"),
                                    {QStringLiteral("none")});
    QVERIFY_THROWS_EXCEPTION(DbError, rs->MoveFirst());
    QVERIFY_THROWS_EXCEPTION(DbError, rs->MoveLast());
}

void tst_recordset::fieldsIgnoreCaseAndKeepNullApartFromEmpty()
{
    addTeacher(QStringLiteral("1"), QStringLiteral("a"), QVariant());
    // QString(QLatin1String("")) is an empty string that is not null, whereas a default QString is
    // null. The test needs the first kind to state plainly that a text was given.
    addTeacher(QStringLiteral("2"), QStringLiteral("b"), QString(QLatin1String("")));
    RecordsetPtr rs =
        OpenRecordset(QStringLiteral("select * from teacher where id in ('1','2') order by id"));
    QCOMPARE(rs->Fields(QStringLiteral("LOGINNAME")).toString(), QStringLiteral("a"));
    // Null comes back as an invalid QVariant. Testing toString() would not tell it from the empty
    // text of the next row, since both convert to an empty string.
    QVERIFY(!rs->Fields(QStringLiteral("chinesename")).isValid());
    rs->MoveNext();
    const QVariant empty = rs->Fields(QStringLiteral("ChineseName"));
    QVERIFY(empty.isValid());
    QCOMPARE(empty.toString(), QString());
    // A misspelt column name throws instead of reading as Null, so a typing error cannot pass for
    // a missing value.
    QVERIFY_THROWS_EXCEPTION(DbError, rs->Fields(QStringLiteral("nosuchcolumn")));

    // Written with one spelling, found with another.
    RecordsetPtr add = OpenRecordset(QStringLiteral("select * from kaoshichengji where id='0'"));
    add->AddNew();
    add->setField(QStringLiteral("Id"), QStringLiteral("r1"));
    add->setField(QStringLiteral("KaoShichengJi"), 7.5);
    add->Update();
    QCOMPARE(Db::scalar(QStringLiteral("select kaoshichengji from kaoshichengji where id='r1'"))
                 .toDouble(),
             7.5);
}

// Writes a date-time, a number typed as text and a text with quotes and wildcard characters, then
// reads them through a second set. The second set matters: the first could hand back the values it
// was given without having stored them correctly.
void tst_recordset::valuesComeBackTyped()
{
    RecordsetPtr rs = OpenRecordset(QStringLiteral("select * from kaoshichengji where id='0'"));
    rs->AddNew();
    const QDateTime when(QDate(2026, 3, 4), QTime(10, 0, 30));
    rs->setField(QStringLiteral("id"), QStringLiteral("x"));
    rs->setField(QStringLiteral("kaoshishijian"), when);
    // The leading blank and the trailing character are dropped and 12.5 is stored. The type check
    // below makes sure that the column returns a double and not the typed text.
    rs->setField(QStringLiteral("kaoshichengji"),
                 QStringLiteral(" 12.5分")); // typed text reads as a number
    rs->setField(QStringLiteral("shitimiaoshu"), QStringLiteral("O'Brien \"期中\" 50%_"));
    rs->Update();
    RecordsetPtr back = OpenRecordset(QStringLiteral("select * from kaoshichengji where id = ?"),
                                      {QStringLiteral("x")});
    QCOMPARE(back->Fields(QStringLiteral("kaoshishijian")).toDateTime(), when);
    QCOMPARE(back->Fields(QStringLiteral("kaoshichengji")).typeId(), int(QMetaType::Double));
    QCOMPARE(back->Fields(QStringLiteral("kaoshichengji")).toDouble(), 12.5);
    QCOMPARE(back->Fields(QStringLiteral("shitimiaoshu")).toString(),
             QStringLiteral("O'Brien \"期中\" 50%_"));
    // A column that was not set on the new row stays Null; the insert does not turn it into 0,
    // which would read as a real value.
    QVERIFY(!back->Fields(QStringLiteral("kaoshichengjipaiming")).isValid());
}

// Covers the implicit save. Any of the moves used here first writes what is pending, so code that
// wants to drop a change has to call CancelUpdate before it moves.
void tst_recordset::pendingChangeIsWrittenWhenMovingAway()
{
    addTeacher(QStringLiteral("1"), QStringLiteral("a"));
    addTeacher(QStringLiteral("2"), QStringLiteral("b"));
    RecordsetPtr rs =
        OpenRecordset(QStringLiteral("select * from teacher where id in ('1','2') order by id"));
    // Setting a field on an existing row starts the edit by itself; there is no separate call to
    // begin one.
    rs->setField(QStringLiteral("chineseName"), QStringLiteral("张老师"));
    QVERIFY(rs->isEditing());
    rs->MoveNext(); // no Update: the move writes it
    QCOMPARE(Db::scalar(QStringLiteral("select chineseName from teacher where id='1'")).toString(),
             QStringLiteral("张老师"));
    // A row started with AddNew is written by a move too.
    RecordsetPtr add = OpenRecordset(QStringLiteral("select * from teacher where id='0'"));
    add->AddNew();
    add->setField(QStringLiteral("id"), QStringLiteral("3"));
    // The second AddNew writes row 3 before it starts row 4, and MoveFirst then writes row 4. The
    // count of 2 proves that both reached the table without a call to Update.
    add->AddNew();
    add->setField(QStringLiteral("id"), QStringLiteral("4"));
    add->MoveFirst();
    QCOMPARE(
        Db::scalar(QStringLiteral("select count(*) from teacher where id in ('3','4')")).toInt(),
        2);
    // New rows are appended to the set in the order in which they were added, so the first one is
    // row 3.
    QCOMPARE(add->Fields(QStringLiteral("id")).toString(), QStringLiteral("3"));
}

// The two users change different columns, chineseName and xingbie, and the later write is still
// refused. The check covers the row as it was read, not just the column being written.
void tst_recordset::updateFailsWhenAnotherConnectionChangedTheRow()
{
    addTeacher(QStringLiteral("1"), QStringLiteral("a"), QStringLiteral("旧"));
    RecordsetPtr mine = OpenRecordset(QStringLiteral("select * from teacher where id='1'"));
    // An empty result means that the second connection opened; comparing it with QString() prints
    // any other text when the check fails.
    QCOMPARE(m_db->openSecond(QStringLiteral("other")), QString());
    const QSqlDatabase other = QSqlDatabase::database(QStringLiteral("other"));
    Db::exec(other, QStringLiteral("update teacher set chineseName = ? where id = '1'"),
             {QStringLiteral("别人改的")});

    // setField does not touch the database, so the conflict cannot surface here; it is raised by
    // Update below.
    mine->setField(QStringLiteral("xingbie"), QStringLiteral("男"));
    try {
        mine->Update();
        // Without this line the test would pass when Update wrongly succeeds, because the checks
        // in the catch block would simply be skipped.
        QFAIL("an update over another user's change must fail");
    } catch (const DbError& e) {
        QCOMPARE(e.table(), QStringLiteral("teacher"));
        QCOMPARE(e.kind(), DbError::Kind::RowChanged);
        // The user reads what happened; the table is named in the log only.
        const QString shown = e.message();
        QVERIFY2(shown.contains(QStringLiteral("已被其他用户修改或删除")) &&
                     !shown.contains(QLatin1String("teacher")),
                 qPrintable(shown));
        QVERIFY(e.technicalText().contains(QLatin1String("teacher")));
    }
    QCOMPARE(Db::scalar(QStringLiteral("select chineseName from teacher where id='1'")).toString(),
             QStringLiteral("别人改的"));
    // The refused update must leave nothing behind: the other user's value stands and the column
    // set here is still Null.
    QVERIFY(Db::scalar(QStringLiteral("select xingbie from teacher where id='1'")).isNull());

    // A fresh read sees the change and writes fine.
    RecordsetPtr again = OpenRecordset(QStringLiteral("select * from teacher where id='1'"));
    again->setField(QStringLiteral("xingbie"), QStringLiteral("男"));
    again->Update();
    QCOMPARE(Db::scalar(QStringLiteral("select xingbie from teacher where id='1'")).toString(),
             QStringLiteral("男"));
}

// A vanished row is reported with the same kind as a changed one, so callers need a single branch
// for both. The final count makes sure that the failed update did not insert the row again.
void tst_recordset::updateFailsWhenAnotherConnectionDeletedTheRow()
{
    addTeacher(QStringLiteral("1"), QStringLiteral("a"));
    RecordsetPtr mine = OpenRecordset(QStringLiteral("select * from teacher where id='1'"));
    QCOMPARE(m_db->openSecond(QStringLiteral("other")), QString());
    Db::exec(QSqlDatabase::database(QStringLiteral("other")),
             QStringLiteral("delete from teacher where id='1'"));
    mine->setField(QStringLiteral("xingbie"), QStringLiteral("女"));
    try {
        mine->Update();
        QFAIL("an update of a deleted row must fail");
    } catch (const DbError& e) {
        QCOMPARE(e.kind(), DbError::Kind::RowChanged);
    }
    QCOMPARE(Db::scalar(QStringLiteral("select count(*) from teacher where id='1'")).toInt(), 0);
}

// After Delete the set still stands on the removed row, although RecordCount has already dropped.
// Reading a field there throws until a move leaves it.
void tst_recordset::deleteRemovesRowAndMovesOn()
{
    for (int i = 1; i <= 3; ++i)
        addTeacher(QString::number(i), QStringLiteral("t%1").arg(i));
    RecordsetPtr rs = OpenRecordset(
        QStringLiteral("select * from teacher where loginname like 't%' order by id"));
    rs->MoveNext();
    rs->Delete();
    QCOMPARE(rs->RecordCount(), 2);
    QVERIFY_THROWS_EXCEPTION(DbError, rs->Fields(QStringLiteral("id")));
    // From the removed row 2 this lands on row 3. If the rows had closed up under the position,
    // the same call would have run past row 3 to the end.
    rs->MoveNext();
    QCOMPARE(rs->Fields(QStringLiteral("id")).toString(), QStringLiteral("3"));
    QCOMPARE(Db::scalar(QStringLiteral("select count(*) from teacher where id in ('1','2','3')"))
                 .toInt(),
             2);
    // Deleting every row in a loop ends at EOF.
    rs->MoveFirst();
    // With rows 1 and 3 left, the loop deletes 1, moves to 3, deletes 3 and moves to the end. The
    // MoveNext after each Delete is needed, because Delete itself does not leave the row.
    while (!rs->isEOF()) {
        rs->Delete();
        rs->MoveNext();
    }
    QCOMPARE(rs->RecordCount(), 0);
}

// A set opened with OpenRecordset leaves the long column out of what it reads at once and fetches
// it on access. A caller that needs the value as of opening has to use OpenWholeRecordset, tested
// further down.
void tst_recordset::longBinaryIsFetchedWhenRead()
{
    const QByteArray picture(100000, 'p');
    Db::exec(QStringLiteral("insert into sucai (id, miaoshu, picture) values ('s1', 'pic', ?)"),
             {picture});
    RecordsetPtr rs = OpenRecordset(QStringLiteral("select * from sucai"));
    // Changed behind the set's back: a value fetched when read is the new one,
    // which shows it was not part of the snapshot.
    Db::exec(QStringLiteral("update sucai set picture = ? where id = 's1'"),
             {QByteArray("newbytes")});
    QCOMPARE(rs->Fields(QStringLiteral("picture")).toByteArray(), QByteArray("newbytes"));
    QVERIFY(!rs->Fields(QStringLiteral("forcache")).isValid());
    rs->setField(QStringLiteral("forcache"), picture);
    // Before Update the pending value is returned and not the Null still in the table, so the set
    // must look at its own changes before it fetches a long column.
    QCOMPARE(rs->Fields(QStringLiteral("forcache")).toByteArray(), picture);
    rs->Update();
    QCOMPARE(Db::scalar(QStringLiteral("select forcache from sucai")).toByteArray(), picture);
    // Read once more after the save, to show that the value is still reachable when it is no
    // longer pending.
    QCOMPARE(rs->Fields(QStringLiteral("forcache")).toByteArray(), picture);
}

// The two columns name what the other connection writes and what this one tries to write. Two of
// the rows use the same column, the other three use different ones; the outcome must be a refusal
// either way.
void tst_recordset::longValuesChangedElsewhereAreNotOverwritten_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("theirColumn");
    QTest::addColumn<QString>("myColumn");
    // Two teachers saving one question: its text, a choice, its sound.
    QTest::newRow("question text twice") << "shiti"
                                         << "shitineirong"
                                         << "shitineirong";
    QTest::newRow("choice, then text") << "shiti"
                                       << "shitixuanze1"
                                       << "shitineirong";
    QTest::newRow("sound, then a choice") << "shiti"
                                          << "duomeiti"
                                          << "shitixuanze6";
    QTest::newRow("student photo") << "student"
                                   << "picture"
                                   << "picture";
    QTest::newRow("library picture") << "sucai"
                                     << "picture"
                                     << "forcache";
}

void tst_recordset::longValuesChangedElsewhereAreNotOverwritten()
{
    QFETCH(QString, table);
    QFETCH(QString, theirColumn);
    QFETCH(QString, myColumn);
    // The row gets an id and nothing else, so a later non-empty value in one of the tested columns
    // can only come from a write made by the test. Table names are joined into the text because a
    // placeholder can stand for a value but not for a name.
    Db::exec(QStringLiteral("insert into ") + table + QStringLiteral(" (id) values ('r1')"));
    const QString select =
        QStringLiteral("select * from ") + table + QStringLiteral(" where id='r1'");
    // Reads the column straight from the table, past both sets. Null converts to an empty byte
    // array, which is what the check on an unwritten column relies on.
    const auto stored = [&](const QString& column) {
        return Db::scalar(QStringLiteral("select ") + column + QStringLiteral(" from ") + table +
                          QStringLiteral(" where id='r1'"))
            .toByteArray();
    };

    QCOMPARE(m_db->openSecond(QStringLiteral("other")), QString());
    // Both sets are opened before either writes, so they start from the same state of the row.
    // Opened after the first save, this one would see the new state and its write would be
    // accepted.
    RecordsetPtr mine = OpenRecordset(select);
    RecordsetPtr theirs = Recordset::open(QSqlDatabase::database(QStringLiteral("other")), select);

    theirs->setField(theirColumn, QByteArray("theirs 1"));
    theirs->Update();
    // The writer keeps working on its own row: each save sees its own last one.
    theirs->setField(theirColumn, QByteArray("theirs 2"));
    // Must not throw: after its first save the set has to take over the new state of the row, or
    // it would mistake its own write for someone else's.
    theirs->Update();

    mine->setField(myColumn, QByteArray("mine"));
    QVERIFY_THROWS_EXCEPTION(DbError, mine->Update());
    QCOMPARE(stored(theirColumn), QByteArray("theirs 2"));
    // When both write the same column it already holds the other user's value, so the check for an
    // empty one applies just to the rows with different columns.
    if (myColumn != theirColumn)
        QVERIFY(stored(myColumn).isEmpty());

    // Deleting a row whose picture changed since it was read is refused too.
    RecordsetPtr reread = OpenRecordset(select);
    theirs->setField(theirColumn, QByteArray("theirs 3"));
    theirs->Update();
    // Delete goes to the database at once, with no Update in between, so the refusal comes from
    // this call. The set was read after "theirs 2" and the row now holds "theirs 3".
    QVERIFY_THROWS_EXCEPTION(DbError, reread->Delete());
    QCOMPARE(stored(theirColumn), QByteArray("theirs 3"));

    // Read again, the row is written.
    RecordsetPtr fresh = OpenRecordset(select);
    fresh->setField(myColumn, QByteArray("mine"));
    fresh->Update();
    QCOMPARE(stored(myColumn), QByteArray("mine"));
}

// openList names the columns to read at once; the rest are fetched row by row when asked for. The
// test follows row q1, changed after the list was read, and q2, left alone, to show that reading
// less does not weaken the check before a write.
void tst_recordset::listReadsOnlyListedColumnsAndStaysChecked()
{
    Db::exec(QStringLiteral("insert into shiti (id, shitimiaoshu, kebie, zongdefen) values "
                            "('q1', '期中', '数学', 5), ('q2', '期末', '语文', 3)"));
    // Of the two inserted texts both contain the character searched for, so the list holds q1 and
    // then q2, in the order of their ids.
    SqlFilter filter(QStringLiteral("select * from shiti"));
    filter.contains(QStringLiteral("shitimiaoshu"), QStringLiteral("期"));
    filter.orderBy(QStringLiteral("id"));
    RecordsetPtr list = filter.openList({QStringLiteral("shitimiaoshu")});
    QCOMPARE(list->RecordCount(), 2);

    // Changed behind the list's back: a listed column keeps the value read,
    // a column left out is read when asked for, so it shows the new one.
    Db::exec(QStringLiteral("update shiti set shitimiaoshu = '改', kebie = '英语', banben = "
                            "banben + 1 where id = 'q1'"));
    QCOMPARE(list->Fields(QStringLiteral("shitimiaoshu")).toString(), QStringLiteral("期中"));
    QCOMPARE(list->Fields(QStringLiteral("kebie")).toString(), QStringLiteral("英语"));
    // This column was not in the list either; the outside update did not touch it, so the fetched
    // value is still the inserted 5.
    QCOMPARE(list->Fields(QStringLiteral("zongdefen")).toDouble(), 5.0);

    // The row changed since the list read it: a write is refused.
    list->setField(QStringLiteral("zongdefen"), 9);
    QVERIFY_THROWS_EXCEPTION(DbError, list->Update());
    // The refused change is still pending. Without this call the MoveNext below would try to write
    // it again and throw.
    list->CancelUpdate();
    QCOMPARE(Db::scalar(QStringLiteral("select zongdefen from shiti where id='q1'")).toDouble(),
             5.0);

    // An unchanged row is written, its unlisted columns included.
    list->MoveNext();
    list->setField(QStringLiteral("zongdefen"), 4);
    list->Update();
    // The unlisted column has to show the value just written, so neither an earlier fetch nor the
    // old row may answer here.
    QCOMPARE(list->Fields(QStringLiteral("zongdefen")).toDouble(), 4.0);
    QCOMPARE(Db::scalar(QStringLiteral("select zongdefen from shiti where id='q2'")).toDouble(),
             4.0);

    // A table without a row version is read whole: its writes compare every column.
    addTeacher(QStringLiteral("1"), QStringLiteral("a"), QStringLiteral("旧"));
    // The list asks for loginname alone, yet chineseName below still has its old value, because it
    // was read together with the row.
    RecordsetPtr teachers = Recordset::openList(
        Db::SharedConnection(), QStringLiteral("select * from teacher where id = ?"),
        {QStringLiteral("1")}, {QStringLiteral("loginname")});
    Db::exec(QStringLiteral("update teacher set chineseName = '新' where id = '1'"));
    QCOMPARE(teachers->Fields(QStringLiteral("chineseName")).toString(), QStringLiteral("旧"));
}

// First appends three rows one at a time, then rewrites one column across the whole set. appendRow
// takes its values by column position, which is why the indexes are looked up once in front of the
// loop.
void tst_recordset::rowsAppendedAndAColumnWrittenById()
{
    RecordsetPtr rows = OpenRecordset(QStringLiteral("select * from kaoshijilu where id = '0'"));
    const int id = rows->columnIndex(QStringLiteral("id"));
    const int score = rows->columnIndex(QStringLiteral("zongdefen"));
    const int text = rows->columnIndex(QStringLiteral("wendatidaan"));
    // One slot for each column, filled with QVariants that hold no value. Slots left like that are
    // not written, so their columns stay Null.
    QVector<QVariant> values(rows->fieldCount());
    for (const QString& n : {QStringLiteral("a1"), QStringLiteral("a2"), QStringLiteral("a3")}) {
        values[id] = n;
        values[score] = 5;
        // a1 and a3 get an empty text and a2 gets no value. The two counts below must therefore be
        // 1 for Null and 2 for the empty text.
        values[text] = n == QLatin1String("a2") ? QVariant() : QVariant(QString(QLatin1String("")));
        rows->appendRow(values);
    }
    QCOMPARE(rows->RecordCount(), 3);
    // Each append moves the set to the row it added, so after the loop it stands on a3.
    QCOMPARE(rows->Fields(QStringLiteral("id")).toString(), QStringLiteral("a3"));
    // Left out stays Null, an empty text stays empty.
    QCOMPARE(Db::scalar(QStringLiteral("select count(*) from kaoshijilu where wendatidaan is "
                                       "null and id = 'a2'"))
                 .toInt(),
             1);
    QCOMPARE(Db::scalar(QStringLiteral("select count(*) from kaoshijilu where wendatidaan = ''"))
                 .toInt(),
             2);

    // Only a set that writes by id may write a whole column.
    QVERIFY_THROWS_EXCEPTION(DbError, rows->writeColumnById(score, {1, 2, 3}));
    rows->setWritesById(true);
    // One value is needed for each row of the set. Two values for three rows are refused instead
    // of leaving the last row as it was.
    QVERIFY_THROWS_EXCEPTION(DbError, rows->writeColumnById(score, {1, 2}));
    Db::exec(QStringLiteral("delete from kaoshijilu where id = 'a3'"));
    // Row a3 is gone from the table but still in the set. Writing by id must notice that one of
    // its rows was not found and throw.
    QVERIFY_THROWS_EXCEPTION(DbError, rows->writeColumnById(score, {1, 5, 3}));
    Db::exec(QStringLiteral("insert into kaoshijilu (id, zongdefen) values ('a3', 5)"));
    // With a3 back in the table the same call succeeds. The values go to the rows in set order: 1
    // to a1, 5 to a2 and 2.5 to a3.
    rows->writeColumnById(score, {1, 5, 2.5});
    // The set's own copy is updated along with the table, so callers need not open it again after
    // the write.
    QCOMPARE(rows->valueAt(0, score).toDouble(), 1.0);
    QCOMPARE(rows->valueAt(2, score).toDouble(), 2.5);
    QList<double> stored;
    RecordsetPtr back = OpenRecordset(QStringLiteral("select * from kaoshijilu order by id"));
    for (; !back->isEOF(); back->MoveNext())
        stored << back->Fields(QStringLiteral("zongdefen")).toDouble();
    QCOMPARE(stored, (QList<double>{1, 5, 2.5}));
}

// Appends 500 rows of which the one at position 250 carries an id already in the table. Just that
// row may get another id, and the rest must keep theirs, so the batch cannot be renumbered as a
// whole.
void tst_recordset::rowsAppendedTogetherDrawFreshIdsForTakenOnes()
{
    // Ids drawn here; one of them another machine has written already.
    const QString taken = NewId();
    Db::exec(QStringLiteral("insert into kaoshijilu (id, wendatidaan) values (?, '别人的')"),
             {taken});
    RecordsetPtr rows = NewRowsRecordset(QStringLiteral("kaoshijilu"));
    QCOMPARE(rows->RecordCount(), 0);
    const int id = rows->columnIndex(QStringLiteral("id"));
    const int text = rows->columnIndex(QStringLiteral("wendatidaan"));
    const int order = rows->columnIndex(QStringLiteral("paixu"));
    // More rows than one statement takes, the taken id among them.
    QVector<QVector<QVariant>> batch;
    QStringList drawn;
    for (int k = 0; k < 500; ++k) {
        QVector<QVariant> v(rows->fieldCount());
        drawn << (k == 250 ? taken : NewId());
        v[id] = drawn.last();
        v[text] = QStringLiteral("第%1题").arg(k + 1);
        // The position is stored in the row itself, which lets the checks below tell which row
        // ended up under which id.
        v[order] = k;
        batch << v;
    }
    {
        // The batch is wrapped in one transaction, so the clash on the taken id has to be resolved
        // without making the commit below fail.
        Db::Transaction transaction;
        rows->appendRows(batch);
        transaction.commit();
    }
    QCOMPARE(rows->RecordCount(), 500);
    // The position is counted from 0, so 499 is the last of the 500 rows. The table holds 501, the
    // other machine's row included.
    QCOMPARE(rows->position(), 499);
    QCOMPARE(Db::scalar(QStringLiteral("select count(*) from kaoshijilu")).toInt(), 501);
    // The other machine's row is as it was; ours got a fresh id.
    QCOMPARE(Db::scalar(QStringLiteral("select wendatidaan from kaoshijilu where id=?"), {taken})
                 .toString(),
             QStringLiteral("别人的"));
    // The set shows the id that was really stored. Code that kept the id it had drawn must read it
    // back from here after the append.
    const QString fresh = rows->valueAt(250, id).toString();
    QVERIFY(fresh != taken);
    QCOMPARE(Db::scalar(QStringLiteral("select wendatidaan from kaoshijilu where id=?"), {fresh})
                 .toString(),
             QStringLiteral("第251题"));
    // Every other row under the id it was given, in the set's order.
    for (int k : {0, 249, 251, 499}) {
        QCOMPARE(rows->valueAt(k, id).toString(), drawn[k]);
        QCOMPARE(Db::scalar(QStringLiteral("select paixu from kaoshijilu where id=?"), {drawn[k]})
                     .toInt(),
                 k);
    }

    // A typed id that is taken is never changed behind the user's back.
    QVector<QVariant> typed(rows->fieldCount());
    typed[id] = QStringLiteral("20260001");
    Db::exec(QStringLiteral("insert into kaoshijilu (id) values ('20260001')"));
    QVector<QVariant> other = typed;
    other[id] = QStringLiteral("20260002");
    // The free id comes first and the taken one second, so the clash is met inside the batch and
    // not on its first row.
    QVERIFY_THROWS_EXCEPTION(DbError, rows->appendRows({other, typed}));
}

void tst_recordset::rowsAppendedTogetherKeepEveryValueAsItWas()
{
    // Texts that mean something to a statement or a list of values, every
    // byte value, numbers and times, and Null, written in one go and read
    // back one by one.
    QByteArray everyByte;
    for (int b = 0; b < 256; ++b)
        everyByte.append(char(b));
    // Texts and pictures are paired by position and need the same length, six each. Null occurs
    // once in both lists but at different places: picture 3 is Null beside a real text, text 5
    // beside a real picture.
    const QVariantList texts = {QStringLiteral("他说\"好\"，\\n{1,2}"),
                                QStringLiteral("NULL"),
                                QStringLiteral(" 前后有空格 "),
                                QStringLiteral("'); drop table sucai; --"),
                                QString(QLatin1String("")),
                                QVariant()};
    // The second value is seven plain characters: a backslash, x, two zeros, a quote and two
    // braces. It looks like an escaped byte value and must come back unchanged. The length
    // arguments also keep the empty value and the single zero byte apart.
    const QVariantList pictures = {everyByte,  QByteArray("\\x00\"{}", 7), QByteArray("", 0),
                                   QVariant(), QByteArray(1, '\0'),        QByteArray("x")};
    RecordsetPtr rs = NewRowsRecordset(QStringLiteral("sucai"));
    QVector<QVector<QVariant>> rows;
    for (int k = 0; k < texts.size(); ++k) {
        QVector<QVariant> v(rs->fieldCount());
        v[rs->columnIndex(QStringLiteral("id"))] = QStringLiteral("v%1").arg(k);
        v[rs->columnIndex(QStringLiteral("zhufenlei"))] = QStringLiteral("k");
        // Null written as Null: every row sets the same columns.
        v[rs->columnIndex(QStringLiteral("miaoshu"))] =
            texts[k].isValid() ? texts[k] : QVariant(QMetaType(QMetaType::QString));
        // A QVariant made from a QMetaType has a type but is null. It keeps the column in the
        // statement, unlike a QVariant without a type, which leaves it out.
        v[rs->columnIndex(QStringLiteral("picture"))] =
            pictures[k].isValid() ? pictures[k] : QVariant(QMetaType(QMetaType::QByteArray));
        rows << v;
    }
    rs->appendRows(rows);
    for (int k = 0; k < texts.size(); ++k) {
        RecordsetPtr back =
            OpenRecordset(QStringLiteral("select miaoshu, picture from sucai where id = ?"),
                          {QStringLiteral("v%1").arg(k)});
        QCOMPARE(back->RecordCount(), 1);
        const QVariant text = back->Fields(QStringLiteral("miaoshu"));
        const QVariant picture = back->Fields(QStringLiteral("picture"));
        // Checked apart from the text itself, because Null and the empty text both convert to an
        // empty string and would pass the next comparison alike.
        QCOMPARE(text.isNull(), !texts[k].isValid());
        QCOMPARE(text.toString(), texts[k].toString());
        QCOMPARE(picture.isNull(), !pictures[k].isValid());
        QCOMPARE(picture.toByteArray(), pictures[k].toByteArray());
    }

    // Numbers and times in the answer rows, the same way.
    RecordsetPtr answers = NewRowsRecordset(QStringLiteral("kaoshijilu"));
    // The values need more than short decimal formatting: cut to six digits, 12345678.125 would
    // come back as 12345700. The others cover a fraction without an exact binary form, a negative
    // number and a very small one.
    const QVariantList orders = {0.1, -2.5, 1e-300, 12345678.125};
    rows.clear();
    for (int k = 0; k < orders.size(); ++k) {
        QVector<QVariant> v(answers->fieldCount());
        v[answers->columnIndex(QStringLiteral("id"))] = QStringLiteral("p%1").arg(k);
        v[answers->columnIndex(QStringLiteral("paixu"))] = orders[k];
        // Gives 0, 1, 0, 1, so a whole number is written next to the fractions in the same rows.
        v[answers->columnIndex(QStringLiteral("xuanze1"))] = k % 2;
        rows << v;
    }
    answers->appendRows(rows);
    for (int k = 0; k < orders.size(); ++k) {
        const QVariantList id{QStringLiteral("p%1").arg(k)};
        QCOMPARE(
            Db::scalar(QStringLiteral("select paixu from kaoshijilu where id = ?"), id).toDouble(),
            orders[k].toDouble());
        QCOMPARE(
            Db::scalar(QStringLiteral("select xuanze1 from kaoshijilu where id = ?"), id).toInt(),
            k % 2);
    }
}

// Draws 45 ranges' worth of ids on one connection and puts them into a set, so a repeat shows at
// the moment it is drawn. The check on length pins the 18 characters that other tests expect of a
// drawn id.
void tst_recordset::oneConnectionNeverDrawsAnIdTwice()
{
    // On the server, within one transaction a connection keeps every range it used up, and
    // the server lets a session take its own lock again: 45 ranges claimed
    // in a row would meet one of their own many times over. On the file ids
    // are drawn at random, and never twice by one process either.
    const bool server = TestDatabase::onServer();
    // Held open across the whole loop, since the case of interest is a connection that still keeps
    // its used ranges. Committing in between would no longer test that.
    Db::Transaction transaction;
    Db::IdBlocks ids(Db::Connection::of(Db::SharedConnection()));
    QSet<QString> drawn;
    for (int k = 0; k < 45 * Db::IdBlocks::kIdsPerRange; ++k) {
        // On the server the ids come straight from the IdBlocks object above; on the file that
        // object is not asked and NewId supplies them.
        const QString id = server ? ids.nextId() : NewId();
        QCOMPARE(id.size(), 18);
        QVERIFY2(!drawn.contains(id), qPrintable(id));
        drawn.insert(id);
    }
    transaction.commit();
}

// Both sides append 250 rows to the same table. The order of the two commits depends on the
// engine: on the file theirs comes before our append, on the server after our commit, so there the
// two transactions overlap.
void tst_recordset::twoMachinesWritingNewRowsAtOnceNeverWait()
{
    // Two machines start at once and write a paper's answer rows in open
    // transactions. On the server each draws its ids from ranges it holds
    // alone, so neither meets the other's rows; on the file one writes
    // after the other.
    QCOMPARE(m_db->openSecond(QStringLiteral("other")), QString());
    const QSqlDatabase other = QSqlDatabase::database(QStringLiteral("other"));
    const bool server = TestDatabase::onServer();
    // NewId takes no connection, so the other machine's ids are drawn from an IdBlocks bound to
    // its own connection. Otherwise both lists could come from ranges held by one side.
    Db::IdBlocks theirIds(Db::Connection::of(other));
    // Builds rows that carry an id and a marker text. The text is what the counts at the end use
    // to tell the two writers apart.
    const auto rowsOf = [](const Recordset& rows, const QStringList& ids, const QString& text) {
        QVector<QVector<QVariant>> made;
        for (const QString& id : ids) {
            QVector<QVariant> v(rows.fieldCount());
            v[rows.columnIndex(QStringLiteral("id"))] = id;
            v[rows.columnIndex(QStringLiteral("wendatidaan"))] = text;
            made << v;
        }
        return made;
    };
    QStringList theirs;
    QStringList ours;
    for (int k = 0; k < 250; ++k) {
        theirs << (server ? theirIds.nextId() : NewId());
        ours << NewId();
    }
    QCOMPARE(QSet<QString>(theirs.begin(), theirs.end()).size(), 250);
    QCOMPARE(QSet<QString>(ours.begin(), ours.end()).size(), 250);
    // Checked before anything is written: ids the two sides share would turn a fault in drawing
    // them into a confusing insert error later.
    QVERIFY(!QSet<QString>(theirs.begin(), theirs.end())
                 .intersects(QSet<QString>(ours.begin(), ours.end())));
    for (const QString& id : std::as_const(ours))
        QCOMPARE(id.size(), 18);

    RecordsetPtr theirRows = Recordset::forNewRows(other, QStringLiteral("kaoshijilu"));
    // Kept in a unique_ptr because its life does not follow one block: it ends early on the file
    // and lasts until after our commit on the server.
    auto theirStep = std::make_unique<Db::Transaction>(other);
    theirRows->appendRows(rowsOf(*theirRows, theirs, QStringLiteral("别人的")));
    if (server) {
        // Their transaction stays open; a wait for it would end in an error
        // here rather than hang the test.
        Db::exec(QStringLiteral("SET lock_timeout = '2s'"));
    } else {
        // While this transaction is open the file would not accept our rows, so it has to be
        // committed first. The reset leaves the pointer empty, which the check after our block
        // relies on.
        theirStep->commit();
        theirStep.reset();
    }
    RecordsetPtr ourRows = NewRowsRecordset(QStringLiteral("kaoshijilu"));
    {
        Db::Transaction ourStep;
        ourRows->appendRows(rowsOf(*ourRows, ours, QStringLiteral("我的")));
        if (server) {
            // A few locks for the ranges, not one per row.
            const int locks = Db::scalar(QStringLiteral("select count(*) from pg_locks where "
                                                        "locktype = 'advisory' and pid = "
                                                        "pg_backend_pid()"))
                                  .toInt();
            QVERIFY2(locks >= 1 && locks <= 4, qPrintable(QString::number(locks)));
        }
        ourStep.commit();
    }
    // Set just on the server, where their transaction outlived ours. It must be committed before
    // the counts, or their 250 rows would be invisible to our connection.
    if (theirStep)
        theirStep->commit();
    QCOMPARE(Db::scalar(QStringLiteral("select count(*) from kaoshijilu where wendatidaan = ?"),
                        {QStringLiteral("我的")})
                 .toInt(),
             250);
    QCOMPARE(Db::scalar(QStringLiteral("select count(*) from kaoshijilu where wendatidaan = ?"),
                        {QStringLiteral("别人的")})
                 .toInt(),
             250);
    // Compares two yes-or-no values: ranges must be held on the server and none on the file, where
    // ids are drawn without them.
    QCOMPARE(Db::Connection::of(Db::SharedConnection()).idRangesHeld() > 0, server);
}

// Covers the two other openers. OpenWholeRecordset reads long columns together with the row, and
// NewRowsRecordset gives an empty set with the table's columns without a select from the caller.
void tst_recordset::wholeRowsAndSetsForNewRows()
{
    const QByteArray picture(50000, 'p');
    Db::exec(QStringLiteral("insert into sucai (id, miaoshu, picture) values ('s1', 'pic', ?)"),
             {picture});
    RecordsetPtr whole = OpenWholeRecordset(QStringLiteral("select * from sucai where id=?"),
                                            {QStringLiteral("s1")});
    Db::exec(QStringLiteral("update sucai set picture = ? where id = 's1'"),
             {QByteArray("newbytes")});
    // Read with the row: the value as it was when the set was opened.
    QCOMPARE(whole->Fields(QStringLiteral("picture")).toByteArray(), picture);
    QCOMPARE(whole->Fields(QStringLiteral("miaoshu")).toString(), QStringLiteral("pic"));

    RecordsetPtr fresh = NewRowsRecordset(QStringLiteral("sucai"));
    QCOMPARE(fresh->RecordCount(), 0);
    QVERIFY(fresh->isEOF());
    QVERIFY(fresh->hasField(QStringLiteral("picture")));
    fresh->AddNew();
    fresh->setField(QStringLiteral("id"), QStringLiteral("s2"));
    fresh->setField(QStringLiteral("picture"), picture);
    fresh->Update();
    QCOMPARE(Db::scalar(QStringLiteral("select picture from sucai where id='s2'")).toByteArray(),
             picture);
    QVERIFY_THROWS_EXCEPTION(DbError, NewRowsRecordset(QStringLiteral("no_such_table")));
    // The argument must be a table name and nothing more. The count of 2 below, s1 and s2, shows
    // that the second statement in this text did not run.
    QVERIFY_THROWS_EXCEPTION(DbError, NewRowsRecordset(QStringLiteral("sucai; delete from sucai")));
    QCOMPARE(Db::scalar(QStringLiteral("select count(*) from sucai")).toInt(), 2);
}

// A row of a join belongs to two tables, so there is no single row to write back to. The refusal
// comes from setField, AddNew and Delete themselves, before a change can be pending.
void tst_recordset::joinsAreReadOnly()
{
    Db::exec(QStringLiteral("insert into student (id, Name) values ('s1', '李雷')"));
    Db::exec(QStringLiteral(
        "insert into kaoshichengji (id, studentid, kaoshichengji) values ('k1', 's1', 80)"));
    RecordsetPtr rs =
        OpenRecordset(QStringLiteral("select kaoshichengji.*, student.Name from kaoshichengji, "
                                     "student where kaoshichengji.studentid = student.id"));
    // One student and one result with a matching studentid give one joined row, which also keeps
    // the sums further down easy to check.
    QCOMPARE(rs->RecordCount(), 1);
    QCOMPARE(rs->Fields(QStringLiteral("name")).toString(), QStringLiteral("李雷"));
    QCOMPARE(rs->Fields(QStringLiteral("kaoshichengji")).toDouble(), 80.0);
    QVERIFY(!rs->isUpdatable());
    QVERIFY_THROWS_EXCEPTION(DbError, rs->setField(QStringLiteral("kaoshichengji"), 90));
    QVERIFY_THROWS_EXCEPTION(DbError, rs->AddNew());
    QVERIFY_THROWS_EXCEPTION(DbError, rs->Delete());

    // Expressions take the kind of what they hold; a date-time column keeps
    // its kind through a join.
    Db::exec(QStringLiteral("update kaoshichengji set kaoshishijian = '2026-03-04 08:00:00'"));
    RecordsetPtr sums = OpenRecordset(QStringLiteral(
        "select count(*) as n, sum(kaoshichengji) as total, max(student.Name) as who, "
        "max(kaoshishijian) as kaoshishijian from kaoshichengji join student on "
        "kaoshichengji.studentid = student.id"));
    QCOMPARE(sums->Fields(QStringLiteral("n")).typeId(), int(QMetaType::Int));
    QCOMPARE(sums->Fields(QStringLiteral("n")).toInt(), 1);
    QCOMPARE(sums->Fields(QStringLiteral("total")).typeId(), int(QMetaType::Double));
    QCOMPARE(sums->Fields(QStringLiteral("total")).toDouble(), 80.0);
    QCOMPARE(sums->Fields(QStringLiteral("who")).toString(), QStringLiteral("李雷"));
    QCOMPARE(sums->Fields(QStringLiteral("kaoshishijian")).toDateTime(),
             QDateTime(QDate(2026, 3, 4), QTime(8, 0)));
    // An empty result still names its columns.
    RecordsetPtr none = OpenRecordset(QStringLiteral(
        "select student.Name, kaoshichengji.kaoshichengji from kaoshichengji join student on "
        "kaoshichengji.studentid = student.id where student.id = 'nobody'"));
    QCOMPARE(none->RecordCount(), 0);
    QCOMPARE(none->fieldCount(), 2);
    // With no row to look at, the kind cannot be taken from a value. It has to come from the
    // column behind the result, so that an empty list still knows its second column is a number.
    QCOMPARE(none->fieldKind(1), Schema::Kind::Number);
}

// A statement that returns no rows still gives a set, an empty one. Two of the three rows match
// 'p' and are deleted, which leaves a count of 1.
void tst_recordset::nonSelectStatementRuns()
{
    Db::exec(QStringLiteral(
        "insert into shijuan (id, shitimuluid) values ('1', 'p'), ('2', 'p'), ('3', 'q')"));
    RecordsetPtr rs = OpenRecordset(QStringLiteral("delete from shijuan where shitimuluid = ?"),
                                    {QStringLiteral("p")});
    QCOMPARE(rs->RecordCount(), 0);
    QCOMPARE(Db::scalar(QStringLiteral("select count(*) from shijuan")).toInt(), 1);
    QVERIFY_THROWS_EXCEPTION(DbError, OpenRecordset(QStringLiteral("select * from nosuchtable")));
}

// The clash is found during Update, not when the id is set. The row is then stored under another
// drawn id, so a caller that has already passed the first id on must read the field again after
// Update.
void tst_recordset::insertWithTakenIssuedIdDrawsAFreshOne()
{
    const QString id = NewId();
    // Another program inserted a row with the same id meanwhile.
    Db::exec(QStringLiteral("insert into kaoshijilu (id, kaoshiID) values (?, 'theirs')"), {id});
    RecordsetPtr rs = OpenRecordset(QStringLiteral("select * from kaoshijilu where id='0'"));
    rs->AddNew();
    rs->setField(QStringLiteral("id"), id);
    rs->setField(QStringLiteral("kaoshiID"), QStringLiteral("mine"));
    rs->Update();
    // Read from the set and not from the table: the current row has to carry the new id, or later
    // writes by id would go to the other program's row.
    const QString written = rs->Fields(QStringLiteral("id")).toString();
    QVERIFY(written != id);
    QCOMPARE(written.size(), 18);
    QCOMPARE(
        Db::scalar(QStringLiteral("select kaoshiID from kaoshijilu where id = ?"), {id}).toString(),
        QStringLiteral("theirs"));
    QCOMPARE(Db::scalar(QStringLiteral("select kaoshiID from kaoshijilu where id = ?"), {written})
                 .toString(),
             QStringLiteral("mine"));
}

void tst_recordset::insertWithTakenTypedIdFails()
{
    // A student number is typed, not drawn: never replaced behind the user's back.
    Db::exec(QStringLiteral("insert into student (id, Name) values ('20260001', '甲')"));
    RecordsetPtr rs = OpenRecordset(QStringLiteral("select * from student where id='0'"));
    rs->AddNew();
    rs->setField(QStringLiteral("id"), QStringLiteral("20260001"));
    rs->setField(QStringLiteral("Name"), QStringLiteral("乙"));
    // The same clash as in the test before, but with an id that was not drawn by NewId. Update
    // throws, and the row already stored keeps its name.
    QVERIFY_THROWS_EXCEPTION(DbError, rs->Update());
    QCOMPARE(Db::scalar(QStringLiteral("select Name from student where id='20260001'")).toString(),
             QStringLiteral("甲"));
}

// Follows one set through a failed insert, its cancellation and a delete. After the failure the
// new row is still pending, so the set is usable again only after CancelUpdate.
void tst_recordset::newRowWithoutValuesAndCancel()
{
    addTeacher(QStringLiteral("1"), QStringLiteral("a"));
    RecordsetPtr rs = OpenRecordset(QStringLiteral("select * from teacher where id='1'"));
    // A new row with nothing set cannot be stored (it has no id): a clear
    // error from the database, not broken SQL.
    rs->AddNew();
    try {
        rs->Update();
        QFAIL("a row without an id must not be stored");
    } catch (const DbError& e) {
        // "NOT NULL" from the file, "not-null" from the server.
        QVERIFY2(e.reason().contains(QRegularExpression(QStringLiteral("not.null"),
                                                        QRegularExpression::CaseInsensitiveOption)),
                 qPrintable(e.reason()));
    }
    // Created after the failed Update, so it counts just the signal sent by CancelUpdate. That
    // call returns from the unwritten row to row 1, which is one change of the current row.
    QSignalSpy moved(rs.get(), &Recordset::currentChanged);
    rs->CancelUpdate();
    QCOMPARE(rs->RecordCount(), 1);
    QCOMPARE(moved.count(), 1);
    QCOMPARE(rs->Fields(QStringLiteral("id")).toString(), QStringLiteral("1"));
    rs->Delete();
    QVERIFY(rs->isCurrentDeleted());
    rs->MoveNext();
    // Past the last row there is no current row, so the deleted mark must be gone as well and the
    // end marker takes its place.
    QVERIFY(!rs->isCurrentDeleted());
    QVERIFY(rs->isEOF());
}

// Each case gives the typed text and the names it may find. They hold characters that mean
// something to LIKE or to a quoted text and have to be searched for as they stand.
void tst_recordset::filterKeepsTypedTextOutOfSql_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("found");
    QTest::newRow("quote") << QStringLiteral("O'B") << QStringList{QStringLiteral("O'Brien")};
    // As a wildcard this would find all seven names. The underscore in the next case would do the
    // same, since each name has at least one character.
    QTest::newRow("percent") << QStringLiteral("%") << QStringList{QStringLiteral("100%")};
    QTest::newRow("underscore") << QStringLiteral("_") << QStringList{QStringLiteral("a_b")};
    QTest::newRow("double quote") << QStringLiteral("\"")
                                  << QStringList{QStringLiteral("say \"hi\"")};
    QTest::newRow("backslash") << QStringLiteral("\\") << QStringList{QStringLiteral("c:\\x")};
    // Joined into the statement, this text would make the condition true for all rows. As a value
    // it is looked for literally, and no name contains it.
    QTest::newRow("injection") << QStringLiteral("' or '1'='1") << QStringList{};
    QTest::newRow("chinese") << QStringLiteral("语文") << QStringList{QStringLiteral("初一语文")};
    // Latin letters match in either case on both engines.
    QTest::newRow("lower case typed")
        << QStringLiteral("o'b") << QStringList{QStringLiteral("O'Brien")};
    QTest::newRow("upper case typed")
        << QStringLiteral("SAY \"HI") << QStringList{QStringLiteral("say \"hi\"")};
    QTest::newRow("mixed case typed")
        << QStringLiteral("C:\\X") << QStringList{QStringLiteral("c:\\x")};
}

void tst_recordset::filterKeepsTypedTextOutOfSql()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, found);
    const QStringList names{QStringLiteral("O'Brien"),    QStringLiteral("100%"),
                            QStringLiteral("a_b"),        QStringLiteral("axb"),
                            QStringLiteral("say \"hi\""), QStringLiteral("c:\\x"),
                            QStringLiteral("初一语文")};
    int n = 0;
    // The ids run from 1 to 7, single digits, so sorting them as text gives the same order as
    // sorting them as numbers.
    for (const QString& name : names)
        Db::exec(QStringLiteral("insert into kebie (id, kebiemingcheng) values (?, ?)"),
                 {QString::number(++n), name});
    SqlFilter filter(QStringLiteral("select * from kebie"));
    filter.contains(QStringLiteral("kebiemingcheng"), typed).orderBy(QStringLiteral("id"));
    // Pins the statement itself: the typed text appears as a placeholder and both sides go through
    // lower(), which gives the match in either case. The doubled backslash is C++ spelling for the
    // single one that SQL sees.
    QCOMPARE(filter.sql(), QStringLiteral("select * from kebie where lower(kebiemingcheng) LIKE "
                                          "lower(?) ESCAPE '\\' order by id"));
    RecordsetPtr rs = filter.open();
    QStringList got;
    while (!rs->isEOF()) {
        got << rs->Fields(QStringLiteral("kebiemingcheng")).toString();
        rs->MoveNext();
    }
    QCOMPARE(got, found);
}

// Both days count in full. Midnight on 1 March and 23:59:59 on 15 March are inside, midnight on 16
// March is outside, and row 4 falls away because it belongs to another student.
void tst_recordset::filterDateRange()
{
    Db::exec(
        QStringLiteral("insert into pingyu (id, studentid, shijian) values "
                       "('1', 's', '2026-03-01 00:00:00'), ('2', 's', '2026-03-15 23:59:59'), "
                       "('3', 's', '2026-03-16 00:00:00'), ('4', 'o', '2026-03-10 08:00:00')"));
    SqlFilter filter(QStringLiteral("select * from pingyu"));
    filter.equals(QStringLiteral("studentid"), QStringLiteral("s"))
        .dateRange(QStringLiteral("shijian"), QDate(2026, 3, 1), QDate(2026, 3, 15))
        .orderBy(QStringLiteral("shijian desc"));
    RecordsetPtr rs = filter.open();
    QCOMPARE(rs->RecordCount(), 2);
    // The order is descending by time, so the row from 15 March comes before the one from 1 March.
    QCOMPARE(rs->Fields(QStringLiteral("id")).toString(), QStringLiteral("2"));
    QVERIFY(SqlFilter(QStringLiteral("select * from pingyu")).isEmpty());
    // A sort order cannot be passed as a value, so its text is checked instead: a column with desc
    // was accepted above, anything carrying a second statement throws.
    QVERIFY_THROWS_EXCEPTION(DbError, filter.orderBy(QStringLiteral("id; drop table pingyu")));
}

QTEST_GUILESS_MAIN(tst_recordset)
#include "tst_recordset.moc"

void tst_recordset::emptyValuesAreStoredAlikeByEveryWrite_data()
{
    // Every write path stores the same on both engines: no value is Null, a
    // text or bytes value without characters is the empty value, whether
    // the QString or QByteArray is null or not.
    QTest::addColumn<QString>("column");
    QTest::addColumn<QVariant>("value");
    // The length separates three outcomes: -1 for Null, 0 for an empty value and 1 for the "x"
    // that the rows start with.
    QTest::addColumn<int>("storedLength"); // -1: Null
    const QString text = QStringLiteral("miaoshu");
    const QString bytes = QStringLiteral("picture");
    // These names select the branch in the test. Five paths with seven values each make 35 data
    // rows.
    const QStringList paths = {QStringLiteral("insert"), QStringLiteral("update"),
                               QStringLiteral("exec"), QStringLiteral("appendRows"),
                               QStringLiteral("writeColumnById")};
    for (const QString& path : paths) {
        const auto row = [&](const char* name, const QString& column, const QVariant& value,
                             int length) {
            // The tag begins with the path, and the test takes the part before the first space. A
            // path name must therefore not contain a space.
            QTest::addRow("%s %s", qPrintable(path), name) << column << value << length;
        };
        row("no value as text", text, QVariant(), -1);
        // A typed QVariant without content counts as Null, while the next case wraps an actual
        // string that happens to be a null QString and counts as an empty text.
        row("typed null text", text, QVariant(QMetaType(QMetaType::QString)), -1);
        row("null QString", text, QVariant(QString()), 0);
        row("empty text", text, QVariant(QString(QLatin1String(""))), 0);
        row("no value as bytes", bytes, QVariant(), -1);
        row("null QByteArray", bytes, QVariant(QByteArray()), 0);
        row("empty bytes", bytes, QVariant(QByteArray("", 0)), 0);
    }
}

void tst_recordset::emptyValuesAreStoredAlikeByEveryWrite()
{
    QFETCH(QString, column);
    QFETCH(QVariant, value);
    QFETCH(int, storedLength);
    // For the tag "appendRows empty text" this gives "appendRows". The path is carried in the tag
    // and has no data column of its own.
    const QString path =
        QString::fromLatin1(QTest::currentDataTag()).section(QLatin1Char(' '), 0, 0);
    // Rows that start with a value, so that every path changes them.
    for (const char* id : {"e1", "e2"})
        Db::exec(QStringLiteral("insert into sucai (id, miaoshu, picture) values (?, ?, ?)"),
                 {QString::fromLatin1(id), QStringLiteral("x"), QByteArray("x")});
    if (path == QLatin1String("insert")) {
        // The two starting rows would clash with the ids inserted here, so this path and
        // appendRows clear the table first. The others need those rows to have something to
        // change.
        Db::exec(QStringLiteral("delete from sucai"));
        RecordsetPtr rs = NewRowsRecordset(QStringLiteral("sucai"));
        for (const char* id : {"e1", "e2"}) {
            rs->AddNew();
            rs->setField(QStringLiteral("id"), QString::fromLatin1(id));
            rs->setField(column, value);
            rs->Update();
        }
    } else if (path == QLatin1String("update")) {
        RecordsetPtr rs = OpenRecordset(QStringLiteral("select * from sucai order by id"));
        for (int row = 0; row < 2; ++row) {
            // Goes to the row by its position, counted from 0. The previous row was already
            // written by Update, so this move has nothing pending to save.
            rs->moveTo(row);
            rs->setField(column, value);
            rs->Update();
        }
    } else if (path == QLatin1String("exec")) {
        Db::exec(QStringLiteral("update sucai set ") + column + QStringLiteral(" = ?"), {value});
    } else if (path == QLatin1String("appendRows")) {
        Db::exec(QStringLiteral("delete from sucai"));
        RecordsetPtr rs = NewRowsRecordset(QStringLiteral("sucai"));
        const int at = rs->columnIndex(column);
        QVector<QVector<QVariant>> rows;
        for (const char* id : {"e1", "e2"}) {
            QVector<QVariant> values(rs->fieldCount());
            values[rs->columnIndex(QStringLiteral("id"))] = QString::fromLatin1(id);
            values[at] = value;
            // A value that is no value leaves the column out of the insert.
            if (!values[at].isValid())
                values[rs->columnIndex(QStringLiteral("zhufenlei"))] = QStringLiteral("k");
            rows << values;
        }
        rs->appendRows(rows);
    } else {
        RecordsetPtr rs = OpenRecordset(QStringLiteral("select * from sucai order by id"));
        // Must come before writeColumnById, which throws on a set that was not switched to writing
        // by id.
        rs->setWritesById(true);
        rs->writeColumnById(rs->columnIndex(column), {value, value});
    }

    // length() of Null is itself Null and would read as 0 through toInt(), the same as an empty
    // value. The CASE turns it into -1 so that the two stay apart.
    const QString length = QStringLiteral("CASE WHEN ") + column +
                           QStringLiteral(" IS NULL THEN -1 ELSE length(") + column +
                           QStringLiteral(") END");
    RecordsetPtr stored = OpenRecordset(QStringLiteral("select id, ") + length +
                                        QStringLiteral(" as stored from sucai order by id"));
    QCOMPARE(stored->RecordCount(), 2);
    for (int row = 0; row < 2; ++row)
        QCOMPARE(stored->valueAt(row, 1).toInt(), storedLength);
    // Read back, the empty value is a value and Null is none.
    RecordsetPtr read = OpenRecordset(QStringLiteral("select * from sucai order by id"));
    // Lengths of 0 and above expect a value and -1 expects none, so the reading side is held to
    // the same distinction as the writing side.
    QCOMPARE(read->Fields(column).isValid(), storedLength >= 0);
}

// The set has to follow the transaction, not just the database. After a rollback its rows,
// position and pending state must match the table again, or the next save would compare against
// values that were never stored.
void tst_recordset::rollbackPutsTheSetBackAndTheNextSaveWorks()
{
    addTeacher(QStringLiteral("1"), QStringLiteral("t1"), QStringLiteral("甲"));
    addTeacher(QStringLiteral("2"), QStringLiteral("t2"), QStringLiteral("乙"));
    RecordsetPtr rs = OpenRecordset(
        QStringLiteral("select * from teacher where loginname like 't%' order by id"));
    RecordsetModel model;
    model.setRecordset(rs);
    // Watches the model during the changes below and reports inconsistent row signals as test
    // failures. It has to exist before the first write to see them.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy reset(rs.get(), &Recordset::rowsReset);
    rs->MoveFirst();
    {
        // Each kind of write inside a step that then fails.
        Db::Transaction step;
        // Starting from rows 1 and 2, the step changes 1, deletes 2, stores 3 and leaves 4
        // pending. Leaving the block without a commit rolls this back.
        rs->setField(QStringLiteral("chineseName"), QStringLiteral("丙"));
        rs->Update();
        rs->MoveLast();
        rs->Delete();
        rs->AddNew();
        rs->setField(QStringLiteral("id"), QStringLiteral("3"));
        rs->setField(QStringLiteral("loginname"), QStringLiteral("t3"));
        rs->Update();
        rs->AddNew(); // and one still unwritten
        rs->setField(QStringLiteral("id"), QStringLiteral("4"));
    }
    // One reset for the whole rollback, not one for each undone write, so an attached view reloads
    // once.
    QCOMPARE(reset.count(), 1);
    QCOMPARE(rs->RecordCount(), 2);
    QCOMPARE(model.rowCount(), 2);
    // Back at the position held when the step began, although the set last stood on the unwritten
    // row 4.
    QCOMPARE(rs->position(), 0);
    QVERIFY(!rs->isEditing());
    QCOMPARE(rs->Fields(QStringLiteral("chineseName")).toString(), QStringLiteral("甲"));
    rs->MoveLast();
    QCOMPARE(rs->Fields(QStringLiteral("id")).toString(), QStringLiteral("2"));

    // The next save finds the rows as the set holds them: no word of
    // another user's change, no row twice.
    rs->MoveFirst();
    rs->setField(QStringLiteral("chineseName"), QStringLiteral("丁"));
    rs->Update();
    rs->MoveLast();
    // Row 2 was deleted once inside the undone step. It must be found and deletable again, which
    // fails if the set still regards it as gone.
    rs->Delete();
    rs->AddNew();
    rs->setField(QStringLiteral("id"), QStringLiteral("3"));
    rs->setField(QStringLiteral("loginname"), QStringLiteral("t3"));
    rs->Update();
    QCOMPARE(
        Db::scalar(QStringLiteral("select chineseName from teacher where id = '1'")).toString(),
        QStringLiteral("丁"));
    // Row 2 is gone and row 3 was added, so t1 and t3 remain. A 3 would mean that the delete
    // missed or that a row was stored twice.
    QCOMPARE(Db::scalar(QStringLiteral("select count(*) from teacher where loginname like 't%'"))
                 .toInt(),
             2);

    // A step that commits keeps what it wrote.
    {
        Db::Transaction step;
        rs->MoveFirst();
        rs->setField(QStringLiteral("chineseName"), QStringLiteral("戊"));
        rs->Update();
        step.commit();
    }
    // Still the one reset from the rollback: a commit leaves the set as it is, and the position
    // and the new value stay.
    QCOMPARE(reset.count(), 1);
    QCOMPARE(rs->Fields(QStringLiteral("chineseName")).toString(), QStringLiteral("戊"));
}

void tst_recordset::preparedStatementsAreBounded()
{
    // A day of searches with ever new filters keeps a bounded number of
    // statements prepared, and the oldest ones prepare again when needed.
    Db::Connection& connection = Db::Connection::of(Db::SharedConnection());
    // The number is placed in the text and not passed as a value, which makes 600 different
    // statements. With a placeholder it would be a single one, prepared once.
    for (int i = 0; i < 600; ++i)
        Db::scalar(QStringLiteral("select count(*) from teacher where loginname <> 'x%1'").arg(i));
    QVERIFY2(connection.statementsHeld() <= 256,
             qPrintable(QString::number(connection.statementsHeld())));
    // The lower bound matters too: emptying the whole store when it is full could leave far fewer
    // statements and would prepare common ones again and again.
    QVERIFY(connection.statementsHeld() >= 200);
    // The first of the 600 texts can no longer be held if the oldest go first, so it has to be
    // prepared anew. No login is called x0, so both counts must agree.
    QCOMPARE(
        Db::scalar(QStringLiteral("select count(*) from teacher where loginname <> 'x0'")).toInt(),
        Db::scalar(QStringLiteral("select count(*) from teacher")).toInt());
}
