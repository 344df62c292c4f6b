// Text in metafiles (charsets, symbol fonts, alignment, advances) and the
// metafiles LibreOffice writes.
#include "MetafileBuilder.h"
#include "MetafileTestSupport.h"
#include "common/rtf/FontCoverage.h"
#include "common/rtf/MetafileText.h"

#include <QtTest>

using MetafilePlayer::Format;

namespace {

// WMF record numbers. The enumeration is unscoped so that the names can be passed wherever the
// builder takes a plain number.
enum : int {
    SetTextAlign = 0x012E,
    SetBkMode = 0x0102,
    SetBkColor = 0x0201,
    SetTextColor = 0x0209
};

// 1000 x 1000 units on a 100-pixel picture; a 30-pixel Latin font, no
// background behind the text.
WmfBuilder textFile(const QByteArray& face = "Arial", int charset = 0, int escapement = 0)
{
    WmfBuilder wmf;
    wmf.window(QPoint(0, 0), QSize(1000, 1000)).record(SetBkMode, {1});
    // A negative height measures the letters themselves, without the extra leading: 300 units are
    // 30 pixels at the scale above. The font is the first object made, so it sits in slot 0. A
    // caller that creates more objects has to count on from 1.
    wmf.font(-300, face, charset, escapement).select(0);
    return wmf;
}

// The smallest rectangle around all pixels darker than mid grey. It starts as a null rectangle,
// which a union ignores: dark pixels at (3, 5) and (7, 6) give x 3 to 7 and y 5 to 6, so 5 × 2. An
// image without ink gives a width and height of 0.
QRect inkBounds(const QImage& image)
{
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

// A file that can't be opened gives a null image, so a missing fixture shows up in the caller's
// check of the image or of its size.
QImage renderFixture(const char* name, Format format, QSize size)
{
    QFile file(fixturePath(name));
    if (!file.open(QIODevice::ReadOnly))
        return QImage();
    return MetafilePlayer::render(file.readAll(), format, size);
}

} // namespace

class tst_metafile_text : public QObject
{
    Q_OBJECT

private slots:
    void characterNoFontHoldsShowsAsABox();
    void charsets_data();
    void charsets();
    void doubleByteAdvances();
    void symbolFonts_data();
    void symbolFonts();
    void faceNames();
    void alignment_data();
    void alignment();
    void advances_data();
    void advances();
    void opaqueRectangle();
    void escapementTurnsText();
    void chineseAndSymbolTextIsDrawn_data();
    void chineseAndSymbolTextIsDrawn();
    void libreOfficeDrawing_data();
    void libreOfficeDrawing();
    void libreOfficeFormula();
};

void tst_metafile_text::charsets_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("charset");
    QTest::addColumn<QString>("expected");
    // The numbers are Windows charsets: 134 simplified Chinese, 136 traditional Chinese, 128
    // Japanese, 204 Cyrillic, 161 Greek and 0 Western.
    QTest::newRow("gbk") << QByteArray("\xd6\xd0\xce\xc4") << 134 << QString::fromUtf8("中文");
    // GB 2312 characters have lead bytes from 0xA1 on, so 0x81 is found only with the larger GBK
    // table.
    QTest::newRow("gbk beyond gb2312") << QByteArray("\x81\x40") << 134 << QString::fromUtf8("丂");
    QTest::newRow("big5") << QByteArray("\xa4\xa4\xa4\xe5") << 136 << QString::fromUtf8("中文");
    QTest::newRow("shift-jis") << QByteArray("\x93\xfa\x96\x7b") << 128
                               << QString::fromUtf8("日本");
    QTest::newRow("cyrillic") << QByteArray("\xcf\xf0\xe8") << 204 << QString::fromUtf8("При");
    QTest::newRow("greek") << QByteArray("\xe1\xe2") << 161 << QString::fromUtf8("αβ");
    // 0x80 is the euro sign in Windows-1252 but a control character in Latin-1, so this row tells
    // the two apart.
    QTest::newRow("western") << QByteArray("caf\xe9 \x80") << 0 << QString::fromUtf8("café €");
}

