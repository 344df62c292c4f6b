/*
 * Checks the grid that shows a record set: what it displays, how the current row follows the set
 * and the user, and how edits reach the database. The tests share one temporary SQLite database,
 * whose tables init() empties, and most of them insert students, bind an ordered set to a new grid
 * and act on one side. They then compare up to three places: the grid's model, the record set and
 * the table itself, read by a separate query. Signal spies count what the grid announces, and a
 * model tester checks that row signals and row counts agree. StatementLog listens on the shared
 * connection to show which statements a grid causes.
 */
#include "TempDatabase.h"

#include "common/db/Database.h"
#include "common/db/Recordset.h"
#include "common/ui/DataGrid.h"
#include "common/ui/DisplayFormat.h"
#include "common/ui/RecordsetModel.h"
#include "common/util/Messages.h"

#include <QAbstractItemModelTester>
#include <QDateTime>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSqlDriver>
#include <QtTest>

#include <QVBoxLayout>
#include <sqlite3.h>

#include <memory>

namespace {

// Pads to five digits, so 7 gives S00007 and text order equals number order up to 99999. Without
// the padding S10 would sort before S2, and row numbers would no longer match the student numbers.
QString studentId(int i)
{
    return QStringLiteral("S%1").arg(i, 5, 10, QLatin1Char('0'));
}

void insertStudents(int count)
{
    // One transaction around the loop spares SQLite a separate commit for each row.
    Db::Transaction t;
    for (int i = 0; i < count; ++i)
        Db::exec(QStringLiteral("INSERT INTO student (id, name, nianji) VALUES (?, ?, ?)"),
                 {studentId(i), QStringLiteral("学生%1").arg(i), QStringLiteral("初一")});
    t.commit();
}

// The order by id makes row i of the set the student studentId(i), which the tests rely on when
// they compare positions.
RecordsetPtr openStudents()
{
    return OpenRecordset(QStringLiteral("select * from student order by id"));
}

// Asks the table rather than the record set, so it shows what was really written or deleted.
int studentRows()
{
    return Db::scalar(QStringLiteral("SELECT COUNT(*) FROM student")).toInt();
}

// Reads the ids as the grid's model gives them, top to bottom. The id column is found by its
// heading, since it is called id when the grid makes one column per field and 学号 with the designed
// columns.
QStringList shownIds(const DataGrid& grid)
{
    const RecordsetModel* model = grid.recordsetModel();
    int idColumn = -1;
    for (int c = 0; c < model->columnCount(); ++c)
        if (model->headerData(c, Qt::Horizontal)
                    .toString()
                    .compare(QLatin1String("id"), Qt::CaseInsensitive) == 0 ||
            model->headerData(c, Qt::Horizontal).toString() == QStringLiteral("学号"))
            idColumn = c;
    QStringList ids;
    for (int r = 0; r < model->rowCount(); ++r)
        ids << model->index(r, idColumn).data().toString();
    return ids;
}

// The tests address these columns by number: 0 is the id, 1 the name, 2 the grade. A change of
// order here breaks their index() calls.
const QList<GridColumn> kStudentColumns{
    {QStringLiteral("学号"), QStringLiteral("id")},
    {QStringLiteral("姓名"), QStringLiteral("name")},
    {QStringLiteral("年级"), QStringLiteral("nianji")},
};

// Collects the statements SQLite runs on the shared connection.
class StatementLog
{
public:
    // Starts the trace on the connection that is open at this moment, so statements run earlier
    // are not in the log.
    StatementLog()
    {
        // The driver hands out its SQLite handle wrapped in a QVariant. The type name is checked
        // first because the cast below reads the stored bytes as a sqlite3 pointer without any
        // check of its own.
        const QVariant handle = Db::SharedConnection().driver()->handle();
        QVERIFY2(handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0,
                 "not an SQLite connection");
        // data() points at the pointer held in the variant, hence the extra dereference.
        m_db = *static_cast<sqlite3* const*>(handle.data());
        QCOMPARE(sqlite3_trace_v2(m_db, SQLITE_TRACE_STMT, &StatementLog::onStatement, this),
                 SQLITE_OK);
    }
    // Turns the trace off, because SQLite would otherwise go on calling onStatement with a pointer
    // to a destroyed object. The connection has to be still open here, so a log must not outlive
    // it.
    ~StatementLog()
    {
        // Null when the constructor's check failed and returned before the trace was set.
        if (m_db)
            sqlite3_trace_v2(m_db, 0, nullptr, nullptr);
    }
    // Gives the logged statements that contain the word anywhere, in upper or lower case; an empty
    // list means none did.
    QStringList mentioning(const QString& word) const
    {
        return m_statements.filter(word, Qt::CaseInsensitive);
    }

private:
    // Static because SQLite takes a plain C function; the object comes back through the context
    // pointer given at registration. For this kind of trace the last argument is the text of the
    // statement.
    static int onStatement(unsigned, void* self, void*, void* text)
    {
        static_cast<StatementLog*>(self)->m_statements
            << QString::fromUtf8(static_cast<const char*>(text));
        return 0;
    }
    sqlite3* m_db = nullptr;
    QStringList m_statements;
};

} // namespace

