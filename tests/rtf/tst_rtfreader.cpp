/*
 * Feeds RTF byte strings to RtfReader::read and checks the QTextDocument it fills: text, character
 * and paragraph formats, pictures, tables and links. The helpers at the top build the input,
 * wrapping a body in a fixed header or making small picture payloads, and the tests look at the
 * result through helpers from RtfTest. Qt Test pairs a slot with the slot of the same name plus
 * _data and runs it once per row, so a new case is usually one more row. Documents are local to a
 * test run, so no state passes between rows. The last tests feed damaged or oversized input and a
 * folder of seed files, where the concern is limits and survival rather than exact output.
 */
#include "RtfTestSupport.h"

#include "common/rtf/RtfReader.h"

#include <QDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextTable>
#include <QtTest>

using namespace RtfTest;

namespace {

// A document around a body, with a font table that has the usual suspects.
QByteArray doc(const QByteArray& body, const QByteArray& codePage = "936")
{
    // The empty first entry of the colour table is colour 0, so \cf1 is red and \cf2 is blue. The
    // space after \pard ends that control word; without it a body starting with a letter would
    // become part of the word. The default font is f0 with charset 134, so a body that names no
    // font has its bytes read as GBK. The \par added at the end closes the last paragraph of the
    // body.
    return "{\\rtf1\\ansi\\ansicpg" + codePage +
           "\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 SimSun;}{\\f1\\froman\\fcharset0 Times New "
           "Roman;}{\\f2\\ftech\\fcharset2 Symbol;}{\\f3\\fnil\\fcharset136 MingLiU;}"
           "{\\f4\\fnil\\fcharset128 MS Mincho;}{\\f5\\fnil\\fcharset129 Gulim;}}"
           "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}\\pard " +
           body + "\\par}";
}

// Wraps picture data in a \pict group, either as hex digits or as raw bytes after \bin. The caller
// gives the control words that set type and size.
QByteArray pict(const QByteArray& words, const QByteArray& data, bool binary = false)
{
    // Raw data may contain braces and backslashes, so the byte count after \bin is all that tells
    // where it ends. Exactly one space separates the count from the data.
    if (binary)
        return "{\\pict" + words + "\\bin" + QByteArray::number(data.size()) + " " + data + "}";
    // The line break ends the last control word. Without it the hex digits would run into its
    // number: \pichgoal300 followed by a PNG, which starts with 8950, would read as a goal of
    // 3008950 and more.
    return "{\\pict" + words + "\n" + data.toHex() + "}";
}

// Ignores the success flag of the reader, so a failed read shows only in the comparisons the
// caller makes afterwards. Tests that care about the flag call RtfReader::read themselves.
QString read(const QByteArray& rtf, QTextDocument& document)
{
    RtfReader::read(rtf, &document);
    return plainText(document);
}

// A DIB: the BMP file without its 14-byte file header.
QByteArray dibBytes(const QImage& image)
{
    // The conversion to RGB888 drops alpha and any palette before saving, so the bytes left after
    // the cut are an info header and plain colour pixels.
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    image.convertToFormat(QImage::Format_RGB888).save(&buffer, "BMP");
    return bmp.mid(14);
}

// A monochrome device-dependent bitmap, 16 x 2: first row white, second black.
QByteArray wbitmapBytes()
{
    // The length is given because the data holds zero bytes, at which a plain C string would end.
    // 16 pixels of 1 bit take 2 bytes a row, so two rows make 4 bytes, in line with the
    // \wbmwidthbytes2 used in the picture row.
    return QByteArray("\xff\xff\x00\x00", 4);
}

// A WMF header (no placeable header) and an end record: a valid, empty metafile.
QByteArray wmfBytes()
{
    const unsigned char bytes[] = {1, 0, 9, 0, 0, 3, 12, 0, 0, 0, 0, 0,
                                   0, 0, 0, 0, 0, 0, 3,  0, 0, 0, 0, 0};
    // The size has to be passed along, since the array is full of zeros and has no terminator.
    return QByteArray(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

QByteArray emfBytes()
{
    // Starts from zeros and sets just what identifies the format. The numbers are little-endian
    // and below 256, so writing the lowest byte of each is enough. The signature replaces four
    // bytes with four, which keeps the length at 88.
    QByteArray header(88, '\0');
    header[0] = 1;  // EMR_HEADER
    header[4] = 88; // record size
    header.replace(40, 4, " EMF");
    return header;
}

} // namespace

// The slots run in the order they are declared here, and those ending in _data only supply rows.
// Renaming a test means renaming its _data slot too, or the rows are no longer found.
class tst_rtfreader : public QObject
{
    Q_OBJECT

private slots:
    void text_data();
    void text();
    void hexadecimalFontName();
    void characterFormats_data();
    void characterFormats();
    void paragraphFormats();
    void pictures_data();
    void pictures();
    void pictureSizeFromGoalAndScale();
    void table();
    void hyperlinkField();
    void notRtf();
    void hostile_data();
    void hostile();
    void fuzzSeeds();
};

// Rows that test a font's charset declare code page 1252, so the Chinese, Japanese or Korean
// result can come only from the font and not from the document default.
void tst_rtfreader::text_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("expected");

    // The same two characters arrive through several encodings below, which makes the rows
    // directly comparable.
    const QString zhongwen = QString::fromUtf8("中文");
    QTest::newRow("cp936 hex pairs") << doc("\\f0 \\'d6\\'d0\\'ce\\'c4") << zhongwen;
    // Only the lead byte is escaped; the trail byte is the plain letter F or N. The reader has to
    // hold the lead byte until the next one arrives, even when that one is ordinary text, or the
    // letters would show up by themselves.
    QTest::newRow("cp936 escaped lead byte, raw trail byte")
        << doc("\\f0 \\'e9F\\'95N") << QString::fromUtf8("镕昇");
    QTest::newRow("GBK beyond GB2312") << doc("\\f0 \\'81@\\'88\\'d2") << QString::fromUtf8("丂堃");
    QTest::newRow("ansicpg936 through a charset 0 font")
        << doc("\\f1 \\'d6\\'d0\\'ce\\'c4") << zhongwen;
    // Under 1252 the byte e9 is a whole character, while under 936 in the row above it is the
    // first half of a pair.
    QTest::newRow("ansicpg1252") << doc("\\f1 caf\\'e9", "1252") << QString::fromUtf8("café");
    QTest::newRow("Big5") << doc("\\f3 \\'a4\\'a4\\'a4\\'e5", "1252") << zhongwen;
    QTest::newRow("Shift-JIS") << doc("\\f4 \\'93\\'fa\\'96\\'7b", "1252")
                               << QString::fromUtf8("日本");
    QTest::newRow("charset 129") << doc("\\f5 \\'c7\\'d1\\'b1\\'b9", "1252")
                                 << QString::fromUtf8("한국");
    // The current font f1 has charset 0 and the code page is 1252, yet the bytes are GBK. The font
    // named after \dbch is the one that must choose the decoder for double-byte text.
    QTest::newRow("dbch font decides")
        << doc("\\f1\\loch\\af1\\hich\\af1\\dbch\\af0 \\'d6\\'d0", "1252")
        << QString::fromUtf8("中");
    QTest::newRow("uc1") << doc("\\uc1\\u20013?\\u25991?") << zhongwen;
    QTest::newRow("uc0") << doc("\\uc0\\u20013\\u25991 x") << zhongwen + QLatin1String("x");
    // Fallback is counted in bytes, so the two hex escapes of one GBK character use up a count of
    // 2.
    QTest::newRow("uc2 with GBK fallback")
        << doc("\\uc2\\u20013\\'d6\\'d0\\u25991\\'ce\\'c4") << zhongwen;
    QTest::newRow("negative u") << doc("\\u-255?") << QString::fromUtf8("！");
    // -10179 and -8704 become D83D and DE00, the two halves of U+1F600. The fallback between them
    // must not break the pair.
    QTest::newRow("surrogate pair") << doc("\\u-10179?\\u-8704?") << QString::fromUtf8("😀");
    // The count of 2 belongs to the inner group. After its brace the count is 1 again, so only the
    // question mark is skipped; a leftover 2 would swallow the x as well.
    QTest::newRow("uc restored at group end")
        << doc("{\\uc2\\u20013\\'d6\\'d0}\\u25991?x") << zhongwen + QLatin1String("x");
    // A control word counts as one fallback character. If it did not, a second quote would appear
    // and the x could be lost.
    QTest::newRow("fallback control word skipped")
        << doc("\\u8220\\ldblquote x") << QString::fromUtf8("“x");
    QTest::newRow("Symbol font bytes") << doc("{\\f2 \\'61\\'62\\'b3}") << QString::fromUtf8("αβ≥");
    // Symbol characters may also be written in the private-use area: -3999 + 65536 is F061, whose
    // low byte 61 is alpha in the Symbol font, as in the row above.
    QTest::newRow("Symbol font private-use u") << doc("{\\f2 \\u-3999?}") << QString::fromUtf8("α");
    QTest::newRow("escaped characters") << doc("a\\\\b\\{c\\}") << QStringLiteral("a\\b{c}");
    QTest::newRow("special characters")
        << doc("a\\tab b\\line c\\~d\\emdash\\endash\\bullet\\lquote\\rquote\\ldblquote\\rdblquote")
        << QString::fromUtf8("a\tb\nc d—–•‘’“”");
    // Four paragraphs, one of them empty. The \par that doc() appends closes the last one and must
    // not show up as more text.
    QTest::newRow("paragraphs") << doc("one\\par two\\par\\par three")
                                << QStringLiteral("one\ntwo\n\nthree");
    QTest::newRow("line ends in the file are not text")
        << doc("ab\r\ncd\nef") << QStringLiteral("abcdef");
    // Headers, notes, list labels and metadata are groups inside the body, so their text would mix
    // with the real text if it were not dropped. A group marked \* with an unknown word is skipped
    // whole.
    QTest::newRow("old destinations do not leak")
        << doc("{\\info{\\title T}{\\author A}}{\\stylesheet{\\s1 Heading;}}{\\header H}{\\footer "
               "F}"
               "a{\\footnote N}{\\pntext 1.}{\\listtext 2.}b{\\*\\unknown U}{\\*\\bkmkstart K}c")
        << QStringLiteral("abc");
    QTest::newRow("field result") << doc("{\\field{\\*\\fldinst PAGE}{\\fldrslt 7}}")
                                  << QStringLiteral("7");
    // The hex in \objdata must not turn into text; what the reader shows for an object is its
    // \result group.
    QTest::newRow("object by its result")
        << doc("{\\object\\objemb{\\*\\objclass Equation.3}{\\*\\objdata 0102ff}{\\result x=1}}")
        << QStringLiteral("x=1");
    QTest::newRow("upr reads ud") << doc("{\\upr{a}{\\*\\ud{\\u20013?}}}")
                                  << QString::fromUtf8("中");
    QTest::newRow("hidden text") << doc("a{\\v hidden}b") << QStringLiteral("ab");
    // The explicit length keeps the bytes behind the first zero, which the constructor would
    // otherwise cut off. Reading stops at the brace that closes the outer group.
    QTest::newRow("trailing NUL and junk")
        << QByteArray("{\\rtf1 abc}\0\0junk {more}", 25) << QStringLiteral("abc");
    QTest::newRow("leading white space")
        << QByteArray("\r\n {\\rtf1 abc}") << QStringLiteral("abc");
    QTest::newRow("NUL inside text") << QByteArray("{\\rtf1 a\0b}", 11) << QStringLiteral("ab");
}

void tst_rtfreader::text()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, expected);
    QTextDocument document;
    QVERIFY(RtfReader::read(rtf, &document));
    QCOMPARE(plainText(document), expected);
}

