// The paper analysis window, opened from the results window as a teacher
// opens it: the figures, the questions, the choices and the three charts it
// shows, the filters that choose its attempts, the printed report read back
// from its PDF and the workbook read back from its sheets.
#include "AnalysisFixture.h"
#include "TestDatabase.h"

#include "common/ui/DataGrid.h"
#include "common/ui/FileDialogs.h"
#include "common/ui/ReportPreview.h"
#include "common/util/Messages.h"
#include "examadmin/grading/chaxunkaoshiform.h"
#include "examadmin/grading/shijuanfenxi.h"
#include "examadmin/shell/AdminWindows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QBoxPlotSeries>
#include <QtCharts/QChartView>
#include <QtCharts/QScatterSeries>

using namespace AnalysisFixture;

namespace {

// Gives the program's standard output, or a text in angle brackets with its error output if it did
// not start, took over a minute or ended with an error. Callers need no separate check: the text
// fails their comparison, and those that print it show the reason.
QString run(const QString& program, const QStringList& arguments)
{
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("<%1 failed: %2>")
            .arg(program, QString::fromLocal8Bit(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The paper of four graded attempts whose figures tst_paperanalysis works
// out by hand, and a result entered by hand.
void addFourAttempts()
{
    // The question arguments are type, full marks, right choices and, for the essay, no choices
    // offered. The totals below are 14, 8, 8 and 2, so the mean is 8 and the standard deviation is
    // the root of 72 / 3, or 4.90.
    const Paper paper =
        addPaper(QStringLiteral("P1"), {question(QStringLiteral("单选题"), 2, {1}),
                                        question(QStringLiteral("多选题"), 4, {1, 3}),
                                        question(QStringLiteral("问答题"), 10, {}, 0)});
    addSitting(paper,
               sitting(QStringLiteral("A"), QStringLiteral("1班"), {2, 4, 8}, {{1}, {1, 3}}));
    addSitting(paper, sitting(QStringLiteral("B"), QStringLiteral("1班"), {2, 0, 6}, {{1}, {2}}));
    addSitting(paper,
               sitting(QStringLiteral("C"), QStringLiteral("2班"), {0, 4, 4}, {{2}, {1, 3}}));
    // D ticks nothing for question 1, which makes the one unanswered entry in the table of
    // choices.
    addSitting(paper, sitting(QStringLiteral("D"), QStringLiteral("2班"), {0, 0, 2}, {{}, {2}}));
    GradingFixture::Result byHand;
    byHand.id = QStringLiteral("byhand");
    byHand.studentid = QStringLiteral("s-A");
    // A result without a paper id was not sat on a paper, so the analysis counts it separately and
    // leaves its 90 out of the mean.
    byHand.shitimuluid = QString();
    byHand.score = 90;
    byHand.time = byHand.time.addDays(1); // listed last
    GradingFixture::addResult(byHand);
}

// The results window listing every result (the date filter cleared), the
// first one current.
chaxunkaoshiform* resultsOfEveryDay()
{
    auto* results = AdminWindows::open<chaxunkaoshiform>();
    // The click is aimed at the left end, where the check mark is. A check box reacts only on its
    // mark and label, and the middle of a wide one may lie beyond both.
    QTest::mouseClick(results->kaoshiriqicheck, Qt::LeftButton, {},
                      QPoint(8, results->kaoshiriqicheck->height() / 2));
    QTest::mouseClick(results->Command1, Qt::LeftButton);
    return results;
}

// Returns null when the results window refuses to open an analysis, so callers check the pointer
// first.
shijuanfenxi* analyse(chaxunkaoshiform* results)
{
    QTest::mouseClick(results->Command7, Qt::LeftButton);
    return AdminWindows::find<shijuanfenxi>();
}

// Finds a figure by what the user reads. The caption label's object name ends in an index, and the
// value is in the label with the same index: caption3 belongs to figure3. An unknown caption gives
// a text naming it, which then shows in the failed comparison.
QString figure(shijuanfenxi* w, const QString& caption)
{
    for (QLabel* label : w->findChildren<QLabel*>()) {
        if (label->text() != caption + QStringLiteral("："))
            continue;
        const QString index = label->objectName().mid(QStringLiteral("caption").size());
        if (auto* value = w->findChild<QLabel*>(QStringLiteral("figure") + index))
            return value->text();
    }
    return QStringLiteral("<no %1>").arg(caption);
}

// The value of a cell in a sheet's XML.
QString cellValue(const QString& sheet, const QString& ref)
{
    // The pattern expects the value directly after the cell's opening tag and gives an empty
    // string if there is no such cell. It suits numbers only, since a text cell would hold an
    // index into the shared strings.
    const QRegularExpression cell(QStringLiteral("<c r=\"") + ref +
                                  QStringLiteral("\"[^>]*><v>([^<]*)</v>"));
    return cell.match(sheet).captured(1);
}

// A cell without an item counts as an empty string, so positions in the list always match the
// table's columns.
QStringList rowOf(QTableWidget* table, int row)
{
    QStringList texts;
    for (int c = 0; c < table->columnCount(); ++c)
        texts << (table->item(row, c) ? table->item(row, c)->text() : QString());
    return texts;
}

} // namespace

class tst_shijuanfenxi : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void showsFiguresTableChoicesAndCharts();
    void followsTheFiltersOfTheList();
    void resultEnteredByHandIsNotAnalysed();
    void reportPdfHoldsTheTableAndFigures();
    void workbookHoldsThreeSheets();

private:
    std::unique_ptr<TestDatabase> m_db;
    // Holds the exported files and is removed with the test object. The PDF and the workbook have
    // different names and do not collide.
    QTemporaryDir m_dir;
};

// Runs once before the tests. A failure here stops the whole run with one clear message instead of
// a confusing mismatch in each test that reads a file back.
void tst_shijuanfenxi::initTestCase()
{
    for (const char* tool : {"pdftotext", "unzip"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            QFAIL(qPrintable(QStringLiteral("%1 is missing: scripts/install-deps installs it")
                                 .arg(QString::fromLatin1(tool))));
}

void tst_shijuanfenxi::init()
{
    m_db = std::make_unique<TestDatabase>();
    Messages::startRecording();
    addFourAttempts();
}

void tst_shijuanfenxi::cleanup()
{
    // Deletes the analysis window at once, before the results window and the database go. Deleting
    // null does nothing, so the test that opens no analysis passes through here too.
    delete AdminWindows::find<shijuanfenxi>();
    GradingFixture::closeWindows();
    m_db.reset();
}

void tst_shijuanfenxi::showsFiguresTableChoicesAndCharts()
{
    shijuanfenxi* w = analyse(resultsOfEveryDay());
    QVERIFY(w);
    QVERIFY(w->isVisible());
    QCOMPARE(w->windowTitle(), QStringLiteral("试卷分析"));
    QCOMPARE(w->shitimuluid->text(), QStringLiteral("P1"));
    QCOMPARE(w->shitimiaoshu->text(), QStringLiteral("期中数学"));
    QCOMPARE(figure(w, QStringLiteral("参加人数")), QStringLiteral("4"));
    QCOMPARE(figure(w, QStringLiteral("平均分")), QStringLiteral("8.00"));
    QCOMPARE(figure(w, QStringLiteral("标准差")), QStringLiteral("4.90"));
    // Alpha comes from the variances of the three questions, 1.33 + 5.33 + 6.67 = 13.33, against
    // 24 for the totals: 3/2 × (1 − 13.33/24) = 0.67. The standard error below is 4.90 × √(1 −
    // 0.67) = 2.83.
    QCOMPARE(figure(w, QStringLiteral("信度（α系数）")), QStringLiteral("0.67"));
    QCOMPARE(figure(w, QStringLiteral("测量标准误")), QStringLiteral("2.83"));
    QCOMPARE(figure(w, QStringLiteral("手工录入成绩（未计入）")), QStringLiteral("1"));

    QCOMPARE(w->fenxibiao->rowCount(), 3);
    // Question 1 scored 2, 2, 0 and 0 out of 2: mean 1.00, difficulty 0.50, deviation 1.15. The
    // 0.55 is its correlation with the rest of the total, 12, 6, 8 and 2. The 1.00 compares the
    // best attempt with the weakest, (2 − 0) / 2.
    QCOMPARE(rowOf(w->fenxibiao, 0),
             (QStringList{QStringLiteral("1"), QStringLiteral("单选题"), QStringLiteral("2.00"),
                          QStringLiteral("1.00"), QStringLiteral("0.50"), QStringLiteral("1.15"),
                          QStringLiteral("0.55"), QStringLiteral("1.00"), QString()}));
    QCOMPARE(rowOf(w->fenxibiao, 2).at(6), QStringLiteral("0.80"));

    // Only the two choice questions; the right choices marked.
    QCOMPARE(w->xuanzebiao->rowCount(), 2);
    // Choices 3 and 4 were offered but not taken and show 0, while 5 and 6 were not offered and
    // stay empty.
    QCOMPARE(rowOf(w->xuanzebiao, 0),
             (QStringList{QStringLiteral("1"), QStringLiteral("单选题"), QStringLiteral("2 √"),
                          QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("0"), QString(),
                          QString(), QStringLiteral("1"), QStringLiteral("选择1")}));
    QCOMPARE(rowOf(w->xuanzebiao, 1).last(), QStringLiteral("选择1、选择3"));

    // The three charts, drawn from the same figures.
    auto* bars = qobject_cast<QBarSeries*>(w->zongfentu->chart()->series().value(0));
    QVERIFY(bars);
    // Adding up the bars gives the number of attempts however the score ranges are divided.
    double attempts = 0;
    for (int i = 0; i < bars->barSets().first()->count(); ++i)
        attempts += bars->barSets().first()->at(i);
    QCOMPARE(attempts, 4.0);
    int points = 0;
    // The points may be spread over several series, and the chart may hold lines as well, so only
    // scatter series are counted: one point for each question.
    for (QAbstractSeries* series : w->qufendutu->chart()->series())
        if (auto* scatter = qobject_cast<QScatterSeries*>(series))
            points += int(scatter->count());
    QCOMPARE(points, 3);
    auto* boxes = qobject_cast<QBoxPlotSeries*>(w->banjitu->chart()->series().value(0));
    QVERIFY(boxes);
    QCOMPARE(boxes->count(), 2);
    QCOMPARE(boxes->boxSets().at(0)->label(), QStringLiteral("1班（2人）"));

    // The window fits the screen of an exam room's teacher machine.
    QVERIFY(w->minimumSizeHint().width() <= 1024);
    QVERIFY(w->minimumSizeHint().height() <= 700);
}

void tst_shijuanfenxi::followsTheFiltersOfTheList()
{
    chaxunkaoshiform* results = resultsOfEveryDay();
    // Only class 1: attempts A and B, totals 14 and 8.
    QTest::mouseClick(results->banjiCheck, Qt::LeftButton, {},
                      QPoint(8, results->banjiCheck->height() / 2));
    results->banji->setEditText(QStringLiteral("1班"));
    // The list has to be queried again after the filter is set, before the analysis is opened from
    // it.
    QTest::mouseClick(results->Command1, Qt::LeftButton);
    shijuanfenxi* w = analyse(results);
    QVERIFY(w);
    QCOMPARE(figure(w, QStringLiteral("参加人数")), QStringLiteral("2"));
    QCOMPARE(figure(w, QStringLiteral("平均分")), QStringLiteral("11.00"));
    QCOMPARE(w->analysis().classes.size(), 1);
}

void tst_shijuanfenxi::resultEnteredByHandIsNotAnalysed()
{
    chaxunkaoshiform* results = resultsOfEveryDay();
    // Ctrl+End makes the last row current. That is the result entered by hand, because its time is
    // a day later than the others.
    QTest::keyClick(results->DataGrid1, Qt::Key_End, Qt::ControlModifier);
    QTest::mouseClick(results->Command7, Qt::LeftButton);
    QCOMPARE(Messages::recorded(),
             QStringList{QStringLiteral("该考试不是网上考试，无法进行试卷分析！")});
    QVERIFY(!AdminWindows::find<shijuanfenxi>());
}

void tst_shijuanfenxi::reportPdfHoldsTheTableAndFigures()
{
    shijuanfenxi* w = analyse(resultsOfEveryDay());
    QVERIFY(w);
    QTest::mouseClick(w->dayin, Qt::LeftButton);
    auto* preview = w->findChild<ReportPreview*>();
    QVERIFY(preview);
    QCOMPARE(preview->pageCount(), 1);
    const QString pdf = m_dir.filePath(QStringLiteral("fenxi.pdf"));
    // The file name is queued before the export asks for one, so no dialog waits for the user.
    FileDialogs::setNextFileName(pdf);
    preview->exportPdf();
    // With -raw the text keeps the order in which it was drawn, so the cells of a table row follow
    // each other on one line and can be matched as a whole.
    const QString text =
        run(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), pdf, QStringLiteral("-")});
    for (const QString& expected :
         {QStringLiteral("期中数学试卷分析"), QStringLiteral("高低分组区分度"),
          QStringLiteral("1 单选题 2.00 1.00 0.50 1.15 0.55 1.00 1:2√ 2:1 3:0 4:0 未答:1"),
          QStringLiteral("3 问答题 10.00 5.00 0.50 2.58 0.80 0.60"), QStringLiteral("参加人数：4"),
          QStringLiteral("信度（α系数）：0.67"), QStringLiteral("第1页共1页")})
        QVERIFY2(text.contains(expected), qPrintable(expected + QStringLiteral(" in\n") + text));
    // The charts are pictures below the figures.
    const QString images = run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
    // Counts the lines of the listing that belong to page 1 and are of type image. Transparency
    // masks are listed under another type and do not add to the three charts.
    QCOMPARE(images.count(QRegularExpression(QStringLiteral("\\n\\s*1\\s+\\d+\\s+image"))), 3);
}

void tst_shijuanfenxi::workbookHoldsThreeSheets()
{
    shijuanfenxi* w = analyse(resultsOfEveryDay());
    QVERIFY(w);
    // The name is given without an ending, and the export adds .xlsx itself, as the path read
    // below shows.
    const QString xlsx = m_dir.filePath(QStringLiteral("fenxi"));
    FileDialogs::setNextFileName(xlsx);
    QTest::mouseClick(w->daochu, Qt::LeftButton);
    QCOMPARE(Messages::recorded(), QStringList());
    const QString file = xlsx + QStringLiteral(".xlsx");
    // A workbook is a zip archive of XML parts. unzip -p writes one of them to standard output, so
    // nothing has to be unpacked to disk.
    auto part = [&file](const char* name) {
        return run(QStringLiteral("unzip"),
                   {QStringLiteral("-p"), file, QString::fromLatin1(name)});
    };
    const QString book = part("xl/workbook.xml");
    for (const QString& sheet :
         {QStringLiteral("试卷统计"), QStringLiteral("试题分析"), QStringLiteral("选项分布")})
        QVERIFY2(book.contains(QStringLiteral("name=\"") + sheet + QLatin1Char('"')),
                 qPrintable(book));
    const QString strings = part("xl/sharedStrings.xml");
    for (const QString& text : {QStringLiteral("参加人数"), QStringLiteral("高低分组区分度"),
                                QStringLiteral("选择1、选择3"), QStringLiteral("问答题")})
        QVERIFY2(strings.contains(text), qPrintable(text));
    // Figures are numbers: the alpha of 2/3 as shown, the questions' figures whole.
    QVERIFY2(part("xl/worksheets/sheet1.xml").contains(QStringLiteral("<v>0.67</v>")),
             qPrintable(part("xl/worksheets/sheet1.xml")));
    const QString questions = part("xl/worksheets/sheet2.xml");
    QVERIFY2(questions.contains(QStringLiteral("<v>0.8</v>")) &&
                 questions.contains(QStringLiteral("<v>0.5</v>")),
             qPrintable(questions));
    // The choice counts: question 2 had choices 1, 2 and 3 twice each, 4 never.
    const QString choices = part("xl/worksheets/sheet3.xml");
    // Row 1 holds the headings, so question 2 is in row 3, and columns C to F are its choices 1 to
    // 4. A and C ticked 1 and 3, B and D ticked 2.
    for (const auto& [ref, value] :
         {std::pair{"C3", "2"}, std::pair{"D3", "2"}, std::pair{"E3", "2"}, std::pair{"F3", "0"}})
        QCOMPARE(cellValue(choices, QString::fromLatin1(ref)), QString::fromLatin1(value));
}

QTEST_MAIN(tst_shijuanfenxi)
#include "tst_shijuanfenxi.moc"
