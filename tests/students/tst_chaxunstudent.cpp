// The student query through its window: the criteria and their boxes, the
// statement they make, opening and deleting a student, the bulk changes
// through the prompt window, the list report, the workbook export, and the
// roster import window.
#include "StudentTestSupport.h"
#include "TestDatabase.h"
#include "shell/ShellTestSupport.h"

#include "common/ui/DataGrid.h"
#include "common/ui/FileDialogs.h"
#include "common/ui/ReportPreview.h"
#include "common/util/Clock.h"
#include "common/util/Messages.h"
#include "examadmin/shell/AdminWindows.h"
#include "examadmin/students/chaxunstudent.h"
#include "examadmin/students/daoruxuesheng.h"
#include "examadmin/students/inputstudent.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStringEncoder>
#include <QTableWidget>

using namespace StudentTest;

// Drives the query window and the roster import window with mouse and key events, then compares
// the messages, the database rows, the grid and the written files with what is expected. Tests
// first store their students and open a window. Where a step needs a file name, a yes/no answer or
// a reply to the prompt window, that is set up before the click that uses it, since the results
// are checked as soon as the click returns. Database, message recording and fixed clock are shared
// state, set up in init() and undone in cleanup().
class tst_chaxunstudent : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init() and cleanup() around every data row as well as every plain test, so the
    // six rows of bulkChange each start from a new database.
    void initTestCase();
    void init();
    void cleanup();

    void freshWindowTicksTheListCriteria_data();
    void freshWindowTicksTheListCriteria();
    void freshWindowQueriedAtOnce();
    void typingANameTicksItsBox();
    void noCriterionTicked();
    void gridColumns();
    void openingAStudent();
    void deletingAStudent();
    void bulkChange_data();
    void bulkChange();
    void bulkChangeOfStatusOffersTheList();
    void bulkChangeOnAnEmptyResult();
    void listReportRepeatsTheQuery();
    void exportWorkbook();
    void importRefusesUntilTheBadRowIsGone();
    void importGbkFile();
    void importClashNamesTheStudentNumber_data();
    void importClashNamesTheStudentNumber();

private:
    // The window returned stays owned by m_window. The pointer is valid until cleanup() or until
    // the next openQuery() replaces the window.
    chaxunstudent* openQuery();
    void addLists();
    // Ticks only the boxes named.
    void tickOnly(chaxunstudent* w, const QList<QCheckBox*>& boxes);
    // No row has the index -1, so the default makes a file without a bad birthday.
    QString csvOf(int rows, int badRow = -1);

    // Declared before m_window because members are destroyed in reverse order: the window goes
    // first, as it also does in cleanup().
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<chaxunstudent> m_window;
};

// A QFAIL in here keeps Qt Test from running the tests at all, so a missing tool is reported once
// and not as a row of puzzling text mismatches.
void tst_chaxunstudent::initTestCase()
{
    REQUIRE_TOOL("pdftotext");
    REQUIRE_TOOL("unzip");
}

// The database has to exist before a window is made. The clock is held at 9 March 2026 because the
// tests expect 2026 as the entry year a new window offers; with the real clock they would fail in
// other years.
void tst_chaxunstudent::init()
{
    m_db = std::make_unique<TestDatabase>();
    Messages::startRecording();
    Clock::setFixedTime(QDateTime(QDate(2026, 3, 9), QTime(10, 0)));
}

// The query window is destroyed while its database still exists. An editor opened from it is not
// covered by m_window, so it is looked up by name and deleted here; otherwise the next test could
// find it. This runs after failed tests too, so nothing here may rely on how far a test got.
void tst_chaxunstudent::cleanup()
{
    m_window.reset();
    if (QWidget* editor = AdminWindows::find(QStringLiteral("inputstudent")))
        delete editor;
    Messages::stopRecording();
    Clock::useRealClock();
    m_db.reset();
}

// Fills the grade and class lists. Call it before openQuery(), because the tests look at the boxes
// as they stand when the window opens.
void tst_chaxunstudent::addLists()
{
    for (const char* n : {"初一", "初二", "初三"})
        addListRow(QStringLiteral("nianji"), QStringLiteral("nianjimingcheng"),
                   QString::fromUtf8(n));
    for (const char* n : {"1班", "2班"})
        addListRow(QStringLiteral("banji"), QStringLiteral("banjimingcheng"), QString::fromUtf8(n));
}

chaxunstudent* tst_chaxunstudent::openQuery()
{
    m_window = std::make_unique<chaxunstudent>();
    m_window->resize(900, 400);
    m_window->show();
    // Watches the grid's model for the rest of the test and reports a broken model rule, such as a
    // wrong row signal, as a test failure. The window is its parent, so it is deleted with the
    // window.
    new QAbstractItemModelTester(m_window->DataGrid1->model(),
                                 QAbstractItemModelTester::FailureReportingMode::QtTest,
                                 m_window.get());
    return m_window.get();
}

