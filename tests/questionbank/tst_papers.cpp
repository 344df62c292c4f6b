// The paper entry and paper search windows, the question search and the
// question picker: what a teacher types and clicks, what the lists show and
// which rows the database holds afterwards.
#include "BankFixture.h"

#include "common/util/NewId.h"
#include "examadmin/grading/printshijuan.h"
#include "examadmin/questionbank/QuestionSearchPanel.h"
#include "examadmin/questionbank/chaxunshitimulu.h"
#include "examadmin/questionbank/chaxuntimu.h"
#include "examadmin/questionbank/chaxuntimubingtianjia.h"
#include "examadmin/questionbank/inputshitimulu.h"
#include "examadmin/shell/AdminWindows.h"
#include "examadmin/shell/WindowCatalog.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <functional>

using namespace BankFixture;
using namespace Qt::StringLiterals;

namespace {

// Works the windows for papers and for finding questions as a teacher does, then compares lists
// and fields with the rows in shitimulu (papers), shiti (questions) and shijuan (which question
// stands in which paper). The helpers read a list column, click a row and act inside the picker,
// whose modal loop blocks the test. A test adds its rows first, opens the window, runs a search
// where the list starts empty, and queues replies before the click that asks. The deletes differ
// by window in which of the three tables they touch, and the row counts check that.
QStringList columnTexts(DataGrid* grid, int column)
{
    QStringList out;
    for (int row = 0; row < grid->model()->rowCount(); ++row)
        out << grid->model()->index(row, column).data().toString();
    return out;
}

// A list gets its mouse events on the viewport, and visualRect is measured in the viewport too, so
// the click goes there. It lands on column 0, and the row has to be in view.
void clickRow(DataGrid* grid, int row)
{
    const QModelIndex index = grid->model()->index(row, 0);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                      grid->visualRect(index).center());
}

// Runs the action on the picker once its modal loop runs.
void whenPickerShown(QObject* context, std::function<void(chaxuntimubingtianjia*)> action)
{
    // The click that opens the picker does not return until the picker closes, so the action has
    // to be set up beforehand and run from inside that loop. The timer looks every 5 ms for an
    // active picker, and stops before the action starts, since the action runs events of its own
    // and would otherwise be started twice. Tying the last step to the picker drops it if the
    // picker is gone. The action is copied because this function returns long before it runs.
    auto* timer = new QTimer(context);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, context, [timer, action] {
        auto* picker = qobject_cast<chaxuntimubingtianjia*>(QApplication::activeModalWidget());
        if (!picker)
            return;
        timer->stop();
        timer->deleteLater();
        QTimer::singleShot(0, picker, [picker, action] { action(picker); });
    });
    timer->start();
}

// Sets just what the searches look at, description and tested point; the other values stay at the
// defaults of Question.
Question bankQuestion(const QString& id, const QString& description, const QString& point = {})
{
    Question q;
    q.id = id;
    q.description = description;
    q.point = point;
    return q;
}

} // namespace

// Groups its tests by the window they work on. They share nothing but the session, so a test can
// be moved or run alone.
class tst_papers : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    // inputshitimulu
    void entryWindowFieldsListsAndTabOrder();
    void enterMovesOnInTheNamedFields();
    void saveKeepsFieldsAndReadsNumbers();
    void listEditIsWrittenToThePaper();
    void entryDeleteLeavesMembership();
    void handOverToTheEditor();

    // chaxunshitimulu
    void searchNeedsAFilter_data();
    void searchNeedsAFilter();
    void paperSearchFilters_data();
    void paperSearchFilters();
    void searchTakesQuotesAndWildcardsLiterally_data();
    void searchTakesQuotesAndWildcardsLiterally();
    void deletingAPaperRemovesItsMembership();

    // chaxuntimu
    void questionSearchDeletesOnlyTheQuestion();
    void deleteTakenBackKeepsThePaperListedAndDeletesLater();

    // chaxuntimubingtianjia
    void pickerAddsAfterTheLastQuestion();
    void pickerOnAFreshPaperStartsAt11();
    void pickerAddCommandStaysEnabled();

    void catalogOpensTheWindows();

private:
    // Replaced for a single run; a test that deletes or alters tables leaves nothing behind for
    // the next.
    std::unique_ptr<Session> m_session;
};

// No paper is added here. Tests count the rows of shitimulu from zero, so a paper from init would
// spoil their numbers.
void tst_papers::init()
{
    m_session = std::make_unique<Session>();
}

// Windows a test makes as locals are destroyed when it returns, before the session goes.
void tst_papers::cleanup()
{
    m_session.reset();
}

