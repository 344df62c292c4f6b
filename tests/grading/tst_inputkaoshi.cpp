// Results of exams held on paper typed in as a teacher types them: the row
// written, the units added, the subject picked from the exam name, the
// student's name looked up, deleting after asking.
#include "GradingFixture.h"
#include "TestDatabase.h"
#include "Typing.h"

#include "common/ui/DataGrid.h"
#include "common/ui/DatePicker.h"
#include "common/util/Clock.h"
#include "common/util/Messages.h"
#include "examadmin/grading/ManualResult.h"
#include "examadmin/grading/inputkaoshi.h"
#include "examadmin/shell/AdminWindows.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

using namespace GradingFixture;
using ExamFixture::count;

// Drives the window for typing in results with key and mouse events, then checks both its widgets
// and the rows that reach the database. The tests run between init(), which sets up a database
// with one student, three subjects and one unit under a fixed clock, and cleanup(), which closes
// the windows before that database goes. They get the window from openWindow() and fill its fields
// through type(); a click on Command1 saves and a click on Command3 deletes. What the window asks
// or reports is read back from Messages, and answers to its questions are queued before the click
// that raises them.
class tst_inputkaoshi : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void opensEmptyWithItsLists();
    void savesARowAndKeepsTheExamFields();
    void unitRows_data();
    void unitRows();
    void scoreText_data();
    void scoreText();
    void subjectFromExamName_data();
    void subjectFromExamName();
    void nameLookedUpWhenLeavingTheNumber();
    void studentEditorHandsOverItsStudent();
    void deletesOnlyTheResultAfterAsking();
    void saveThatFailedHalfWaySavesWhenTriedAgain();

private:
    inputkaoshi* openWindow();
    static void type(QWidget* field, const QString& text);
    static int units(const QString& name);

    // Made in init() and reset in cleanup(), so no test sees the rows of the one before.
    std::unique_ptr<TestDatabase> m_db;
};

// Qt Test calls this before each test function and again before each data row, so counts such as
// the one in unitRows() start from the same tables.
void tst_inputkaoshi::init()
{
    m_db = std::make_unique<TestDatabase>();
    Messages::startRecording();
    // The date field opens on this day, which opensEmptyWithItsLists() compares with.
    Clock::setFixedTime(QDateTime(QDate(2024, 6, 20), QTime(9, 30)));
    addStudent(QStringLiteral("s1"), QStringLiteral("王小明"), QStringLiteral("初二"),
               QStringLiteral("3班"));
    // Order and overlap both matter here: 语文 comes first and is the choice the window opens with,
    // and 数学 is contained in 数学竞赛, so one exam name can match two subjects.
    Db::exec(QStringLiteral("insert into kebie (id, kebiemingcheng) values ('k1', '语文'), "
                            "('k2', '数学'), ('k3', '数学竞赛')"));
    // The only known unit, so both unit fields open with it. Its id lets unitRows() tell it from
    // units added by a save.
    Db::exec(QStringLiteral("insert into danwei (id, danweimingcheng) values ('d1', '教育局')"));
}

void tst_inputkaoshi::cleanup()
{
    // The windows go first, while the database they work on still exists.
    closeWindows();
    m_db.reset();
}

// The cast is unchecked and relies on the factory passed here making an inputkaoshi.
inputkaoshi* tst_inputkaoshi::openWindow()
{
    auto* w = static_cast<inputkaoshi*>(
        AdminWindows::open(QStringLiteral("inputkaoshi"),
                           [](QWidget* parent) -> QWidget* { return new inputkaoshi(parent); }));
    // Several tests compare QApplication::focusWidget(), which is null while the application has
    // no active window.
    w->activateWindow();
    QApplication::setActiveWindow(w);
    return w;
}

// Replaces a field's text as typed; an editable list types into its line.
void tst_inputkaoshi::type(QWidget* field, const QString& text)
{
    // The list has to be tried before the line edit, because field is replaced by the list's line
    // and then handled below as a QLineEdit. A list that is not editable has no line, so it must
    // not be passed in.
    if (auto* list = qobject_cast<QComboBox*>(field))
        field = list->lineEdit();
    if (auto* line = qobject_cast<QLineEdit*>(field)) {
        line->selectAll();
        // Deleting the selection separately matters when text is empty: with no keys to follow,
        // the old content would otherwise stay, such as the 教育局 that the unit fields open with.
        QTest::keyClick(line, Qt::Key_Backspace);
    } else if (auto* box = qobject_cast<QPlainTextEdit*>(field)) {
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Backspace);
    }
    typeText(field, text);
}