// Font names can be hex bytes too. They are decoded with the font's own charset 134, not the
// document's 1252. The nested \falt group inside the second entry must not add its text to the
// name Arial.
void tst_rtfreader::hexadecimalFontName()
{
    QTextDocument document;
    read("{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}"
         "{\\f1\\fswiss\\fcharset0 Arial{\\*\\falt Helvetica};}}\\f0 x{\\f1 y}\\par}",
         document);
    QCOMPARE(formatAt(document, QStringLiteral("x")).fontFamilies().toStringList(),
             QStringList{QString::fromUtf8("宋体")});
    QCOMPARE(formatAt(document, QStringLiteral("y")).fontFamilies().toStringList(),
             QStringList{QStringLiteral("Arial")});
}

void tst_rtfreader::characterFormats_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("italic");
    QTest::addColumn<bool>("underline");
    QTest::addColumn<bool>("strike");
    QTest::addColumn<double>("points");
    QTest::addColumn<QColor>("foreground");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<int>("vertical");

    // An invalid colour stands for "no brush was set", which is different from black.
    const QColor none;
    const QColor red(255, 0, 0);
    const QColor blue(0, 0, 255);
    const int normal = QTextCharFormat::AlignNormal;
    // Without \fs the size is 12 points, the RTF default of 24 half-points.
    QTest::newRow("plain") << QByteArray("X") << false << false << false << false << 12.0 << none
                           << none << normal;
    QTest::newRow("bold italic") << QByteArray("\\b\\i X") << true << true << false << false << 12.0
                                 << none << none << normal;
    QTest::newRow("bold off") << QByteArray("\\b\\b0 X") << false << false << false << false << 12.0
                              << none << none << normal;
    QTest::newRow("underline strike") << QByteArray("\\ul\\strike X") << false << false << true
                                      << true << 12.0 << none << none << normal;
    QTest::newRow("ulnone") << QByteArray("\\uldb\\ulnone X") << false << false << false << false
                            << 12.0 << none << none << normal;
    // \fs counts half-points, so 36 gives 18. The colour numbers index the table in doc(): 1 is
    // red, 2 is blue.
    QTest::newRow("size and colours") << QByteArray("\\fs36\\cf1\\highlight2 X") << false << false
                                      << false << false << 18.0 << red << blue << normal;
    QTest::newRow("cb background") << QByteArray("\\cb1 X") << false << false << false << false
                                   << 12.0 << none << red << normal;
    QTest::newRow("superscript") << QByteArray("\\super X") << false << false << false << false
                                 << 12.0 << none << none << int(QTextCharFormat::AlignSuperScript);
    QTest::newRow("subscript") << QByteArray("\\sub X") << false << false << false << false << 12.0
                               << none << none << int(QTextCharFormat::AlignSubScript);
    // The opening brace saves the format and the closing one brings it back, so neither bold nor
    // 24 points may reach the X.
    QTest::newRow("group restores") << QByteArray("{\\b\\fs48 a}X") << false << false << false
                                    << false << 12.0 << none << none << normal;
    QTest::newRow("plain resets") << QByteArray("\\b\\i\\ul\\fs40\\cf1\\plain X") << false << false
                                  << false << false << 12.0 << none << none << normal;
}

