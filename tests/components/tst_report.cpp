/*
 * Checks the score report from table rows to finished pages: fillResults() writes students and
 * scores, resultsReport() opens the query over them, and a ReportEngine or ReportPreview turns the
 * result into pages. PDF files are read back with the poppler command-line tools, so the tests
 * judge what a reader would get and compare it with the rows that were stored. The database object
 * and the message recording last for the whole run, while each test refills the tables. Answers to
 * dialogs are set through FileDialogs before the action that asks for them is triggered.
 */
#include "TempDatabase.h"

#include "common/db/Database.h"
#include "common/db/Recordset.h"
#include "common/ui/FileDialogs.h"
#include "common/ui/ReportEngine.h"
#include "common/ui/ReportLayouts.h"
#include "common/ui/ReportPreview.h"
#include "common/util/Messages.h"

#include <QAction>
#include <QFile>
#include <QPointer>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <memory>
#include <optional>

namespace {

const QString kSchool = QStringLiteral("Zelbrin实验学校");
const QString kTitle = QStringLiteral("期中考试学生成绩表");
const QString kDate = QStringLiteral("2024/03/01");

// The query the results window runs, in a fixed order so that the pages can
// be checked row by row.
const QString kResultsQuery = QStringLiteral(
    "select student.name,kaoshichengji.id,kaoshichengji.shitimuluid,kaoshichengji.studentid,"
    "kaoshichengji.shitimiaoshu,kaoshichengji.kaoshikemu,kaoshichengji.kaoshijibie,kaoshichengji."
    "kaoshileixing,"
    "kaoshichengji.kaoshichengji,kaoshichengji.kaoshirennianji,kaoshichengji.kaoshirenbanji,"
    "kaoshichengji.kaoshishijian from kaoshichengji,student  where kaoshichengji.studentid = "
    "student.id "
    "order by kaoshichengji.studentid");

// What fillResults() stored, as parallel lists: index i is the same student in all three. An empty
// optional stands for a result without a score.
struct Sample
{
    QStringList ids;
    QStringList names;
    QList<std::optional<double>> scores;
};

// With 8 surnames and 5 given names the 40 combinations start again at row 40. Names are therefore
// not unique in the 120-row report, and rows have to be told apart by their id.
QString sampleName(int i)
{
    static const QStringList surnames{
        QStringLiteral("王"), QStringLiteral("李"), QStringLiteral("张"), QStringLiteral("刘"),
        QStringLiteral("陈"), QStringLiteral("杨"), QStringLiteral("黄"), QStringLiteral("赵")};
    static const QStringList given{QStringLiteral("小明"), QStringLiteral("晓红"),
                                   QStringLiteral("建国"), QStringLiteral("丽华"),
                                   QStringLiteral("志强")};
    return surnames.at(i % surnames.size()) + given.at(i % given.size());
}

// Students with one result each; the sixth has no score yet.
Sample fillResults(int rows)
{
    // The tests and their data rows share one database, so rows left by an earlier one must go
    // first.
    TempDatabase::clear({QStringLiteral("student"), QStringLiteral("kaoshichengji")});
    Sample s;
    Db::Transaction t;
    for (int i = 0; i < rows; ++i) {
        // Zero-padding to four digits makes text order equal row order, so the query's "order by"
        // returns the rows as inserted: 20240000, 20240001 and so on. More than 10000 rows would
        // break this and the eight-digit pattern in idsOn().
        const QString id = QStringLiteral("2024%1").arg(i, 4, 10, QLatin1Char('0'));
        // The remainder scatters the scores out of row order, and odd rows get half a point, so
        // that decimals are tested too. Row 3 gives 40 + 111 % 59 + 0.5 = 92.5. The largest
        // possible score is 98.5.
        const std::optional<double> score =
            i == 5 ? std::nullopt : std::optional<double>(40 + (i * 37) % 59 + (i % 2) * 0.5);
        Db::exec(QStringLiteral("INSERT INTO student (id, name) VALUES (?, ?)"),
                 {id, sampleName(i)});
        // A missing score is passed as an empty QVariant and not as 0, which would pull down the
        // lowest score and the average.
        Db::exec(
            QStringLiteral("INSERT INTO kaoshichengji (id, studentid, shitimiaoshu, kaoshichengji, "
                           "kaoshishijian) VALUES (?, ?, ?, ?, ?)"),
            {QStringLiteral("R%1").arg(i), id, QStringLiteral("期中考试"),
             score ? QVariant(*score) : QVariant(), QStringLiteral("2024-03-01 09:00:00")});
        s.ids << id;
        s.names << sampleName(i);
        s.scores << score;
    }
    t.commit();
    return s;
}

// Call it after fillResults(), because the record set is opened here. Title and date reach the
// report as named labels, the school name through the layout itself.
ReportEngine resultsReport()
{
    ReportEngine report(ReportLayouts::chengjiReport(kSchool));
    report.setLabel(QStringLiteral("title"), kTitle);
    report.setLabel(QStringLiteral("date"), kDate);
    report.setRecordset(OpenRecordset(kResultsQuery));
    return report;
}

// Returns what the program printed, or a null string if it did not start, crashed, ran longer than
// a minute or ended with an error code. Callers cannot tell a failure from empty output; their
// checks on the text fail in both cases.
QString run(const QString& program, const QStringList& arguments)
{
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The text of each page of a PDF file, as pdftotext reads it.
QStringList pdfPages(const QString& path)
{
    // pdftotext ends each page with a form feed, so the split leaves an empty piece after the last
    // page: one page gives two pieces. That piece is dropped below. If the tool failed, the single
    // empty piece is dropped as well and the list is empty, which a check of the page count
    // notices.
    QStringList pages =
        run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")})
            .split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// Returns the student numbers in reading order. The word boundaries demand exactly eight digits,
// so the printed date 2024/03/01 is not taken for one.
QStringList idsOn(const QString& page)
{
    QStringList ids;
    QRegularExpressionMatchIterator it =
        QRegularExpression(QStringLiteral("\\b2024\\d{4}\\b")).globalMatch(page);
    while (it.hasNext())
        ids << it.next().captured(0);
    return ids;
}

} // namespace

class tst_report : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    // Qt Test pairs this with the test of the same name without "_data" and runs that test once
    // for each row added here.
    void pdfPagesFootersAndSummary_data();
    void pdfPagesFootersAndSummary();
    void chineseEmbeddedInPdf();
    void summaryFigures();
    void picturesLabelsAndTallBands();
    void previewShowsPages();
    void previewExportsPdf();
    void previewWorksFromTheKeyboard();
    void previewPrints();
    void unwritablePdfSaysSo();

private:
    // Made in initTestCase() and dropped in cleanupTestCase(), so it spans all tests. Several of
    // them also take the paths of their output files from it.
    std::unique_ptr<TempDatabase> m_db;
};

void tst_report::initTestCase()
{
    // Asked up front, because run() would only return an empty string for a missing tool and the
    // tests would then fail with misleading messages.
    for (const char* tool : {"pdftotext", "pdffonts", "pdfimages"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            QFAIL(qPrintable(
                QStringLiteral("%1 is missing: scripts/install-deps installs poppler-utils")
                    .arg(QString::fromLatin1(tool))));
    Messages::startRecording();
    m_db = std::make_unique<TempDatabase>();
}

void tst_report::cleanupTestCase()
{
    // The reverse order of initTestCase(): the recording goes on until the database object is
    // gone.
    m_db.reset();
    Messages::stopRecording();
}

void tst_report::init()
{
    // Qt Test calls init() before each test and each data row, so a test finds only its own
    // messages and can compare the whole list.
    Messages::clearRecorded();
}

void tst_report::pdfPagesFootersAndSummary_data()
{
    // An A4 page has 267 mm inside its margins: 40 for the page header and
    // 10 for the footer leave 217 for 27 rows of 8 mm; the report footer
    // needs 22 more after the last row.
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("pages");
    QTest::newRow("no rows") << 0 << 1;
    QTest::newRow("one row") << 1 << 1;
    // 24 rows take 192 mm, and with the 22 mm summary that is 214 of the 217 available. One more
    // row makes 222, so the summary moves to a second page without any rows.
    QTest::newRow("summary just fits") << 24 << 1;
    QTest::newRow("summary to next page") << 25 << 2;
    // 27 rows fill 216 mm, so the page has no room for the summary; a 28th row moves to page 2
    // along with it. 120 rows fill four pages with 108 and leave 12 for the fifth.
    QTest::newRow("page full of rows") << 27 << 2;
    QTest::newRow("one row over") << 28 << 2;
    QTest::newRow("120 rows") << 120 << 5;
}

void tst_report::pdfPagesFootersAndSummary()
{
    QFETCH(int, rows);
    QFETCH(int, pages);
    const Sample sample = fillResults(rows);
    const ReportEngine report = resultsReport();
    // The engine states the page count before a file is written, and the pages read back from the
    // PDF must agree with it.
    QCOMPARE(report.pageCount(), pages);

    const QString path = m_db->filePath(QStringLiteral("results.pdf"));
    QVERIFY(report.exportPdf(path));
    const QStringList text = pdfPages(path);
    QCOMPARE(text.size(), pages);

    QStringList printedIds;
    for (int p = 0; p < pages; ++p) {
        const QString& page = text.at(p);
        const QString footer = QStringLiteral("第%1页共%2页").arg(p + 1).arg(pages);
        QVERIFY2(page.contains(footer),
                 qPrintable(QStringLiteral("page %1 lacks %2").arg(p + 1).arg(footer)));
        // Counts the piece that all footers have in common, so a second footer with a different
        // page number on the same page would be noticed.
        QCOMPARE(page.count(QStringLiteral("页共")), 1);
        QVERIFY(page.contains(kSchool));
        QVERIFY(page.contains(kTitle));
        QVERIFY(page.contains(QStringLiteral("考试时间：") + kDate));
        QVERIFY(page.contains(QStringLiteral("姓名")) && page.contains(QStringLiteral("学号")) &&
                page.contains(QStringLiteral("考试成绩")));
        const QStringList ids = idsOn(page);
        QVERIFY2(ids.size() <= 27, qPrintable(QString::number(ids.size())));
        // A page has to be full only if more rows follow it. With 25 or 27 rows the second page
        // holds just the summary, so nothing is demanded of the first; with 28 rows the first must
        // hold 27.
        if (p + 1 < pages && rows > 27 * (p + 1))
            QCOMPARE(ids.size(), 27);
        // The summary is on the last page only.
        QCOMPARE(page.contains(QStringLiteral("参加考试总人数：")), p + 1 == pages);
        printedIds << ids;
    }
    // Every row once, in the order of the record set.
    QCOMPARE(printedIds, sample.ids);

    // Each line carries the student's name and score beside the number.
    const QString all = text.join(QLatin1Char('\n'));
    for (int i = 0; i < rows; ++i) {
        const QString score =
            sample.scores.at(i) ? QString::number(*sample.scores.at(i)) : QString();
        // Expects name, number and score in this order with nothing after them on the line. For
        // the student without a score the pattern ends after the number, so a printed 0 would
        // fail. The score is escaped because its decimal point would otherwise match any
        // character.
        const QRegularExpression line(
            QRegularExpression::escape(sample.names.at(i)) + QStringLiteral("\\s+") +
                sample.ids.at(i) + QStringLiteral("[ \\t]*") + QRegularExpression::escape(score) +
                QStringLiteral("[ \\t]*$"),
            QRegularExpression::MultilineOption);
        QVERIFY2(line.match(all).hasMatch(), qPrintable(sample.ids.at(i)));
    }

    // The figures, worked out here from the rows themselves.
    QList<double> scores;
    for (const auto& s : sample.scores)
        if (s)
            scores << *s;
    const QString last = text.last();
    QVERIFY2(last.contains(QStringLiteral("参加考试总人数：%1").arg(rows)), qPrintable(last));
    // Only the report without rows comes here, since just the sixth row lacks a score. Its highest
    // score must stay blank instead of showing a number. Returning early also keeps the code below
    // from reading the maximum of an empty list and dividing by zero.
    if (scores.isEmpty()) {
        QVERIFY(QRegularExpression(QStringLiteral("最高分：\\s")).match(last).hasMatch());
        return;
    }
    double sum = 0;
    for (double s : std::as_const(scores))
        sum += s;
    // The summary prints two decimals, while the rows print the score in its short form: 77.50
    // here, 77.5 there.
    const double highest = *std::max_element(scores.begin(), scores.end());
    const double lowest = *std::min_element(scores.begin(), scores.end());
    QVERIFY2(last.contains(QStringLiteral("最高分：") + QString::number(highest, 'f', 2)),
             qPrintable(last));
    QVERIFY2(last.contains(QStringLiteral("最低分：") + QString::number(lowest, 'f', 2)),
             qPrintable(last));
    QVERIFY2(
        last.contains(QStringLiteral("平均分：") + QString::number(sum / scores.size(), 'f', 2)),
        qPrintable(last));
}

void tst_report::chineseEmbeddedInPdf()
{
    fillResults(3);
    const QString path = m_db->filePath(QStringLiteral("chinese.pdf"));
    QVERIFY(resultsReport().exportPdf(path));

    // Every font the file uses travels in it, so any reader shows the same.
    const QStringList fonts =
        run(QStringLiteral("pdffonts"), {path}).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // pdffonts prints two heading lines before the fonts, so more than two lines means at least
    // one font, and the loop starts at index 2. The position of "emb" in the first heading tells
    // where each line has its yes or no.
    QVERIFY2(fonts.size() > 2, qPrintable(fonts.join(QLatin1Char('\n'))));
    const int embColumn = int(fonts.at(0).indexOf(QLatin1String("emb")));
    QVERIFY(embColumn > 0);
    for (int i = 2; i < fonts.size(); ++i)
        QVERIFY2(fonts.at(i).mid(embColumn, 3) == QLatin1String("yes"), qPrintable(fonts.at(i)));

    const QString text = pdfPages(path).join(QString());
    // An embedded font shows the right shapes but does not prove that the text can be searched or
    // copied. For that the same characters must come back out of the file.
    for (const QString& expected :
         {kSchool, kTitle, QStringLiteral("王小明"), QStringLiteral("李晓红"),
          QStringLiteral("张建国"), QStringLiteral("第1页共1页"),
          QStringLiteral("参加考试总人数："), QStringLiteral("最高分：")})
        QVERIFY2(text.contains(expected), qPrintable(expected));
}

void tst_report::summaryFigures()
{
    // The figures skip results that have no score; the count counts rows.
    fillResults(8); // the sixth row has no score
    const ReportEngine report = resultsReport();
    const ReportLayout& layout = report.layout();
    QStringList shown;
    // The layout supplies the caption and the engine works out the figure. Joined, they are the
    // text a reader sees, in the order of the items in the layout.
    for (const ReportItem& item : layout.reportFooter.items)
        shown << item.text + report.summaryText(item);
    // 40, 77.5, 55, 92.5, 70, no score, 85, 63.5: 483.5 / 7 = 69.071...
    QCOMPARE(shown,
             QStringList({QStringLiteral("参加考试总人数：8"), QStringLiteral("最高分：92.50"),
                          QStringLiteral("最低分：40.00"), QStringLiteral("平均分：69.07")}));
}

void tst_report::picturesLabelsAndTallBands()
{
    // A layout in the manner of the one-student report: a photo and a title
    // set by the opener, one tall block per student.
    fillResults(3);
    ReportLayout layout;
    layout.pageHeader.height = 50;
    // The items carry only the names "title" and "photo"; setLabel() and setPicture() below supply
    // the content under the same names.
    layout.pageHeader.items = {ReportItem::makeLabel({0, 0, 120, 10}, QStringLiteral("title")),
                               ReportItem::makePicture({140, 0, 40, 48}, QStringLiteral("photo"))};
    layout.detail.height = 150;
    layout.detail.items = {ReportItem::makeField({0, 0, 100, 10}, QStringLiteral("name"), QString(),
                                                 QStringLiteral("姓名：")),
                           ReportItem::makeField({0, 12, 100, 10}, QStringLiteral("studentid"))};
    ReportEngine report(layout);
    report.setRecordset(OpenRecordset(kResultsQuery));
    report.setLabel(QStringLiteral("title"), QStringLiteral("学生情况明细表"));
    QImage photo(60, 80, QImage::Format_RGB32);
    photo.fill(Qt::darkCyan);
    report.setPicture(QStringLiteral("photo"), photo);
    // 267 mm less the 50 mm header leave room for one 150 mm block a page.
    QCOMPARE(report.pageCount(), 3);

    const QString path = m_db->filePath(QStringLiteral("student.pdf"));
    QVERIFY(report.exportPdf(path));
    const QStringList pages = pdfPages(path);
    QCOMPARE(pages.size(), 3);
    for (int p = 0; p < 3; ++p) {
        QVERIFY(pages.at(p).contains(QStringLiteral("学生情况明细表")));
        // With one block to a page, page p holds student p and nobody else, while the header with
        // its title comes again on each page.
        QCOMPARE(idsOn(pages.at(p)),
                 QStringList{QStringLiteral("2024%1").arg(p, 4, 10, QLatin1Char('0'))});
        QVERIFY(pages.at(p).contains(QStringLiteral("姓名：") + sampleName(p)));
    }
    // One photo on each page.
    const QStringList images = run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), path})
                                   .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // pdfimages also prints two heading lines, which are taken off before counting.
    QCOMPARE(images.size() - 2, 3);

