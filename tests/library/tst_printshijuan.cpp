/*
 * Drives the paper-printing window with simulated clicks and keys and checks the documents it
 * writes. Before a test or data row, init builds a new TestDatabase with one paper of two
 * questions, points the window's document folder into a temporary directory and sets Messages and
 * DocumentOpener to recording, so the tests read messages and opened files from their lists. Tests
 * get the window through openWindow, which uses the same PaperPrinting::open hand-over as the
 * paper windows. Afterwards cleanup closes the window while the database still exists, then drops
 * the database.
 */
#include "LibraryFixture.h"
#include "TestDatabase.h"

#include "common/ui/DocumentOpener.h"
#include "common/ui/EnterPressesButton.h"
#include "common/util/Messages.h"
#include "examadmin/grading/ShijuanDocument.h"
#include "examadmin/grading/printshijuan.h"
#include "examadmin/shell/AdminWindows.h"
#include "examadmin/shell/PaperPrinting.h"
#include "examadmin/shell/WindowCatalog.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPushButton>

using namespace LibraryFixture;

// The paper-printing window as the paper windows hand a paper to it.
class tst_printshijuan : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void handOverFillsTheFields();
    void paperWithoutQuestions();
    void generatingTwiceMakesTwoDocuments();
    void typedTitleAndInstructionsReachTheDocument();
    void unsavableDocumentIsReported();
    void printPreviewShowsTheDocument();
    void closing_data();
    void closing();

private:
    printshijuan* openWindow(const QString& paper, const QString& title);
    QString contentXml(const QString& path);

    std::unique_ptr<TestDatabase> m_db;
    // Not reset in cleanup: the next init assigns a new directory, which deletes the former one,
    // and the last goes with the test object.
    std::unique_ptr<QTemporaryDir> m_documents;
};

namespace {
const QString Paper = QStringLiteral("202612130002");
}

// Runs once, ahead of the first init. generatingTwiceMakesTwoDocuments relies on it for its Return
// key, because a QPushButton by itself need not react to Return.
void tst_printshijuan::initTestCase()
{
    // As in the program: Enter presses the focused button.
    EnterPressesButton::install(qApp);
}

void tst_printshijuan::init()
{
    m_db = std::make_unique<TestDatabase>();
    m_documents = std::make_unique<QTemporaryDir>();
    // A folder that does not exist yet: the window makes it.
    printshijuan::setDocumentFolder(m_documents->filePath(QStringLiteral("文档")));
    Messages::startRecording();
    // The lists outlive a single test, so both are emptied here; checks such as size() == 1 count
    // from zero.
    Messages::clearRecorded();
    DocumentOpener::startRecording();
    DocumentOpener::clearRecorded();
    addPaper(Paper, QStringLiteral("期中语文"));
    // Gives the questions P1 and P2 at positions 1 and 2, with the texts 语文题1 and 语文题2; the second
    // text is later looked for in a written document.
    for (int i = 1; i <= 2; ++i) {
        Question q;
        q.id = QStringLiteral("P%1").arg(i);
        q.paixu = i;
        q.text = LibraryFixture::rtf(QStringLiteral("语文题%1").arg(i));
        addQuestion(Paper, q);
    }
}