void tst_rtfreader::characterFormats()
{
    QFETCH(QByteArray, body);
    QTextDocument document;
    read(doc(body), document);
    const QTextCharFormat f = formatAt(document, QStringLiteral("X"));
    // QTEST compares with the column of the given name in the current row, so these names must
    // match those in characterFormats_data.
    QTEST(f.fontWeight() >= QFont::Bold, "bold");
    QTEST(f.fontItalic(), "italic");
    QTEST(f.fontUnderline(), "underline");
    QTEST(f.fontStrikeOut(), "strike");
    QTEST(f.fontPointSize(), "points");
    QFETCH(QColor, foreground);
    QFETCH(QColor, background);
    // foreground() gives a black brush when none is set, so the property is asked for first. The
    // reader must leave the property unset for default text, not store black.
    QCOMPARE(f.hasProperty(QTextFormat::ForegroundBrush) ? f.foreground().color() : QColor(),
             foreground);
    QCOMPARE(f.hasProperty(QTextFormat::BackgroundBrush) ? f.background().color() : QColor(),
             background);
    QTEST(int(f.verticalAlignment()), "vertical");
}

// Distances in RTF are twips. At 96 dots per inch a pixel is 1440 / 96 = 15 twips, so the inputs
// are multiples of 15 and the results can be compared exactly.
void tst_rtfreader::paragraphFormats()
{
    QTextDocument document;
    read(doc("\\qc centred\\par\\pard\\qr\\li1500\\ri300\\fi-150\\sb150\\sa300 right\\par"
             "\\pard\\qj\\sl360\\slmult1 justified\\par\\pard left"),
         document);
    // Three \par words in the body and the one from doc() close four paragraphs; the last must not
    // open an empty fifth.
    QCOMPARE(document.blockCount(), 4);
    const QTextBlockFormat centred = document.findBlockByNumber(0).blockFormat();
    // The mask removes vertical flags, which may be stored in the same value.
    QCOMPARE(centred.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    const QTextBlockFormat right = document.findBlockByNumber(1).blockFormat();
    QCOMPARE(right.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    // 1500 / 15 = 100. In the same way 300 gives 20 and the first-line indent of -150 gives -10.
    QCOMPARE(right.leftMargin(), 100.0);
    QCOMPARE(right.rightMargin(), 20.0);
    QCOMPARE(right.textIndent(), -10.0);
    QCOMPARE(right.topMargin(), 10.0);
    QCOMPARE(right.bottomMargin(), 20.0);
    const QTextBlockFormat justified = document.findBlockByNumber(2).blockFormat();
    QCOMPARE(justified.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignJustify);
    QCOMPARE(justified.lineHeightType(), int(QTextBlockFormat::ProportionalHeight));
    // With \slmult1 a line spacing of 240 means single, so 360 / 240 is 150 percent.
    QCOMPARE(justified.lineHeight(), 150.0);
    // \pard drops the alignment of the paragraph before, so the last one is back at the left.
    QCOMPARE(document.findBlockByNumber(3).blockFormat().alignment() & Qt::AlignHorizontal_Mask,
             Qt::AlignLeft);
}

// displaySize is the size on the page in pixels, which is not always the pixel size of the image.
// A goal in twips is divided by 15, so 600 x 300 shows as 40 x 20.
void tst_rtfreader::pictures_data()
{
    QTest::addColumn<QByteArray>("picture");
    QTest::addColumn<QSize>("displaySize");
    QTest::addColumn<bool>("pixelsKnown"); // the picture's own pixels can be checked

    const QImage image = testImage(40, 20);
    QTest::newRow("pngblip") << pict("\\pngblip\\picw40\\pich20\\picwgoal600\\pichgoal300",
                                     pngBytes(image))
                             << QSize(40, 20) << true;
    // The goal of 1200 x 600 shows the picture at 80 x 40, twice its pixel size, while the stored
    // image stays 40 x 20.
    QTest::newRow("pngblip as binary")
        << pict("\\pngblip\\picwgoal1200\\pichgoal600", pngBytes(image), true) << QSize(80, 40)
        << true;
    // No goal is given, so the size has to come from the 40 x 20 of the picture itself.
    QTest::newRow("jpegblip") << pict("\\jpegblip\\picw40\\pich20", jpegBytes(image))
                              << QSize(40, 20) << true;
    QTest::newRow("dibitmap") << pict("\\dibitmap0\\picw40\\pich20\\picwgoal600\\pichgoal300",
                                      dibBytes(image))
                              << QSize(40, 20) << true;
    QTest::newRow("wbitmap") << pict("\\wbitmap0\\picw16\\pich2\\wbmbitspixel1\\wbmplanes1"
                                     "\\wbmwidthbytes2\\picwgoal240\\pichgoal30",
                                     wbitmapBytes())
                             << QSize(16, 2) << false;
    QTest::newRow("wmetafile") << pict(
                                      "\\wmetafile8\\picw2540\\pich1270\\picwgoal1440\\pichgoal720",
                                      wmfBytes())
                               << QSize(96, 48) << false;
    // For a metafile \picw is in hundredths of a millimetre, not pixels: 2540 is 25.4 mm, one
    // inch, and so 96 pixels.
    QTest::newRow("wmetafile sized by picw")
        << pict("\\wmetafile8\\picw2540\\pich1270", wmfBytes()) << QSize(96, 48) << false;
    QTest::newRow("emfblip") << pict("\\emfblip\\picwgoal900\\pichgoal450", emfBytes())
                             << QSize(60, 30) << false;
    // Writers store the same picture twice, for newer and older readers. Taking both would give
    // two pictures; the second would be 400 x 400, so a mix-up would show in the size too.
    QTest::newRow("shppict read, nonshppict skipped")
        << "{\\*\\shppict" + pict("\\pngblip\\picwgoal600\\pichgoal300", pngBytes(image)) +
               "}{\\nonshppict" + pict("\\wmetafile8\\picwgoal6000\\pichgoal6000", wmfBytes()) + "}"
        << QSize(40, 20) << true;
}

void tst_rtfreader::pictures()
{
    QFETCH(QByteArray, picture);
    QFETCH(QSize, displaySize);
    QFETCH(bool, pixelsKnown);
    QTextDocument document;
    read(doc("before" + picture + "after"), document);
    // Text on both sides of the picture must survive without stray hex digits or extra paragraphs
    // between.
    QCOMPARE(normalized(plainText(document)), QStringLiteral("beforeafter"));
    const QList<QTextImageFormat> found = images(document);
    QCOMPARE(found.size(), 1);
    QCOMPARE(QSizeF(found[0].width(), found[0].height()), QSizeF(displaySize));
    const QImage image = imageOf(document, found[0]);
    // Formats whose pixels are not checked must still leave an image in the document.
    QVERIFY(!image.isNull());
    if (pixelsKnown) {
        // These are the stored pixels, so the size is 40 x 20 even in the row displayed at 80 x
        // 40.
        QCOMPARE(image.size(), QSize(40, 20));
        // The points lie well inside the left and right parts, and the limits are loose, because
        // JPEG changes colours slightly and blurs edges.
        const QColor left = image.pixelColor(5, 10);
        const QColor right = image.pixelColor(35, 10);
        QVERIFY2(left.red() > 200 && left.blue() < 60, qPrintable(left.name()));
        QVERIFY2(right.blue() > 200 && right.red() < 60, qPrintable(right.name()));
    }
}

// The scale is a percentage applied to the goal, separately per axis: 1500 / 15 = 100 at 50
// percent is 50, and 750 / 15 = 50 at 200 percent is 100.
void tst_rtfreader::pictureSizeFromGoalAndScale()
{
    QTextDocument document;
    read(doc(pict("\\pngblip\\picwgoal1500\\pichgoal750\\picscalex50\\picscaley200",
                  pngBytes(testImage(40, 20)))),
         document);
    const QList<QTextImageFormat> found = images(document);
    QCOMPARE(found.size(), 1);
    QCOMPARE(found[0].width(), 50.0);
    QCOMPARE(found[0].height(), 100.0);
}

// \cellx gives the right edge of a cell, so edges 1500, 3000 and 4500 make three columns of 1500
// twips. \clmgf and \clmrg join cells across, \clvmgf and \clvmrg join them downwards. A cell
// joined to another still has its own \cell mark, with no text, and leaving one out would shift
// the cells after it.
void tst_rtfreader::table()
{
    QTextDocument document;
    read(doc("before\\par"
             "\\trowd\\clbrdrt\\brdrs\\cellx1500\\clmgf\\cellx3000\\clmrg\\cellx4500"
             "\\pard\\intbl \\'d6\\'d0\\cell wide\\cell\\cell\\row"
             "\\trowd\\clvmgf\\cellx1500\\cellx3000\\cellx4500"
             "\\pard\\intbl tall\\cell b\\par c\\cell d\\cell\\row"
             "\\trowd\\clvmrg\\cellx1500\\cellx3000\\cellx4500"
             "\\pard\\intbl\\cell e\\cell f\\cell\\row"
             "\\pard after"),
         document);
    QTextTable* t = firstTable(document);
    QVERIFY(t);
    QCOMPARE(t->rows(), 3);
    QCOMPARE(t->columns(), 3);
    // Selects the whole content of a cell. Qt separates paragraphs in selected text with U+2029,
    // which is replaced to allow comparison with ordinary line breaks.
    auto cellText = [&](int r, int c) {
        const QTextTableCell cell = t->cellAt(r, c);
        QTextCursor cursor = cell.firstCursorPosition();
        cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
        return cursor.selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    };
    QCOMPARE(cellText(0, 0), QString::fromUtf8("中"));
    QCOMPARE(cellText(0, 1), QStringLiteral("wide"));
    QCOMPARE(t->cellAt(0, 1).columnSpan(), 2);
    QCOMPARE(cellText(1, 0), QStringLiteral("tall"));
    QCOMPARE(t->cellAt(1, 0).rowSpan(), 2);
    // \par inside a cell starts a new paragraph there; only \cell moves on to the next cell.
    QCOMPARE(cellText(1, 1), QStringLiteral("b\nc"));
    // In the last row the first cell is taken up by the one above, so e and f must still land in
    // columns 1 and 2.
    QCOMPARE(cellText(2, 2), QStringLiteral("f"));
    QCOMPARE(t->format().columnWidthConstraints().size(), 3);
    QCOMPARE(t->format().columnWidthConstraints().at(0).rawValue(), 100.0);
    QVERIFY(t->format().border() > 0);
    const QString text = plainText(document);
    // The text around the table must stay outside it, in paragraphs of its own.
    QVERIFY2(text.startsWith(QLatin1String("before\n")), qPrintable(text));
    QVERIFY2(text.endsWith(QLatin1String("\nafter")), qPrintable(text));
}

void tst_rtfreader::hyperlinkField()
{
    QTextDocument document;
    read(doc("see {\\field{\\*\\fldinst{ HYPERLINK \"http://example.org/a\" }}{\\fldrslt{\\ul "
             "here}}}."),
         document);
    QCOMPARE(plainText(document), QStringLiteral("see here."));
    const QTextCharFormat f = formatAt(document, QStringLiteral("here"));
    QVERIFY(f.isAnchor());
    QCOMPARE(f.anchorHref(), QStringLiteral("http://example.org/a"));
    // The link ends with the field group, so the full stop right after it is plain.
    QVERIFY(!formatAt(document, QStringLiteral(".")).isAnchor());
}

void tst_rtfreader::notRtf()
{
    QTextDocument document;
    // Old content shows that a refused input still empties the document.
    document.setPlainText(QStringLiteral("old"));
    QVERIFY(!RtfReader::read("plain words", &document));
    QVERIFY(document.isEmpty());
    QVERIFY(!RtfReader::read(QByteArray(), &document));
    // A byte order mark and a space before the brace do not hide the RTF signature.
    QVERIFY(RtfReader::isRtf("\xef\xbb\xbf {\\rtf1}"));
}

// Each row starts with a readable "ok" and then goes wrong. The reader has to keep what came
// before, return true and stay within its limits.
void tst_rtfreader::hostile_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("textStart"); // what must still be read before the trouble

    // 200000 open groups would exhaust the stack if each level were a nested function call.
    QTest::newRow("deep nesting") << "{\\rtf1 ok" + QByteArray(200000, '{') + "x" +
                                         QByteArray(200000, '}')
                                  << QStringLiteral("ok");
    QTest::newRow("unclosed groups")
        << "{\\rtf1 ok" + QByteArray(5000, '{') << QStringLiteral("ok");
    QTest::newRow("bin past the end")
        << QByteArray("{\\rtf1 ok{\\pict\\pngblip\\bin999999999 abc") << QStringLiteral("ok");
    // The count is the largest 32-bit int, so adding it to a position in an int would overflow. It
    // has to be compared with the bytes that remain.
    QTest::newRow("bin in text past the end")
        << QByteArray("{\\rtf1 ok\\bin2147483647 ab") << QStringLiteral("ok");
    // The first number does not fit even in 64 bits, so digits cannot just be added up without a
    // limit.
    QTest::newRow("huge numbers") << QByteArray(
                                         "{\\rtf1 ok\\fs99999999999999999999\\li-99999999999999"
                                         "\\u99999999999999\\uc2147483647 x}")
                                  << QStringLiteral("ok");
    QTest::newRow("huge declared picture")
        << QByteArray(
               "{\\rtf1 ok{\\pict\\wmetafile8\\picw2147483647\\pich2147483647\\picwgoal2147483647"
               "\\pichgoal2147483647\\picscalex2147483647 0100090000}}")
        << QStringLiteral("ok");
    // 100000 rows of 400000 bytes would be 40 GB, while the data is two bytes. Memory must not be
    // reserved on the strength of the declared size.
    QTest::newRow("huge wbitmap") << QByteArray(
                                         "{\\rtf1 ok{\\pict\\wbitmap0\\picw100000\\pich100000"
                                         "\\wbmbitspixel32\\wbmwidthbytes400000 ffff}}")
                                  << QStringLiteral("ok");
    // 61440 / 15 = 4096 pixels a side, about 16.8 million pixels a picture. Five fit into the
    // limit of 100 million checked in hostile(), a sixth does not, and here there are 200.
    QTest::newRow("many huge pictures")
        << "{\\rtf1 ok" +
               QByteArray("{\\pict\\emfblip\\picwgoal61440\\pichgoal61440 00}").repeated(200) + "}"
        << QStringLiteral("ok");
    // Hex escapes without digits, and a backslash as the very last byte, where looking ahead would
    // run past the end.
    QTest::newRow("stray escapes") << QByteArray("{\\rtf1 ok\\'\\'\\'zz\\") << QStringLiteral("ok");
    QTest::newRow("many columns") << "{\\rtf1 ok\\par\\trowd" +
                                         QByteArray("\\cellx1").repeated(100000) +
                                         "\\intbl x\\cell\\row}"
                                  << QStringLiteral("ok");
    // Every row has three cells but only two declared edges, so cells beyond the declared columns
    // must be coped with, 20000 times over.
    QTest::newRow("many cells")
        << "{\\rtf1 ok\\par\\trowd\\cellx100\\cellx200" +
               QByteArray("\\intbl a\\cell b\\cell c\\cell\\row").repeated(20000) + "}"
        << QStringLiteral("ok");
    QTest::newRow("long control word")
        << "{\\rtf1 ok\\" + QByteArray(100000, 'a') + "1 x}" << QStringLiteral("ok");
}

void tst_rtfreader::hostile()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, textStart);
    QTextDocument document;
    QVERIFY(RtfReader::read(rtf, &document));
    QVERIFY(plainText(document).startsWith(textStart));
    // Bounded: no more characters than input bytes, pictures within the budget.
    QVERIFY(document.characterCount() <= rtf.size() + 1);
    qint64 pixels = 0;
    for (const QTextImageFormat& f : images(document)) {
        const QImage image = imageOf(document, f);
        QVERIFY(!image.isNull());
        QVERIFY(f.width() <= 4096 && f.height() <= 4096);
        // Widened before multiplying, so that neither a product nor the sum can overflow an int.
        pixels += qint64(image.width()) * image.height();
    }
    QVERIFY(pixels <= 100'000'000);
}

// RTF_SEEDS is a string literal with the folder's path that the build must define.
void tst_rtfreader::fuzzSeeds()
{
    // The fuzzer's seeds are real documents; each reads without trouble.
    const QDir seeds(QStringLiteral(RTF_SEEDS));
    const QStringList files = seeds.entryList(QDir::Files);
    // A missing folder gives an empty list, and the loop would then pass without testing anything.
    QVERIFY(files.size() >= 10);
    for (const QString& name : files) {
        QTextDocument document;
        const QByteArray data = readFile(seeds.filePath(name));
        // A seed need not be RTF, but whatever isRtf() accepts must also be read successfully.
        QVERIFY2(RtfReader::read(data, &document) || !RtfReader::isRtf(data), qPrintable(name));
    }
}

// Supplies main() with an application object. The moc include below is needed because the Q_OBJECT
// class is defined in this .cpp and not in a header.
QTEST_MAIN(tst_rtfreader)
#include "tst_rtfreader.moc"
