// RTF that other programs wrote (LibreOffice, pandoc; made by
// fixtures/make-fixtures.sh) read by our reader, and RTF that our writer
// wrote read by LibreOffice.
#include "RtfTestSupport.h"

#include "common/rtf/RtfImage.h"
#include "common/rtf/RtfReader.h"
#include "common/rtf/RtfWriter.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QtTest>

using namespace RtfTest;

namespace {

QString fixture(const QString& name)
{
    return QStringLiteral(RTF_FIXTURES "/") + name;
}

QString sourceText(const QString& name)
{
    return QString::fromUtf8(readFile(fixture(QStringLiteral("source/") + name)));
}

// A document made here with what questions hold: Chinese, formats, a table
// and a picture.
void buildQuestion(QTextDocument& doc)
{
    QTextCursor c(&doc);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    c.insertText(QString::fromUtf8("第二题："), bold);
    QTextCharFormat red;
    red.setForeground(QColor(200, 0, 0));
    c.insertText(QString::fromUtf8("计算 3×4 的值"), red);
    c.insertBlock();
    QTextCharFormat sup;
    sup.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    c.insertText(QStringLiteral("x"));
    c.insertText(QStringLiteral("2"), sup);
    // Braces and the backslash are RTF's own syntax, so the writer has to escape them for this
    // text to survive.
    c.insertText(QString::fromUtf8(" + {y} \\ z"));
    c.insertBlock();
    // The picture has 40 by 20 pixels but is shown at 80 by 40, so stored and displayed size
    // differ. addImage() returns the format that the cursor then inserts.
    c.insertImage(RtfImage::addImage(&doc, testImage(40, 20), QSizeF(80, 40)));
    c.insertBlock();
    QTextTable* t = c.insertTable(2, 2);
    t->cellAt(0, 0).firstCursorPosition().insertText(QString::fromUtf8("甲"));
    t->cellAt(0, 1).firstCursorPosition().insertText(QString::fromUtf8("乙"));
    t->cellAt(1, 0).firstCursorPosition().insertText(QString::fromUtf8("丙"));
    t->cellAt(1, 1).firstCursorPosition().insertText(QString::fromUtf8("丁"));
    // Inserting the table left the first cursor inside it, so a new one goes to the end of the
    // document for the closing text.
    QTextCursor end(&doc);
    end.movePosition(QTextCursor::End);
    // The emoji lies outside the 16-bit range and takes two UTF-16 units, which a writer must keep
    // together.
    end.insertText(QString::fromUtf8("结束 😀"));
}

} // namespace

// The LibreOffice conversion happens once, in initTestCase(), and the rows of
// libreOfficeReadsOurs() only pick up the text files it left in the temporary directory. The other
// tests read fixtures and need no LibreOffice.
class tst_rtfcorpus : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void readsWhatOthersWrote_data();
    void readsWhatOthersWrote();
    void formatsFromOthers();
    void libreOfficeReadsOurs_data();
    void libreOfficeReadsOurs();

private:
    QTemporaryDir m_dir;
    QString m_libreOffice;
    QString m_conversionError;
};