// Checks what the entry window shows on opening: preset fields, lists filled from tables, column
// headings, and the path of the Tab key. The tables are set up before the window is made, as it
// fills its lists from them.
void tst_papers::entryWindowFieldsListsAndTabOrder()
{
    Db::exec(QStringLiteral("delete from kaoshileixing"));
    // Grade 2 goes in before grade 1. The list must still begin with grade 1, so the order comes
    // from the id and not from the order of inserting.
    Db::exec(QStringLiteral("insert into nianji (id, nianjimingcheng) values ('2', '初二')"));
    Db::exec(QStringLiteral("insert into nianji (id, nianjimingcheng) values ('1', '初一')"));
    inputshitimulu window;
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QCOMPARE(window.chutilaoshi->text(), QStringLiteral("王老师"));
    QCOMPARE(window.kaoshijibie->count(), 7);
    QCOMPARE(window.kaoshijibie->itemText(0), QStringLiteral("学校级"));
    QCOMPARE(window.kaoshijibie->itemText(6), QStringLiteral("国际级"));
    QCOMPARE(window.kaoshileixing->currentText(), QString()); // empty table: no preset
    QCOMPARE(window.nianji->count(), 2);
    QCOMPARE(window.nianji->currentText(), QStringLiteral("初一"));
    QVERIFY(window.Command4->isEnabled());

    QStringList headings;
    for (int c = 0; c < window.DataGrid1->model()->columnCount(); ++c)
        headings << window.DataGrid1->model()->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(headings,
             (QStringList{u"试题描述"_s, u"考试年级"_s, u"出题老师"_s, u"考试级别"_s, u"出题时间"_s,
                          u"题目科别"_s, u"考试类型"_s, u"总分数"_s, u"及格分数线"_s,
                          u"良好分数线"_s, u"优秀分数线"_s, u"考试时间"_s}));

    // The path starts behind shitimiaoshu, which gets the focus by hand, and takes 13 steps to the
    // save button. A field added to the window needs its place in this list.
    const QStringList expected{u"nianji"_s,      u"timukebie"_s,        u"kaoshileixing"_s,
                               u"kaoshijibie"_s, u"kaoshifaqidanwei"_s, u"kaoshizhixingdanwei"_s,
                               u"jigefenshu"_s,  u"lianghaofenshu"_s,   u"youxiufenshu"_s,
                               u"zongfenshu"_s,  u"kaoshishijian"_s,    u"chutilaoshi"_s,
                               u"Command1"_s};
    window.shitimiaoshu->setFocus();
    QStringList visited;
    for (int i = 0; i < expected.size(); ++i) {
        // The key goes to whichever widget has the focus at that moment, so one wrong step shows
        // up in the rest of the path as well.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focus = QApplication::focusWidget();
        // An editable list's line edit has the focus on behalf of the list.
        while (focus && focus->objectName().isEmpty())
            focus = focus->parentWidget();
        // A lost focus is noted as an empty name, which keeps the lists equally long and shows at
        // which step it happened.
        visited << (focus ? focus->objectName() : QString());
    }
    QCOMPARE(visited, expected);
}

// Each step sets the focus on a field, presses Enter and looks where the focus went. The steps are
// separate pairs and not one chain: three fields from the top, then three of the score fields.
void tst_papers::enterMovesOnInTheNamedFields()
{
    inputshitimulu window;
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // Climbs from the focused widget to the nearest one with a name, so an editable list is
    // reported by its own name and not by the nameless line edit inside it.
    auto focusName = [] {
        QWidget* focus = QApplication::focusWidget();
        while (focus && focus->objectName().isEmpty())
            focus = focus->parentWidget();
        return focus ? focus->objectName() : QString();
    };
    const QList<QPair<QWidget*, QString>> steps{
        {window.shitimiaoshu, u"nianji"_s},         {window.nianji, u"timukebie"_s},
        {window.timukebie, u"kaoshileixing"_s},     {window.jigefenshu, u"lianghaofenshu"_s},
        {window.lianghaofenshu, u"youxiufenshu"_s}, {window.youxiufenshu, u"zongfenshu"_s}};
    for (const auto& [field, next] : steps) {
        field->setFocus();
        // Sent to the focused widget instead of to the field, because in an editable list the
        // inner line edit is what receives the key.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(focusName(), next);
    }
    // Elsewhere Enter does not move on.
    window.kaoshifaqidanwei->setFocus();
    QTest::keyClick(window.kaoshifaqidanwei, Qt::Key_Return);
    QCOMPARE(focusName(), QStringLiteral("kaoshifaqidanwei"));
}