// With no symbol table and no advances, decodeRun has to give the same text as the plain decoder.
// Both are checked so that their decoding can't drift apart.
void tst_metafile_text::charsets()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, charset);
    QFETCH(QString, expected);
    QCOMPARE(MetafileText::decodeCharset(bytes, charset), expected);
    QCOMPARE(MetafileText::decodeRun(bytes, charset, MetafileText::SymbolTable::None, {}).text,
             expected);
}

// The literal is split before the B because a hexadecimal escape takes in all hex digits that
// follow, and B is one of them.
void tst_metafile_text::doubleByteAdvances()
{
    // Text records give one advance per byte: a double-byte character
    // advances by the sum of its two.
    const MetafileText::Run run =
        MetafileText::decodeRun(QByteArray("A\xd6\xd0"
                                           "B"),
                                134, MetafileText::SymbolTable::None, {10, 20, 30, 40});
    QCOMPARE(run.text, QString::fromUtf8("A中B"));
    // A keeps its 10, the Chinese character gets 20 + 30 = 50 and B its 40. Three characters must
    // leave three advances, or later letters would be placed with their neighbour's advance.
    QCOMPARE(run.advances, QList<qreal>({10, 50, 40}));
}

void tst_metafile_text::symbolFonts_data()
{
    QTest::addColumn<QString>("face");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("greek letters")
        << QStringLiteral("Symbol") << QStringLiteral("abpW") << QString::fromUtf8("αβπΩ");
    // The string holds codes of the Symbol font, not readable text. Reading it as Latin-1 keeps
    // each byte as the character of the same number, 0xB3 for instance, which the table then turns
    // into ≥.
    QTest::newRow("relations and operators")
        << QStringLiteral("Symbol") << QString::fromLatin1("\xb3\xa3\xb9\xb1\xb4\xd6\xe5\xf2")
        << QString::fromUtf8("≥≤≠±×√∑∫");
    // Symbol characters may also come as their code plus 0xF000: 0xF061 is 0x61, the letter a, and
    // so α, and 0xF0AE is the arrow at 0xAE.
    QTest::newRow("private use codes")
        << QStringLiteral("Symbol") << QString(QChar(0xF061)) + QChar(0xF0AE)
        << QString::fromUtf8("α→");
    QTest::newRow("mt extra ellipsis and ell")
        << QStringLiteral("MT Extra") << QStringLiteral("Ll") << QString::fromUtf8("⋯ℓ");
    QTest::newRow("ordinary face unchanged")
        << QStringLiteral("Times New Roman") << QStringLiteral("ab") << QStringLiteral("ab");
}

void tst_metafile_text::symbolFonts()
{
    QFETCH(QString, face);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(MetafileText::mapSymbolText(text, MetafileText::symbolTableFor(face)), expected);
    // Only characters below 0x100 can be put back into single bytes for decodeRun. The private use
    // row can't, so it checks mapSymbolText alone. Testing the first character is enough as long
    // as a row doesn't mix the two kinds.
    if (text.at(0).unicode() < 0x100) {
        const MetafileText::Run run =
            MetafileText::decodeRun(text.toLatin1(), 2, MetafileText::symbolTableFor(face), {});
        QCOMPARE(run.text, expected);
    }
}

void tst_metafile_text::faceNames()
{
    // Four bytes of name, a zero and four of junk make the length 9. It has to be given, since a
    // plain literal would end at the zero and the junk would never reach the decoder, which must
    // stop there itself.
    QCOMPARE(MetafileText::decodeFaceName(QByteArray("\xcb\xce\xcc\xe5\0junk", 9), 134),
             QString::fromUtf8("宋体"));
    QCOMPARE(MetafileText::decodeFaceName(QByteArray("Symbol"), 2), QStringLiteral("Symbol"));
    // Four characters in eight bytes with no zero behind them: the end of the array ends the name
    // too.
    QCOMPARE(MetafileText::decodeFaceName(QByteArray("\xb7\x73\xb2\xd3\xa9\xfa\xc5\xe9"), 136),
             QString::fromUtf8("新細明體"));
}