// Sets all six boxes and not just the named ones, because a new window opens with some already
// ticked. An empty list therefore clears them all.
void tst_chaxunstudent::tickOnly(chaxunstudent* w, const QList<QCheckBox*>& boxes)
{
    for (QCheckBox* b : {w->xuehaoCheck, w->nameCheck, w->nianjiCheck, w->banjiCheck,
                         w->ruxueshijianCheck, w->dangqianzhuangtaiCheck})
        b->setChecked(boxes.contains(b));
}

void tst_chaxunstudent::freshWindowTicksTheListCriteria_data()
{
    QTest::addColumn<bool>("withLists");
    QTest::newRow("lists with rows") << true;
    QTest::newRow("grades and classes empty") << false;
}

// The grade and class boxes start ticked exactly when their lists have rows, so an empty list does
// not become a criterion. The entry year and status boxes are ticked in both cases, and the number
// and name boxes in neither.
void tst_chaxunstudent::freshWindowTicksTheListCriteria()
{
    QFETCH(bool, withLists);
    if (withLists)
        addLists();
    chaxunstudent* w = openQuery();
    QCOMPARE(w->windowTitle(), QStringLiteral("查询学生"));
    QVERIFY(!w->xuehaoCheck->isChecked());
    QVERIFY(!w->nameCheck->isChecked());
    QCOMPARE(w->nianjiCheck->isChecked(), withLists);
    QCOMPARE(w->banjiCheck->isChecked(), withLists);
    QVERIFY(w->ruxueshijianCheck->isChecked());
    QCOMPARE(w->ruxueshijian->text(), QStringLiteral("2026"));
    // The delivered status list has rows.
    QVERIFY(w->dangqianzhuangtai->count() > 0);
    QVERIFY(w->dangqianzhuangtaiCheck->isChecked());
    QVERIFY(w->baobiaobiaoti->text().isEmpty());
    QCOMPARE(w->DataGrid1->model()->rowCount(), 0);
}

// A1 meets all four criteria, and each of the others misses exactly one: A2 the class, A3 the
// entry year, A4 the grade. If one criterion were dropped from the statement, its student would
// show up beside A1.
void tst_chaxunstudent::freshWindowQueriedAtOnce()
{
    addLists();
    // The status with the lowest id is the one the new window is expected to have selected, so the
    // students are stored with it.
    const QString status =
        Db::scalar(QStringLiteral("select zhuangtaimingcheng from zhuangtaifenlei order by id"))
            .toString();
    addStudent(QStringLiteral("A1"), QStringLiteral("甲"), QStringLiteral("初一"),
               QStringLiteral("1班"), status, QStringLiteral("2026-09-01 00:00:00"));
    addStudent(QStringLiteral("A2"), QStringLiteral("乙"), QStringLiteral("初一"),
               QStringLiteral("2班"), status, QStringLiteral("2026-09-01 00:00:00"));
    addStudent(QStringLiteral("A3"), QStringLiteral("丙"), QStringLiteral("初一"),
               QStringLiteral("1班"), status, QStringLiteral("2025-09-01 00:00:00"));
    addStudent(QStringLiteral("A4"), QStringLiteral("丁"), QStringLiteral("初二"),
               QStringLiteral("1班"), status, QStringLiteral("2026-09-01 00:00:00"));
    chaxunstudent* w = openQuery();
    QTest::mouseClick(w->chaxun, Qt::LeftButton);
    QCOMPARE(ShellTest::gridColumnTexts(w->DataGrid1, 0), QStringList{QStringLiteral("A1")});
    // The order of the values is part of the check, as they are bound by position. Grade and class
    // are compared whole, while year and status are searched for as part of the text: %2026% finds
    // 2026-09-01 00:00:00.
    QCOMPARE(w->SQLStr.values(),
             (QVariantList{QStringLiteral("初一"), QStringLiteral("1班"), QStringLiteral("%2026%"),
                           QVariant(QStringLiteral("%") + status + QStringLiteral("%"))}));
}

// The boxes are cleared first, so the tick on the name box can come from nothing but the typing.
// Key events are sent here, where other tests use setText(), because the reaction to typing is
// what is tested.
void tst_chaxunstudent::typingANameTicksItsBox()
{
    addStudent(QStringLiteral("W1"), QStringLiteral("王小明"));
    addStudent(QStringLiteral("W2"), QStringLiteral("李四"));
    addStudent(QStringLiteral("W3"), QStringLiteral("大王"));
    chaxunstudent* w = openQuery();
    tickOnly(w, {});
    typeText(w->myname, QStringLiteral("王"));
    QVERIFY(w->nameCheck->isChecked());
    QVERIFY(!w->xuehaoCheck->isChecked());
    QTest::mouseClick(w->chaxun, Qt::LeftButton);
    // The typed text is bound as a value and does not appear in the statement. The C++ literal
    // '\\' is one backslash in the SQL, the escape character of LIKE. With % on both sides the
    // pattern finds 王小明 as well as 大王.
    QCOMPARE(w->SQLStr.sql(),
             QStringLiteral(
                 "select * from student where lower(name) LIKE lower(?) ESCAPE '\\' order by id"));
    QCOMPARE(w->SQLStr.values(), QVariantList{QVariant(QStringLiteral("%王%"))});
    QCOMPARE(ShellTest::gridColumnTexts(w->DataGrid1, 0),
             (QStringList{QStringLiteral("W1"), QStringLiteral("W3")}));
}

