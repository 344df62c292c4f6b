// Every list a teacher sees in the management program, walked on windows
// with rows: headed in Chinese as the window's captions are, never by a
// column name; no internal id shown; every cell's text shown whole.
#include "ShellTestSupport.h"
#include "TestDatabase.h"

#include "common/ui/DataGrid.h"
#include "common/util/Clock.h"
#include "common/util/Messages.h"
#include "examadmin/reference/ReferenceListForm.h"
#include "examadmin/shell/WindowCatalog.h"
#include "examadmin/students/chaxunstudent.h"
#include "examadmin/students/inputstudent.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QHeaderView>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>

// Fills a new database with one row for each kind of record, opens windows on it and has
// checkLists walk every table view visible in them. init runs before each test function and each
// data row, and cleanup after it, so every window starts from the same rows and the same fixed
// clock. everyListOfTheCatalog builds its windows by name through WindowCatalog, while
// studentEditorsLists constructs two windows itself and also pins how many lists and rows they
// show.
class tst_listheadings : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void everyListOfTheCatalog_data();
    void everyListOfTheCatalog();
    void studentEditorsLists();

private:
    // Checks every list of the window; `checked` counts the lists checked.
    static void checkLists(QWidget* window, int* checked = nullptr);

    // Lives from init to cleanup, so no data row sees what the window of an earlier one wrote.
    std::unique_ptr<TestDatabase> m_db;
};

namespace {

const QString kStudent = QStringLiteral("201200000000000001");
// Of these three ids the only one showsAnId rejects; the student and paper numbers are absent
// there because lists may show them.
const QString kResult = QStringLiteral("202400000000000002");
const QString kPaper = QStringLiteral("202400000000000003");

// Internal ids begin like the ids NewId draws; student and paper numbers are
// shown under their own headings.
bool showsAnId(const QString& text)
{
    // Compares the whole cell text, so an id inside a longer text does not match. The numbers
    // ending in 4, 5 and 6 are those init gives the shiti, pingyu and jiangfa rows; another row
    // with an internal id needs its number added here.
    return text == kResult || text == QStringLiteral("202400000000000004") ||
           text == QStringLiteral("202400000000000005") ||
           text == QStringLiteral("202400000000000006");
}

} // namespace

void tst_listheadings::init()
{
    m_db = std::make_unique<TestDatabase>();
    Messages::startRecording();
    // The day of the paper (08:00) and of the result (09:30) inserted below, so that nothing
    // depends on the date the tests run.
    Clock::setFixedTime(QDateTime(QDate(2024, 3, 1), QTime(15, 0)));
    // The other rows repeat the names '初一' and '1班' as text; the ids n1 and b1 are not referred to
    // again.
    Db::exec(QStringLiteral("insert into nianji (id, nianjimingcheng) values ('n1', '初一')"));
    Db::exec(QStringLiteral("insert into banji (id, banjimingcheng) values ('b1', '1班')"));
    Db::exec(
        QStringLiteral("insert into student (id, name, nianji, banji, shengri, "
                       "dangqianzhuangtai, ruxueshijian) values (?, '欧阳明明', '初一', '1班', "
                       "'2012-05-06 00:00:00', '在读', '2024-09-01 00:00:00')"),
        {kStudent});
    // The description '期中考试数学试卷' is repeated word for word in the result and question rows below,
    // which carry it as text of their own.
    Db::exec(QStringLiteral("insert into shitimulu (id, shitimiaoshu, kaoshinianji, chutilaoshi, "
                            "kaoshijibie, chutishijian, timukebie, kaoshileixing, zongfenshu) "
                            "values (?, '期中考试数学试卷', '初一', '王老师', '学校级', "
                            "'2024-03-01 08:00:00', '数学', '期中考试', '100')"),
             {kPaper});
    // Ties the student to the paper: the three bound values fill id, studentid and shitimuluid in
    // that order.
    Db::exec(QStringLiteral("insert into kaoshichengji (id, studentid, shitimuluid, shitimiaoshu, "
                            "kaoshikemu, kaoshichengji, kaoshirennianji, kaoshirenbanji, "
                            "kaoshishijian, shifoupingjuan) values (?, ?, ?, '期中考试数学试卷', "
                            "'数学', 88.5, '初一', '1班', '2024-03-01 09:30:00', '否')"),
             {kResult, kStudent, kPaper});
    Db::exec(QStringLiteral("insert into shiti (id, shitimiaoshu, nianji, kebie, "
                            "ceshizhishidian, shitileixing) values ('202400000000000004', "
                            "'期中考试数学试卷', '初一', '数学', '一元一次方程', '单选题')"));
    Db::exec(QStringLiteral("insert into pingyu (id, studentid, studentname, shijian, pingyu) "
                            "values ('202400000000000005', ?, '欧阳明明', '2024-02-01 08:00:00', "
                            "'进步很大')"),
             {kStudent});
    Db::exec(QStringLiteral("insert into jiangfa (id, studentid, jiangfamingcheng, zhixingdanwei, "
                            "jibie, shijian, beizhu) values ('202400000000000006', ?, '三好学生', "
                            "'教育局', '市级', '2024-01-15 00:00:00', '表彰')"),
             {kStudent});
}

// Message recording and the clock are shared by the whole process, so both are put back even after
// a test that failed half way.
void tst_listheadings::cleanup()
{
    Messages::stopRecording();
    Clock::useRealClock();
    m_db.reset();
}

