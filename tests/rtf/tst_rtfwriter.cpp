/*
 * Checks RtfWriter mainly by round trip: a test builds a QTextDocument, writes it as RTF, reads
 * that back with RtfReader and compares the two documents. A failure can therefore lie in either
 * class, and the reader's own tests help to tell which. Where the exact output matters, as in the
 * header, the escapes and the picture type and size, the RTF bytes are inspected directly. Source
 * values are chosen to be exact in RTF units, so most comparisons need no tolerance.
 */
#include "RtfTestSupport.h"

#include "common/rtf/RtfImage.h"
#include "common/rtf/RtfReader.h"
#include "common/rtf/RtfWriter.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QtTest>

using namespace RtfTest;

namespace {

// Our writer, then our reader.
void roundTrip(const QTextDocument& source, QTextDocument& result)
{
    // The QVERIFY leaves only this helper when it fails; the caller goes on and compares a result
    // that may be empty, so one fault can be reported by later checks too.
    const QByteArray rtf = RtfWriter::write(&source);
    QVERIFY(RtfReader::read(rtf, &result));
}

bool allAscii(const QByteArray& data)
{
    for (char c : data) {
        // char may be signed, in which case bytes from 0x80 up are negative and would pass a plain
        // comparison.
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

} // namespace

class tst_rtfwriter : public QObject
{
    Q_OBJECT

private slots:
    void emptyDocument();
    void header();
    void text_data();
    void text();
    void characterFormats_data();
    void characterFormats();
    void paragraphFormats();
    void pictures_data();
    void pictures();
    void table();
    void hyperlink();
    void range();
};

void tst_rtfwriter::emptyDocument()
{
    QTextDocument empty;
    const QByteArray rtf = RtfWriter::write(&empty);
    QVERIFY(rtf.startsWith("{\\rtf1"));
    QVERIFY(rtf.trimmed().endsWith('}'));
    // Counting works here because an empty document has no text with escaped braces, which would
    // be counted as well.
    QCOMPARE(rtf.count('{'), rtf.count('}'));
    QVERIFY(RtfReader::isRtf(rtf));
    QTextDocument back;
    // Old content makes sure that reading an empty document replaces what was there.
    back.setPlainText(QStringLiteral("old"));
    QVERIFY(RtfReader::read(rtf, &back));
    QVERIFY(back.isEmpty());
}

// Looks at the raw bytes, since a round trip would not notice a choice that only other programs
// depend on.
void tst_rtfwriter::header()
{
    QTextDocument doc;
    QTextCharFormat red;
    red.setForeground(QColor(255, 0, 0));
    red.setFontFamilies({QString::fromUtf8("黑体")});
    QTextCursor(&doc).insertText(QString::fromUtf8("中文"), red);
    const QByteArray rtf = RtfWriter::write(&doc);
    QVERIFY(rtf.contains("\\ansicpg936"));
    QVERIFY(rtf.contains("\\uc1"));
    // Expected although the text uses another font, so this entry is in the table regardless of
    // the runs.
    QVERIFY(rtf.contains("\\fcharset134 SimSun;"));
    // A Chinese font name is written in GBK, as Word writes it.
    QVERIFY(rtf.contains("\\fcharset134 \\'ba\\'da\\'cc\\'e5;"));
    // The empty entry in front is colour 0, the default, so the first real colour has number 1.
    QVERIFY(rtf.contains("{\\colortbl;\\red255\\green0\\blue0;}"));
    QVERIFY(rtf.contains("\\u20013?\\u25991?"));
    // Chinese text and font names may appear only as escapes, so the output does not depend on how
    // the bytes are transported.
    QVERIFY(allAscii(rtf));
}

void tst_rtfwriter::text_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("ASCII") << QStringLiteral("plain words");
    QTest::newRow("Chinese") << QString::fromUtf8("下列哪一个是正确答案？");
    // Backslash and braces are RTF syntax and need escaping. The semicolon ends entries in the
    // font and colour tables but is ordinary in text.
    QTest::newRow("RTF specials") << QStringLiteral("a\\b {c} d;");
    // A line separator breaks the line without ending the paragraph, so it must come back as a
    // break inside one block.
    QTest::newRow("tab and line break")
        << QString(QStringLiteral("a\tb") + QChar::LineSeparator + QStringLiteral("c"));
    QTest::newRow("paragraphs") << QStringLiteral("one\ntwo\n\nthree");
    QTest::newRow("outside the BMP") << QString::fromUtf8("𠀀 and 😀");
    QTest::newRow("mixed") << QString::fromUtf8("α+β≥γ，H₂O ½ €");
    // The text has two blocks, the second empty. It would be lost if the end of the text and the
    // end of a paragraph were treated alike.
    QTest::newRow("empty last paragraph") << QStringLiteral("end\n");
}

void tst_rtfwriter::text()
{
    QFETCH(QString, text);
    QTextDocument doc;
    doc.setPlainText(text);
    QTextDocument back;
    roundTrip(doc, back);
    QCOMPARE(back.toPlainText(), doc.toPlainText());
    // toPlainText() turns both line separators and paragraph ends into a line break, so only the
    // block count tells one from the other.
    QCOMPARE(back.blockCount(), doc.blockCount());
}

void tst_rtfwriter::characterFormats_data()
{
    QTest::addColumn<QTextCharFormat>("format");

    // One format is changed step by step, and each row takes a copy of its current state.
    // Properties therefore pile up until f is assigned afresh; the second row is bold, and the
    // third is bold, italic and underlined.
    QTextCharFormat f;
    QTest::newRow("none") << f;
    f.setFontWeight(QFont::Bold);
    QTest::newRow("bold") << f;
    f.setFontItalic(true);
    f.setFontUnderline(true);
    QTest::newRow("bold italic underline") << f;
    f = QTextCharFormat();
    f.setFontStrikeOut(true);
    // 21 points are 42 half-points, a whole number, so the size survives exactly.
    f.setFontPointSize(21);
    QTest::newRow("strike, size") << f;
    f = QTextCharFormat();
    f.setForeground(QColor(10, 120, 230));
    f.setBackground(QColor(255, 255, 0));
    QTest::newRow("colours") << f;
    f = QTextCharFormat();
    f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    QTest::newRow("superscript") << f;
    f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    QTest::newRow("subscript") << f;
    f = QTextCharFormat();
    f.setFontFamilies({QStringLiteral("Arial")});
    QTest::newRow("font") << f;
    f.setFontFamilies({QString::fromUtf8("楷体")});
    QTest::newRow("Chinese font name") << f;
}

void tst_rtfwriter::characterFormats()
{
    QFETCH(QTextCharFormat, format);
    QTextDocument doc;
    QTextCursor c(&doc);
    c.insertText(QStringLiteral("before "));
    c.insertText(QString::fromUtf8("格式"), format);
    // An explicit empty format is needed, because the cursor would otherwise go on with the format
    // of the text before it.
    c.insertText(QStringLiteral(" after"), QTextCharFormat());
    QTextDocument back;
    roundTrip(doc, back);
    QCOMPARE(back.toPlainText(), doc.toPlainText());
    const QTextCharFormat got = formatAt(back, QString::fromUtf8("格式"));
    QCOMPARE(got.fontWeight() >= QFont::Bold, format.fontWeight() >= QFont::Bold);
    QCOMPARE(got.fontItalic(), format.fontItalic());
    QCOMPARE(got.fontUnderline(), format.fontUnderline());
    QCOMPARE(got.fontStrikeOut(), format.fontStrikeOut());
    QCOMPARE(got.verticalAlignment(), format.verticalAlignment());
    // A run without its own size is expected back with the size of the document's default font, so
    // the reader's 12 points must not take over.
    const double size = format.hasProperty(QTextFormat::FontPointSize)
                            ? format.fontPointSize()
                            : doc.defaultFont().pointSizeF();
    QCOMPARE(got.fontPointSize(), size);
    // Colours and families are compared only if the source set them, as the result may carry
    // values that the source left open.
    if (format.hasProperty(QTextFormat::ForegroundBrush))
        QCOMPARE(got.foreground().color(), format.foreground().color());
    if (format.hasProperty(QTextFormat::BackgroundBrush))
        QCOMPARE(got.background().color(), format.background().color());
    if (format.hasProperty(QTextFormat::FontFamilies))
        QCOMPARE(got.fontFamilies().toStringList(), format.fontFamilies().toStringList());
    // The formatting ends with its run.
    const QTextCharFormat after = formatAt(back, QStringLiteral("after"));
    QVERIFY(after.fontWeight() < QFont::Bold && !after.fontItalic() && !after.fontStrikeOut());
    QVERIFY(!after.hasProperty(QTextFormat::ForegroundBrush));
}

// A pixel is 15 twips, so whole pixels such as 40 (600 twips) or -8 (-120 twips) come back
// exactly. The block with all the margins lies between two others, which shows that each paragraph
// has its own alignment.
void tst_rtfwriter::paragraphFormats()
{
    QTextDocument doc;
    QTextCursor c(&doc);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    c.setBlockFormat(centred);
    c.insertText(QStringLiteral("centred"));
    QTextBlockFormat indented;
    indented.setAlignment(Qt::AlignRight);
    indented.setLeftMargin(40);
    indented.setRightMargin(12);
    indented.setTextIndent(-8);
    indented.setTopMargin(6);
    indented.setBottomMargin(10);
    indented.setLineHeight(150, QTextBlockFormat::ProportionalHeight);
    // insertBlock() with a format starts from that format alone, so the margins set here do not
    // carry over to the justified block.
    c.insertBlock(indented);
    c.insertText(QStringLiteral("indented"));
    QTextBlockFormat justified;
    justified.setAlignment(Qt::AlignJustify);
    c.insertBlock(justified);
    c.insertText(QStringLiteral("justified"));

    QTextDocument back;
    roundTrip(doc, back);
    QCOMPARE(back.blockCount(), 3);
    QCOMPARE(back.findBlockByNumber(0).blockFormat().alignment() & Qt::AlignHorizontal_Mask,
             Qt::AlignHCenter);
    const QTextBlockFormat got = back.findBlockByNumber(1).blockFormat();
    QCOMPARE(got.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    QCOMPARE(got.leftMargin(), 40.0);
    QCOMPARE(got.rightMargin(), 12.0);
    QCOMPARE(got.textIndent(), -8.0);
    QCOMPARE(got.topMargin(), 6.0);
    QCOMPARE(got.bottomMargin(), 10.0);
    QCOMPARE(got.lineHeightType(), int(QTextBlockFormat::ProportionalHeight));
    QCOMPARE(got.lineHeight(), 150.0);
    QCOMPARE(back.findBlockByNumber(2).blockFormat().alignment() & Qt::AlignHorizontal_Mask,
             Qt::AlignJustify);
}

// A picture without original bytes is encoded as PNG. One that was read from a file keeps its own
// bytes and is written in its own kind.
void tst_rtfwriter::pictures_data()
{
    QTest::addColumn<QByteArray>("original");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("blip"); // how the picture is written

    const QImage image = testImage(40, 20);
    QTest::newRow("pasted picture")
        << QByteArray() << int(RtfImage::None) << QByteArray("\\pngblip");
    QTest::newRow("read as PNG") << pngBytes(image) << int(RtfImage::Png)
                                 << QByteArray("\\pngblip");
    QTest::newRow("read as JPEG") << jpegBytes(image) << int(RtfImage::Jpeg)
                                  << QByteArray("\\jpegblip");
}

void tst_rtfwriter::pictures()
{
    QFETCH(QByteArray, original);
    QFETCH(int, kind);
    QFETCH(QByteArray, blip);
    QTextDocument doc;
    QTextCursor c(&doc);
    c.insertText(QString::fromUtf8("图"));
    const QImage image = testImage(40, 20);
    // The display size differs from the 40 x 20 pixels, so confusing the two would be noticed.
    c.insertImage(RtfImage::addImage(&doc, image, QSizeF(60, 30), original, RtfImage::Kind(kind)));
    c.insertText(QStringLiteral("end"));

    const QByteArray rtf = RtfWriter::write(&doc);
    QVERIFY(rtf.contains(blip));
    // 60 and 30 pixels times 15 twips.
    QVERIFY(rtf.contains("\\picwgoal900\\pichgoal450"));
    if (!original.isEmpty())
        QVERIFY(rtf.contains(original.toHex().left(64)));

    QTextDocument back;
    QVERIFY(RtfReader::read(rtf, &back));
    QCOMPARE(back.toPlainText(), doc.toPlainText());
    const QList<QTextImageFormat> found = images(back);
    QCOMPARE(found.size(), 1);
    QCOMPARE(found[0].width(), 60.0);
    QCOMPARE(found[0].height(), 30.0);
    const QImage got = imageOf(back, found[0]);
    // The larger display size must not lead to scaled pixels.
    QCOMPARE(got.size(), image.size());
    QVERIFY(qRed(got.pixel(5, 10)) > 200 && qBlue(got.pixel(35, 10)) > 200);
}

void tst_rtfwriter::table()
{
    QTextDocument doc;
    QTextCursor c(&doc);
    c.insertText(QStringLiteral("before"));
    QTextTableFormat format;
    format.setBorder(1);
    format.setColumnWidthConstraints({QTextLength(QTextLength::FixedLength, 100),
                                      QTextLength(QTextLength::FixedLength, 150),
                                      QTextLength(QTextLength::FixedLength, 50)});
    QTextTable* t = c.insertTable(3, 3, format);
    const char* texts[3][3] = {{"甲", "乙", "丙"}, {"丁", "戊", "己"}, {"庚", "辛", "壬"}};
    for (int r = 0; r < 3; ++r)
        for (int col = 0; col < 3; ++col)
            t->cellAt(r, col).firstCursorPosition().insertText(QString::fromUtf8(texts[r][col]));
    // Makes a cell with two paragraphs, so a paragraph end inside a cell must not be written as
    // the end of the cell.
    t->cellAt(1, 1).lastCursorPosition().insertText(QStringLiteral("\nsecond line"));
    // Merging has to follow the filling: once cells are joined, cellAt() returns the same cell for
    // each position it covers, and the texts would pile up in it.
    t->mergeCells(0, 0, 1, 2); // 甲 spans two columns
    t->mergeCells(1, 2, 2, 1); // 己 spans two rows

    QTextDocument back;
    roundTrip(doc, back);
    QTextTable* got = firstTable(back);
    QVERIFY(got);
    QCOMPARE(got->rows(), 3);
    QCOMPARE(got->columns(), 3);
    QCOMPARE(got->cellAt(0, 0).columnSpan(), 2);
    QCOMPARE(got->cellAt(1, 2).rowSpan(), 2);
    QCOMPARE(got->format().border(), 1.0);
    const QList<QTextLength> widths = got->format().columnWidthConstraints();
    QCOMPARE(widths.size(), 3);
    // RTF stores right edges, not widths. Columns of 100 and 150 pixels end at 1500 and 3750
    // twips, and the difference of 2250 / 15 gives 150 again.
    QCOMPARE(widths[1].rawValue(), 150.0);
    // The source document supplies the expected text, so the test does not fix how Qt joins the
    // texts of merged cells.
    QCOMPARE(normalized(plainText(back)), normalized(plainText(doc)));
}

void tst_rtfwriter::hyperlink()
{
    QTextDocument doc;
    QTextCursor c(&doc);
    c.insertText(QStringLiteral("see "));
    QTextCharFormat link;
    link.setAnchor(true);
    link.setAnchorHref(QStringLiteral("http://example.org/?a=1&b=\"2\""));
    c.insertText(QStringLiteral("here"), link);
    QTextDocument back;
    roundTrip(doc, back);
    QCOMPARE(back.toPlainText(), QStringLiteral("see here"));
    // The target stands in quotes inside the field instruction, where a bare quote would end it
    // early. It is therefore expected back percent-encoded, while the other characters stay as
    // they are.
    QCOMPARE(formatAt(back, QStringLiteral("here")).anchorHref(),
             QStringLiteral("http://example.org/?a=1&b=%222%22"));
}

// A range is given as two cursor positions. The picture takes up one character, so taking the end
// after inserting it puts it inside the range.
void tst_rtfwriter::range()
{
    QTextDocument doc;
    QTextCursor c(&doc);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    c.insertText(QStringLiteral("skip "));
    const int start = c.position();
    c.insertText(QString::fromUtf8("选中"), bold);
    c.insertImage(RtfImage::addImage(&doc, testImage(40, 20), QSizeF(40, 20)));
    const int end = c.position();
    c.insertText(QStringLiteral(" skip"));

    QTextDocument part;
    QVERIFY(RtfReader::read(RtfWriter::writeRange(&doc, start, end), &part));
    // Both "skip" texts lie outside the range, one on each side, so an error of one position at
    // either end would show.
    QCOMPARE(normalized(plainText(part)), QString::fromUtf8("选中"));
    QVERIFY(formatAt(part, QString::fromUtf8("选中")).fontWeight() >= QFont::Bold);
    const QList<QTextImageFormat> found = images(part);
    QCOMPARE(found.size(), 1);
    QCOMPARE(imageOf(part, found[0]).size(), QSize(40, 20));

    QTextDocument whole;
    // characterCount() includes the final paragraph mark, so the last valid cursor position is one
    // less. This range must give the same text as the whole document.
    QVERIFY(RtfReader::read(RtfWriter::writeRange(&doc, 0, doc.characterCount() - 1), &whole));
    QCOMPARE(whole.toPlainText(), doc.toPlainText());
}

QTEST_MAIN(tst_rtfwriter)
#include "tst_rtfwriter.moc"