    // A block taller than a page gets a page of its own instead of looping.
    layout.detail.height = 400;
    // Only 217 mm remain under the header, so a 400 mm block fits on no page, however often a new
    // one is begun. The three students must still give three pages.
    ReportEngine tall(layout);
    tall.setRecordset(OpenRecordset(kResultsQuery));
    QCOMPARE(tall.pageCount(), 3);
}

void tst_report::previewShowsPages()
{
    fillResults(120);
    ReportPreview preview(resultsReport());
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    // QTRY_COMPARE keeps the event loop running while it waits, so the test does not depend on the
    // pages being laid out by the time the window appears.
    QTRY_COMPARE(preview.pageCount(), 5);
    QCOMPARE(preview.currentPage(), 1);
    preview.findChild<QAction*>(QStringLiteral("nextPageAction"))->trigger();
    QCOMPARE(preview.currentPage(), 2);
    preview.findChild<QAction*>(QStringLiteral("lastPageAction"))->trigger();
    QCOMPARE(preview.currentPage(), 5);
    // Next on the last page must stay at 5, neither wrapping round to 1 nor running past the end.
    preview.findChild<QAction*>(QStringLiteral("nextPageAction"))->trigger();
    QCOMPARE(preview.currentPage(), 5);
    preview.findChild<QAction*>(QStringLiteral("firstPageAction"))->trigger();
    QCOMPARE(preview.currentPage(), 1);
}