// A failing QVERIFY2 returns from this function only: the test is marked failed, the remaining
// lists are skipped, and the caller carries on with its next statement.
void tst_listheadings::checkLists(QWidget* window, int* checked)
{
    // Column names in the database are written in Latin letters, so a single such letter betrays
    // one: "kaoshikemu" would fail, a heading all in Chinese passes.
    const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
    for (QAbstractItemView* view : window->findChildren<QAbstractItemView*>()) {
        auto* table = qobject_cast<QTableView*>(view);
        // The cast drops views that are not tables, the tables' own headers among them, since a
        // QHeaderView is an item view too. isVisibleTo also rules out a table inside a hidden
        // parent, such as a tab page that is not in front.
        if (!table || !table->isVisibleTo(window))
            continue;
        // Counted before any cell is looked at, so a table without rows counts as well.
        if (checked)
            ++*checked;
        const QAbstractItemModel* model = table->model();
        for (int c = 0; c < model->columnCount(); ++c) {
            // A hidden column may hold an internal id; only what the teacher can see is checked.
            if (table->isColumnHidden(c))
                continue;
            const QString heading = model->headerData(c, Qt::Horizontal).toString();
            const QString where = window->objectName() + QLatin1Char('/') + heading;
            if (heading.contains(latin))
                qWarning("%s", qPrintable(where));
            QVERIFY2(!heading.contains(latin), qPrintable(where));
            QFont bold = table->font();
            bold.setBold(true);
            for (int r = 0; r < model->rowCount(); ++r) {
                const QString text = model->index(r, c).data().toString();
                QVERIFY2(!showsAnId(text), qPrintable(where + QLatin1Char(' ') + text));
                // Shown whole, in bold too (a list may show its selected row
                // so), up to the widest a column grows.
                const int needed = QFontMetrics(bold).horizontalAdvance(text);
                // The column must be strictly wider than the text, with the demand capped at 300:
                // a text of 120 pixels needs at least 121, one of 450 needs only 301. A last
                // column that stretches is exempt, because its width follows the window and not
                // its contents.
                QVERIFY2(table->columnWidth(c) > qMin(needed, 300) ||
                             (c == model->columnCount() - 1 &&
                              table->horizontalHeader()->stretchLastSection()),
                         qPrintable(where + QLatin1Char(' ') + text));
            }
        }
    }
}

void tst_listheadings::everyListOfTheCatalog_data()
{
    QTest::addColumn<QString>("window");
    for (const char* name :
         {"QuanXian", "inputteacher", "sucai", "inputstudent", "chaxunstudent", "daoruxuesheng",
          "inputshitimulu", "chaxunshitimulu", "chaxuntimu", "chaxunkaoshiform", "inputkaoshi"})
        QTest::newRow(name) << QString::fromLatin1(name);
    // One row for each reference list, so a list added to ReferenceList::all() is tested without a
    // change here. newRow copies its tag, so the temporary behind qPrintable may go at the end of
    // the statement.
    for (const ReferenceList& list : ReferenceList::all())
        QTest::newRow(qPrintable(list.windowName)) << list.windowName;
}

void tst_listheadings::everyListOfTheCatalog()
{
    QFETCH(QString, window);
    const WindowCatalog::Factory factory = WindowCatalog::factory(window);
    // A name the catalog does not know fails here, before the empty factory could be called.
    QVERIFY(factory);
    // Made without a parent, so the unique_ptr is the sole owner.
    std::unique_ptr<QWidget> w(factory(nullptr));
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    // Windows that list on a query show their rows after it.
    for (QPushButton* b : w->findChildren<QPushButton*>())
        if (b->text().startsWith(QStringLiteral("查询")) && b->isEnabled()) {
            // Leaves just the first box found ticked, so the query runs with one known choice
            // whatever the window ticks by itself. The break below ends the search after one
            // click.
            for (QCheckBox* box : w->findChildren<QCheckBox*>())
                box->setChecked(false);
            if (auto* first = w->findChild<QCheckBox*>())
                first->setChecked(true);
            b->click();
            break;
        }
    // No counter is passed, since the catalog's windows differ in how many lists they show;
    // studentEditorsLists pins the numbers for two of them.
    checkLists(w.get());
}

void tst_listheadings::studentEditorsLists()
{
    inputstudent editor;
    editor.show();
    // The id goes in before MyConndb is called; the single rows expected below are those init
    // stored for this student.
    editor.id->setText(kStudent);
    editor.MyConndb();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    int lists = 0;
    checkLists(&editor, &lists);
    // The lists of comments, awards and results, each with the one row init inserted.
    QCOMPARE(lists, 3);
    QCOMPARE(editor.pingyuGrid->model()->rowCount(), 1);
    QCOMPARE(editor.jiangfaGrid->model()->rowCount(), 1);
    QCOMPARE(editor.chengjiGrid->model()->rowCount(), 1);

    chaxunstudent query;
    query.show();
    QVERIFY(QTest::qWaitForWindowExposed(&query));
    query.chaxun_Click();
    QCOMPARE(query.DataGrid1->model()->rowCount(), 1);
    // checkLists adds to the counter, so without this reset the query window's one list would
    // bring it to 4.
    lists = 0;
    checkLists(&query, &lists);
    QCOMPARE(lists, 1);
}

QTEST_MAIN(tst_listheadings)
#include "tst_listheadings.moc"