int tst_inputkaoshi::units(const QString& name)
{
    return value(QStringLiteral("select count(*) from danwei where danweimingcheng = ?"), {name})
        .toInt();
}

void tst_inputkaoshi::opensEmptyWithItsLists()
{
    inputkaoshi* w = openWindow();
    // Watches the grid's model for as long as this function runs and reports inconsistencies in
    // what it tells its views.
    QAbstractItemModelTester tester(w->DataGrid1->model());
    QCOMPARE(w->windowTitle(), QStringLiteral("输入考试成绩"));
    QCOMPARE(w->DataGrid1->model()->rowCount(), 0);
    QCOMPARE(w->DataGrid1->model()->columnCount(), 16);
    QCOMPARE(w->kaoshikemu->currentText(), QStringLiteral("语文"));
    QCOMPARE(w->kaoshifaqidanwei->currentText(), QStringLiteral("教育局"));
    QCOMPARE(w->kaoshizhixingdanwei->currentText(), QStringLiteral("教育局"));
    QCOMPARE(w->kaoshijibie->currentText(), QString());
    QCOMPARE(w->kaoshijibie->count(), 8);
    QVERIFY(w->kaoshileixing->count() > 0);
    QCOMPARE(w->kaoshishijian->value(), QDate(2024, 6, 20));
    QVERIFY(w->myname->isReadOnly());

    // Tab walks the fields in their order.
    QList<QWidget*> walked;
    w->studentid->setFocus();
    // The date takes a Tab per part (year, month, day) before it lets go.
    for (int i = 0; i < 14 && walked.size() < 10; ++i) {
        // Ten fields plus two repeats for the date bring the last field in round 12. The limit of
        // 14 ends the walk if the focus gets stuck.
        QWidget* focus = QApplication::focusWidget();
        // If the focus is on a child of a list, the list itself is noted, since that is what the
        // expected order names.
        if (focus && qobject_cast<QComboBox*>(focus->parentWidget()))
            focus = focus->parentWidget();
        // Only a change of focus is noted, so the three rounds spent on the date count as one
        // field.
        if (walked.isEmpty() || walked.last() != focus)
            walked << focus;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    const QList<QWidget*> expected{w->studentid,           w->shitimiaoshu,        w->kaoshikemu,
                                   w->kaoshifaqidanwei,    w->kaoshizhixingdanwei, w->kaoshijibie,
                                   w->kaoshileixing,       w->kaoshishijian,       w->kaoshichengji,
                                   w->kaoshichengjipaiming};
    QCOMPARE(walked, expected);
}

void tst_inputkaoshi::savesARowAndKeepsTheExamFields()
{
    inputkaoshi* w = openWindow();
    type(w->studentid, QStringLiteral("s1"));
    type(w->shitimiaoshu, QStringLiteral("期末考试"));
    type(w->kaoshijibie, QStringLiteral("市级"));
    // A day other than the fixed clock's, so the stored date can only have come from the field.
    w->kaoshishijian->setValue(QDate(2024, 6, 18));
    type(w->kaoshichengji, QStringLiteral("88"));
    type(w->kaoshichengjipaiming, QStringLiteral("3"));
    type(w->kaoshishuoming, QStringLiteral("笔试"));
    QTest::mouseClick(w->Command1, Qt::LeftButton);

    QCOMPARE(w->DataGrid1->model()->rowCount(), 1);
    QCOMPARE(count(QStringLiteral("kaoshichengji")), 1);
    const QString row = QStringLiteral("select %1 from kaoshichengji");
    QCOMPARE(value(row.arg(QStringLiteral("studentid"))).toString(), QStringLiteral("s1"));
    QCOMPARE(value(row.arg(QStringLiteral("shitimuluid"))).toString(), QString());
    // A null also turns into an empty string, so the line above would accept one. This check tells
    // that an empty text is stored and not a null.
    QVERIFY(!value(row.arg(QStringLiteral("shitimuluid"))).isNull());
    QCOMPARE(value(row.arg(QStringLiteral("shitimiaoshu"))).toString(), QStringLiteral("期末考试"));
    QCOMPARE(value(row.arg(QStringLiteral("kaoshijibie"))).toString(), QStringLiteral("市级"));
    QCOMPARE(value(row.arg(QStringLiteral("kaoshikemu"))).toString(), QStringLiteral("语文"));
    QCOMPARE(value(row.arg(QStringLiteral("kaoshichengji"))).toDouble(), 88.0);
    QCOMPARE(value(row.arg(QStringLiteral("kaoshichengjipaiming"))).toDouble(), 3.0);
    QCOMPARE(value(row.arg(QStringLiteral("kaoshishuoming"))).toString(), QStringLiteral("笔试"));
    // The field holds only a day; it is stored as text with midnight as its time.
    QCOMPARE(value(row.arg(QStringLiteral("kaoshishijian"))).toString(),
             QStringLiteral("2024-06-18 00:00:00"));
    // The grade and class are the student row's.
    QCOMPARE(value(row.arg(QStringLiteral("kaoshirennianji"))).toString(), QStringLiteral("初二"));
    QCOMPARE(value(row.arg(QStringLiteral("kaoshirenbanji"))).toString(), QStringLiteral("3班"));
    // Unlike the grade and class, this column is left null by a save from this window.
    QVERIFY(value(row.arg(QStringLiteral("shifoupingjuan"))).isNull());

    // Ready for the next student of the same exam.
    QCOMPARE(w->studentid->text(), QString());
    // Only the student's own fields are cleared. The exam's fields and even the score stay, so the
    // next save needs no more than a new number.
    QCOMPARE(w->myname->text(), QString());
    QCOMPARE(QApplication::focusWidget(), w->studentid);
    QCOMPARE(w->shitimiaoshu->text(), QStringLiteral("期末考试"));
    QCOMPARE(w->kaoshichengji->text(), QStringLiteral("88"));
    QCOMPARE(w->kaoshijibie->currentText(), QStringLiteral("市级"));

    // A number that matches no student is stored as typed, without grade
    // or class.
    type(w->studentid, QStringLiteral("nobody"));
    QTest::mouseClick(w->Command1, Qt::LeftButton);
    QCOMPARE(count(QStringLiteral("kaoshichengji")), 2);
    // The comparison with an empty string holds for a null grade as well as an empty one.
    QCOMPARE(value(QStringLiteral("select kaoshirennianji from kaoshichengji where studentid = "
                                  "'nobody'"))
                 .toString(),
             QString());
    // Neither save asked or reported anything, not even the one with the unknown number.
    QCOMPARE(Messages::recorded(), QStringList());
}

// The first two columns are typed into the two unit fields, and saves is how often that same input
// is saved. The names in added may stand in any order, because unitRows() sorts them.
void tst_inputkaoshi::unitRows_data()
{
    QTest::addColumn<QString>("organising");
    QTest::addColumn<QString>("executing");
    QTest::addColumn<int>("saves");
    QTest::addColumn<QStringList>("added"); // danweimingcheng of the new rows

    QTest::newRow("one new unit in both fields adds one row")
        << QStringLiteral("第一中学") << QStringLiteral("第一中学") << 1
        << QStringList{QStringLiteral("第一中学")};
    QTest::newRow("saving again adds none")
        << QStringLiteral("第一中学") << QStringLiteral("教育局") << 2
        << QStringList{QStringLiteral("第一中学")};
    QTest::newRow("two new units")
        << QStringLiteral("教研室") << QStringLiteral("第二中学") << 1
        << QStringList{QStringLiteral("教研室"), QStringLiteral("第二中学")};
    // The blanks are ignored only for the lookup: unitRows() also checks that the result row keeps
    // the organising unit as typed, blanks included.
    QTest::newRow("blanks around a known name: looked up trimmed, nothing added")
        << QStringLiteral(" 教育局 ") << QStringLiteral("教育局") << 1 << QStringList{};
    // The lookup uses 第三中学 but the row holds the name with its leading blank, so the second save
    // does not find what the first one added. Two saves therefore give two rows.
    QTest::newRow("blanks around a new name: stored with them, added on every save")
        << QStringLiteral(" 第三中学") << QStringLiteral("教育局") << 2
        << QStringList{QStringLiteral(" 第三中学"), QStringLiteral(" 第三中学")};
    QTest::newRow("empty names add nothing")
        << QString() << QStringLiteral("  ") << 1 << QStringList{};
}

void tst_inputkaoshi::unitRows()
{
    QFETCH(QString, organising);
    QFETCH(QString, executing);
    QFETCH(int, saves);
    QFETCH(QStringList, added);

    inputkaoshi* w = openWindow();
    for (int i = 0; i < saves; ++i) {
        // The number has to be typed again in each round because a successful save clears it.
        type(w->studentid, QStringLiteral("s1"));
        type(w->kaoshifaqidanwei, organising);
        type(w->kaoshizhixingdanwei, executing);
        QTest::mouseClick(w->Command1, Qt::LeftButton);
    }
    QCOMPARE(count(QStringLiteral("kaoshichengji")), saves);
    // With two saves this reads just one of the rows, which is enough as both were saved from the
    // same input.
    QCOMPARE(value(QStringLiteral("select kaoshifaqidanwei from kaoshichengji")).toString(),
             organising);
    QStringList names;
    QSqlQuery q(Db::SharedConnection());
    QVERIFY(q.exec(QStringLiteral("select danweimingcheng from danwei where id <> 'd1' order by "
                                  "danweimingcheng")));
    while (q.next())
        names << q.value(0).toString();
    added.sort();
    QCOMPARE(names, added);
    // The lists of the open window show new units only when it opens again.
    QCOMPARE(w->kaoshifaqidanwei->count(), 1);
}

void tst_inputkaoshi::scoreText_data()
{
    // The number at the start of the text counts: leading blanks are skipped and what follows is
    // dropped, so the text with 90分 gives 90. Text that does not start with a number gives 0 and
    // does not stop the save.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("stored");
    QTest::newRow("decimal") << QStringLiteral("85.5") << 85.5;
    QTest::newRow("Chinese numerals read 0") << QStringLiteral("八十") << 0.0;
    QTest::newRow("leading blanks and a unit") << QStringLiteral("  90分") << 90.0;
    QTest::newRow("empty") << QString() << 0.0;
    QTest::newRow("negative") << QStringLiteral("-5") << -5.0;
}

void tst_inputkaoshi::scoreText()
{
    QFETCH(QString, typed);
    QFETCH(double, stored);
    inputkaoshi* w = openWindow();
    type(w->studentid, QStringLiteral("s1"));
    type(w->kaoshichengji, typed);
    QTest::mouseClick(w->Command1, Qt::LeftButton);
    QCOMPARE(value(QStringLiteral("select kaoshichengji from kaoshichengji")).toDouble(), stored);
}

void tst_inputkaoshi::subjectFromExamName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("subject");
    QTest::newRow("subject inside the name")
        << QStringLiteral("期末数学考试") << QStringLiteral("数学");
    // This name contains both 数学 and 数学竞赛, at positions 1 and 2 of the list. The later position
    // wins, which here is also the longer and closer match.
    QTest::newRow("the last matching entry wins")
        << QStringLiteral("数学竞赛初赛") << QStringLiteral("数学竞赛");
    // Nothing matches, so the choice stays at position 0, where the window opened.
    QTest::newRow("no subject leaves the choice")
        << QStringLiteral("期末考试") << QStringLiteral("语文");
}