void tst_metafile_text::alignment_data()
{
    QTest::addColumn<int>("align");
    QTest::addColumn<QPoint>("reference");
    // Each row names a place that must hold ink and one that must hold none. A strip between the
    // two is left unchecked, which leaves room for smoothing and for the shapes of different
    // fonts.
    QTest::addColumn<QRect>("inked");
    QTest::addColumn<QRect>("clean");
    // "W" of a 30-pixel font at the reference point (100 units = 10 pixels).
    QTest::newRow("top left") << 0 << QPoint(100, 500) << QRect(10, 52, 25, 20)
                              << QRect(0, 0, 100, 48);
    // The reference height of 500 is pixel row 50. With baseline alignment the letter stands on
    // that row, so the ink is looked for in rows 30 to 47 and rows from 53 on stay white.
    QTest::newRow("baseline") << 24 << QPoint(100, 500) << QRect(10, 30, 25, 18)
                              << QRect(0, 53, 100, 47);
    QTest::newRow("bottom") << 8 << QPoint(100, 500) << QRect(10, 30, 25, 18)
                            << QRect(0, 52, 100, 48);
    // The reference x of 900 is pixel 90 and the letter ends there, so nothing may appear left of
    // pixel 55. Text still drawn to the right of the reference would miss the inked area.
    QTest::newRow("right") << 2 << QPoint(900, 500) << QRect(60, 52, 28, 20)
                           << QRect(0, 0, 55, 100);
    // Here the letter straddles pixel 50. The inked area covers both sides, from 38 to 61.
    QTest::newRow("centre") << 6 << QPoint(500, 500) << QRect(38, 52, 24, 20)
                            << QRect(0, 0, 33, 100);
}

void tst_metafile_text::alignment()
{
    QFETCH(int, align);
    QFETCH(QPoint, reference);
    QFETCH(QRect, inked);
    QFETCH(QRect, clean);
    // The alignment record has to come before the text, since it changes only the text drawn after
    // it.
    const QByteArray data =
        textFile().record(SetTextAlign, {align}).textOut(reference, "W").bytes();
    const QImage image = MetafilePlayer::render(data, Format::Wmf, QSize(100, 100));
    QVERIFY2(darkPixels(image, inked) > 20,
             qPrintable(QStringLiteral("ink at %1").arg(darkPixels(image, inked))));
    // Ink in the right place isn't enough: text drawn twice, or over too large an area, is caught
    // here.
    QCOMPARE(darkPixels(image, clean), 0);
}

void tst_metafile_text::advances_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QRect>("inked");
    QTest::addColumn<QRect>("clean");
    // No advances are given, so the font's own widths apply and both letters end before pixel 55.
    QTest::newRow("natural advances keep the letters together")
        << textFile().extTextOut(QPoint(50, 300), 0, QRect(), "HH").bytes() << QRect(5, 30, 40, 30)
        << QRect(55, 0, 45, 100);
    // The first advance of 700 units is 70 pixels, so the second H starts at 5 + 70 = 75 and the
    // strip from 35 to 69 between the letters stays white. The last advance moves nothing visible.
    QTest::newRow("dx places the second letter")
        << textFile().extTextOut(QPoint(50, 300), 0, QRect(), "HH", {700, 0}).bytes()
        << QRect(75, 30, 25, 30) << QRect(35, 0, 35, 100);
    // The first character's two bytes bring 350 + 350 = 700 units, which puts the second at pixel
    // 75. If only the first byte counted it would start at 5 + 35 = 40, inside the strip that must
    // be clean.
    QTest::newRow("dx of a double-byte character counts both bytes")
        << textFile("Arial", 134)
               .extTextOut(QPoint(50, 300), 0, QRect(), "\xd6\xd0\xce\xc4", {350, 350, 0, 0})
               .bytes()
        << QRect(75, 30, 25, 35) << QRect(38, 0, 34, 100);
    // Option 4 clips to the rectangle, whose right side at 300 units is pixel 30. The second
    // letter, moved to pixel 75, must not show at all.
    QTest::newRow("clipped to its rectangle")
        << textFile().extTextOut(QPoint(50, 300), 4, QRect(0, 0, 300, 1000), "HH", {700, 0}).bytes()
        << QRect(5, 30, 25, 30) << QRect(35, 0, 65, 100);
}