void tst_printshijuan::cleanup()
{
    // A test may have closed the window itself, as closing() does; then there may be nothing to
    // find and this step is skipped.
    if (QWidget* w = AdminWindows::find(QStringLiteral("printshijuan"))) {
        w->close();
        // Carries out a deletion that close() may have queued. Waiting for the event loop would
        // let the window outlive m_db, or let the next test find the old window.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    Messages::stopRecording();
    DocumentOpener::stopRecording();
    m_db.reset();
}

// Returns null when no window is registered after the hand-over, so callers that check the pointer
// fail cleanly. A window that is not exposed in time gives a warning and the test goes on.
printshijuan* tst_printshijuan::openWindow(const QString& paper, const QString& title)
{
    PaperPrinting::open(paper, title);
    auto* window = AdminWindows::find<printshijuan>();
    if (window && !QTest::qWaitForWindowExposed(window))
        qWarning("window not exposed");
    return window;
}

// An .odt is a zip archive whose body text lies in content.xml; unzip -p prints that entry to
// standard output, so nothing is unpacked to disk.
QString tst_printshijuan::contentXml(const QString& path)
{
    return QString::fromUtf8(
        run(tool("unzip"), {QStringLiteral("-p"), path, QStringLiteral("content.xml")}));
}

void tst_printshijuan::handOverFillsTheFields()
{
    QVERIFY(PaperPrinting::available());
    QVERIFY(WindowCatalog::exists(QStringLiteral("printshijuan")));
    printshijuan* window = openWindow(Paper, QStringLiteral("期中语文"));
    QVERIFY(window);
    QCOMPARE(window->windowTitle(), QStringLiteral("输出试卷"));
    QCOMPARE(window->shijuanid->text(), Paper);
    QCOMPARE(window->shijuanbiaoti->text(), QStringLiteral("期中语文"));
    QCOMPARE(window->shijuanshuoming->toPlainText(), ShijuanDocument::defaultInstructions());
    // Pins the opening words themselves. The comparison above would still pass if the default text
    // changed, since both of its sides come from defaultInstructions().
    QVERIFY(window->shijuanshuoming->toPlainText().startsWith(QStringLiteral("考生注意：\n1．")));

    // A second hand-over brings the same window with the other paper.
    PaperPrinting::open(QStringLiteral("x"), QStringLiteral("另一份"));
    QCOMPARE(AdminWindows::find<printshijuan>(), window);
    QCOMPARE(window->shijuanid->text(), QStringLiteral("x"));
    QCOMPARE(window->shijuanbiaoti->text(), QStringLiteral("另一份"));
}

void tst_printshijuan::paperWithoutQuestions()
{
    printshijuan* window = openWindow(QStringLiteral("no-such-paper"), QStringLiteral("空"));
    QTest::mouseClick(window->Command1, Qt::LeftButton);
    QCOMPARE(Messages::recorded(), QStringList{QStringLiteral("没有该试卷的题目！")});
    QVERIFY(DocumentOpener::recorded().isEmpty());
    // The window may stop before or after making the folder; both pass, as long as no file is left
    // in it.
    QVERIFY(!QFileInfo::exists(printshijuan::documentFolder()) ||
            QDir(printshijuan::documentFolder()).isEmpty());
    QVERIFY(window->isVisible());
}

void tst_printshijuan::generatingTwiceMakesTwoDocuments()
{
    printshijuan* window = openWindow(Paper, QStringLiteral("期中语文"));
    QTest::mouseClick(window->Command1, Qt::LeftButton);
    QCOMPARE(DocumentOpener::recorded().size(), 1);
    const QString first = DocumentOpener::recorded().at(0);
    QCOMPARE(first, QDir(printshijuan::documentFolder()).filePath(QStringLiteral("期中语文.odt")));
    // Kept so that the comparison after the second run can show the first file unchanged byte for
    // byte.
    const QByteArray firstBytes = readFile(first);
    // PK are the first two bytes of a zip archive, so the file is a package and not plain text.
    QVERIFY(firstBytes.startsWith("PK"));

    // The second run from the keyboard: Enter on the focused button.
    window->Command1->setFocus();
    QTest::keyClick(window->Command1, Qt::Key_Return);
    QCOMPARE(DocumentOpener::recorded().size(), 2);
    const QString second = DocumentOpener::recorded().at(1);
    // The title is the same on both runs, so the second name gets (2) before the extension.
    QCOMPARE(second,
             QDir(printshijuan::documentFolder()).filePath(QStringLiteral("期中语文(2).odt")));
    QCOMPARE(readFile(first), firstBytes);
    QVERIFY(contentXml(second).contains(QStringLiteral("语文题2")));
    QCOMPARE(window->lastDocument(), second);
    QVERIFY(Messages::recorded().isEmpty());
    QVERIFY(window->isVisible());
}

void tst_printshijuan::typedTitleAndInstructionsReachTheDocument()
{
    printshijuan* window = openWindow(Paper, QStringLiteral("期中语文"));
    // Selecting everything first lets the typed characters replace the handed-over title; without
    // it the old text would remain beside the new.
    window->shijuanbiaoti->selectAll();
    typeText(window->shijuanbiaoti, QStringLiteral("补考"));
    window->shijuanshuoming->selectAll();
    typeText(window->shijuanshuoming, QStringLiteral("只许用铅笔"));
    QTest::mouseClick(window->Command1, Qt::LeftButton);
    QCOMPARE(DocumentOpener::recorded().size(), 1);
    const QString path = DocumentOpener::recorded().at(0);
    QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("补考.odt"));
    const QString content = contentXml(path);
    QVERIFY(content.contains(QStringLiteral("补考")));
    QVERIFY(content.contains(QStringLiteral("只许用铅笔")));
    // 考生注意 stands at the start of the default instructions, so its absence shows that they were
    // replaced and not added to.
    QVERIFY(!content.contains(QStringLiteral("考生注意")));
}