void tst_rtfcorpus::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_libreOffice = QStandardPaths::findExecutable(QStringLiteral("libreoffice"));
    if (m_libreOffice.isEmpty())
        m_libreOffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    // Returns without failing, because a failed initTestCase() would stop the remaining tests too.
    // The empty path is reported later by libreOfficeReadsOurs().
    if (m_libreOffice.isEmpty())
        return;

    // Our RTF of every fixture and of a document built here, converted to
    // text by LibreOffice in one run.
    QStringList files;
    const QStringList fixtures =
        QDir(QStringLiteral(RTF_FIXTURES)).entryList({QStringLiteral("*.rtf")});
    for (const QString& name : fixtures) {
        QTextDocument doc;
        QVERIFY(RtfReader::read(readFile(fixture(name)), &doc));
        // The prefix carries through the conversion: lo-question.rtf is written as
        // ours-lo-question.rtf and comes back as txt/ours-lo-question.txt, the name that the test
        // rows use.
        files.append(m_dir.filePath(QStringLiteral("ours-") + name));
        QFile out(files.last());
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(RtfWriter::write(&doc));
    }
    QTextDocument built;
    buildQuestion(built);
    files.append(m_dir.filePath(QStringLiteral("ours-built.rtf")));
    QFile out(files.last());
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(RtfWriter::write(&built));
    // This file object is still in scope when LibreOffice starts, so it has to be closed by hand
    // or its last bytes could still sit in the buffer. The files in the loop close at the end of
    // their pass.
    out.close();

    QProcess lo;
    // Puts error output and normal output into one stream, so readAll() below returns both.
    lo.setProcessChannelMode(QProcess::MergedChannels);
    // A profile of its own keeps the run apart from the user's settings and from a LibreOffice
    // already open, which could otherwise take over the command.
    QStringList args{QStringLiteral("--headless"),
                     QStringLiteral("-env:UserInstallation=file://") +
                         m_dir.filePath(QStringLiteral("profile")),
                     QStringLiteral("--convert-to"),
                     QStringLiteral("txt:Text (encoded):UTF8"),
                     QStringLiteral("--outdir"),
                     m_dir.filePath(QStringLiteral("txt"))};
    lo.start(m_libreOffice, args + files);
    // Waits up to 300000 ms, five minutes, for the whole batch. The output is stored rather than
    // raised here, so the reader tests still run after a failed conversion.
    if (!lo.waitForFinished(300000) || lo.exitCode() != 0)
        m_conversionError = QString::fromLocal8Bit(lo.readAll());
}

void tst_rtfcorpus::readsWhatOthersWrote_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("pictures");

    // Both programs' versions of a document are held against the same source text, so a difference
    // points to the reading of that one file.
    QTest::newRow("pandoc question") << "pandoc-question.rtf"
                                     << "question.txt" << 1;
    QTest::newRow("LibreOffice question") << "lo-question.rtf"
                                          << "question.txt" << 1;
    QTest::newRow("pandoc formats") << "pandoc-formats.rtf"
                                    << "formats.txt" << 0;
    QTest::newRow("LibreOffice formats") << "lo-formats.rtf"
                                         << "formats.txt" << 0;
}

void tst_rtfcorpus::readsWhatOthersWrote()
{
    QFETCH(QString, file);
    QFETCH(QString, source);
    QFETCH(int, pictures);
    QTextDocument doc;
    QVERIFY(RtfReader::read(readFile(fixture(file)), &doc));
    // Line breaks and spacing around cells and paragraphs differ between programs, so both sides
    // are reduced to single blanks before comparing.
    QCOMPARE(normalized(plainText(doc)), normalized(sourceText(source)));
    QVERIFY(firstTable(doc));
    const QList<QTextImageFormat> found = images(doc);
    QCOMPARE(found.size(), pictures);
    for (const QTextImageFormat& f : found) {
        const QImage image = imageOf(doc, f);
        QCOMPARE(image.size(), QSize(60, 30));
        // The picture is 60 pixels wide, so column 10 lies in the left half and column 50 in the
        // right.
        QCOMPARE(image.pixelColor(10, 15), QColor(255, 0, 0));
        QCOMPARE(image.pixelColor(50, 15), QColor(0, 0, 255));
        QVERIFY(f.width() > 0 && f.height() > 0);
        // The programs may give different display sizes; only the 2 to 1 proportion of 60 by 30
        // has to hold.
        QCOMPARE(f.width() / f.height(), 2.0);
    }
}