void tst_metafile_text::advances()
{
    QFETCH(QByteArray, data);
    QFETCH(QRect, inked);
    QFETCH(QRect, clean);
    const QImage image = MetafilePlayer::render(data, Format::Wmf, QSize(100, 100));
    QVERIFY2(darkPixels(image, inked) > 20,
             qPrintable(QStringLiteral("ink %1").arg(darkPixels(image, inked))));
    QCOMPARE(darkPixels(image, clean), 0);
}

void tst_metafile_text::opaqueRectangle()
{
    // ETO_OPAQUE fills its rectangle with the background colour, also
    // without text: writers clear areas this way.
    WmfBuilder wmf = textFile();
    // Option 2 is the opaque one. textFile has set the background mode to transparent, and the
    // rectangle must be filled all the same, because that mode concerns only the background behind
    // letters.
    wmf.color(SetBkColor, QColor(255, 0, 0)).extTextOut(QPoint(0, 0), 2, QRect(0, 0, 500, 500), "");
    const QImage image = MetafilePlayer::render(wmf.bytes(), Format::Wmf, QSize(100, 100));
    // The rectangle of 500 units ends at pixel 50, so the first point lies inside it and the
    // second outside.
    QVERIFY(pixelIs(image, QPoint(25, 25), QColor(255, 0, 0)));
    QVERIFY(pixelIs(image, QPoint(75, 75), Qt::white));
}

void tst_metafile_text::escapementTurnsText()
{
    const QByteArray across =
        textFile().record(SetTextAlign, {24}).textOut(QPoint(200, 800), "WWW").bytes();
    // Escapement is in tenths of a degree, so 900 is a quarter turn. Both texts are aligned to the
    // baseline, which makes the reference point the start of the baseline in either direction.
    const QByteArray upright = textFile("Arial", 0, 900)
                                   .record(SetTextAlign, {24})
                                   .textOut(QPoint(200, 800), "WWW")
                                   .bytes();
    // Comparing the bounds of the ink avoids relying on exact letter widths. Three wide letters in
    // a row are more than twice as long as they are high, so a turn has to swap the proportions.
    const QRect wide = inkBounds(MetafilePlayer::render(across, Format::Wmf, QSize(100, 100)));
    const QRect tall = inkBounds(MetafilePlayer::render(upright, Format::Wmf, QSize(100, 100)));
    QVERIFY2(wide.width() > 2 * wide.height(),
             qPrintable(QStringLiteral("%1x%2").arg(wide.width()).arg(wide.height())));
    QVERIFY2(tall.height() > 2 * tall.width(),
             qPrintable(QStringLiteral("%1x%2").arg(tall.width()).arg(tall.height())));
    // Turned counter-clockwise about the reference point: the text rises
    // from it.
    QVERIFY(tall.bottom() <= 82 && tall.top() < 40);
}