// With no box ticked the query is refused with a message.
void tst_chaxunstudent::noCriterionTicked()
{
    chaxunstudent* w = openQuery();
    tickOnly(w, {});
    QTest::mouseClick(w->chaxun, Qt::LeftButton);
    QCOMPARE(Messages::recorded(), QStringList{QStringLiteral("请选择至少一个查询项目！")});
}

// The headings are compared as one string, so their order counts too. Other tests rely on it: they
// read the student number from column 0.
void tst_chaxunstudent::gridColumns()
{
    chaxunstudent* w = openQuery();
    QCOMPARE(ShellTest::gridHeadings(w->DataGrid1).join(QLatin1Char(',')),
             QStringLiteral("学号,姓名,性别,生日,民族,年级,班级,当前状态,健康状况,联系电话,籍贯,"
                            "家庭住址,父亲姓名,父亲单位,父亲联系电话,母亲姓名,母亲联系电话,"
                            "入学专业,毕业专业"));
}

void tst_chaxunstudent::openingAStudent()
{
    addStudent(QStringLiteral("O1"), QStringLiteral("第一"));
    addStudent(QStringLiteral("O2"), QStringLiteral("第二"));
    chaxunstudent* w = openQuery();
    // Before a query: nothing to open.
    QTest::mouseDClick(w->DataGrid1->viewport(), Qt::LeftButton);
    QTest::mouseClick(w->chakan, Qt::LeftButton);
    // One message for the double click and one for the button: both ways of opening a student make
    // the same check.
    QCOMPARE(Messages::recorded(),
             (QStringList{QStringLiteral("请先查询数据！"), QStringLiteral("请先查询数据！")}));
    tickOnly(w, {w->xuehaoCheck});
    w->id->setText(QStringLiteral("O"));
    QTest::mouseClick(w->chaxun, Qt::LeftButton);
    // Row 1 is O2, as the result is ordered by id. The double click goes to the middle of the name
    // cell, so a column other than the number must open the student as well.
    const QModelIndex second = w->DataGrid1->model()->index(1, 1);
    QTest::mouseDClick(w->DataGrid1->viewport(), Qt::LeftButton, Qt::NoModifier,
                       w->DataGrid1->visualRect(second).center());
    auto* editor = AdminWindows::find<inputstudent>();
    QVERIFY(editor);
    QVERIFY(editor->isEditMode());
    QCOMPARE(editor->id->text(), QStringLiteral("O2"));
    QCOMPARE(editor->myname->text(), QStringLiteral("第二"));
    // The command opens the same window with the current student.
    ShellTest::clickGridCell(w->DataGrid1, 0);
    QTest::mouseClick(w->chakan, Qt::LeftButton);
    // The same pointer means that the open editor was loaded with the other student and no second
    // editor was made.
    QCOMPARE(AdminWindows::find<inputstudent>(), editor);
    QCOMPARE(editor->myname->text(), QStringLiteral("第一"));
}

// D2 is given a row in pingyu to show that deleting the student leaves that row alone. The first
// answer is no and must keep both students; the second is yes and must remove D2 from the table
// and from the grid.
void tst_chaxunstudent::deletingAStudent()
{
    addStudent(QStringLiteral("D1"), QStringLiteral("甲"));
    addStudent(QStringLiteral("D2"), QStringLiteral("乙"));
    Db::exec(QStringLiteral("insert into pingyu (id, studentid) values (?, ?)"),
             {QStringLiteral("P1"), QStringLiteral("D2")});
    chaxunstudent* w = openQuery();
    tickOnly(w, {w->xuehaoCheck});
    w->id->setText(QStringLiteral("D"));
    QTest::mouseClick(w->chaxun, Qt::LeftButton);
    ShellTest::clickGridCell(w->DataGrid1, 1);
    Messages::setNextAnswers({false});
    QTest::mouseClick(w->shanchu, Qt::LeftButton);
    QCOMPARE(count(QStringLiteral("student")), 2);
    Messages::setNextAnswers({true});
    QTest::mouseClick(w->shanchu, Qt::LeftButton);
    QCOMPARE(Messages::recorded(), (QStringList{QStringLiteral("确认删除当前纪录吗？"),
                                                QStringLiteral("确认删除当前纪录吗？")}));
    QCOMPARE(count(QStringLiteral("student where id = ?"), {QStringLiteral("D2")}), 0);
    QCOMPARE(count(QStringLiteral("pingyu")), 1);
    QCOMPARE(ShellTest::gridColumnTexts(w->DataGrid1, 0), QStringList{QStringLiteral("D1")});
}