void tst_report::previewWorksFromTheKeyboard()
{
    fillResults(120);
    ReportPreview* preview = ReportPreview::open(resultsReport());
    // The window deletes itself when it is closed. The QPointer turns null at that moment, while
    // the plain pointer must not be used after the Escape at the end.
    QPointer<ReportPreview> guard(preview);
    QApplication::setActiveWindow(preview);
    // Qt shortcuts fire only in the active window, so the key presses below would do nothing
    // without this wait.
    QVERIFY(QTest::qWaitForWindowActive(preview));
    QTRY_COMPARE(preview->pageCount(), 5);
    // The keys go to the inner preview widget, which shows that the commands work from there and
    // that the widget does not keep Page Down or End for its own scrolling.
    QWidget* keys = preview->previewWidget();
    QTest::keyClick(keys, Qt::Key_PageDown);
    QCOMPARE(preview->currentPage(), 2);
    QTest::keyClick(keys, Qt::Key_End);
    QCOMPARE(preview->currentPage(), 5);
    QTest::keyClick(keys, Qt::Key_PageUp);
    QCOMPARE(preview->currentPage(), 4);
    QTest::keyClick(keys, Qt::Key_Home);
    QCOMPARE(preview->currentPage(), 1);
    const qreal zoom = preview->previewWidget()->zoomFactor();
    QTest::keyClick(keys, Qt::Key_Plus);
    QVERIFY(preview->previewWidget()->zoomFactor() > zoom);
    QTest::keyClick(keys, Qt::Key_Minus);
    // Zooming in and out again is floating-point arithmetic and need not return the very same
    // number, hence the small tolerance.
    QVERIFY(qAbs(preview->previewWidget()->zoomFactor() - zoom) < 1e-6);
    // Each key is shown on its command.
    QVERIFY(preview->findChild<QAction*>(QStringLiteral("nextPageAction"))
                ->text()
                .contains(QKeySequence(Qt::Key_PageDown).toString(QKeySequence::NativeText)));

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("keys.pdf"));
    // The answer is set beforehand because the key press runs the whole export, file name
    // included, before keyClick() returns; the file is expected right after it.
    FileDialogs::setNextFileName(pdf);
    QTest::keyClick(keys, Qt::Key_E, Qt::ControlModifier);
    QVERIFY(QFile::exists(pdf));
    QTest::keyClick(keys, Qt::Key_Escape);
    // Deletion on close happens later, through the event loop, so a single look at the pointer
    // here could come too early.
    QTRY_VERIFY(guard.isNull());
}