void tst_inputkaoshi::subjectFromExamName()
{
    QFETCH(QString, name);
    QFETCH(QString, subject);
    inputkaoshi* w = openWindow();
    // The subject must follow from the typing alone: no Tab and no save comes before the check.
    type(w->shitimiaoshu, name);
    QCOMPARE(w->kaoshikemu->currentText(), subject);
    // The logic alone, with the choice kept when nothing matches.
    const QStringList subjects{QStringLiteral("语文"), QStringLiteral("数学"),
                               QStringLiteral("数学竞赛")};
    // subjectFor() gives a position in the list, and its last argument is the position to keep
    // when nothing matches. value() turns a position outside the list into an empty string, so a
    // wrong one fails the comparison instead of reading past the end.
    QCOMPARE(subjects.value(ManualResult::subjectFor(name, subjects, 0)), subject);
}

void tst_inputkaoshi::nameLookedUpWhenLeavingTheNumber()
{
    inputkaoshi* w = openWindow();
    w->studentid->setFocus();
    typeText(w->studentid, QStringLiteral(" s1 "));
    // Leaving the field triggers the lookup. The blanks typed around s1 do not prevent the match,
    // and the focus still moves on to the exam name.
    QTest::keyClick(w->studentid, Qt::Key_Tab);
    QCOMPARE(w->myname->text(), QStringLiteral("王小明"));
    QCOMPARE(QApplication::focusWidget(), w->shitimiaoshu);
    // An unknown number changes nothing.
    w->studentid->setFocus();
    type(w->studentid, QStringLiteral("s9"));
    QTest::keyClick(w->studentid, Qt::Key_Tab);
    QCOMPARE(w->myname->text(), QStringLiteral("王小明"));
}