void tst_printshijuan::unsavableDocumentIsReported()
{
    // A documents folder that is a file cannot take the document.
    const QString blocked = m_documents->filePath(QStringLiteral("blocked"));
    writeFile(blocked, "x");
    // Overrides the folder set by init. The setting is static and outlives the window, but the
    // next init sets it again.
    printshijuan::setDocumentFolder(blocked);
    printshijuan* window = openWindow(Paper, QStringLiteral("期中语文"));
    QTest::mouseClick(window->Command1, Qt::LeftButton);
    QCOMPARE(Messages::recorded().size(), 1);
    QVERIFY2(Messages::recorded().at(0).startsWith(QStringLiteral("试卷文档无法保存到")),
             qPrintable(Messages::recorded().at(0)));
    QVERIFY(DocumentOpener::recorded().isEmpty());
}

void tst_printshijuan::printPreviewShowsTheDocument()
{
    printshijuan* window = openWindow(Paper, QStringLiteral("期中语文"));
    QTest::mouseClick(window->Command3, Qt::LeftButton);
    // The click has returned with the preview still open; a dialog run with exec() would have
    // blocked the test at the click.
    QPrintPreviewDialog* preview = window->preview();
    QVERIFY(preview);
    QVERIFY(QTest::qWaitForWindowExposed(preview));
    auto* pages = preview->findChild<QPrintPreviewWidget*>();
    QVERIFY(pages);
    // The page count may still be zero right after the dialog appears, so this polls until the
    // layout is ready.
    QTRY_VERIFY(pages->pageCount() >= 1);
    QVERIFY(DocumentOpener::recorded().isEmpty());
    preview->close();

    // No preview for a paper without questions.
    window->shijuanid->setText(QStringLiteral("none"));
    QTest::mouseClick(window->Command3, Qt::LeftButton);
    QCOMPARE(Messages::recorded(), QStringList{QStringLiteral("没有该试卷的题目！")});
}

void tst_printshijuan::closing_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("退出") << false;
    QTest::newRow("Escape") << true;
}

void tst_printshijuan::closing()
{
    QFETCH(bool, escape);
    // Closing may delete the window. A QPointer turns null in that case, where a plain pointer
    // would dangle in the check below.
    QPointer<printshijuan> window = openWindow(Paper, QStringLiteral("期中语文"));
    QVERIFY(window);
    window->activateWindow();
    // Escape is sent to the title field, not to the window, so this row covers leaving while a
    // text field takes the keys.
    if (escape)
        QTest::keyClick(window->shijuanbiaoti, Qt::Key_Escape);
    else
        QTest::mouseClick(window->Command2, Qt::LeftButton);
    // Accepts either outcome of closing, deleted or merely hidden.
    QTRY_VERIFY(!window || !window->isVisible());
    QVERIFY(DocumentOpener::recorded().isEmpty());
}

QTEST_MAIN(tst_printshijuan)
#include "tst_printshijuan.moc"