class tst_datagrid : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void displayText_data();
    void displayText();

    void showsRowsInColumns();
    void deleteCurrentRow_data();
    void deleteCurrentRow();
    void deleteThroughRecordset();
    void addNewShowsRow();
    void cancelledNewRowGoesAway();
    void rebinding();
    void setMovesSelectGridRow();
    void userSelectionMovesSet();
    void clickAndDoubleClick();
    void editingOffByDefault();
    void inPlaceEditWritesRow();
    void inPlaceEditThroughEditor();
    void editConflictKeepsOtherUsersValue();
    void flagsAndNumbersAndDates();
    void longBinaryNeverFetched();
    void tabLeavesArrowsMove();
    void columnsFitRowsAddedAndChanged();
    void rereadKeepsCurrentRowAndScroll();

private:
    // Created in initTestCase rather than with the test object, since opening the database runs
    // test checks that need a running test to report to.
    std::unique_ptr<TempDatabase> m_db;
};

void tst_datagrid::initTestCase()
{
    // Keeps the messages shown to the user in a list, which editConflictKeepsOtherUsersValue
    // reads.
    Messages::startRecording();
    m_db = std::make_unique<TempDatabase>();
}

void tst_datagrid::init()
{
    // These are the tables that tests here insert into. Tests reuse the same ids and count whole
    // tables, so rows left by one would upset the next.
    TempDatabase::clear(
        {QStringLiteral("student"), QStringLiteral("kaoshichengji"), QStringLiteral("kaoshijilu")});
    // The conflict test expects exactly one recorded message, so messages from earlier tests must
    // go.
    Messages::clearRecorded();
}

void tst_datagrid::cleanupTestCase()
{
    // Destroying the object closes the shared connection.
    m_db.reset();
    Messages::stopRecording();
}

// One table of cases for displayText(): the value, its field kind, the column's format and the
// text expected. An empty format asks for the default display of that kind.
void tst_datagrid::displayText_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("expected");

    // The kinds travel through the table as int and are cast back in displayText(), so the enum
    // needs no metatype registration.
    const int number = int(Schema::Kind::Number);
    const int dateTime = int(Schema::Kind::DateTime);
    QTest::newRow("whole number") << QVariant(85.0) << number << QString() << QStringLiteral("85");
    QTest::newRow("fraction") << QVariant(85.5) << number << QString() << QStringLiteral("85.5");
    QTest::newRow("negative") << QVariant(-3.25) << number << QString() << QStringLiteral("-3.25");
    QTest::newRow("two decimals") << QVariant(85.0) << number << QStringLiteral("0.00")
                                  << QStringLiteral("85.00");
    // 72.345678 has to be rounded to 72.35, not cut to 72.34.
    QTest::newRow("rounded") << QVariant(72.345678) << number << QStringLiteral("0.00")
                             << QStringLiteral("72.35");
    QTest::newRow("whole format") << QVariant(119.0) << number << QStringLiteral("0")
                                  << QStringLiteral("119");
    // Plain formatting of -0.001 to two decimals gives -0.00; the sign has to go once the rounded
    // value is zero.
    QTest::newRow("no minus zero")
        << QVariant(-0.001) << number << QStringLiteral("0.00") << QStringLiteral("0.00");
    // Null stays empty even with a number format, so that it can be told from a real 0.00.
    QTest::newRow("null number") << QVariant() << number << QStringLiteral("0.00") << QString();
    // A time of exactly midnight is taken as a date alone and left out; the next case, at
    // 08:30:05, keeps its time.
    QTest::newRow("date at midnight") << QVariant(QDateTime(QDate(2024, 3, 1), QTime(0, 0)))
                                      << dateTime << QString() << QStringLiteral("2024-03-01");
    QTest::newRow("date-time") << QVariant(QDateTime(QDate(2024, 3, 1), QTime(8, 30, 5)))
                               << dateTime << QString() << QStringLiteral("2024-03-01 08:30:05");
    QTest::newRow("date pattern") << QVariant(QDateTime(QDate(2024, 3, 1), QTime(8, 30, 5)))
                                  << dateTime << QStringLiteral("yyyy/MM/dd")
                                  << QStringLiteral("2024/03/01");
    // Text that does not read as a date is shown as it stands rather than replaced by an empty
    // cell.
    QTest::newRow("unreadable date kept")
        << QVariant(QStringLiteral("2024年")) << dateTime << QString() << QStringLiteral("2024年");
    QTest::newRow("flag set") << QVariant(1) << int(Schema::Kind::Flag) << QString()
                              << QStringLiteral("是");
    QTest::newRow("flag clear") << QVariant(0) << int(Schema::Kind::Flag) << QString()
                                << QStringLiteral("否");
    // Bytes give empty text, even when they hold readable characters as here.
    QTest::newRow("binary") << QVariant(QByteArray("{\\rtf1}")) << int(Schema::Kind::Binary)
                            << QString() << QString();
    QTest::newRow("text") << QVariant(QStringLiteral("期中考试")) << int(Schema::Kind::Text)
                          << QString() << QStringLiteral("期中考试");
}

void tst_datagrid::displayText()
{
    QFETCH(QVariant, value);
    QFETCH(int, kind);
    QFETCH(QString, format);
    QFETCH(QString, expected);
    QCOMPARE(DisplayFormat::text(value, Schema::Kind(kind), format), expected);
}