void tst_metafile_text::chineseAndSymbolTextIsDrawn_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<Format>("format");
    // The face name is itself in the font's charset: these four bytes are 宋体 in GBK. Both it and
    // the text have to be decoded with charset 134.
    QTest::newRow("gbk face and text")
        << textFile("\xcb\xce\xcc\xe5", 134).textOut(QPoint(100, 300), "\xd6\xd0\xce\xc4").bytes()
        << Format::Wmf;
    QTest::newRow("symbol font") << textFile("Symbol", 2).textOut(QPoint(100, 300), "pS").bytes()
                                 << Format::Wmf;
    EmfBuilder emf;
    // Builds a font record by hand: the object index, then the font description in the order
    // Windows defines, where each field's place is fixed by what was written before it.
    emf.raw(82, [] {
        QByteArray p;
        MetafileBuilderDetail::put32(p, 1);
        MetafileBuilderDetail::put32(p, -30); // height
        // Width, escapement and orientation: zero keeps the natural width and an upright line. The
        // 400 after them is the normal weight.
        for (int i = 0; i < 3; ++i)
            MetafileBuilderDetail::put32(p, 0);
        MetafileBuilderDetail::put32(p, 400);
        // This word holds four single bytes, italic, underline, strike-out and charset. With the
        // low byte first in the file, the charset is the highest of the four.
        MetafileBuilderDetail::put32(p, 134 << 24);
        MetafileBuilderDetail::put32(p, 0);
        for (QChar ch : QString::fromUtf8("宋体"))
            MetafileBuilderDetail::put16(p, ch.unicode());
        // The face name field has a fixed 32 UTF-16 units, 64 bytes. The two characters take 4 of
        // them and zeros fill the rest, which also ends the name.
        p.append(QByteArray(64 - 4, '\0'));
        return p;
    }());
    // The font must be selected before the text is drawn. Record 18 with 1 makes the background
    // transparent, as textFile does for the WMF rows.
    emf.record(37, {1}).record(18, {1}).textOutW(QPoint(10, 30), QString::fromUtf8("中文"));
    QTest::newRow("emf unicode text") << emf.bytes() << Format::Emf;
}

void tst_metafile_text::chineseAndSymbolTextIsDrawn()
{
    QFETCH(QByteArray, data);
    QFETCH(Format, format);
    const QImage image = MetafilePlayer::render(data, format, QSize(100, 100));
    // The text starts at pixel (10, 30) in each row. On failure the message gives the dark pixels
    // of the whole image, which tells text in the wrong place from text that is missing.
    QVERIFY2(darkPixels(image, QRect(8, 28, 70, 36)) > 60,
             qPrintable(QString::number(darkPixels(image, image.rect()))));
    QCOMPARE(darkPixels(image, QRect(0, 70, 100, 30)), 0);
}

void tst_metafile_text::libreOfficeDrawing_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<Format>("format");
    QTest::addColumn<QSize>("size");
    QTest::newRow("wmf at its own size") << QByteArray("drawing.wmf") << Format::Wmf << QSize();
    // 374 × 214 is exactly twice the drawing's 187 × 107.
    QTest::newRow("wmf twice as large")
        << QByteArray("drawing.wmf") << Format::Wmf << QSize(374, 214);
    QTest::newRow("emf at its own size") << QByteArray("drawing.emf") << Format::Emf << QSize();
    // This size changes the proportions, so the checks below also cover different scales across
    // and down.
    QTest::newRow("emf squeezed") << QByteArray("drawing.emf") << Format::Emf << QSize(250, 80);
}

void tst_metafile_text::libreOfficeDrawing()
{
    QFETCH(QByteArray, file);
    QFETCH(Format, format);
    QFETCH(QSize, size);
    const QImage image = renderFixture(file.constData(), format, size);
    QVERIFY(!image.isNull());
    // An invalid size asks for the file's own, which isn't fixed here. The places below are taken
    // from the size the image turned out to have.
    if (size.isValid())
        QCOMPARE(image.size(), size);
    // The drawing (made by make-fixtures.sh) spans x 9..196, y 9..116 of its
    // SVG; places are given as fractions of that.
    auto at = [&](qreal svgX, qreal svgY) {
        // The drawing's origin at 9 is taken off first, then the rest is scaled: x 40 is 31 / 187
        // of the width, so pixel 31 at the single size and 62 at the double one.
        return QPoint(qRound((svgX - 9) / 187 * image.width()),
                      qRound((svgY - 9) / 107 * image.height()));
    };
    auto area = [&](qreal x1, qreal y1, qreal x2, qreal y2) {
        return QRect(at(x1, y1), at(x2, y2));
    };
    QVERIFY2(pixelIs(image, at(40, 30), QColor(255, 0, 0)), "red rectangle");
    // The area reaches to both sides of the drawing's edge at 9, as the thin border may fall on a
    // slightly different pixel at each size. One dark pixel is therefore enough.
    QVERIFY2(darkPixels(image, area(8, 8, 12, 52)) > 0, "the rectangle's black border");
    QVERIFY2(pixelIs(image, at(130, 20), QColor(0, 0, 255)), "blue triangle");
    QVERIFY2(pixelIs(image, at(110, 45), Qt::white), "beside the triangle");
    QVERIFY2(pixelIs(image, at(170, 78), QColor(0, 255, 0)), "bitmap, green half");
    QVERIFY2(pixelIs(image, at(170, 102), QColor(255, 255, 0)), "bitmap, yellow half");
    // The amount of ink grows with the image, so the threshold follows its width: 125 dark pixels
    // for the squeezed picture and 187 for the double one.
    QVERIFY2(darkPixels(image, area(10, 80, 90, 104)) > image.width() / 2, "Chinese text");
    // The empty places around the text and between the shapes, where text that is too long or a
    // misplaced shape would show.
    QCOMPARE(darkPixels(image, area(95, 60, 140, 116)), 0);
    QCOMPARE(darkPixels(image, area(80, 55, 95, 75)), 0);
}