// The number in which is the position of the button in jitixiugai. The cancelled row carries a
// usable answer, so it is the button pressed, and not an empty text, that stops the change.
void tst_chaxunstudent::bulkChange_data()
{
    QTest::addColumn<int>("which");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("prompt");
    QTest::addColumn<QString>("noun");
    QTest::newRow("grade 初二") << 0 << "初二" << false << "nianji"
                                << "请输入年级:"
                                << "年级";
    QTest::newRow("empty answer") << 0 << "" << false << "nianji"
                                  << "请输入年级:"
                                  << "年级";
    QTest::newRow("cancelled") << 0 << "初二" << true << "nianji"
                               << "请输入年级:"
                               << "年级";
    QTest::newRow("class") << 1 << "3班" << false << "banji"
                           << "请输入班级:"
                           << "班级";
    QTest::newRow("major at entry") << 2 << "数学" << false << "ruxuezhuanye"
                                    << "请输入专业:"
                                    << "入学专业";
    QTest::newRow("major at graduation") << 3 << "物理" << false << "biyezhuanye"
                                         << "请输入毕业专业:"
                                         << "毕业专业";
}

void tst_chaxunstudent::bulkChange()
{
    QFETCH(int, which);
    QFETCH(QString, answer);
    QFETCH(bool, cancel);
    QFETCH(QString, column);
    QFETCH(QString, prompt);
    QFETCH(QString, noun);
    // The editor's list of the field is offered.
    addListRow(QStringLiteral("nianji"), QStringLiteral("nianjimingcheng"), QStringLiteral("初二"));
    addListRow(QStringLiteral("banji"), QStringLiteral("banjimingcheng"), QStringLiteral("3班"));
    addListRow(QStringLiteral("zhuanye"), QStringLiteral("zhuanyemingcheng"),
               QStringLiteral("数学"));
    // More students than the grid shows at once.
    for (int i = 0; i < 80; ++i)
        addStudent(QStringLiteral("G%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("学生"),
                   QStringLiteral("初一"));
    // This number does not begin with G, so the query leaves the student out. The grade 初三 must
    // survive, which shows that the change keeps to the students found.
    addStudent(QStringLiteral("H001"), QStringLiteral("别的年级"), QStringLiteral("初三"));
    chaxunstudent* w = openQuery();
    tickOnly(w, {w->xuehaoCheck});
    w->id->setText(QStringLiteral("G"));
    QTest::mouseClick(w->chaxun, Qt::LeftButton);
    QCOMPARE(w->DataGrid1->model()->rowCount(), 80);
    // Makes sure the window is low enough for the test to mean something: the last of the 80 rows
    // has to lie below the visible part.
    QVERIFY(w->DataGrid1->rowAt(w->DataGrid1->viewport()->height() - 1) < 79);

    QString seenPrompt;
    QStringList offered;
    // Registered before the button is clicked, since the prompt is shown and answered during that
    // click. The captured variables are read right after it.
    ShellTest::whenShown<GetInput>(this, [&](GetInput* g) {
        seenPrompt = g->Label1->text();
        for (int i = 0; i < g->Combo1->count(); ++i)
            offered << g->Combo1->itemText(i);
        // Clears the text already in the box, or the typed answer would be added to it.
        g->Combo1->lineEdit()->clear();
        typeText(g->Combo1->lineEdit(), answer);
        QTest::mouseClick(cancel ? g->Command2 : g->Command1, Qt::LeftButton);
    });
    // An answer is waiting even in the rows that must change nothing. There the list of recorded
    // messages has to stay empty, so a question asked after cancelling would be noticed.
    Messages::setNextAnswers({true});
    QTest::mouseClick(w->jitixiugai.at(which), Qt::LeftButton);
    QCOMPARE(seenPrompt, prompt);
    // The graduation major is left out of this check. The empty answer belongs to a grade row, so
    // 初二 is looked for in its place.
    if (column != QLatin1String("biyezhuanye"))
        QVERIFY2(offered.contains(answer.isEmpty() ? QStringLiteral("初二") : answer),
                 qPrintable(offered.join(QLatin1Char(','))));
    // After the prompt both members must be empty again, whether it was confirmed or cancelled, so
    // that no old answer is left for the next change.
    QVERIFY(w->getwhat.isEmpty() && w->returndata.isEmpty());

    // Before anything is written: how many students, which field, what value;
    // afterwards, how many were changed.
    const bool changes = !cancel && !answer.isEmpty();
    QCOMPARE(
        Messages::recorded(),
        changes ? (QStringList{
                      QStringLiteral("将把找到的 80 名学生的%1改为 %2，继续吗？").arg(noun, answer),
                      QStringLiteral("已把 80 名学生的%1改为 %2。").arg(noun, answer)})
                : QStringList());
    // All 80 found students or none. For the empty answer this counts students with an empty
    // grade, so it also shows that no grade was wiped.
    QCOMPARE(count(QStringLiteral("student where ") + column + QStringLiteral(" = ?"), {answer}),
             changes ? 80 : 0);
    if (column == QLatin1String("nianji"))
        QCOMPARE(count(QStringLiteral("student where nianji = ?"), {QStringLiteral("初一")}),
                 changes ? 0 : 80);
    QCOMPARE(studentValue(QStringLiteral("H001"), QStringLiteral("nianji")).toString(),
             QStringLiteral("初三"));
    // The grid shows the new values, down to the last row; the rows stay.
    const int shown =
        ShellTest::gridHeadings(w->DataGrid1)
            .indexOf(column == QLatin1String("nianji")         ? QStringLiteral("年级")
                     : column == QLatin1String("banji")        ? QStringLiteral("班级")
                     : column == QLatin1String("ruxuezhuanye") ? QStringLiteral("入学专业")
                                                               : QStringLiteral("毕业专业"));
    // The criterion was the student number, which the change does not touch, so the same 80 rows
    // must still be there. Row 79 is the last one, beyond what the window shows.
    QCOMPARE(w->DataGrid1->model()->rowCount(), 80);
    if (changes)
        QCOMPARE(w->DataGrid1->model()->index(79, shown).data().toString(), answer);
}

void tst_chaxunstudent::bulkChangeOfStatusOffersTheList()
{
    for (int i = 0; i < 3; ++i)
        addStudent(QStringLiteral("Z%1").arg(i), QStringLiteral("学生"));
    chaxunstudent* w = openQuery();
    tickOnly(w, {w->xuehaoCheck});
    w->id->setText(QStringLiteral("Z"));
    QTest::mouseClick(w->chaxun, Qt::LeftButton);
    QStringList offered;
    QString chosen;
    bool listShown = false;
    ShellTest::whenShown<GetInput>(this, [&](GetInput* g) {
        listShown = g->Combo1->isVisible();
        for (int i = 0; i < g->Combo1->count(); ++i)
            offered << g->Combo1->itemText(i);
        // The last entry is chosen, and the button is then pressed with the Return key, so the
        // prompt is also shown to work from the keyboard.
        g->Combo1->setCurrentIndex(g->Combo1->count() - 1);
        chosen = g->Combo1->currentText();
        QTest::keyClick(g->Command1, Qt::Key_Return);
    });
    Messages::setNextAnswers({true});
    QTest::mouseClick(w->jitixiugai.at(4), Qt::LeftButton);
    QVERIFY(listShown);
    // As many entries as the table has rows, so no blank entry has been added to the list.
    QCOMPARE(offered.size(), count(QStringLiteral("zhuangtaifenlei")));
    QVERIFY(!chosen.isEmpty());
    QCOMPARE(count(QStringLiteral("student where dangqianzhuangtai = ?"), {chosen}), 3);

    // Declining the question after the prompt changes nothing.
    QObject watch; // stops watching for the prompt when the test ends
    ShellTest::whenShown<GetInput>(&watch, [&](GetInput* g) {
        g->Combo1->setEditText(QStringLiteral("初三"));
        g->Command1->click();
    });
    Messages::setNextAnswers({false});
    // The prompt is confirmed this time, but the question that follows is answered with no. The
    // grade 初三 must therefore reach none of the students.
    QTest::mouseClick(w->jitixiugai.at(0), Qt::LeftButton);
    QCOMPARE(count(QStringLiteral("student where nianji = ?"), {QStringLiteral("初三")}), 0);
}

// No query has been run, so the message must come at once. Nothing here would answer a prompt
// window.
void tst_chaxunstudent::bulkChangeOnAnEmptyResult()
{
    chaxunstudent* w = openQuery();
    QTest::mouseClick(w->jitixiugai.at(1), Qt::LeftButton);
    QCOMPARE(Messages::recorded(), QStringList{QStringLiteral("请先查询数据！")});
}

// Prints twice. Before a query the report has its title but no student; afterwards it must hold
// the two students found by name, with the grade they were given after the query. That shows the
// report reads the database again and does not reuse older rows.
void tst_chaxunstudent::listReportRepeatsTheQuery()
{
    addStudent(QStringLiteral("L001"), QStringLiteral("王甲"), QStringLiteral("初一"));
    addStudent(QStringLiteral("L002"), QStringLiteral("王乙"), QStringLiteral("初一"));
    addStudent(QStringLiteral("M001"), QStringLiteral("李丙"), QStringLiteral("初一"));
    chaxunstudent* w = openQuery();
    w->baobiaobiaoti->setText(QStringLiteral("初一学生名单"));
    const QString before = m_db->folder() + QStringLiteral("/before.pdf");
    QTest::mouseClick(w->dayinshuju, Qt::LeftButton);
    auto* preview = w->findChild<ReportPreview*>();
    QVERIFY(preview);
    FileDialogs::setNextFileName(before);
    preview->exportPdf();
    preview->close();
    QString text = pdfText(before);
    QVERIFY2(text.contains(QStringLiteral("初一学生名单")), qPrintable(text));
    QVERIFY(!text.contains(QStringLiteral("学号:")));

    tickOnly(w, {w->nameCheck});
    w->myname->setText(QStringLiteral("王"));
    QTest::mouseClick(w->chaxun, Qt::LeftButton);
    Messages::setNextAnswers({true});
    ShellTest::whenShown<GetInput>(this, [](GetInput* g) {
        g->Combo1->setEditText(QStringLiteral("初二"));
        QTest::mouseClick(g->Command1, Qt::LeftButton);
    });
    QTest::mouseClick(w->jitixiugai.at(0), Qt::LeftButton);
    QTest::mouseClick(w->dayinshuju, Qt::LeftButton);
    // The first preview was closed but may still be a child of the window, so the last one in the
    // list is taken.
    preview = w->findChildren<ReportPreview*>().last();
    const QString after = m_db->folder() + QStringLiteral("/after.pdf");
    FileDialogs::setNextFileName(after);
    preview->exportPdf();
    text = pdfText(after);
    QVERIFY2(text.contains(QStringLiteral("学号:L001")) &&
                 text.contains(QStringLiteral("学号:L002")),
             qPrintable(text));
    QVERIFY(!text.contains(QStringLiteral("M001")));
    // pdfText() removes the blanks, so a label and its value stand side by side. Two hits mean one
    // for L001 and one for L002.
    QVERIFY2(text.count(QStringLiteral("年级初二")) == 2, qPrintable(text));
    // addStudent() stores no value for fields such as 民族 or 邮编, so these labels must be printed
    // even where there is nothing to put beside them.
    for (const char* label : {"性别", "民族", "状态", "健康状况", "邮编", "政治面貌", "母亲单位",
                              "入学时间", "毕业时间", "毕业论文题目", "毕业论文成绩", "毕业证号"})
        QVERIFY2(text.contains(QString::fromUtf8(label)), label);
    QVERIFY(text.contains(QStringLiteral("第1页共1页")));
}

// The name 导出&<乙> has characters that XML reserves, so the workbook is readable only if they are
// escaped. The file name is given without an ending, and the export has to add .xlsx itself.
void tst_chaxunstudent::exportWorkbook()
{
    addStudent(QStringLiteral("X1"), QStringLiteral("导出甲"), QStringLiteral("初一"));
    addStudent(QStringLiteral("X2"), QStringLiteral("导出&<乙>"), QStringLiteral("初一"));
    Db::exec(QStringLiteral("update student set shengri = ? where id = ?"),
             {QStringLiteral("2012-03-04 00:00:00"), QStringLiteral("X1")});
    chaxunstudent* w = openQuery();
    QTest::mouseClick(w->daochuexcel, Qt::LeftButton);
    QCOMPARE(Messages::recorded(), QStringList{QStringLiteral("请先查询数据！")});
    tickOnly(w, {w->xuehaoCheck});
    w->id->setText(QStringLiteral("X"));
    QTest::mouseClick(w->chaxun, Qt::LeftButton);
    const QString path = m_db->folder() + QStringLiteral("/students");
    FileDialogs::setNextFileName(path);
    QTest::mouseClick(w->daochuexcel, Qt::LeftButton);
    QVERIFY(QFileInfo::exists(path + QStringLiteral(".xlsx")));
    const QString strings =
        runTool(QStringLiteral("unzip"), {QStringLiteral("-p"), path + QStringLiteral(".xlsx"),
                                          QStringLiteral("xl/sharedStrings.xml")});
    for (const QString& s : {QStringLiteral("学号"), QStringLiteral("毕业专业"),
                             QStringLiteral("导出甲"), QStringLiteral("导出&amp;&lt;乙&gt;")})
        QVERIFY2(strings.contains(s), qPrintable(s + QStringLiteral(" not in ") + strings));
    // D2 is the birthday of X1: 生日 is the fourth column and row 1 holds the headings. 1 January
    // 2012 is day 40909, and 31 days of January, 29 of February and 3 more lead to 40972 for 4
    // March.
    const QString sheet =
        runTool(QStringLiteral("unzip"), {QStringLiteral("-p"), path + QStringLiteral(".xlsx"),
                                          QStringLiteral("xl/worksheets/sheet1.xml")});
    // The birthday is a date: a number (days since 1900) in a date style.
    QVERIFY2(QRegularExpression(QStringLiteral("<c r=\"D2\" s=\"\\d+\"><v>40972</v></c>"))
                 .match(sheet)
                 .hasMatch(),
             qPrintable(sheet));
    // Headings and two students fill rows 1 to 3, so a cell A4 would mean a row too many.
    QVERIFY(sheet.contains(QStringLiteral("r=\"A3\"")));
    QVERIFY(!sheet.contains(QStringLiteral("r=\"A4\"")));
}

QString tst_chaxunstudent::csvOf(int rows, int badRow)
{
    QString csv = QStringLiteral("学号ID：,姓名：,性别：,年级：,班级：,生日：\r\n");
    for (int i = 0; i < rows; ++i)
        csv += QStringLiteral("I%1,学生%1,%2,初一,新%3班,%4\r\n")
                   .arg(i, 4, 10, QLatin1Char('0'))
                   .arg(i % 2 ? QStringLiteral("女") : QStringLiteral("男"))
                   .arg(i % 5)
                   .arg(i == badRow ? QStringLiteral("2012-13-45") : QStringLiteral("2012-05-06"));
    return csv;
}

void tst_chaxunstudent::importRefusesUntilTheBadRowIsGone()
{
    daoruxuesheng w;
    w.show();
    const QString path =
        writeFile(m_db->folder() + QStringLiteral("/roster.csv"), csvOf(1000, 500).toUtf8());
    FileDialogs::setNextFileName(path);
    QTest::mouseClick(w.xuanzewenjian, Qt::LeftButton);
    // Choosing the file already sorts the rows: 999 are accepted and one is refused, with its line
    // number and the faulty value. Nothing is stored at this point.
    QCOMPARE(w.jieshou->rowCount(), 999);
    QCOMPARE(w.jujue->rowCount(), 1);
    QCOMPARE(w.jujue->item(0, 0)->text(), QStringLiteral("502"));
    QVERIFY(w.jujue->item(0, 1)->text().contains(QStringLiteral("2012-13-45")));
    QVERIFY(w.wenjian->text().contains(QStringLiteral("999")));

    // One refused row holds back the whole import as long as the box for skipping is not ticked.
    // The classes are counted as well, because an import may add new ones before its students.
    QTest::mouseClick(w.daoru, Qt::LeftButton);
    QCOMPARE(Messages::recorded().size(), 1);
    QCOMPARE(Messages::recorded().first(),
             QStringLiteral("第 502 行：生日“2012-13-45”不是日期，本次导入没有写入任何学生。\n"
                            "请改正文件后重新选择，或者勾选“跳过不能导入的行”。"));
    QCOMPARE(count(QStringLiteral("student")), 0);
    QCOMPARE(count(QStringLiteral("banji")), 0);

    // The file mended: all 1,000 are added, with their five new classes.
    writeFile(path, csvOf(1000).toUtf8());
    // Drops the refusal, so the list compared below holds the message of the second attempt alone.
    Messages::clearRecorded();
    FileDialogs::setNextFileName(path);
    QTest::mouseClick(w.xuanzewenjian, Qt::LeftButton);
    QCOMPARE(w.jujue->rowCount(), 0);
    QTest::mouseClick(w.daoru, Qt::LeftButton);
    QCOMPARE(Messages::recorded(), QStringList{QStringLiteral("已经导入 1000 个学生。")});
    QCOMPARE(count(QStringLiteral("student")), 1000);
    QCOMPARE(count(QStringLiteral("banji")), 5);
    QCOMPARE(w.jindu->value(), w.jindu->maximum());
    QCOMPARE(studentValue(QStringLiteral("I0999"), QStringLiteral("shengri")).toString(),
             QStringLiteral("2012-05-06 00:00:00"));
    // Once the rows are stored the button is disabled, so another click cannot send them a second
    // time.
    QVERIFY(!w.daoru->isEnabled());
}

// Loads the same text in two encodings and compares the accepted rows cell by cell. GB18030
// contains GBK, which is the name the window shows.
void tst_chaxunstudent::importGbkFile()
{
    daoruxuesheng w;
    w.show();
    const QString csv = csvOf(20, 3);
    const QString utf8Path = writeFile(m_db->folder() + QStringLiteral("/u.csv"), csv.toUtf8());
    // Qt knows this encoding by name when it is built with ICU support.
    QStringEncoder gbk("GB18030");
    const QString gbkPath = writeFile(m_db->folder() + QStringLiteral("/g.csv"), gbk.encode(csv));
    w.loadFile(utf8Path);
    QStringList fromUtf8;
    for (int r = 0; r < w.jieshou->rowCount(); ++r)
        for (int c = 0; c < w.jieshou->columnCount(); ++c)
            fromUtf8 << w.jieshou->item(r, c)->text();
    w.loadFile(gbkPath);
    QVERIFY(w.wenjian->text().contains(QStringLiteral("GBK")));
    QStringList fromGbk;
    for (int r = 0; r < w.jieshou->rowCount(); ++r)
        for (int c = 0; c < w.jieshou->columnCount(); ++c)
            fromGbk << w.jieshou->item(r, c)->text();
    QCOMPARE(fromGbk, fromUtf8);
    // Two empty tables would compare equal too, so the last student of the file is looked for by
    // name.
    QVERIFY2(fromGbk.contains(QStringLiteral("学生0019")), qPrintable(w.wenjian->text()));

    // Leaving the bad row out on purpose adds the others.
    w.tiaoguo->setChecked(true);
    QTest::mouseClick(w.daoru, Qt::LeftButton);
    // Twenty rows less the bad one. Row 3 is I0003, and that is the number that must be absent.
    QCOMPARE(count(QStringLiteral("student")), 19);
    QCOMPARE(count(QStringLiteral("student where id = ?"), {QStringLiteral("I0003")}), 0);
}

void tst_chaxunstudent::importClashNamesTheStudentNumber_data()
{
    // Where the clashing number comes from: a second row of the file, a
    // student stored before the file is chosen, or one stored by another
    // computer between the check and the import (the database refuses it).
    QTest::addColumn<QString>("csv");
    QTest::addColumn<bool>("storedBefore");
    QTest::addColumn<bool>("storedAfterCheck");
    QTest::addColumn<QString>("shown");
    // The numbers begin with zeros and the messages are expected to show them in full, so they
    // have to be handled as text and not as numbers.
    const QString header = QStringLiteral("学号ID：,姓名：,班级：\r\n");
    const QString mend = QStringLiteral("\n请改正文件后重新选择，或者勾选“跳过不能导入的行”。");
    QTest::newRow("twice in the file")
        << header + QStringLiteral("0015005,张三,新一班\r\n0015006,李四,新一班\r\n"
                                   "0015005,王五,新一班\r\n")
        << false << false
        << QStringLiteral("学号 0015005 与第 2 行重复，本次导入没有写入任何学生。") + mend;
    // 0015006 comes before the clashing number, so an import that stored row by row would leave it
    // behind. The test looks for exactly that student afterwards.
    QTest::newRow("stored already")
        << header + QStringLiteral("0015006,李四,新一班\r\n0015005,张三,新一班\r\n") << true
        << false << QStringLiteral("学号 0015005 已经存在，本次导入没有写入任何学生。") + mend;
    // Here the check of the file found nothing wrong, so the message is expected without the
    // advice about mending the file or skipping rows.
    QTest::newRow("stored meanwhile")
        << header + QStringLiteral("0015006,李四,新一班\r\n0015005,张三,新一班\r\n") << false
        << true << QStringLiteral("学号 0015005 已经存在，本次导入没有写入任何学生。");
}

void tst_chaxunstudent::importClashNamesTheStudentNumber()
{
    QFETCH(QString, csv);
    QFETCH(bool, storedBefore);
    QFETCH(bool, storedAfterCheck);
    QFETCH(QString, shown);
    if (storedBefore)
        addStudent(QStringLiteral("0015005"), QStringLiteral("原有"));
    daoruxuesheng w;
    w.show();
    FileDialogs::setNextFileName(
        writeFile(m_db->folder() + QStringLiteral("/clash.csv"), csv.toUtf8()));
    QTest::mouseClick(w.xuanzewenjian, Qt::LeftButton);
    // The file must pass the check first. The student stored after that is then met only when the
    // import writes its rows.
    if (storedAfterCheck) {
        QCOMPARE(w.jujue->rowCount(), 0);
        addStudent(QStringLiteral("0015005"), QStringLiteral("原有"));
    }
    // Counted after the student with the clashing number may have been added, so it is 0 or 1
    // depending on the data row, and the import must leave it as it was.
    const int before = count(QStringLiteral("student"));
    QTest::mouseClick(w.daoru, Qt::LeftButton);

    QCOMPARE(Messages::recorded(), QStringList{shown});
    // Said in the user's words: no table, column, constraint or engine text.
    static const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
    QVERIFY2(!Messages::recorded().first().contains(latin), qPrintable(shown));
    // Nothing written: no student, and the new class is not in its list.
    QCOMPARE(count(QStringLiteral("student")), before);
    QCOMPARE(count(QStringLiteral("student where id = ?"), {QStringLiteral("0015006")}), 0);
    // The stored student was added without a class, so a row here could only come from the import:
    // 新一班 must be undone together with the students.
    QCOMPARE(count(QStringLiteral("banji")), 0);
}

// Supplies main() with the application object that the windows need. The moc file is included
// after it because a class with Q_OBJECT that is declared in a .cpp file needs its generated code
// in the same file.
QTEST_MAIN(tst_chaxunstudent)
#include "tst_chaxunstudent.moc"