void tst_datagrid::showsRowsInColumns()
{
    insertStudents(3);
    DataGrid grid;
    // Created before the set is bound, so it also follows the model through the binding. A row
    // signal that does not fit the row count fails the test.
    QAbstractItemModelTester tester(grid.recordsetModel(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    const RecordsetPtr rs = openStudents();

    // One column per field, headed by its name; the long binary photo is left out.
    grid.setRecordset(rs);
    QCOMPARE(grid.recordsetModel()->rowCount(), 3);
    QStringList expectedHeads;
    for (int i = 0; i < rs->fieldCount(); ++i)
        if (rs->fieldKind(i) != Schema::Kind::Binary)
            expectedHeads << rs->fieldName(i);
    // Confirms that exactly one field of student is binary; without this the comparison of
    // headings could pass with nothing left out.
    QCOMPARE(expectedHeads.size(), rs->fieldCount() - 1);
    QStringList heads;
    for (int c = 0; c < grid.recordsetModel()->columnCount(); ++c)
        heads << grid.recordsetModel()->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(heads, expectedHeads);
    QCOMPARE(shownIds(grid), QStringList({studentId(0), studentId(1), studentId(2)}));

    // Designed columns: the headings and fields the window gives, in order.
    grid.setColumns(kStudentColumns);
    QCOMPARE(grid.recordsetModel()->columnCount(), 3);
    QCOMPARE(grid.recordsetModel()->headerData(1, Qt::Horizontal).toString(),
             QStringLiteral("姓名"));
    // Row 2, column 1 is the name of the third student, as numbering starts at 0.
    QCOMPARE(grid.recordsetModel()->index(2, 1).data().toString(), QStringLiteral("学生2"));
    QCOMPARE(grid.recordsetModel()->index(2, 2).data().toString(), QStringLiteral("初一"));
}

// Three rows are enough for the cases that differ: the row below moves up after the first or the
// middle one goes, while after the last one the row above has to take over.
void tst_datagrid::deleteCurrentRow_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("remaining");
    QTest::addColumn<int>("selectedAfter");
    QTest::newRow("first") << 0 << QStringList{studentId(1), studentId(2)} << 0;
    QTest::newRow("middle") << 1 << QStringList{studentId(0), studentId(2)} << 1;
    // Deleting row 2 leaves rows 0 and 1, so the selection falls back to 1.
    QTest::newRow("last") << 2 << QStringList{studentId(0), studentId(1)} << 1;
}

void tst_datagrid::deleteCurrentRow()
{
    QFETCH(int, row);
    QFETCH(QStringList, remaining);
    QFETCH(int, selectedAfter);

    insertStudents(3);
    DataGrid grid;
    QAbstractItemModelTester tester(grid.recordsetModel(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    grid.setColumns(kStudentColumns);
    const RecordsetPtr rs = openStudents();
    grid.setRecordset(rs);
    // Moves the set, not the grid; the check below confirms that the grid followed before anything
    // is deleted.
    rs->moveTo(row);
    QCOMPARE(grid.currentRow(), row);

    // One rowsRemoved signal is expected, so the row has to leave the model as a removal and not
    // by a reset, which would not be counted here.
    QSignalSpy removed(grid.recordsetModel(), &QAbstractItemModel::rowsRemoved);
    grid.deleteCurrentRow();

    QCOMPARE(removed.count(), 1);
    QCOMPARE(grid.recordsetModel()->rowCount(), 2);
    QCOMPARE(shownIds(grid), remaining);
    QCOMPARE(rs->RecordCount(), 2);
    QCOMPARE(studentRows(), 2);
    // The count of 2 alone would also hold if a wrong row had been deleted, so the chosen id is
    // looked up as well.
    QCOMPARE(
        Db::scalar(QStringLiteral("SELECT COUNT(*) FROM student WHERE id = ?"), {studentId(row)})
            .toInt(),
        0);
    // The row that takes the deleted one's place is current in grid and set.
    QCOMPARE(grid.currentRow(), selectedAfter);
    QCOMPARE(rs->position(), selectedAfter);
    // Checks the content behind the position: after deleting row 0, position 0 must give S00001.
    QCOMPARE(rs->Fields(QStringLiteral("id")).toString(), remaining.at(selectedAfter));
    QCOMPARE(grid.selectionModel()->selectedRows().size(), 1);
    QCOMPARE(grid.selectionModel()->selectedRows().first().row(), selectedAfter);
}

void tst_datagrid::deleteThroughRecordset()
{
    // A window that deletes through its record set: the row goes from the
    // grid, and the grid selects nothing until the set moves again.
    insertStudents(3);
    DataGrid grid;
    QAbstractItemModelTester tester(grid.recordsetModel(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    grid.setColumns(kStudentColumns);
    const RecordsetPtr rs = openStudents();
    grid.setRecordset(rs);
    rs->moveTo(1);
    // Set up after moveTo(1), so the count below covers the deletion alone.
    QSignalSpy rowSpy(&grid, &DataGrid::currentRowChanged);

    rs->Delete();
    QCOMPARE(grid.recordsetModel()->rowCount(), 2);
    QCOMPARE(shownIds(grid), QStringList({studentId(0), studentId(2)}));
    // This is the difference from deleteCurrentRow(), which selects the next row itself. Here the
    // set still stands on the deleted record, and the grid has no row for it.
    QCOMPARE(grid.currentRow(), -1);
    QCOMPARE(rs->position(), 1); // the delete itself did not move the set
    QCOMPARE(rowSpy.count(), 1);
    QCOMPARE(rowSpy.takeFirst().at(0).toInt(), -1);

    rs->MoveNext(); // to the row after the deleted one
    // S00002 moved up from row 2 to row 1 when S00001 went, so the set shows a new record although
    // the grid's row number is the same as before the delete.
    QCOMPARE(rs->Fields(QStringLiteral("id")).toString(), studentId(2));
    QCOMPARE(grid.currentRow(), 1);
}

void tst_datagrid::addNewShowsRow()
{
    insertStudents(3);
    DataGrid grid;
    QAbstractItemModelTester tester(grid.recordsetModel(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    grid.setColumns(kStudentColumns);
    const RecordsetPtr rs = openStudents();
    grid.setRecordset(rs);
    // The row has to appear at AddNew, before any field is set or Update is called, so that the
    // user sees what is being filled in.
    QSignalSpy inserted(grid.recordsetModel(), &QAbstractItemModel::rowsInserted);

    rs->AddNew();
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(grid.recordsetModel()->rowCount(), 4);
    // The new row goes to the end: after rows 0 to 2 it is row 3, and it is current at once.
    QCOMPARE(grid.currentRow(), 3);

    QSignalSpy changed(grid.recordsetModel(), &QAbstractItemModel::dataChanged);
    rs->setField(QStringLiteral("id"), QStringLiteral("S99999"));
    rs->setField(QStringLiteral("name"), QStringLiteral("新同学"));
    rs->Update();
    // At least one, because setField and Update may both report a change and the exact number does
    // not matter.
    QVERIFY(changed.count() >= 1);
    QCOMPARE(grid.recordsetModel()->index(3, 1).data().toString(), QStringLiteral("新同学"));
    // The table gains the row with Update; the model already had four rows after AddNew.
    QCOMPARE(studentRows(), 4);
}

void tst_datagrid::cancelledNewRowGoesAway()
{
    insertStudents(2);
    DataGrid grid;
    QAbstractItemModelTester tester(grid.recordsetModel(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    grid.setColumns(kStudentColumns);
    const RecordsetPtr rs = openStudents();
    grid.setRecordset(rs);
    rs->AddNew();
    rs->setField(QStringLiteral("name"), QStringLiteral("未保存"));
    // Update was not called, so dropping the new record has to take its row out of the grid again,
    // from 3 rows back to 2.
    rs->CancelUpdate();
    QCOMPARE(grid.recordsetModel()->rowCount(), 2);
    // The set stands on its last row again; the grid shows that row.
    QCOMPARE(grid.currentRow(), rs->position());
    QCOMPARE(grid.currentRow(), 1);
}

void tst_datagrid::rebinding()
{
    insertStudents(5);
    DataGrid grid;
    QAbstractItemModelTester tester(grid.recordsetModel(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    grid.setColumns(kStudentColumns);
    // Ids below S00003 are S00000 to S00002, so this set has three rows while the next one has all
    // five.
    RecordsetPtr first = OpenRecordset(
        QStringLiteral("select * from student where id < ? order by id"), {studentId(3)});
    grid.setRecordset(first);
    QCOMPARE(grid.recordsetModel()->rowCount(), 3);

    QSignalSpy reset(grid.recordsetModel(), &QAbstractItemModel::modelReset);
    QSignalSpy rowSpy(&grid, &DataGrid::currentRowChanged);
    // Descending order puts S00004 first, so the first id shows that the grid reads the new set
    // and not just a longer list.
    RecordsetPtr second = OpenRecordset(QStringLiteral("select * from student order by id desc"));
    grid.setRecordset(second);
    // A change of set is announced as one reset, not as rows removed and inserted.
    QCOMPARE(reset.count(), 1);
    QCOMPARE(grid.recordsetModel()->rowCount(), 5);
    QCOMPARE(shownIds(grid).first(), studentId(4));
    QCOMPARE(grid.currentRow(), 0);
    QCOMPARE(rowSpy.count(), 1); // the new set's current row is announced

    // The set shown before no longer reaches the grid.
    first->moveTo(1);
    first->AddNew();
    first->setField(QStringLiteral("id"), QStringLiteral("S77777"));
    // This writes a sixth student to the table, yet the grid must stay at five rows and on row 0,
    // since its own set was not touched.
    first->Update();
    QCOMPARE(grid.recordsetModel()->rowCount(), 5);
    QCOMPARE(grid.currentRow(), 0);

    // An empty set, then no set at all.
    grid.setRecordset(OpenRecordset(QStringLiteral("select * from student where id='0'")));
    QCOMPARE(grid.recordsetModel()->rowCount(), 0);
    // With no rows the current row is -1, not 0.
    QCOMPARE(grid.currentRow(), -1);
    grid.setRecordset(nullptr);
    QCOMPARE(grid.recordsetModel()->rowCount(), 0);
}

void tst_datagrid::setMovesSelectGridRow()
{
    insertStudents(4);
    DataGrid grid;
    grid.setColumns(kStudentColumns);
    const RecordsetPtr rs = openStudents();
    grid.setRecordset(rs);
    // Connected after the binding, so the selection of row 0 that comes with a new set is not in
    // the list.
    QSignalSpy rowSpy(&grid, &DataGrid::currentRowChanged);

    rs->moveTo(2);
    QCOMPARE(grid.currentRow(), 2);
    QCOMPARE(grid.selectionModel()->selectedRows().first().row(), 2);
    rs->MoveLast();
    QCOMPARE(grid.currentRow(), 3);
    rs->MoveFirst();
    QCOMPARE(grid.currentRow(), 0);
    rs->MovePrevious(); // before the first row: nothing selected
    QCOMPARE(grid.currentRow(), -1);
    QVERIFY(grid.selectionModel()->selectedRows().isEmpty());

    // The whole sequence is compared, so a move that is announced twice or not at all fails as
    // well as a wrong row.
    QList<int> announced;
    for (const QList<QVariant>& args : std::as_const(rowSpy))
        announced << args.at(0).toInt();
    QCOMPARE(announced, QList<int>({2, 3, 0, -1}));
}

void tst_datagrid::userSelectionMovesSet()
{
    insertStudents(4);
    DataGrid grid;
    grid.setColumns(kStudentColumns);
    const RecordsetPtr rs = openStudents();
    grid.setRecordset(rs);
    // The grid must have a size and be on screen before visualRect gives a place that a click can
    // hit.
    grid.resize(600, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QSignalSpy rowSpy(&grid, &DataGrid::currentRowChanged);

    const QRect cell = grid.visualRect(grid.recordsetModel()->index(2, 1));
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(rs->position(), 2);
    QCOMPARE(rs->Fields(QStringLiteral("id")).toString(), studentId(2));
    // One click gives one announcement, although the selection and the set both change; a loop
    // between the two would raise the count.
    QCOMPARE(rowSpy.count(), 1);
    QCOMPARE(rowSpy.takeFirst().at(0).toInt(), 2);

    QTest::keyClick(grid.viewport(), Qt::Key_Down);
    QCOMPARE(rs->position(), 3);
    // Ctrl+Home jumps from row 3 to the first row, so the set has to follow a move over several
    // rows too.
    QTest::keyClick(grid.viewport(), Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(rs->position(), 0);

    // A change left in the row is written when the user selects another.
    rs->setField(QStringLiteral("name"), QStringLiteral("改过"));
    // The rectangle taken earlier is still right, as the four rows fit the window and nothing has
    // scrolled.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(rs->position(), 2);
    // Read from the table by the id of the row that was left, which shows that the pending change
    // went to that row and not to the newly selected one.
    QCOMPARE(Db::scalar(QStringLiteral("SELECT name FROM student WHERE id = ?"), {studentId(0)})
                 .toString(),
             QStringLiteral("改过"));
}

void tst_datagrid::clickAndDoubleClick()
{
    insertStudents(2);
    DataGrid grid;
    grid.setColumns(kStudentColumns);
    const RecordsetPtr rs = openStudents();
    grid.setRecordset(rs);
    grid.resize(600, 400);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QSignalSpy clicks(&grid, &DataGrid::rowClicked);
    QSignalSpy doubles(&grid, &DataGrid::rowDoubleClicked);

    // Row 1 is used because row 0 is current from the start and would not show whether the click
    // moved the set.
    const QPoint second = grid.visualRect(grid.recordsetModel()->index(1, 0)).center();
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, second);
    QCOMPARE(clicks.count(), 1);
    QCOMPARE(clicks.takeFirst().at(0).toInt(), 1);

    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, second);
    QCOMPARE(doubles.count(), 1);
    QCOMPARE(doubles.takeFirst().at(0).toInt(), 1);
    QCOMPARE(rs->position(), 1);

    // Below the rows: a double-click on no row, which a window answers
    // with a message on an empty list.
    const QPoint below(5, grid.viewport()->height() - 5);
    // Makes sure that the point is really below the two rows; on a row the test would check the
    // wrong thing.
    QVERIFY(!grid.indexAt(below).isValid());
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, below);
    QCOMPARE(doubles.count(), 1);
    // The signal is still sent, with -1 in place of a row, so a receiver has to check the number
    // before using it.
    QCOMPARE(doubles.takeFirst().at(0).toInt(), -1);
}

void tst_datagrid::editingOffByDefault()
{
    insertStudents(1);
    DataGrid grid;
    grid.setColumns(kStudentColumns);
    grid.setRecordset(openStudents());
    const QModelIndex name = grid.recordsetModel()->index(0, 1);
    // Both ways in are checked: the flag keeps the view from opening an editor, and setData
    // refuses a direct call.
    QVERIFY(!(grid.recordsetModel()->flags(name) & Qt::ItemIsEditable));
    QVERIFY(!grid.recordsetModel()->setData(name, QStringLiteral("不许改")));
    QCOMPARE(grid.editTriggers(), QAbstractItemView::NoEditTriggers);
    QCOMPARE(Db::scalar(QStringLiteral("SELECT name FROM student")).toString(),
             QStringLiteral("学生0"));

    // A set over a join is read-only: editing stays off even when asked for.
    Db::exec(QStringLiteral(
                 "INSERT INTO kaoshichengji (id, studentid, kaoshichengji) VALUES ('R1', ?, 80)"),
             {studentId(0)});
    // An empty list drops the designed columns, so the joined set gets one column per field.
    grid.setColumns({});
    grid.setRecordset(OpenRecordset(QStringLiteral(
        "select student.name, kaoshichengji.kaoshichengji from kaoshichengji, student "
        "where kaoshichengji.studentid = student.id")));
    // setEditable is a request; whether a cell can be edited also depends on the set being able to
    // write.
    grid.setEditable(true);
    QVERIFY(
        !(grid.recordsetModel()->flags(grid.recordsetModel()->index(0, 0)) & Qt::ItemIsEditable));
}

void tst_datagrid::inPlaceEditWritesRow()
{
    insertStudents(3);
    // Gives every student a grade, so that the Null at the end can come from nothing but the
    // emptied cell.
    Db::exec(QStringLiteral("UPDATE student SET biyelunwenchengji = 70"));
    DataGrid grid;
    QAbstractItemModelTester tester(grid.recordsetModel(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    grid.setColumns({{QStringLiteral("学号"), QStringLiteral("id")},
                     {QStringLiteral("姓名"), QStringLiteral("name")},
                     {QStringLiteral("论文成绩"), QStringLiteral("biyelunwenchengji")},
                     {QStringLiteral("入学时间"), QStringLiteral("ruxueshijian")}});
    const RecordsetPtr rs = openStudents();
    grid.setRecordset(rs);
    grid.setEditable(true);
    RecordsetModel* model = grid.recordsetModel();
    // Row 1 is edited while the set stands on row 0, so the model has to move the set before it
    // writes.
    QVERIFY(model->flags(model->index(1, 1)) & Qt::ItemIsEditable);

    QVERIFY(model->setData(model->index(1, 1), QStringLiteral("李四")));
    QCOMPARE(rs->position(), 1); // the edited row became current
    // Typed text need not be a clean number: the leading space and the unit after it are dropped,
    // and 92.5 is stored.
    QVERIFY(model->setData(model->index(1, 2), QStringLiteral(" 92.5分")));
    QVERIFY(model->setData(model->index(1, 3), QDateTime(QDate(2023, 9, 1), QTime(0, 0))));
    // An edit in a cell is written before setData returns, unlike setField, which waits for Update
    // or a move.
    QVERIFY(!rs->isEditing()); // written at once, nothing left pending

    // The values are read back by key, past the set, to show that they reached the right row of
    // the table.
    const QVariantList key{studentId(1)};
    QCOMPARE(Db::scalar(QStringLiteral("SELECT name FROM student WHERE id = ?"), key).toString(),
             QStringLiteral("李四"));
    QCOMPARE(Db::scalar(QStringLiteral("SELECT biyelunwenchengji FROM student WHERE id = ?"), key)
                 .toDouble(),
             92.5);
    // The table holds the full date and time, while the grid shows 2023-09-01 because the time is
    // midnight.
    QCOMPARE(
        Db::scalar(QStringLiteral("SELECT ruxueshijian FROM student WHERE id = ?"), key).toString(),
        QStringLiteral("2023-09-01 00:00:00"));
    QCOMPARE(model->index(1, 2).data().toString(), QStringLiteral("92.5"));
    QCOMPARE(model->index(1, 3).data().toString(), QStringLiteral("2023-09-01"));

    // An emptied number cell holds Null, not 0.
    QVERIFY(model->setData(model->index(1, 2), QString()));
    QVERIFY(Db::scalar(QStringLiteral("SELECT biyelunwenchengji FROM student WHERE id = ?"), key)
                .isNull());
    // The other rows are untouched.
    QCOMPARE(Db::scalar(QStringLiteral("SELECT name FROM student WHERE id = ?"), {studentId(0)})
                 .toString(),
             QStringLiteral("学生0"));
}

void tst_datagrid::inPlaceEditThroughEditor()
{
    insertStudents(2);
    DataGrid grid;
    grid.setColumns(kStudentColumns);
    const RecordsetPtr rs = openStudents();
    grid.setRecordset(rs);
    grid.setEditable(true);
    grid.resize(600, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));

    // The user clicks the cell and starts typing over it (F2 edits as well).
    const QModelIndex name = grid.recordsetModel()->index(1, 1);
    // The click makes row 1 current first, so that F2 opens the editor there.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(name).center());
    QCOMPARE(rs->position(), 1);
    QTest::keyClick(grid.viewport(), Qt::Key_F2);
    // Item views create their editors as children of the viewport, which is why it is looked up
    // there.
    auto* editor = grid.viewport()->findChild<QLineEdit*>();
    QVERIFY(editor);
    // The committed text replaces the selection; without it the new name would be added to the old
    // one.
    editor->selectAll();
    // Chinese arrives from the input method as committed text.
    QInputMethodEvent typed;
    typed.setCommitString(QStringLiteral("赵六"));
    // Sent straight to the editor, since key events in a test cannot stand for text composed by an
    // input method.
    QApplication::sendEvent(editor, &typed);
    QCOMPARE(editor->text(), QStringLiteral("赵六"));
    QTest::keyClick(editor, Qt::Key_Return);

    // The delegate commits the editor from the event loop.
    QTRY_COMPARE(Db::scalar(QStringLiteral("SELECT name FROM student WHERE id = ?"), {studentId(1)})
                     .toString(),
                 QStringLiteral("赵六"));
    QCOMPARE(name.data().toString(), QStringLiteral("赵六"));
}

void tst_datagrid::editConflictKeepsOtherUsersValue()
{
    insertStudents(2);
    DataGrid grid;
    grid.setColumns(kStudentColumns);
    const RecordsetPtr rs = openStudents();
    grid.setRecordset(rs);
    grid.setEditable(true);
    // Someone else changes the row after the set was read.
    Db::exec(QStringLiteral("UPDATE student SET name = '别人改的' WHERE id = ?"), {studentId(1)});

    const QModelIndex name = grid.recordsetModel()->index(1, 1);
    // False tells the view that the edit was not taken.
    QVERIFY(!grid.recordsetModel()->setData(name, QStringLiteral("我改的")));
    QCOMPARE(Messages::recorded().size(), 1);
    // What happened, in the user's words; the table is for the log only.
    QVERIFY2(Messages::recorded().first().contains(QStringLiteral("已被其他用户修改或删除")) &&
                 !Messages::recorded().first().contains(QStringLiteral("student")),
             qPrintable(Messages::recorded().first()));
    // The update must not overwrite the newer value, so the name written in between is still in
    // the table.
    QCOMPARE(Db::scalar(QStringLiteral("SELECT name FROM student WHERE id = ?"), {studentId(1)})
                 .toString(),
             QStringLiteral("别人改的"));
    // A change left pending would be tried again when the set moves to another row, as
    // userSelectionMovesSet shows.
    QVERIFY(!rs->isEditing());
    // The cell goes back to what the set read, not to the other user's value; that one appears
    // when a new set is read.
    QCOMPARE(name.data().toString(), QStringLiteral("学生1")); // the edit was taken back
}

void tst_datagrid::flagsAndNumbersAndDates()
{
    Db::exec(QStringLiteral("INSERT INTO kaoshijilu (id, kaoshiID, zongdefen, shifouzhengque1) "
                            "VALUES ('J1', 'K1', 7.5, 1)"));
    Db::exec(QStringLiteral(
        "INSERT INTO kaoshichengji (id, studentid, kaoshichengji, kaoshishijian) VALUES "
        "('R1', 'S1', 85.5, '2024-03-01 08:30:05')"));
    DataGrid grid;
    QAbstractItemModelTester tester(grid.recordsetModel(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The same field stands in two columns with different formats, so a format belongs to the
    // column and not to the field: 85.5 shows as 85.5 and as 85.50.
    grid.setColumns(
        {{QStringLiteral("成绩"), QStringLiteral("kaoshichengji")},
         {QStringLiteral("成绩"), QStringLiteral("kaoshichengji"), QStringLiteral("0.00")},
         {QStringLiteral("时间"), QStringLiteral("kaoshishijian")},
         {QStringLiteral("日期"), QStringLiteral("kaoshishijian"), QStringLiteral("yyyy/MM/dd")}});
    grid.setRecordset(OpenRecordset(QStringLiteral("select * from kaoshichengji")));
    RecordsetModel* model = grid.recordsetModel();
    QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("85.5"));
    QCOMPARE(model->index(0, 1).data().toString(), QStringLiteral("85.50"));
    QCOMPARE(model->index(0, 2).data().toString(), QStringLiteral("2024-03-01 08:30:05"));
    QCOMPARE(model->index(0, 3).data().toString(), QStringLiteral("2024/03/01"));
    // Numbers stand at the right edge; the mask leaves the vertical part of the alignment out of
    // the comparison.
    QCOMPARE(Qt::Alignment(model->index(0, 0).data(Qt::TextAlignmentRole).toInt()) & Qt::AlignRight,
             Qt::AlignRight);

    // Flags show as check boxes, and when editing is on a click writes them.
    grid.setRecordset(nullptr);
    // The old set was taken off first, so these columns are not applied to a set that lacks their
    // fields.
    grid.setColumns({{QStringLiteral("得分"), QStringLiteral("zongdefen")},
                     {QStringLiteral("正确1"), QStringLiteral("shifouzhengque1")}});
    grid.setRecordset(OpenRecordset(QStringLiteral("select * from kaoshijilu")));
    QCOMPARE(model->index(0, 1).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    // While editing is off the box shows the flag but cannot be clicked.
    QVERIFY(!(model->flags(model->index(0, 1)) & Qt::ItemIsUserCheckable));
    grid.setEditable(true);
    QVERIFY(model->flags(model->index(0, 1)) & Qt::ItemIsUserCheckable);
    QVERIFY(model->setData(model->index(0, 1), int(Qt::Unchecked), Qt::CheckStateRole));
    // The click is stored as 0 at once, without a separate call to Update.
    QCOMPARE(Db::scalar(QStringLiteral("SELECT shifouzhengque1 FROM kaoshijilu")).toInt(), 0);
    QCOMPARE(model->index(0, 1).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
}

void tst_datagrid::longBinaryNeverFetched()
{
    // Enough rows for the window to show a small part of them; with 2048 bytes each, the photos
    // come to about 20 MB.
    constexpr int kRows = 10000;
    const QByteArray photo(2048, 'x');
    {
        Db::Transaction t;
        for (int i = 0; i < kRows; ++i)
            Db::exec(QStringLiteral("INSERT INTO student (id, name, picture) VALUES (?, ?, ?)"),
                     {studentId(i), QStringLiteral("学生%1").arg(i), photo});
        t.commit();
    }
    // Opened before the log starts, so the log below holds what the grid causes and not what
    // opening the set needs.
    const RecordsetPtr rs = openStudents();
    QCOMPARE(rs->RecordCount(), kRows);

    StatementLog log;
    DataGrid grid;
    grid.setRecordset(rs); // one column per field: the photo is not among them
    grid.resize(900, 500);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    // grab() paints the grid into an image, which makes it ask the model for the cells in view.
    QVERIFY(!grid.grab().isNull());
    // Scrolls to the end and paints again, so that rows not read so far are fetched under the log
    // too.
    grid.verticalScrollBar()->setValue(grid.verticalScrollBar()->maximum());
    QVERIFY(!grid.grab().isNull());
    rs->moveTo(kRows - 1);
    QCOMPARE(grid.currentRow(), kRows - 1);

    // A window that names the photo in a designed column gets an empty column.
    grid.setColumns({{QStringLiteral("学号"), QStringLiteral("id")},
                     {QStringLiteral("照片"), QStringLiteral("picture")}});
    QVERIFY(!grid.grab().isNull());
    const RecordsetModel* model = grid.recordsetModel();
    // Asks directly for the roles a view may use, as painting need not touch them all. A step of
    // 97 tests 104 of the 10000 rows, from 0 to 9991, for each role.
    for (int role :
         {int(Qt::DisplayRole), int(Qt::EditRole), int(Qt::ToolTipRole), int(Qt::CheckStateRole)})
        for (int row = 0; row < kRows; row += 97)
            QVERIFY(!model->index(row, 1).data(role).isValid());
    // The id column beside it still has its text, so the empty photo column is not the result of a
    // broken model.
    QCOMPARE(model->index(42, 0).data().toString(), studentId(42));

    // Compared with an empty list rather than by size, so a failure can show the statements found.
    QCOMPARE(log.mentioning(QStringLiteral("picture")), QStringList());

    // The log does see a fetch when a window reads the photo itself.
    QCOMPARE(rs->Fields(QStringLiteral("picture")).toByteArray(), photo);
    // Without this check an empty log could also mean that the trace was not working. One
    // statement is expected for one photo.
    QCOMPARE(log.mentioning(QStringLiteral("picture")).size(), 1);
}

void tst_datagrid::tabLeavesArrowsMove()
{
    insertStudents(3);
    QWidget window;
    // The layout holds a second widget, because Tab needs somewhere to go when it leaves the grid.
    auto* grid = new DataGrid(&window);
    auto* next = new QLineEdit(&window);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(grid);
    layout->addWidget(next);
    grid->setColumns(kStudentColumns);
    const RecordsetPtr rs = openStudents();
    grid->setRecordset(rs);
    window.show();
    QApplication::setActiveWindow(&window);
    // Focus and Tab work in an active window, so the keys must wait for that.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Down);
    QCOMPARE(rs->position(), 1);
    QTest::keyClick(grid, Qt::Key_Right);
    // Right moves between the cells of a row, so the set stays on row 1.
    QCOMPARE(rs->position(), 1);
    // One Tab leaves the list, from whatever cell.
    QTest::keyClick(grid, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), next);
    QTest::keyClick(next, Qt::Key_Tab, Qt::ShiftModifier);
    // Shift+Tab leads back in one step as well, so the grid is a single stop in the tab order.
    QCOMPARE(QApplication::focusWidget(), grid);
}

void tst_datagrid::columnsFitRowsAddedAndChanged()
{
    DataGrid grid;
    grid.setColumns({{QStringLiteral("学号"), QStringLiteral("id")},
                     {QStringLiteral("生日"), QStringLiteral("shengri")},
                     {QStringLiteral("姓名"), QStringLiteral("name")}});
    // Starting from an empty set, the widths first follow the headings, so the row added later has
    // to widen the columns itself.
    const RecordsetPtr rs = openStudents(); // no rows yet: headings only
    grid.setRecordset(rs);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    rs->AddNew();
    // The id of 18 digits is much wider than its heading of two characters.
    rs->setField(QStringLiteral("id"), QStringLiteral("200000000000000001"));
    rs->setField(QStringLiteral("shengri"), QDateTime(QDate(2012, 5, 6), QTime(8, 30)));
    rs->setField(QStringLiteral("name"), QStringLiteral("欧阳明"));
    rs->Update();
    // Bold text is the wider case, so a column that fits it also fits the normal font.
    QFont bold = grid.font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    // Every cell's text fits its column, in bold as well (the selected row).
    for (int c = 0; c < 3; ++c) {
        const QString text = grid.model()->index(0, c).data().toString();
        // Strictly wider, as a column exactly as wide as its text would leave no room for the
        // cell's margins.
        QVERIFY2(grid.columnWidth(c) > metrics.horizontalAdvance(text), qPrintable(text));
    }
    // Changes a row that is already shown, so the width has to follow a change of data and not
    // just an inserted row.
    rs->setField(QStringLiteral("name"), QStringLiteral("欧阳明明明明明明明明"));
    rs->Update();
    const QString longer = grid.model()->index(0, 2).data().toString();
    QVERIFY(grid.columnWidth(2) > metrics.horizontalAdvance(longer));
}

void tst_datagrid::rereadKeepsCurrentRowAndScroll()
{
    insertStudents(200);
    DataGrid grid;
    grid.setColumns(kStudentColumns);
    // No pointer to the set is kept here; the test asks the grid for it, since reread() is given
    // another one.
    grid.setRecordset(openStudents());
    grid.resize(400, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    // Row 150 of 200 lies far below a window 300 pixels high, so the grid has to scroll to show
    // it.
    grid.recordset()->moveTo(150);
    const int scrolled = grid.verticalScrollBar()->value();
    // At 0 the comparison after the reread would prove nothing, since a grid that jumped to the
    // top would also give 0.
    QVERIFY(scrolled > 0);
    // Changes the table behind the set, so the new name at the end shows that the grid displays
    // the rows read again.
    Db::exec(QStringLiteral("update student set name = '改过' where id = ?"), {studentId(150)});

    grid.reread(openStudents());
    // The current row and the scroll position are checked apart, because selecting row 150 again
    // could still scroll it to another place in the window.
    QCOMPARE(grid.currentRow(), 150);
    QCOMPARE(grid.recordset()->position(), 150);
    QCOMPARE(grid.verticalScrollBar()->value(), scrolled);
    QCOMPARE(grid.model()->index(150, 1).data().toString(), QStringLiteral("改过"));
}

// Widgets need a QApplication, which this macro creates before it runs the tests.
QTEST_MAIN(tst_datagrid)
#include "tst_datagrid.moc"