void tst_metafile_text::libreOfficeFormula()
{
    // x = (-b ± √(b²-4ac)) / 2a as LibreOffice puts it in RTF.
    const QImage image = renderFixture("formula.wmf", Format::Wmf, QSize(400, 130));
    QCOMPARE(image.size(), QSize(400, 130));
    const int ink = darkPixels(image, image.rect());
    // The lower limit rules out a blank or nearly blank picture, the upper one, a third of the
    // area or 17333 pixels, one with filled blocks in place of letters.
    QVERIFY2(ink > 2000 && ink < 400 * 130 / 3, qPrintable(QString::number(ink)));
    // The fraction bar: a dark row across most of the right-hand part.
    int longestRun = 0;
    for (int y = 50; y < 80; ++y) {
        int run = 0;
        for (int x = 0; x < image.width(); ++x) {
            // A light pixel sets the run back to 0, so dark, dark, light, dark counts 1, 2, 0, 1
            // and the longest is 2. Letters give short runs, and only the bar gives one of more
            // than 250 of the 400 pixels.
            run = qGray(image.pixel(x, y)) < 128 ? run + 1 : 0;
            longestRun = qMax(longestRun, run);
        }
    }
    QVERIFY2(longestRun > 250, qPrintable(QString::number(longestRun)));
    // The "x" stands on the left at mid height; nothing above or below it.
    QVERIFY(darkPixels(image, QRect(0, 45, 40, 40)) > 50);
    QCOMPARE(darkPixels(image, QRect(0, 0, 40, 30)), 0);
    QCOMPARE(darkPixels(image, QRect(0, 100, 40, 30)), 0);
}

// A character of the private planes, which no font of the machine holds,
// is drawn as a box; the Chinese and Latin around it stay as they are, and
// a surrogate pair becomes one character.
void tst_metafile_text::characterNoFontHoldsShowsAsABox()
{
    // The character lies above U+FFFF, so this string holds two QChars, a surrogate pair.
    const QString nowhere = QString::fromUcs4(U"\U000F0000", 1);
    // Both lines check what the rest relies on: a font with this private character, or a machine
    // without a Chinese font, would make the expected text below wrong.
    QVERIFY(!FontCoverage::hasGlyph(0xF0000));
    QVERIFY(FontCoverage::hasGlyph(U'题'));
    // The pair must become one box, not two, and the letters on both sides keep their places.
    QCOMPARE(FontCoverage::drawable(QStringLiteral("题A") + nowhere + QStringLiteral(" b")),
             QStringLiteral("题A□ b"));
    QCOMPARE(FontCoverage::drawable(QStringLiteral("plain")), QStringLiteral("plain"));
    // Drawn in a picture, it costs no search and shows.
    const QImage image = MetafilePlayer::render(
        EmfBuilder().textOutW(QPoint(10, 10), QStringLiteral("题") + nowhere).bytes(),
        MetafilePlayer::Format::Emf, QSize(160, 120));
    QVERIFY(darkPixels(image, image.rect()) > 0);
}

// QTEST_MAIN also creates the application object before the tests run, which Qt needs in order to
// load fonts and draw text.
QTEST_MAIN(tst_metafile_text)
#include "tst_metafile_text.moc"