void tst_inputkaoshi::studentEditorHandsOverItsStudent()
{
    Result earlier;
    earlier.id = QStringLiteral("R1");
    // Left empty, as it is in results saved from this window.
    earlier.shitimuluid = QString();
    addResult(earlier);
    inputkaoshi* w = openWindow();
    // The grade and class differ on purpose from the 初二 and 3班 that init() stored for s1, so the
    // last check can tell which of the two sources was saved. The call also fills the grid, so R1
    // is listed before anything is saved.
    w->MyConndb(QStringLiteral("s1"), QStringLiteral("王小明"), QStringLiteral("初三"),
                QStringLiteral("5班"));
    QCOMPARE(w->DataGrid1->model()->rowCount(), 1);
    QCOMPARE(QApplication::focusWidget(), w->kaoshikemu);
    // The score doubles as the key by which the query below finds the new row.
    type(w->kaoshichengji, QStringLiteral("77"));
    QTest::mouseClick(w->Command1, Qt::LeftButton);
    QCOMPARE(w->DataGrid1->model()->rowCount(), 2);
    // The editor's grade and class, not the student row's.
    QCOMPARE(value(QStringLiteral("select kaoshirennianji || kaoshirenbanji from kaoshichengji "
                                  "where kaoshichengji = 77"))
                 .toString(),
             QStringLiteral("初三5班"));
}