// Two papers are saved in a row, with the description typed anew in between, since saving empties
// that field and puts the focus back there. The other fields keep their text, so a series of
// similar papers needs little typing.
void tst_papers::saveKeepsFieldsAndReadsNumbers()
{
    inputshitimulu window;
    window.show();
    typeInto(window.shitimiaoshu, QStringLiteral("期末语文"));
    window.kaoshijibie->setCurrentText(QStringLiteral("市级"));
    typeInto(window.kaoshifaqidanwei, QStringLiteral("教务处"));
    // Number fields are read up to the first character that does not fit: 60分 gives 60, blanks
    // before 75.5 are skipped, and a word without a number gives 0. The fields go on showing what
    // was typed.
    typeInto(window.jigefenshu, QStringLiteral("60分"));
    typeInto(window.lianghaofenshu, QStringLiteral("  75.5"));
    typeInto(window.youxiufenshu, QStringLiteral("优秀"));
    typeInto(window.zongfenshu, QStringLiteral("100分"));
    typeInto(window.kaoshishijian, QStringLiteral("90"));
    QTest::mouseClick(window.Command1, Qt::LeftButton);
    typeInto(window.shitimiaoshu, QStringLiteral("期末语文"));
    QTest::mouseClick(window.Command1, Qt::LeftButton);

    QCOMPARE(window.shitimiaoshu->text(), QString());
    // Asks the window for its own focus child, which does not need the window to be active; this
    // test does not wait for that.
    QCOMPARE(window.focusWidget(), window.shitimiaoshu);
    QCOMPARE(window.kaoshijibie->currentText(), QStringLiteral("市级"));
    QCOMPARE(window.jigefenshu->text(), QStringLiteral("60分"));
    QCOMPARE(window.zongfenshu->text(), QStringLiteral("100分"));

    RecordsetPtr rows = OpenRecordset(QStringLiteral("select * from shitimulu"));
    QCOMPARE(rows->RecordCount(), 2);
    // Two saves straight after one another must get two different ids.
    QCOMPARE(count(QStringLiteral("select count(distinct id) from shitimulu")), 2);
    QCOMPARE(rows->Fields(QStringLiteral("jigefenshu")).toDouble(), 60.0);
    QCOMPARE(rows->Fields(QStringLiteral("lianghaofenshu")).toDouble(), 75.5);
    QCOMPARE(rows->Fields(QStringLiteral("youxiufenshu")).toDouble(), 0.0);
    // Unlike the other scores, the full score is stored as text, unit included.
    QCOMPARE(rows->Fields(QStringLiteral("zongfenshu")).toString(), QStringLiteral("100分"));
    QCOMPARE(rows->Fields(QStringLiteral("kaoshishijian")).toDouble(), 90.0);
    QCOMPARE(rows->Fields(QStringLiteral("chutilaoshi")).toString(), QStringLiteral("王老师"));
    QCOMPARE(rows->Fields(QStringLiteral("kaoshinianji")).toString(), window.nianji->currentText());
    QCOMPARE(rows->Fields(QStringLiteral("id")).toString().size(), 18);
    QCOMPARE(columnTexts(window.DataGrid1, 0),
             (QStringList{QStringLiteral("期末语文"), QStringLiteral("期末语文")}));
    // Rows count from 0, so the paper saved last is the current one.
    QCOMPARE(window.DataGrid1->currentRow(), 1);
}