void tst_report::previewExportsPdf()
{
    fillResults(40);
    ReportPreview* preview = ReportPreview::open(resultsReport());
    QVERIFY(preview->testAttribute(Qt::WA_DeleteOnClose));
    QPointer<ReportPreview> guard(preview);
    QAction* exportAction = preview->findChild<QAction*>(QStringLiteral("exportPdfAction"));
    QVERIFY(exportAction);

    // Cancelled: no file.
    const QString path = m_db->filePath(QStringLiteral("export"));
    // An empty name plays the user who cancels the file dialog.
    FileDialogs::setNextFileName(QString());
    exportAction->trigger();
    QVERIFY(!QFile::exists(path + QStringLiteral(".pdf")));

    // A name without a suffix gets ".pdf".
    FileDialogs::setNextFileName(path);
    exportAction->trigger();
    const QStringList pages = pdfPages(path + QStringLiteral(".pdf"));
    // 40 rows give 27 on the first page and 13 with the summary on the second. The empty message
    // list below shows that a successful export stays silent.
    QCOMPARE(pages.size(), 2);
    QVERIFY(pages.at(1).contains(QStringLiteral("第2页共2页")));
    QVERIFY(Messages::recorded().isEmpty());

    preview->findChild<QAction*>(QStringLiteral("closeAction"))->trigger();
    QTRY_VERIFY(guard.isNull());
}