void tst_inputkaoshi::deletesOnlyTheResultAfterAsking()
{
    Result online;
    online.id = QStringLiteral("E1");
    addResult(online);
    // An answer belonging to the result, there to show that deleting the result leaves it alone.
    addAnswer(QStringLiteral("E1"), Answer{QStringLiteral("q1")});
    inputkaoshi* w = openWindow();
    w->MyConndb(QStringLiteral("s1"), QStringLiteral("王小明"), QString(), QString());
    // Queued before the click, because the question is asked and answered while the click is being
    // handled.
    Messages::setNextAnswers({false});
    QTest::mouseClick(w->Command3, Qt::LeftButton);
    QCOMPARE(Messages::recorded(), QStringList{QStringLiteral("您确认删除当前纪录吗？")});
    QCOMPARE(count(QStringLiteral("kaoshichengji")), 1);
    Messages::setNextAnswers({true});
    QTest::mouseClick(w->Command3, Qt::LeftButton);
    QCOMPARE(count(QStringLiteral("kaoshichengji")), 0);
    // The answer row of E1 is still there: only the row in kaoshichengji was deleted.
    QCOMPARE(count(QStringLiteral("kaoshijilu")), 1);
    QCOMPARE(w->DataGrid1->model()->rowCount(), 0);
    // An empty list asks nothing.
    Messages::clearRecorded();
    // No answer is queued this time, as no question is expected.
    QTest::mouseClick(w->Command3, Qt::LeftButton);
    QCOMPARE(Messages::recorded(), QStringList());
}

void tst_inputkaoshi::saveThatFailedHalfWaySavesWhenTriedAgain()
{
    // The result row is written, then the new unit is refused: the list
    // keeps no row the database does not hold, and the same input saves
    // once the database takes it.
    inputkaoshi* w = openWindow();
    type(w->studentid, QStringLiteral("s1"));
    type(w->shitimiaoshu, QStringLiteral("期末考试"));
    // Only this field gets a new name; the organising unit stays at the known 教育局. The save thus
    // needs a single insert into danwei, which is the one refused below.
    type(w->kaoshizhixingdanwei, QStringLiteral("第二中学"));
    type(w->kaoshichengji, QStringLiteral("88"));
    TestDatabase::refuseWrites(QStringLiteral("refuse"), QStringLiteral("INSERT"),
                               QStringLiteral("danwei"));
    QTest::mouseClick(w->Command1, Qt::LeftButton);
    QCOMPARE(Messages::recorded().size(), 1);
    // The result row does not outlive the refused unit: both are kept or neither is.
    QCOMPARE(count(QStringLiteral("kaoshichengji")), 0);
    QCOMPARE(w->DataGrid1->model()->rowCount(), 0);
    // A successful save would have cleared the number. It stays after a failure, so the second
    // click can save without any retyping.
    QCOMPARE(w->studentid->text(), QStringLiteral("s1"));

    TestDatabase::allowWrites(QStringLiteral("refuse"), QStringLiteral("danwei"));
    Messages::clearRecorded();
    QTest::mouseClick(w->Command1, Qt::LeftButton);
    QCOMPARE(Messages::recorded(), QStringList());
    QCOMPARE(count(QStringLiteral("kaoshichengji")), 1);
    // One row and not two: the failed attempt left nothing behind in the list, just as the count
    // above shows for the database.
    QCOMPARE(w->DataGrid1->model()->rowCount(), 1);
    QCOMPARE(units(QStringLiteral("第二中学")), 1);
}

// The windows need a full QApplication, which QTEST_MAIN creates in a program built with Qt
// Widgets.
QTEST_MAIN(tst_inputkaoshi)
#include "tst_inputkaoshi.moc"