void tst_rtfcorpus::formatsFromOthers()
{
    QTextDocument pandoc;
    RtfReader::read(readFile(fixture(QStringLiteral("pandoc-question.rtf"))), &pandoc);
    QVERIFY(formatAt(pandoc, QString::fromUtf8("中国")).fontWeight() >= QFont::Bold);
    QVERIFY(formatAt(pandoc, QString::fromUtf8("正确")).fontItalic());
    // The counter-check: ordinary text must not have picked up the bold of its neighbours.
    QVERIFY(formatAt(pandoc, QString::fromUtf8("下列")).fontWeight() < QFont::Bold);
    QCOMPARE(formatAt(pandoc, QString::fromUtf8("第一题")).fontPointSize(), 18.0);

    QTextDocument lo;
    RtfReader::read(readFile(fixture(QStringLiteral("lo-formats.rtf"))), &lo);
    QVERIFY(formatAt(lo, QString::fromUtf8("考试说明")).fontWeight() >= QFont::Bold);
    // Alignment belongs to the paragraph, not to the characters. The mask drops vertical flags, so
    // only the horizontal part is compared.
    QCOMPARE(lo.find(QString::fromUtf8("考试说明")).block().blockFormat().alignment() &
                 Qt::AlignHorizontal_Mask,
             Qt::AlignHCenter);
    QCOMPARE(formatAt(lo, QString::fromUtf8("三")).foreground().color(), QColor(255, 0, 0));
    QVERIFY(formatAt(lo, QStringLiteral("100")).fontUnderline());
    QVERIFY(formatAt(lo, QString::fromUtf8("请用")).fontItalic());
    QVERIFY(formatAt(lo, QString::fromUtf8("作废")).fontStrikeOut());
    // formatAt() reports the first character found, so "H2O" gives the format of the H, and "2O"
    // in the next check that of the lowered 2.
    QCOMPARE(formatAt(lo, QStringLiteral("H2O")).verticalAlignment(), QTextCharFormat::AlignNormal);
    QCOMPARE(formatAt(lo, QStringLiteral("2O")).verticalAlignment(),
             QTextCharFormat::AlignSubScript);
    QVERIFY(lo.find(QString::fromUtf8("请用")).block().blockFormat().leftMargin() > 30);
}

void tst_rtfcorpus::libreOfficeReadsOurs_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("expected");

    // The expected text is the source, not what our reader made of the fixture, so something lost
    // in reading shows up here as well as something lost in writing.
    QTest::newRow("pandoc question")
        << "ours-pandoc-question" << sourceText(QStringLiteral("question.txt"));
    QTest::newRow("LibreOffice question")
        << "ours-lo-question" << sourceText(QStringLiteral("question.txt"));
    QTest::newRow("pandoc formats")
        << "ours-pandoc-formats" << sourceText(QStringLiteral("formats.txt"));
    QTest::newRow("LibreOffice formats")
        << "ours-lo-formats" << sourceText(QStringLiteral("formats.txt"));
    QTextDocument built;
    // Built a second time by the same function that made the exported file, so the two have the
    // same content. The row keeps the text, and the document may go.
    buildQuestion(built);
    QTest::newRow("built here") << "ours-built" << plainText(built);
}

void tst_rtfcorpus::libreOfficeReadsOurs()
{
    if (m_libreOffice.isEmpty())
        QFAIL("LibreOffice is not installed: our RTF was not checked against it");
    // Shows LibreOffice's own output as the failure message.
    QVERIFY2(m_conversionError.isEmpty(), qPrintable(m_conversionError));
    QFETCH(QString, file);
    QFETCH(QString, expected);
    const QByteArray text =
        readFile(m_dir.filePath(QStringLiteral("txt/") + file + QStringLiteral(".txt")));
    // readFile() returns nothing for a file that was not produced, so a single failed conversion
    // is reported by name and not as a text difference.
    QVERIFY2(!text.isEmpty(), qPrintable(file));
    QCOMPARE(normalized(QString::fromUtf8(text)), normalized(expected));
}

QTEST_MAIN(tst_rtfcorpus)
#include "tst_rtfcorpus.moc"