// Changes a cell through the model, the way an editor in the list hands over its text, and expects
// the row in shitimulu to follow at once, without a save click.
void tst_papers::listEditIsWrittenToThePaper()
{
    addPaper(QStringLiteral("P1"), QStringLiteral("旧名称"));
    inputshitimulu window;
    window.show();
    // Watches the model during the change and reports broken model rules, such as wrong signals or
    // indexes, as failures of this test.
    QAbstractItemModelTester tester(window.DataGrid1->model(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    QVERIFY(window.DataGrid1->isEditable());
    const QModelIndex cell = window.DataGrid1->model()->index(0, 0);
    QVERIFY(window.DataGrid1->model()->setData(cell, QStringLiteral("新名称")));
    QCOMPARE(
        Db::scalar(QStringLiteral("select shitimiaoshu from shitimulu where id = 'P1'")).toString(),
        QStringLiteral("新名称"));
}

// The delete of the entry window takes away the paper alone and asks nothing, so the row in
// shijuan stays. The search window behaves differently: it asks, and removes those rows too. Both
// are checked, so a change that makes them alike fails one of the tests.
void tst_papers::entryDeleteLeavesMembership()
{
    addPaper(QStringLiteral("P1"));
    addQuestion(QStringLiteral("P1"), bankQuestion(QStringLiteral("Q1"), QStringLiteral("x")), 10);
    inputshitimulu window;
    window.show();
    QTest::mouseClick(window.Command2, Qt::LeftButton);
    QVERIFY(Messages::recorded().isEmpty()); // no question asked
    QCOMPARE(count(QStringLiteral("select count(*) from shitimulu")), 0);
    QCOMPARE(count(QStringLiteral("select count(*) from shijuan")), 1);
    QCOMPARE(window.DataGrid1->model()->rowCount(), 0);
    QTest::mouseClick(window.Command2, Qt::LeftButton); // empty list: nothing
    QTest::mouseClick(window.Command3, Qt::LeftButton);
    // With no paper in the list there is nothing to hand over, so no editor may have been opened.
    QVERIFY(!AdminWindows::find<inputshiti>());
}

// Picks a paper in the search list and opens the editor and the printing window from it. The
// second paper is chosen first, so a command that took the first row instead of the clicked one
// would be noticed.
void tst_papers::handOverToTheEditor()
{
    addPaper(QStringLiteral("P1"), QStringLiteral("第一张"), QStringLiteral("初一"),
             QStringLiteral("语文"));
    addPaper(QStringLiteral("P2"), QStringLiteral("第二张"), QStringLiteral("初三"),
             QStringLiteral("英语"));
    Question q = bankQuestion(QStringLiteral("Q2"), QStringLiteral("第二张"));
    q.text = QStringLiteral("第二张的题");
    addQuestion(QStringLiteral("P2"), q, 10);
    chaxunshitimulu window;
    window.show();
    window.kemuCheck->setChecked(true);
    // A ticked filter with an empty text matches both papers, a short way to list them all.
    window.kebie->setEditText(QString());
    QTest::mouseClick(window.Command1, Qt::LeftButton);
    QCOMPARE(window.DataGrid1->model()->rowCount(), 2);
    clickRow(window.DataGrid1, 1);
    QTest::mouseClick(window.Command3, Qt::LeftButton);
    inputshiti* editor = AdminWindows::find<inputshiti>();
    QVERIFY(editor);
    QCOMPARE(editor->shitimuluid->text(), QStringLiteral("P2"));
    QCOMPARE(editor->shitimiaoshu->text(), QStringLiteral("第二张"));
    QCOMPARE(editor->kebie->text(), QStringLiteral("英语"));
    QCOMPARE(editor->nianji->text(), QStringLiteral("初三"));
    QCOMPARE(plainText(editor->shitineirong->textRtf()), QStringLiteral("第二张的题"));

    // The same editor serves the next paper.
    clickRow(window.DataGrid1, 0);
    QTest::mouseClick(window.Command3, Qt::LeftButton);
    // The pointer is the same as before, so the open editor was given the other paper and no
    // second window was made. P1 has no questions, hence 0 rows.
    QCOMPARE(AdminWindows::find<inputshiti>(), editor);
    QCOMPARE(editor->shitimuluid->text(), QStringLiteral("P1"));
    QCOMPARE(editor->rows().count(), 0);
    // The command made this window and no local owns it, so the test deletes it before the session
    // ends. The printing window is treated alike.
    delete editor;

    // Paper printing takes the chosen paper's id and title.
    clickRow(window.DataGrid1, 1);
    QTest::mouseClick(window.Command4, Qt::LeftButton);
    printshijuan* printing = AdminWindows::find<printshijuan>();
    QVERIFY(printing);
    QCOMPARE(printing->shijuanid->text(), QStringLiteral("P2"));
    QCOMPARE(printing->shijuanbiaoti->text(), QStringLiteral("第二张"));
    delete printing;
}

// Holds the names of the windows; the test builds the window itself, so that it is made after the
// rows and inside the session of its own run.
void tst_papers::searchNeedsAFilter_data()
{
    QTest::addColumn<QString>("window");
    QTest::newRow("paper search") << u"chaxunshitimulu"_s;
    QTest::newRow("question search") << u"chaxuntimu"_s;
    QTest::newRow("question picker") << u"chaxuntimubingtianjia"_s;
}

// One check for three windows: a search with a ticked filter finds the question or paper, and a
// search without any asks for a filter and leaves the earlier result in the list. The branches
// differ in where the button, list and filter sit, and hand these over through common variables.
void tst_papers::searchNeedsAFilter()
{
    QFETCH(QString, window);
    addPaper(QStringLiteral("P1"));
    addQuestion(QStringLiteral("P1"), bankQuestion(QStringLiteral("Q1"), QStringLiteral("期中")),
                10);
    std::unique_ptr<QWidget> shown;
    QPushButton* searchButton = nullptr;
    DataGrid* grid = nullptr;
    std::function<void()> tickOne;
    if (window == QStringLiteral("chaxunshitimulu")) {
        auto* w = new chaxunshitimulu;
        shown.reset(w);
        searchButton = w->Command1;
        grid = w->DataGrid1;
        // Captures the window pointer, which stays valid because shown owns the window until the
        // test ends.
        tickOne = [w] { w->nianjiCheck->setChecked(true); };
        w->nianji->setEditText(QStringLiteral("初"));
    } else {
        QuestionSearchPanel* panel = nullptr;
        if (window == QStringLiteral("chaxuntimu")) {
            auto* w = new chaxuntimu;
            shown.reset(w);
            panel = w->search;
        } else {
            // The picker is made here without a position field and without a paper field, so the
            // search must work when both are null.
            auto* w = new chaxuntimubingtianjia(nullptr, nullptr);
            shown.reset(w);
            panel = w->search;
        }
        searchButton = panel->Command1;
        grid = panel->DataGrid1;
        tickOne = [panel] { panel->Check1->setChecked(true); };
    }
    shown->show();
    QCOMPARE(grid->model()->rowCount(), 0);
    tickOne();
    QTest::mouseClick(searchButton, Qt::LeftButton);
    QCOMPARE(grid->model()->rowCount(), 1);
    QVERIFY(Messages::recorded().isEmpty());
    // Unticks whatever filter the window has, also ones that might be ticked on opening, so the
    // next click really searches without one.
    for (QCheckBox* box : shown->findChildren<QCheckBox*>())
        box->setChecked(false);
    QTest::mouseClick(searchButton, Qt::LeftButton);
    QCOMPARE(Messages::recorded(), QStringList{QStringLiteral("请选择至少一个查询项目！")});
    // Still the one row from the first search: the refused search did not empty the list.
    QCOMPARE(grid->model()->rowCount(), 1);
}

// A filter matches a part of the text at any place. The number row shows it best: 0512 follows the
// first four digits in 202605120900001234 and the first eight in 202611050512009000, and both are
// found, while the third paper does not contain it.
void tst_papers::paperSearchFilters_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("found");

    QTest::newRow("subject") << u"kemu"_s << u"数"_s << QStringList{u"202605120900001234"_s};
    QTest::newRow("grade") << u"nianji"_s << u"初三"_s << QStringList{u"202611050512009000"_s};
    QTest::newRow("paper number contains 0512")
        << u"tihao"_s << u"0512"_s << QStringList{u"202605120900001234"_s, u"202611050512009000"_s};
    QTest::newRow("exam type") << u"leixing"_s << u"期末"_s << QStringList{u"202611050512009000"_s};
    QTest::newRow("description") << u"miaoshu"_s << u"期中"_s
                                 << QStringList{u"202605120900001234"_s};
    QTest::newRow("nothing found") << u"miaoshu"_s << u"没有"_s << QStringList{};
}

// Adds three papers that differ in each searched column, ticks one filter and compares the ids in
// column 0. The third paper matches no row of the data, so it shows up when a filter is not
// applied.
void tst_papers::paperSearchFilters()
{
    QFETCH(QString, filter);
    QFETCH(QString, text);
    addPaper(QStringLiteral("202605120900001234"), QStringLiteral("期中数学"),
             QStringLiteral("初二"), QStringLiteral("数学"), QStringLiteral("期中考试"));
    addPaper(QStringLiteral("202611050512009000"), QStringLiteral("期末英语"),
             QStringLiteral("初三"), QStringLiteral("英语"), QStringLiteral("期末考试"));
    addPaper(QStringLiteral("202601010101010101"), QStringLiteral("入学测验"),
             QStringLiteral("初一"), QStringLiteral("语文"), QStringLiteral("测验"));
    chaxunshitimulu window;
    window.show();
    if (filter == QStringLiteral("kemu")) {
        window.kemuCheck->setChecked(true);
        window.kebie->setEditText(text);
    } else if (filter == QStringLiteral("nianji")) {
        window.nianjiCheck->setChecked(true);
        window.nianji->setEditText(text);
    } else if (filter == QStringLiteral("tihao")) {
        window.tihaoCheck->setChecked(true);
        typeInto(window.id, text);
    } else if (filter == QStringLiteral("leixing")) {
        window.kaoshileixingCheck->setChecked(true);
        window.kaoshileixing->setEditText(text);
    } else {
        // Takes the description rows, of which there are two; the one without a match expects an
        // empty list.
        window.shitimiaoshuCheck->setChecked(true);
        typeInto(window.shitimiaoshu, text);
    }
    QTest::mouseClick(window.Command1, Qt::LeftButton);
    QTEST(columnTexts(window.DataGrid1, 0), "found");
}

// The same check runs on both windows, since papers and questions are searched in different
// tables.
void tst_papers::searchTakesQuotesAndWildcardsLiterally_data()
{
    QTest::addColumn<QString>("window");
    QTest::newRow("paper search") << u"chaxunshitimulu"_s;
    QTest::newRow("question search") << u"chaxuntimu"_s;
}

// Characters with a meaning in SQL must be searched as plain text. The descriptions are chosen so
// that a wildcard would find more rows than the literal text does, and a quote that ended the
// string early would break the search.
void tst_papers::searchTakesQuotesAndWildcardsLiterally()
{
    QFETCH(QString, window);
    const QStringList descriptions{QStringLiteral("O'Brien 100% 题"), QStringLiteral("100 题"),
                                   QStringLiteral("O'Brien 1000 题"), QStringLiteral("a_b")};
    // A description goes to a paper and to its question, so both windows have the same four texts
    // to search and the same numbers are right for both.
    for (int i = 0; i < descriptions.size(); ++i) {
        const QString id = QStringLiteral("ID%1").arg(i);
        addPaper(id, descriptions[i]);
        addQuestion(id, bankQuestion(QStringLiteral("Q%1").arg(i), descriptions[i]), 10);
    }
    DataGrid* grid = nullptr;
    std::function<void(const QString&)> search;
    std::unique_ptr<QWidget> shown;
    if (window == QStringLiteral("chaxunshitimulu")) {
        auto* w = new chaxunshitimulu;
        shown.reset(w);
        grid = w->DataGrid1;
        w->shitimiaoshuCheck->setChecked(true);
        search = [w](const QString& text) {
            typeInto(w->shitimiaoshu, text);
            QTest::mouseClick(w->Command1, Qt::LeftButton);
        };
    } else {
        auto* w = new chaxuntimu;
        shown.reset(w);
        grid = w->search->DataGrid1;
        w->search->Check1->setChecked(true);
        search = [w](const QString& text) {
            typeInto(w->search->shitimiaoshu, text);
            QTest::mouseClick(w->search->Command1, Qt::LeftButton);
        };
    }
    shown->show();
    // Taken literally, n 100% is found in the first text alone. With % as a wildcard, O'Brien 1000
    // 题 would match as well and the count would be 2.
    search(QStringLiteral("n 100%"));
    QCOMPARE(grid->model()->rowCount(), 1);
    QCOMPARE(grid->model()->index(0, 1).data().toString(), descriptions[0]);
    // The quote is found in the two texts with O'Brien.
    search(QStringLiteral("'"));
    QCOMPARE(grid->model()->rowCount(), 2);
    // As a wildcard the underscore stands for any one character and would match all four texts;
    // literally it is in a_b alone.
    search(QStringLiteral("_"));
    QCOMPARE(grid->model()->rowCount(), 1);
    QVERIFY(Messages::recorded().isEmpty());
}

// P1 has three questions and P2 shares one of them, four rows in shijuan together. Deleting P1
// must remove its three rows and its paper, and leave the row of P2 and all three questions in the
// bank.
void tst_papers::deletingAPaperRemovesItsMembership()
{
    addPaper(QStringLiteral("P1"), QStringLiteral("要删的卷"));
    addPaper(QStringLiteral("P2"), QStringLiteral("留下的卷"));
    for (int i = 1; i <= 3; ++i)
        addQuestion(QStringLiteral("P1"),
                    bankQuestion(QStringLiteral("Q%1").arg(i), QStringLiteral("要删的卷")), i * 10);
    addToPaper(QStringLiteral("P2"), bankQuestion(QStringLiteral("Q1"), QString()), 10);
    chaxunshitimulu window;
    window.show();
    QTest::mouseClick(window.Command2, Qt::LeftButton); // empty list: nothing asked
    QVERIFY(Messages::recorded().isEmpty());
    window.shitimiaoshuCheck->setChecked(true);
    typeInto(window.shitimiaoshu, QStringLiteral("卷"));
    QTest::mouseClick(window.Command1, Qt::LeftButton);
    // P1 is the first row and is the one deleted below without a click on it: after a search the
    // first row is the current one.
    QCOMPARE(columnTexts(window.DataGrid1, 0), (QStringList{u"P1"_s, u"P2"_s}));

    Messages::setNextAnswers({false});
    QTest::mouseClick(window.Command2, Qt::LeftButton);
    QCOMPARE(Messages::recorded(), QStringList{QStringLiteral("您确认删除吗？")});
    QCOMPARE(count(QStringLiteral("select count(*) from shijuan")), 4);

    Messages::setNextAnswers({true});
    QTest::mouseClick(window.Command2, Qt::LeftButton);
    QCOMPARE(count(QStringLiteral("select count(*) from shijuan where shitimuluid = 'P1'")), 0);
    QCOMPARE(count(QStringLiteral("select count(*) from shijuan where shitimuluid = 'P2'")), 1);
    QCOMPARE(count(QStringLiteral("select count(*) from shitimulu")), 1);
    QCOMPARE(count(QStringLiteral("select count(*) from shiti")), 3);
    QCOMPARE(columnTexts(window.DataGrid1, 0), QStringList{u"P2"_s});
}

// The opposite of deleting a paper: the question leaves the bank, but the two papers that hold it
// keep their rows in shijuan. The question editor reports such a row when it comes to show it.
void tst_papers::questionSearchDeletesOnlyTheQuestion()
{
    addPaper(QStringLiteral("P1"));
    addPaper(QStringLiteral("P2"));
    Question q = bankQuestion(QStringLiteral("Q1"), QStringLiteral("期中"), QStringLiteral("分数"));
    q.text = QStringLiteral("分数的加法");
    addQuestion(QStringLiteral("P1"), q, 10);
    addToPaper(QStringLiteral("P2"), q, 10);
    addToBank(bankQuestion(QStringLiteral("Q2"), QStringLiteral("期末"), QStringLiteral("小数")));
    chaxuntimu window;
    window.show();
    QTest::mouseClick(window.Command2, Qt::LeftButton); // empty list: nothing asked
    QVERIFY(Messages::recorded().isEmpty());

    window.search->Check3->setChecked(true);
    // The part 分 is in the tested point of Q1 and not in that of Q2, so one question is found, and
    // its text appears beside the list.
    typeInto(window.search->ceshizhishidian, QStringLiteral("分"));
    QTest::mouseClick(window.search->Command1, Qt::LeftButton);
    QCOMPARE(columnTexts(window.search->DataGrid1, 0), QStringList{u"Q1"_s});
    QCOMPARE(window.search->shitineirong->toPlainText(), QStringLiteral("分数的加法"));

    Messages::setNextAnswers({true});
    QTest::mouseClick(window.Command2, Qt::LeftButton);
    QCOMPARE(Messages::recorded(), QStringList{QStringLiteral("确认删除吗？")});
    QCOMPARE(count(QStringLiteral("select count(*) from shiti")), 1);
    QCOMPARE(count(QStringLiteral("select count(*) from shijuan where shitiid = 'Q1'")), 2);
    // The deleted question also leaves the list, without a new search.
    QCOMPARE(window.search->DataGrid1->model()->rowCount(), 0);
}

// Adds one bank question three times to a paper that ends at 30. The picker starts from that
// position and goes up by 10 before each added row, which gives 40, 50 and 60. The same question
// may stand in a paper more than once.
void tst_papers::pickerAddsAfterTheLastQuestion()
{
    addPaper(QStringLiteral("P1"));
    for (int i = 1; i <= 3; ++i)
        addQuestion(QStringLiteral("P1"),
                    bankQuestion(QStringLiteral("E%1").arg(i), QStringLiteral("本卷")), i * 10);
    Question bank = bankQuestion(QStringLiteral("B1"), QStringLiteral("旧题库"));
    // Marks 2 and 4 at 3 each make the total of 6. These values differ from those of the bank row
    // after its change below, so the source of the copied ones can be told.
    bank.correct = {0, 1, 0, 1, 0, 0};
    bank.perChoice = 3;
    bank.deduction = 1;
    bank.total = 6;
    bank.text = QStringLiteral("题库里的题");
    addToBank(bank);
    auto editor = openEditor(QStringLiteral("P1"));

    QString statusAfterAdd;
    // Starts as true, so the check after the loop fails if the action never ran.
    bool statusAfterTick = true;
    // The action may refer to the locals of the test, because the click on Command6 returns after
    // the picker has closed and the locals are still alive until then.
    whenPickerShown(this, [&](chaxuntimubingtianjia* picker) {
        QCOMPARE(picker->paixu->text(), QStringLiteral("30"));
        QVERIFY(!picker->Command2->isEnabled());
        picker->search->Check1->setChecked(true);
        typeInto(picker->search->shitimiaoshu, QStringLiteral("旧题"));
        QTest::mouseClick(picker->search->Command1, Qt::LeftButton);
        QVERIFY(picker->Command2->isEnabled());
        QCOMPARE(picker->search->shitineirong->toPlainText(), QStringLiteral("题库里的题"));
        for (int i = 0; i < 3; ++i)
            QTest::mouseClick(picker->Command2, Qt::LeftButton);
        // Read while the picker is open and compared after it closed; a label in a closed window
        // does not count as visible.
        statusAfterAdd = picker->Label1->isVisible() ? picker->Label1->text() : QString();
        // The bank changes afterwards (the question edited in another paper).
        Db::exec(QStringLiteral("update shiti set zongdefen = 99, shifouzhengque1 = 1 "
                                "where id = 'B1'"));
        // Calls the timer's slot directly, which takes the message away without a wait of two
        // seconds.
        picker->Timer1_Timer();
        statusAfterTick = picker->Label1->isVisible();
        QCOMPARE(picker->Timer1->interval(), 2000);
        // Closes the picker and so ends its modal loop; without this the click that opened it
        // would not return.
        QTest::mouseClick(picker->Command3, Qt::LeftButton);
    });
    QTest::mouseClick(editor->Command6, Qt::LeftButton);

    QCOMPARE(statusAfterAdd, QStringLiteral("数据处理完毕！"));
    QVERIFY(!statusAfterTick);
    QCOMPARE(positions(QStringLiteral("P1")), (QList<double>{10, 20, 30, 40, 50, 60}));
    RecordsetPtr added =
        OpenRecordset(QStringLiteral("select * from shijuan where shitiid = 'B1' order by paixu"));
    QCOMPARE(added->RecordCount(), 3);
    for (int row = 0; row < 3; ++row) {
        added->moveTo(row);
        QCOMPARE(added->Fields(QStringLiteral("shitimuluid")).toString(), QStringLiteral("P1"));
        // The total is 6 and mark 1 is 0 although the bank now says 99 and 1. The values were
        // copied into the paper's rows when the question was added and do not follow the bank.
        QCOMPARE(added->Fields(QStringLiteral("zongdefen")).toDouble(), 6.0);
        QCOMPARE(added->Fields(QStringLiteral("meigexuanzedefen")).toDouble(), 3.0);
        QCOMPARE(added->Fields(QStringLiteral("meigecuowujianfen")).toDouble(), 1.0);
        QCOMPARE(added->Fields(QStringLiteral("shifouzhengque1")).toInt(), 0);
        QCOMPARE(added->Fields(QStringLiteral("shifouzhengque2")).toInt(), 1);
        QCOMPARE(added->Fields(QStringLiteral("shifouzhengque4")).toInt(), 1);
        QCOMPARE(added->Fields(QStringLiteral("timushuoming")).toString(),
                 QStringLiteral("说明B1"));
    }
    // Back in the editor: the paper read again, its first question shown.
    QCOMPARE(editor->rows().count(), 6);
    QCOMPARE(editor->shitixuhao->text(), QStringLiteral("1"));
    QCOMPARE(editor->shitiid->text(), QStringLiteral("E1"));
    QVERIFY(!editor->isChanged());
}

// The editor offers position 1 for a paper without questions. The picker takes that as the last
// position and adds 10, so the first picked question lands at 11 and not at 1.
void tst_papers::pickerOnAFreshPaperStartsAt11()
{
    addPaper(QStringLiteral("P1"));
    addToBank(bankQuestion(QStringLiteral("B1"), QStringLiteral("旧题库")));
    auto editor = openEditor(QStringLiteral("P1"));
    whenPickerShown(this, [](chaxuntimubingtianjia* picker) {
        picker->search->Check1->setChecked(true);
        typeInto(picker->search->shitimiaoshu, QStringLiteral("旧"));
        QTest::mouseClick(picker->search->Command1, Qt::LeftButton);
        QTest::mouseClick(picker->Command2, Qt::LeftButton);
        // Closing the window ends the loop just as Command3 does, and the editor still reads the
        // paper again and shows the added question.
        picker->close();
    });
    QTest::mouseClick(editor->Command6, Qt::LeftButton);
    QCOMPARE(positions(QStringLiteral("P1")), QList<double>{11});
    QCOMPARE(editor->shitiid->text(), QStringLiteral("B1"));
}

// Once a search has found something, the add command stays enabled, even if the next search finds
// nothing. A click on the empty list then must do nothing: no row, no message, and the position
// still at 30.
void tst_papers::pickerAddCommandStaysEnabled()
{
    addPaper(QStringLiteral("P1"));
    addToBank(bankQuestion(QStringLiteral("B1"), QStringLiteral("旧题库")));
    // Declared before the picker, which is given their addresses. Locals are destroyed in reverse
    // order, so both fields outlive it.
    QLineEdit position(QStringLiteral("30"));
    QLineEdit paper(QStringLiteral("P1"));
    chaxuntimubingtianjia picker(&position, &paper);
    picker.show();
    picker.search->Check1->setChecked(true);
    typeInto(picker.search->shitimiaoshu, QStringLiteral("旧"));
    QTest::mouseClick(picker.search->Command1, Qt::LeftButton);
    QVERIFY(picker.Command2->isEnabled());
    typeInto(picker.search->shitimiaoshu, QStringLiteral("不存在"));
    QTest::mouseClick(picker.search->Command1, Qt::LeftButton);
    QCOMPARE(picker.search->DataGrid1->model()->rowCount(), 0);
    QVERIFY(picker.Command2->isEnabled());
    QTest::mouseClick(picker.Command2, Qt::LeftButton);
    QCOMPARE(count(QStringLiteral("select count(*) from shijuan")), 0);
    QVERIFY(!picker.Label1->isVisible());
    QCOMPARE(picker.paixu->text(), QStringLiteral("30"));
}

// Windows can be made by name through the catalog. The object name must equal the name asked for,
// which shows that the entry leads to the right class.
void tst_papers::catalogOpensTheWindows()
{
    for (const char* name : {"inputshitimulu", "chaxunshitimulu", "chaxuntimu"}) {
        const auto factory = WindowCatalog::factory(QString::fromLatin1(name));
        // Passes the name along, so a failure tells which of the three entries has no factory.
        QVERIFY2(factory, name);
        // Made without a parent, so the pointer is the one owner and deletes the window at the end
        // of the round.
        std::unique_ptr<QWidget> window(factory(nullptr));
        QCOMPARE(window->objectName(), QString::fromLatin1(name));
    }
}

// A delete that the database takes back must leave everything as it was: the paper, its row in
// shijuan and the line in the list. Once the obstacle is gone, the same window must be able to
// delete the paper without a new search.
void tst_papers::deleteTakenBackKeepsThePaperListedAndDeletesLater()
{
    addPaper(QStringLiteral("P1"), QStringLiteral("要删的卷"));
    addQuestion(QStringLiteral("P1"),
                bankQuestion(QStringLiteral("Q1"), QStringLiteral("要删的卷")), 10);
    // A row elsewhere still names the paper: the database refuses the
    // delete when it commits, after both statements ran.
    if (!TestDatabase::onServer())
        Db::exec(QStringLiteral("PRAGMA foreign_keys = ON"));
    // Deferred means the reference is checked at commit and not at the statement. Both deletes
    // therefore succeed first, and the refusal has to undo them together.
    Db::exec(QStringLiteral("CREATE TABLE guard (paper TEXT REFERENCES shitimulu(id) "
                            "DEFERRABLE INITIALLY DEFERRED)"));
    Db::exec(QStringLiteral("insert into guard (paper) values ('P1')"));
    chaxunshitimulu window;
    window.show();
    window.shitimiaoshuCheck->setChecked(true);
    typeInto(window.shitimiaoshu, QStringLiteral("卷"));
    QTest::mouseClick(window.Command1, Qt::LeftButton);
    Messages::setNextAnswers({true});
    QTest::mouseClick(window.Command2, Qt::LeftButton);
    QCOMPARE(Messages::recorded().size(), 2); // the question, then the refusal
    // The line may leave the list when the delete has really been committed, not before.
    QCOMPARE(columnTexts(window.DataGrid1, 0), QStringList{u"P1"_s});
    QCOMPARE(count(QStringLiteral("select count(*) from shitimulu")), 1);
    QCOMPARE(count(QStringLiteral("select count(*) from shijuan where shitimuluid = 'P1'")), 1);

    // Removes the obstacle. The messages are cleared as well, so the next comparison sees the
    // confirmation alone, and no second refusal.
    Db::exec(QStringLiteral("delete from guard"));
    Messages::clearRecorded();
    Messages::setNextAnswers({true});
    QTest::mouseClick(window.Command2, Qt::LeftButton);
    QCOMPARE(Messages::recorded(), QStringList{QStringLiteral("您确认删除吗？")});
    QCOMPARE(count(QStringLiteral("select count(*) from shitimulu")), 0);
    QCOMPARE(count(QStringLiteral("select count(*) from shijuan")), 0);
    QCOMPARE(columnTexts(window.DataGrid1, 0), QStringList());
}

QTEST_MAIN(tst_papers)
#include "tst_papers.moc"
