// The results window driven as a teacher drives it: the filters as a table,
// the title rule, grading only online exams, the printed report read back
// from its PDF, the Excel workbook read back from its sheet.
#include "GradingFixture.h"
#include "TestDatabase.h"
#include "Typing.h"

#include "common/db/Settings.h"
#include "common/ui/DataGrid.h"
#include "common/ui/DatePicker.h"
#include "common/ui/FileDialogs.h"
#include "common/ui/ReportPreview.h"
#include "common/util/Clock.h"
#include "common/util/Messages.h"
#include "examadmin/grading/chaxunkaoshiform.h"
#include "examadmin/grading/pingjuan.h"
#include "examadmin/shell/AdminWindows.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

using namespace GradingFixture;

namespace {

using Setup = std::function<void(chaxunkaoshiform*)>;

// A failure comes back as text such as "<unzip failed: ...>" instead of an empty string, so the
// comparison that fails later shows the tool's own error. Failure means a timeout of 60 seconds, a
// crash or an exit code other than 0.
QString run(const QString& program, const QStringList& arguments)
{
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("<%1 failed: %2>")
            .arg(program, QString::fromLocal8Bit(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Ticks or clears a filter with a click on its box.
void click(QCheckBox* box)
{
    // A check box reacts on its mark and label only. The point lies near the left edge because the
    // middle of a wide box can fall beyond a short label.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
}

// Only the named filter ticked.
void only(chaxunkaoshiform* w, QCheckBox* box)
{
    // Only boxes in the wrong state are clicked, since a click toggles. With a null box nothing
    // equals it, so all the filters are cleared.
    for (QCheckBox* b : w->findChildren<QCheckBox*>())
        if (b->isChecked() != (b == box))
            click(b);
    // The second pass looks at the final state, after all clicks, and so notices a box that
    // another box's click has changed. A failed QCOMPARE marks the test as failed but returns from
    // this helper only; the calling test runs on.
    for (QCheckBox* b : w->findChildren<QCheckBox*>())
        QCOMPARE(b->isChecked(), b == box);
}

// The results list's headings, which the workbook repeats.
const QStringList kHeadings{
    QStringLiteral("学号"),       QStringLiteral("姓名"),     QStringLiteral("试卷号"),
    QStringLiteral("试题描述"),   QStringLiteral("考试科目"), QStringLiteral("考试级别"),
    QStringLiteral("考试类型"),   QStringLiteral("考试成绩"), QStringLiteral("考试人年级"),
    QStringLiteral("考试人班级"), QStringLiteral("考试时间"), QStringLiteral("加时(分钟)")};

} // namespace

// Lets a std::function travel through the QVariant columns of the test table, for addColumn() and
// QFETCH. The macro has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Setup)

class tst_chaxunkaoshi : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once, but init() and cleanup() around each test and around each row of
    // filters_data(). A row therefore can't see what an earlier one changed.
    void initTestCase();
    void init();
    void cleanup();
    void opensOnTodaysDescribedResults();
    void filters_data();
    void filters();
    void noFilterKeepsTheList();
    void firstRowGivesTheTitle();
    void gradingOnlyForOnlineExams();
    void reportFooterFiguresInThePdf();
    void printerSetUpIsKeptForPrinting();
    void workbookHoldsTheGridsRows();
    void gradingThenExportHoldsTheNewTotal();

private:
    // The type is the sheet's own mark, "s" for a shared string and empty for a plain number. The
    // value is already resolved to the text in the first case.
    struct SheetCell
    {
        QString type, style, value;
    };

    chaxunkaoshiform* openWindow();
    QStringList shownIds(chaxunkaoshiform* w);
    // The cells of a written workbook's sheet, by reference ("A1").
    static QHash<QString, SheetCell> sheetCells(const QString& file, QString* styles = nullptr);

    // Made anew by init() and dropped by cleanup().
    std::unique_ptr<TestDatabase> m_db;
    // Lives as long as the test object, so the tests share the folder and each written file needs
    // a name of its own.
    QTemporaryDir m_files;
};

void tst_chaxunkaoshi::initTestCase()
{
    // A failure here makes Qt Test skip all the tests, which names the missing tool once instead
    // of failing in several places.
    for (const char* tool : {"pdftotext", "unzip"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            QFAIL(qPrintable(QStringLiteral("%1 is missing: scripts/install-deps installs it")
                                 .arg(QString::fromLatin1(tool))));
}

// Builds the five listed results that the expectations below count on, each with a property that
// some filter must tell apart. The windows list them by time: r5 (the day before), r3 (8:00), r4
// (10:00), r1 (23:59:59), r2 (midnight after).
void tst_chaxunkaoshi::init()
{
    m_db = std::make_unique<TestDatabase>();
    Messages::startRecording();
    // The window takes today's date for its opening filters, so the clock must be fixed before any
    // window opens.
    Clock::setFixedTime(QDateTime(QDate(2024, 3, 1), QTime(15, 0)));
    Settings::setValue(Settings::Key::SchoolName, QStringLiteral("第一实验中学"));
    addStudent(QStringLiteral("s1"), QStringLiteral("王小明"), QStringLiteral("初一"),
               QStringLiteral("1班"));
    addStudent(QStringLiteral("s2"), QStringLiteral("李红"), QStringLiteral("初二"),
               QStringLiteral("2班"), QStringLiteral("休学"));
    // The order matters: the subject list is expected to open on 语文, and a filter row picks 数学 by
    // its index 1.
    Db::exec(QStringLiteral("insert into kebie (id, kebiemingcheng) values ('k1', '语文'), "
                            "('k2', '数学')"));
    Db::exec(QStringLiteral("insert into nianji (id, nianjimingcheng) values ('n1', '初一')"));

    // The last argument is a prefix for the paper number: "P" makes r1 belong to paper Pr1, while
    // an empty one leaves the number empty, which marks a result entered by hand.
    auto result = [](const char* id, const char* student, const char* grade, QVariant text,
                     double score, const QDateTime& time, const char* graded,
                     const char* paper = "P") {
        Result r;
        r.id = QString::fromLatin1(id);
        r.studentid = QString::fromLatin1(student);
        r.nianji = QString::fromUtf8(grade);
        r.shitimiaoshu = text;
        r.score = score;
        r.time = time;
        r.graded = QString::fromUtf8(graded);
        // One paper per result: a student sits a paper once.
        r.shitimuluid = *paper ? QString::fromLatin1(paper) + r.id : QString();
        addResult(r);
    };
    const QDate day(2024, 3, 1);
    // r1 and r2 sit one second apart on either side of midnight, to catch an end date that is cut
    // short or reaches too far.
    result("r1", "s1", "初一", QStringLiteral("期中考试"), 90, QDateTime(day, QTime(23, 59, 59)),
           "否");
    result("r2", "s1", "高一", QStringLiteral("期中考试"), 70.5,
           QDateTime(day.addDays(1), QTime(0, 0)), "是");
    // The percent sign and the quote are there for the filters that must take them literally, and
    // the empty graded text for the one with nothing chosen.
    result("r3", "s2", "初二", QStringLiteral("100%达标's"), 60, QDateTime(day, QTime(8, 0)), "");
    result("r4", "s1", "一年级", QVariant(), 50, QDateTime(day, QTime(10, 0)), "否");
    result("r5", "s2", "初二", QStringLiteral("期末考试"), 80,
           QDateTime(day.addDays(-1), QTime(10, 0)), "是", "");
    // A result whose student is gone is not listed: every row is a result
    // joined to its student.
    result("r6", "gone", "初一", QStringLiteral("期中考试"), 10, QDateTime(day, QTime(11, 0)),
           "否");
}

void tst_chaxunkaoshi::cleanup()
{
    // The windows go first, because they still hold recordsets from the database that is destroyed
    // next.
    closeWindows();
    m_db.reset();
}

chaxunkaoshiform* tst_chaxunkaoshi::openWindow()
{
    // The cast holds because the function passed here creates that very class under this name.
    // closeWindows() finds the window by the same name.
    return static_cast<chaxunkaoshiform*>(
        AdminWindows::open(QStringLiteral("chaxunkaoshiform"), [](QWidget* parent) -> QWidget* {
            return new chaxunkaoshiform(parent);
        }));
}

QStringList tst_chaxunkaoshi::shownIds(chaxunkaoshiform* w)
{
    QStringList ids;
    const RecordsetPtr rs = w->DataGrid1->recordset();
    // The ids come from the recordset, as the grid has no column for them. A null recordset gives
    // an empty list rather than a crash.
    for (int row = 0; rs && row < rs->RecordCount(); ++row)
        ids << rs->valueAt(row, rs->columnIndex(QStringLiteral("id"))).toString();
    return ids;
}

void tst_chaxunkaoshi::opensOnTodaysDescribedResults()
{
    chaxunkaoshiform* w = openWindow();
    // Keeps checking the model against Qt's rules as long as it lives, so the later queries of
    // this test are covered too.
    QAbstractItemModelTester tester(w->DataGrid1->model());
    QCOMPARE(w->windowTitle(), QStringLiteral("查询"));
    QVERIFY(w->kaoshiriqicheck->isChecked());
    QVERIFY(w->kaoshimiaoshuCheck->isChecked());
    for (QCheckBox* box : {w->nianjiCheck, w->banjiCheck, w->kemuCheck, w->shtimuuidCheck,
                           w->shifoupingjuanCheck, w->dangqianzhuangtaiCheck})
        QVERIFY2(!box->isChecked(), qPrintable(box->objectName()));
    QCOMPARE(w->kaoshiriqi->value(), QDate(2024, 3, 1));
    QCOMPARE(w->jieshuriqi->value(), QDate(2024, 3, 1));
    QCOMPARE(w->kaoshishijian->text(), QStringLiteral("2024/03/01"));
    QCOMPARE(w->kemu->currentText(), QStringLiteral("语文"));
    QCOMPARE(w->nianji->currentText(), QStringLiteral("初一"));
    QCOMPARE(w->banji->count(), 0);
    QCOMPARE(w->shifoupingjuan->currentIndex(), -1);
    // r4 has no description; r2 is stamped at the next midnight.
    QCOMPARE(shownIds(w), (QStringList{QStringLiteral("r3"), QStringLiteral("r1")}));
    QStringList headings;
    for (int c = 0; c < w->DataGrid1->model()->columnCount(); ++c)
        headings << w->DataGrid1->model()->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(headings, kHeadings);
    // Changing the start date gives the report its date: by the arrow key,
    // and typed as the date is shown.
    w->kaoshiriqi->setFocus();
    QTest::keyClick(w->kaoshiriqi, Qt::Key_Down);
    // Which part of the date the arrow key changes is left open: the report date must follow the
    // field, and the next line makes sure that the field moved at all.
    QCOMPARE(w->kaoshishijian->text(),
             w->kaoshiriqi->value().toString(QStringLiteral("yyyy/MM/dd")));
    QVERIFY(w->kaoshishijian->text() != QStringLiteral("2024/03/01"));
    w->kaoshiriqi->selectAll();
    // Typed with slashes and a one-digit month, while the report date shows two digits. Tab ends
    // the entry, and the focus check shows that it was accepted and not held back.
    QTest::keyClicks(w->kaoshiriqi, QStringLiteral("2024/2/29"));
    QTest::keyClick(w->kaoshiriqi, Qt::Key_Tab);
    QCOMPARE(w->focusWidget(), w->jieshuriqi);
    QCOMPARE(w->kaoshishijian->text(), QStringLiteral("2024/02/29"));
    w->kaoshimiaoshu->clear(); // the first row's description filled it in
    QTest::mouseClick(w->Command1, Qt::LeftButton);
    // The range is now 29 February to 1 March, which brings in r5. The description filter is still
    // ticked with an empty text, so r4, which has none, stays out.
    QCOMPARE(shownIds(w),
             (QStringList{QStringLiteral("r5"), QStringLiteral("r3"), QStringLiteral("r1")}));
    // A date that is no date queries nothing: the list stays.
    w->jieshuriqi->selectAll();
    QTest::keyClicks(w->jieshuriqi, QStringLiteral("2024-02-30"));
    QTest::mouseClick(w->Command1, Qt::LeftButton);
    QCOMPARE(shownIds(w).size(), 3);
    // The refusal shows at the field itself: it has the focus again and a tool tip, and the three
    // rows are those of the query before.
    QCOMPARE(w->focusWidget(), w->jieshuriqi);
    QVERIFY(!w->jieshuriqi->toolTip().isEmpty());
}

// The setups are stored as functions because no window exists while the table is filled; filters()
// runs them on its own window. The ids are expected in the order shown, not just as a set.
void tst_chaxunkaoshi::filters_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QStringList>("ids");

    // r4 appears here although the opening list lacks it, since the description filter is now off.
    QTest::newRow("one day takes 23:59:59, not the next midnight")
        << Setup([](chaxunkaoshiform* w) { only(w, w->kaoshiriqicheck); })
        << QStringList{QStringLiteral("r3"), QStringLiteral("r4"), QStringLiteral("r1")};
    QTest::newRow("two days take the next midnight")
        << Setup([](chaxunkaoshiform* w) {
               only(w, w->kaoshiriqicheck);
               // r2 is stamped 2024-03-02 00:00:00, the first moment of the added day.
               w->jieshuriqi->setValue(QDate(2024, 3, 2));
           })
        << QStringList{QStringLiteral("r3"), QStringLiteral("r4"), QStringLiteral("r1"),
                       QStringLiteral("r2")};
    // Matches 一年级, 初一 and 高一, wherever the character stands. r6 has a matching grade too but no
    // student, so it stays out.
    QTest::newRow("grade 一 anywhere") << Setup([](chaxunkaoshiform* w) {
        only(w, w->nianjiCheck);
        w->nianji->setEditText(QStringLiteral("一"));
    }) << QStringList{QStringLiteral("r4"), QStringLiteral("r1"), QStringLiteral("r2")};
    // An empty text is contained in every text, so a search by containing would list all the
    // results. Only equality singles out r3.
    QTest::newRow("graded with nothing chosen is the empty text")
        << Setup([](chaxunkaoshiform* w) { only(w, w->shifoupingjuanCheck); })
        << QStringList{QStringLiteral("r3")};
    QTest::newRow("graded 是 equals, never contains") << Setup([](chaxunkaoshiform* w) {
        only(w, w->shifoupingjuanCheck);
        w->shifoupingjuan->setCurrentIndex(w->shifoupingjuan->findText(QStringLiteral("是")));
    }) << QStringList{QStringLiteral("r5"), QStringLiteral("r2")};
    // The status is stored with the student, not the result: s2 is the one with 休学, and r5 and r3
    // are his.
    QTest::newRow("student status through the student row") << Setup([](chaxunkaoshiform* w) {
        only(w, w->dangqianzhuangtaiCheck);
        w->dangqianzhuangtai->setEditText(QStringLiteral("休学"));
    }) << QStringList{QStringLiteral("r5"), QStringLiteral("r3")};
    QTest::newRow("percent sign taken literally") << Setup([](chaxunkaoshiform* w) {
        only(w, w->kaoshimiaoshuCheck);
        // As a wildcard it would match each result that has a description; taken literally it is
        // found in "100%达标's" alone.
        w->kaoshimiaoshu->setText(QStringLiteral("%"));
    }) << QStringList{QStringLiteral("r3")};
    QTest::newRow("quote taken literally") << Setup([](chaxunkaoshiform* w) {
        only(w, w->kaoshimiaoshuCheck);
        // Put into the SQL text unescaped, the quote would end the string early and break the
        // statement.
        w->kaoshimiaoshu->setText(QStringLiteral("'s"));
    }) << QStringList{QStringLiteral("r3")};
    QTest::newRow("underscore matches only itself") << Setup([](chaxunkaoshiform* w) {
        only(w, w->kaoshimiaoshuCheck);
        // As a wildcard the underscore would match both 期中考试 and 期末考试, so the empty list is the
        // proof.
        w->kaoshimiaoshu->setText(QStringLiteral("期_考试"));
    }) << QStringList{};
    QTest::newRow("paper number contains")
        << Setup([](chaxunkaoshiform* w) {
               only(w, w->shtimuuidCheck);
               // r5 was entered by hand and has no paper number, which is why it is missing.
               QTest::keyClicks(w->shitimuluid, QStringLiteral("P"));
           })
        << QStringList{QStringLiteral("r3"), QStringLiteral("r4"), QStringLiteral("r1"),
                       QStringLiteral("r2")};
    QTest::newRow("subject and date together")
        << Setup([](chaxunkaoshiform* w) {
               // The second box is clicked after only(), which would clear it again if called
               // later. The end date stays at 1 March, so r2 falls out by date although its
               // subject fits.
               only(w, w->kemuCheck);
               click(w->kaoshiriqicheck);
               w->kemu->setCurrentIndex(1); // 数学
               w->kaoshiriqi->setValue(QDate(2024, 2, 29));
           })
        << QStringList{QStringLiteral("r5"), QStringLiteral("r3"), QStringLiteral("r4"),
                       QStringLiteral("r1")};
}

void tst_chaxunkaoshi::filters()
{
    QFETCH(Setup, setup);
    QFETCH(QStringList, ids);
    chaxunkaoshiform* w = openWindow();
    // The setup only changes the fields; the list follows with the click on the query button.
    setup(w);
    QTest::mouseClick(w->Command1, Qt::LeftButton);
    // Checked before the ids, so that a refused or failed query is reported by its message rather
    // than as a wrong list.
    QCOMPARE(Messages::recorded(), QStringList());
    QCOMPARE(shownIds(w), ids);
    // The ids come from the recordset; this makes sure that the grid's model shows as many rows.
    QCOMPARE(w->DataGrid1->model()->rowCount(), ids.size());
}

void tst_chaxunkaoshi::noFilterKeepsTheList()
{
    chaxunkaoshiform* w = openWindow();
    const QStringList before = shownIds(w);
    // Clears the two boxes that are ticked when the window opens.
    only(w, nullptr);
    QTest::mouseClick(w->Command1, Qt::LeftButton);
    QCOMPARE(Messages::recorded(), QStringList{QStringLiteral("请选择至少一个查询项目！")});
    QCOMPARE(shownIds(w), before);
}

void tst_chaxunkaoshi::firstRowGivesTheTitle()
{
    chaxunkaoshiform* w = openWindow();
    only(w, w->nianjiCheck);
    w->nianji->setEditText(QStringLiteral("初一"));
    // A text in a field whose filter is off must not narrow the query. It also differs from r1's
    // description, so the next check shows that it was overwritten.
    w->kaoshimiaoshu->setText(QStringLiteral("别的"));
    QTest::mouseClick(w->Command1, Qt::LeftButton);
    QCOMPARE(shownIds(w), QStringList{QStringLiteral("r1")});
    QCOMPARE(w->kaoshimiaoshu->text(), QStringLiteral("期中考试"));
    // The title is the first row's description with 学生成绩表 added.
    QCOMPARE(w->baobiaobiaoti->text(), QStringLiteral("期中考试学生成绩表"));
    // A first row without a description leaves both as they were.
    w->nianji->setEditText(QStringLiteral("一年级"));
    QTest::mouseClick(w->Command1, Qt::LeftButton);
    QCOMPARE(shownIds(w), QStringList{QStringLiteral("r4")});
    QCOMPARE(w->baobiaobiaoti->text(), QStringLiteral("期中考试学生成绩表"));
}

void tst_chaxunkaoshi::gradingOnlyForOnlineExams()
{
    chaxunkaoshiform* w = openWindow();
    only(w, w->shifoupingjuanCheck);
    w->shifoupingjuan->setCurrentIndex(w->shifoupingjuan->findText(QStringLiteral("是")));
    QTest::mouseClick(w->Command1, Qt::LeftButton);
    // The grading button works on the current row, which after a query is the first. r5 must come
    // first here, being the result without a paper.
    QCOMPARE(shownIds(w).first(), QStringLiteral("r5"));
    QTest::mouseClick(w->Command2, Qt::LeftButton);
    QCOMPARE(Messages::recorded(),
             QStringList{QStringLiteral("该考试不是网上考试，无法查看试卷！")});
    QVERIFY(!AdminWindows::find<pingjuan>());

    // An empty list: nothing happens.
    only(w, w->kaoshimiaoshuCheck);
    w->kaoshimiaoshu->setText(QStringLiteral("没有这样的考试"));
    QTest::mouseClick(w->Command1, Qt::LeftButton);
    // Drops the message of the first half, so the empty list below speaks for the second click
    // alone.
    Messages::clearRecorded();
    QTest::mouseClick(w->Command2, Qt::LeftButton);
    QCOMPARE(Messages::recorded(), QStringList());
    QVERIFY(!AdminWindows::find<pingjuan>());
}

void tst_chaxunkaoshi::reportFooterFiguresInThePdf()
{
    chaxunkaoshiform* w = openWindow();
    only(w, w->nianjiCheck);
    w->nianji->setEditText(QStringLiteral("一"));
    QTest::mouseClick(w->Command1, Qt::LeftButton); // r4, r1, r2: 50, 90, 70.5
    // r4 has no description: the title stays the one of the opening query,
    // and the teacher types his own over it.
    QCOMPARE(w->baobiaobiaoti->text(), QStringLiteral("100%达标's学生成绩表"));
    w->baobiaobiaoti->selectAll();
    typeText(w->baobiaobiaoti, QStringLiteral("一字年级成绩表"));
    QTest::mouseClick(w->Command3, Qt::LeftButton);
    ReportPreview* preview = w->findChild<ReportPreview*>();
    QVERIFY(preview);
    QVERIFY(preview->isVisible());
    QCOMPARE(preview->pageCount(), 1);
    const QString pdf = m_files.filePath(QStringLiteral("report.pdf"));
    // Queued before the export, as it answers the file dialog that would otherwise wait for a
    // user.
    FileDialogs::setNextFileName(pdf);
    preview->exportPdf();
    // The raw mode keeps the text in the order it was drawn, and "-" sends it to standard output,
    // where run() reads it.
    const QString text =
        run(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), pdf, QStringLiteral("-")});
    // The average is (50 + 90 + 70.5) / 3 = 210.5 / 3 = 70.1666..., printed as 70.17.
    for (const QString& expected :
         {QStringLiteral("第一实验中学"), QStringLiteral("一字年级成绩表"),
          QStringLiteral("考试时间：2024/03/01"), QStringLiteral("参加考试总人数：3"),
          QStringLiteral("最高分：90.00"), QStringLiteral("最低分：50.00"),
          QStringLiteral("平均分：70.17"), QStringLiteral("第1页共1页")})
        QVERIFY2(text.contains(expected),
                 qPrintable(expected + QStringLiteral(" not in:\n") + text));
    // One line per result, in the grid's order.
    const int first = text.indexOf(QStringLiteral("王小明"));
    QVERIFY(first >= 0);
    // All three results belong to s1, so his name stands once in each line.
    QCOMPARE(text.count(QStringLiteral("王小明")), 3);
    QVERIFY(text.indexOf(QStringLiteral("50")) < text.indexOf(QStringLiteral("90")));
}

void tst_chaxunkaoshi::printerSetUpIsKeptForPrinting()
{
    chaxunkaoshiform* w = openWindow();
    FileDialogs::setNextPrinterAnswer(true);
    QTest::mouseClick(w->Command4, Qt::LeftButton);
    const QString pdf = m_files.filePath(QStringLiteral("printed.pdf"));
    // Printing into a PDF file needs no real printer and leaves something to read back. The file
    // is written only if the preview prints through the window's own printer.
    w->printer().setOutputFormat(QPrinter::PdfFormat);
    w->printer().setOutputFileName(pdf);
    QTest::mouseClick(w->Command3, Qt::LeftButton);
    ReportPreview* preview = w->findChild<ReportPreview*>();
    QVERIFY(preview);
    FileDialogs::setNextPrinterAnswer(true);
    preview->print();
    const QString text = run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    // Two is the count of the opening list, r3 and r1, as no other query was made.
    QVERIFY2(text.contains(QStringLiteral("参加考试总人数：2")), qPrintable(text));
}

void tst_chaxunkaoshi::workbookHoldsTheGridsRows()
{
    chaxunkaoshiform* w = openWindow();
    only(w, w->nianjiCheck);
    w->nianji->setEditText(QStringLiteral("一"));
    QTest::mouseClick(w->Command1, Qt::LeftButton); // r4, r1, r2
    // Given without an extension on purpose: the file is expected under the name with .xlsx added.
    const QString xlsx = m_files.filePath(QStringLiteral("results"));
    FileDialogs::setNextFileName(xlsx);
    QTest::mouseClick(w->Command6, Qt::LeftButton);
    QCOMPARE(Messages::recorded(), QStringList());
    const QString file = xlsx + QStringLiteral(".xlsx");
    QVERIFY(QFile::exists(file));

    QString styles;
    const QHash<QString, SheetCell> cells = sheetCells(file, &styles);
    QStringList headings;
    for (const char* col : {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L"})
        headings << cells.value(QString::fromLatin1(col) + QLatin1Char('1')).value;
    QCOMPARE(headings, kHeadings);
    // Rows in the grid's order, with the student's name; scores as numbers.
    QCOMPARE(cells.value(QStringLiteral("I2")).value, QStringLiteral("一年级"));
    // Row 1 holds the headings, so r4 is in row 2, r1 in row 3 and r2 in row 4.
    QCOMPARE(cells.value(QStringLiteral("A3")).value, QStringLiteral("s1"));
    QCOMPARE(cells.value(QStringLiteral("A3")).type, QStringLiteral("s"));
    QCOMPARE(cells.value(QStringLiteral("B3")).value, QStringLiteral("王小明"));
    // A cell without a type is a number, which a spreadsheet can add up; "s" would make the score
    // a text.
    QCOMPARE(cells.value(QStringLiteral("H4")).type, QString());
    QCOMPARE(cells.value(QStringLiteral("H4")).value.toDouble(), 70.5);
    QCOMPARE(cells.value(QStringLiteral("H2")).value.toDouble(), 50.0);
    // r4 has no description: its cell is left empty.
    QVERIFY(!cells.contains(QStringLiteral("D2")));
    // Dates as date serials with a date format: 2024-03-01 23:59:59 and
    // 2024-03-02 00:00:00.
    const SheetCell r1 = cells.value(QStringLiteral("K3"));
    QCOMPARE(r1.type, QString());
    // Serials count days from 1899-12-30, so 2024-03-01 is 45352 and the time is a fraction of a
    // day. One second is about 0.0000116, so the tolerance of 0.000001 still tells 23:59:59 from
    // its neighbours.
    QVERIFY(qAbs(r1.value.toDouble() - (45352.0 + 86399.0 / 86400.0)) < 1e-6);
    QCOMPARE(cells.value(QStringLiteral("K4")).value.toDouble(), 45353.0);
    // No minutes added: the extra-time cell stays empty.
    QVERIFY(!cells.contains(QStringLiteral("L3")));
    QVERIFY(!r1.style.isEmpty());
    QVERIFY2(styles.contains(QStringLiteral("yyyy-mm-dd hh:mm:ss")), qPrintable(styles));
}

void tst_chaxunkaoshi::gradingThenExportHoldsTheNewTotal()
{
    // The id matches the paper number of r1, which init() made from "P" and "r1".
    Db::exec(QStringLiteral("insert into shitimulu (id, shitimiaoshu) values ('Pr1', '期中考试')"));
    Answer answer;
    answer.question = QStringLiteral("q-gone");
    answer.score = 2.0;
    addAnswer(QStringLiteral("r1"), answer);
    chaxunkaoshiform* w = openWindow();
    QCOMPARE(shownIds(w), (QStringList{QStringLiteral("r3"), QStringLiteral("r1")}));
    // Rows count from 0, so this is r1, the second of the list.
    w->DataGrid1->recordset()->moveTo(1);
    QTest::mouseClick(w->Command2, Qt::LeftButton);
    auto* grading = AdminWindows::find<pingjuan>();
    QVERIFY(grading);
    // Selecting first makes the typed figure replace the old total instead of being added to its
    // digits.
    grading->zongdefen->selectAll();
    QTest::keyClicks(grading->zongdefen, QStringLiteral("95"));
    // Finishing asks two questions, and both answers must be queued before the click.
    Messages::setNextAnswers({true, true});
    QTest::mouseClick(grading->Command3, Qt::LeftButton);

    // The list shows the stored total at once, on the same row.
    QCOMPARE(w->DataGrid1->currentRow(), 1);
    const RecordsetPtr rows = w->DataGrid1->recordset();
    // No query is made in between: the open list itself must have taken the 95 in place of 90.
    QCOMPARE(rows->valueAt(1, rows->columnIndex(QStringLiteral("kaoshichengji"))).toDouble(), 95.0);
    const QString xlsx = m_files.filePath(QStringLiteral("graded.xlsx"));
    FileDialogs::setNextFileName(xlsx);
    QTest::mouseClick(w->Command6, Qt::LeftButton);
    const QHash<QString, SheetCell> cells = sheetCells(xlsx);
    QCOMPARE(cells.value(QStringLiteral("A3")).value, QStringLiteral("s1"));
    // With r3 in row 2, r1 is in row 3, and column H is the score.
    QCOMPARE(cells.value(QStringLiteral("H3")).value.toDouble(), 95.0);
}

// Reads the workbook without a spreadsheet library: unzip prints the parts, and patterns pick out
// the cells. It must be given the full file name, extension included.
QHash<QString, tst_chaxunkaoshi::SheetCell> tst_chaxunkaoshi::sheetCells(const QString& file,
                                                                         QString* styles)
{
    const QString sheet =
        run(QStringLiteral("unzip"),
            {QStringLiteral("-p"), file, QStringLiteral("xl/worksheets/sheet1.xml")});
    const QString strings = run(QStringLiteral("unzip"), {QStringLiteral("-p"), file,
                                                          QStringLiteral("xl/sharedStrings.xml")});
    if (styles)
        *styles = run(QStringLiteral("unzip"),
                      {QStringLiteral("-p"), file, QStringLiteral("xl/styles.xml")});
    QStringList shared;
    // The position in this list is the index that cells refer to. That holds as long as each
    // shared string has a single text element.
    QRegularExpressionMatchIterator it =
        QRegularExpression(QStringLiteral("<t[^>]*>([^<]*)</t>")).globalMatch(strings);
    while (it.hasNext())
        shared << it.next().captured(1);

    // Every cell: reference -> (type, style, value).
    QHash<QString, SheetCell> cells;
    // The pattern asks for a value, so an empty cell gets no entry and contains() is false for it.
    // A formula before the value is skipped.
    it = QRegularExpression(
             QStringLiteral("<c r=\"([A-Z]+[0-9]+)\"([^>]*)>(?:<f>[^<]*</f>)?<v>([^<]*)</v></c>"))
             .globalMatch(sheet);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const QString attrs = m.captured(2);
        SheetCell c;
        c.type = QRegularExpression(QStringLiteral("t=\"(\\w+)\"")).match(attrs).captured(1);
        c.style = QRegularExpression(QStringLiteral("s=\"(\\d+)\"")).match(attrs).captured(1);
        c.value = m.captured(3);
        // For a shared string the value is an index: 14 stands for the fifteenth text. An index
        // out of range gives an empty string.
        if (c.type == QLatin1String("s"))
            c.value = shared.value(c.value.toInt());
        cells.insert(m.captured(1), c);
    }
    return cells;
}

// Creates the QApplication that the widgets need before any test runs.
QTEST_MAIN(tst_chaxunkaoshi)
#include "tst_chaxunkaoshi.moc"