void tst_report::previewPrints()
{
    fillResults(30);
    const QString path = m_db->filePath(QStringLiteral("printed.pdf"));
    // This printer writes to a PDF file, so the test needs no device and can read the printout
    // back. It is declared before the preview that gets its address, so it is destroyed after it.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    ReportPreview preview(resultsReport(), nullptr, &printer);
    QAction* printAction = preview.findChild<QAction*>(QStringLiteral("printAction"));
    QVERIFY(printAction);

    // The answer false plays a cancelled print dialog, after which no output file may exist; true
    // lets the same action print.
    FileDialogs::setNextPrinterAnswer(false);
    printAction->trigger();
    QVERIFY(!QFile::exists(path));

    FileDialogs::setNextPrinterAnswer(true);
    printAction->trigger();
    const QStringList pages = pdfPages(path);
    // 27 of the 30 rows fill the first page, and the last three share the second with the summary,
    // so both page breaks and footers of the printout match those of the export.
    QCOMPARE(pages.size(), 2);
    QVERIFY(pages.at(0).contains(QStringLiteral("第1页共2页")));
    QVERIFY(pages.at(1).contains(QStringLiteral("参加考试总人数：30")));
}

void tst_report::unwritablePdfSaysSo()
{
    fillResults(2);
    ReportPreview preview(resultsReport());
    // The folder does not exist, so the file cannot be created. The name already ends in ".pdf",
    // so the path in the message is the one given here.
    const QString path = m_db->filePath(QStringLiteral("no-such-folder/out.pdf"));
    FileDialogs::setNextFileName(path);
    preview.findChild<QAction*>(QStringLiteral("exportPdfAction"))->trigger();
    QVERIFY(!QFile::exists(path));
    // Comparing the whole list demands exactly one message: a silent failure would leave it empty,
    // and a second report of the same failure would make it too long.
    QCOMPARE(Messages::recorded(), QStringList({QStringLiteral("无法写入文件：") + path}));
}

QTEST_MAIN(tst_report)
#include "tst_report.moc"
