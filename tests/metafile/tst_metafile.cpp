// The metafile player's records: shapes, pens and brushes, the object table,
// saved states, clipping, mapping modes, bitmaps, and the picture's size.
#include "MetafileBuilder.h"
#include "MetafileTestSupport.h"

#include <QtTest>

#include <cstring>

using MetafilePlayer::Format;

namespace {

// pixelIs() compares with a tolerance, so the expected colours lie far apart: any two of these
// differ by 255 in at least one channel.
const QColor red(255, 0, 0);
const QColor green(0, 255, 0);
const QColor blue(0, 0, 255);
const QColor white(255, 255, 255);
const QColor black(0, 0, 0);

// Function numbers of WMF records, apart from PsNull, which is a pen style. The enum is unscoped
// so that the names convert to the int parameters of record(), rect() and points().
enum : int {
    CreateRect = 0x041B,
    Ellipse = 0x0418,
    RoundRect = 0x061C,
    Polygon = 0x0324,
    Polyline = 0x0325,
    PolyPolygon = 0x0538,
    SetPolyFillMode = 0x0106,
    SetRop2 = 0x0104,
    SaveDc = 0x001E,
    RestoreDc = 0x0127,
    IntersectClip = 0x0416,
    ExcludeClip = 0x0415,
    SetMapMode = 0x0103,
    SetViewportExt = 0x020E,
    MoveTo = 0x0214,
    LineTo = 0x0213,
    Pie = 0x081A,
    Chord = 0x0830,
    PsNull = 5,
};

// A file whose 1000 x 1000 units fill the picture, with the pen switched off
// and a red brush selected (slots 0 and 1).
WmfBuilder redFill()
{
    // Returned by value, so a row can add records to its own copy. The next object created on top
    // of it lands in slot 2.
    WmfBuilder wmf;
    wmf.window(QPoint(0, 0), QSize(1000, 1000))
        .pen(PsNull, 0, black)
        .select(0)
        .brush(0, red)
        .select(1);
    return wmf;
}

// The record lists the number of polygons, the point count of each and then the points as x, y. At
// the centre both squares overlap with the same direction: an even crossing count leaves a hole
// under mode 1, a winding number of 2 fills it under mode 2. In the ring, at 200, 500, one square
// covers the point and both modes paint it.
QByteArray polyPolygonRecord(int fillMode)
{
    WmfBuilder wmf = redFill();
    wmf.record(SetPolyFillMode, {fillMode});
    // An outer and an inner square, both drawn clockwise.
    wmf.record(PolyPolygon, {2, 4, 4, 100, 100, 900, 100, 900, 900, 100, 900, 300, 300, 700, 300,
                             700, 700, 300, 700});
    return wmf.bytes();
}

} // namespace

// Qt Test runs a slot once for each row its _data partner adds, matching the two by name. The data
// slots build the files; their partners render or measure them through MetafilePlayer.
class tst_metafile : public QObject
{
    Q_OBJECT

private slots:
    void wmfShapes_data();
    void wmfShapes();
    void emfShapes_data();
    void emfShapes();
    void bitmaps_data();
    void bitmaps();
    void naturalSize_data();
    void naturalSize();
    void renderSize_data();
    void renderSize();
};

// Points are pixels of the 100 x 100 picture that wmfShapes() renders, so under a 1000-unit window
// ten units make one pixel. A row names two pixels and their colours, typically one the drawing
// must reach and one it must leave blank.
void tst_metafile::wmfShapes_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QPoint>("inside");
    QTest::addColumn<QColor>("insideColor");
    QTest::addColumn<QPoint>("outside");
    QTest::addColumn<QColor>("outsideColor");

    QTest::newRow("rectangle") << redFill().rect(CreateRect, QRect(200, 200, 600, 600)).bytes()
                               << QPoint(50, 50) << red << QPoint(10, 10) << white;
    // The circle has radius 50 around the centre and 4, 4 lies about 65 away, inside the box but
    // outside the curve.
    QTest::newRow("ellipse leaves its box's corners")
        << redFill().rect(Ellipse, QRect(0, 0, 1000, 1000)).bytes() << QPoint(50, 50) << red
        << QPoint(4, 4) << white;
    // Parameters are corner height and width, then bottom, right, top, left. Corners of 400 units
    // have a radius of 20 pixels, and 2, 2 is about 25 from the corner's centre at 20, 20.
    QTest::newRow("round rectangle")
        << redFill().record(RoundRect, {400, 400, 1000, 1000, 0, 0}).bytes() << QPoint(50, 50)
        << red << QPoint(2, 2) << white;
    QTest::newRow("polygon") << redFill().points(Polygon, {{0, 0}, {1000, 0}, {0, 1000}}).bytes()
                             << QPoint(20, 20) << red << QPoint(80, 80) << white;
    QTest::newRow("polypolygon alternate leaves a hole")
        << polyPolygonRecord(1) << QPoint(20, 50) << red << QPoint(50, 50) << white;
    QTest::newRow("polypolygon winding fills it")
        << polyPolygonRecord(2) << QPoint(20, 50) << red << QPoint(50, 50) << red;
    // Pie from the right-hand point counter-clockwise to the top: the upper
    // right quarter.
    QTest::newRow("pie") << redFill().record(Pie, {0, 500, 500, 1000, 1000, 1000, 0, 0}).bytes()
                         << QPoint(70, 30) << red << QPoint(30, 70) << white;
    // Takes the same parameters as the pie. The chord joins the right-hand and top points, so 60,
    // 30, which the pie would fill, lies on the centre's side of it and stays white; 85, 20 is
    // between chord and arc.
    QTest::newRow("chord") << redFill().record(Chord, {0, 500, 500, 1000, 1000, 1000, 0, 0}).bytes()
                           << QPoint(85, 20) << red << QPoint(60, 30) << white;

    WmfBuilder thick;
    thick.window(QPoint(0, 0), QSize(1000, 1000)).pen(0, 100, blue).select(0);
    // MoveTo and LineTo take y before x, so this is a horizontal line at y = 500. Its 100 units of
    // width cover pixel rows 45 to 55: row 46 is hit and row 38 is not.
    thick.record(MoveTo, {500, 0}).record(LineTo, {500, 1000});
    QTest::newRow("thick pen line")
        << thick.bytes() << QPoint(50, 46) << blue << QPoint(50, 38) << white;

    WmfBuilder hairline;
    // A pen of width 0 draws one pixel wide at any scale. At 505 units the line runs through the
    // middle of pixel row 50, away from the border to the next row.
    hairline.window(QPoint(0, 0), QSize(1000, 1000)).pen(0, 0, black).select(0);
    hairline.points(Polyline, {{0, 505}, {1000, 505}});
    QTest::newRow("cosmetic pen polyline")
        << hairline.bytes() << QPoint(50, 50) << black << QPoint(50, 45) << white;

    // Slots: pen 0, red 1, blue 2; deleting 1 frees it for the green brush,
    // which selecting slot 1 must then pick.
    WmfBuilder table;
    table.window(QPoint(0, 0), QSize(1000, 1000))
        .pen(PsNull, 0, black)
        .brush(0, red)
        .brush(0, blue);
    table.remove(1).brush(0, green).select(0).select(1).rect(CreateRect, QRect(0, 0, 1000, 1000));
    QTest::newRow("object takes lowest free slot")
        << table.bytes() << QPoint(50, 50) << green << QPoint(50, 50) << green;

    WmfBuilder saved = redFill();
    // The blue brush lands in slot 2 and is selected after the save. Restoring -1, the latest
    // saved state, has to select red again although the blue brush still exists.
    saved.record(SaveDc, {})
        .brush(0, blue)
        .select(2)
        .record(RestoreDc, {-1})
        .rect(CreateRect, QRect(0, 0, 1000, 1000));
    QTest::newRow("restoredc brings back the brush")
        << saved.bytes() << QPoint(50, 50) << red << QPoint(90, 90) << red;

    QTest::newRow("rop2 nop draws nothing")
        << redFill().record(SetRop2, {11}).rect(CreateRect, QRect(0, 0, 1000, 1000)).bytes()
        << QPoint(50, 50) << white << QPoint(10, 10) << white;
    WmfBuilder inverted;
    inverted.window(QPoint(0, 0), QSize(1000, 1000))
        .pen(PsNull, 0, black)
        .select(0)
        .brush(0, white)
        .select(1);
    // Mode 4 writes the inverse of the brush, so white comes out black in the left half. The right
    // half shows the untouched background.
    inverted.record(SetRop2, {4}).rect(CreateRect, QRect(0, 0, 500, 1000));
    QTest::newRow("rop2 not copy pen inverts")
        << inverted.bytes() << QPoint(25, 50) << black << QPoint(75, 50) << white;

    QTest::newRow("intersect clip") << redFill()
                                           .rect(IntersectClip, QRect(0, 0, 500, 1000))
                                           .rect(CreateRect, QRect(0, 0, 1000, 1000))
                                           .bytes()
                                    << QPoint(25, 50) << red << QPoint(75, 50) << white;
    QTest::newRow("exclude clip") << redFill()
                                         .rect(ExcludeClip, QRect(300, 300, 400, 400))
                                         .rect(CreateRect, QRect(0, 0, 1000, 1000))
                                         .bytes()
                                  << QPoint(10, 10) << red << QPoint(50, 50) << white;
    WmfBuilder clipRestored = redFill();
    // The clip of 10 x 10 pixels is set between save and restore. If it outlived the restore, 5, 5
    // would still be red but 75, 75 would stay white.
    clipRestored.record(SaveDc, {})
        .rect(IntersectClip, QRect(0, 0, 100, 100))
        .record(RestoreDc, {-1});
    clipRestored.rect(CreateRect, QRect(0, 0, 1000, 1000));
    QTest::newRow("restoredc lifts the clip")
        << clipRestored.bytes() << QPoint(75, 75) << red << QPoint(5, 5) << red;

    WmfBuilder moved;
    // The window starts at 1000, 1000 although the header's bounds start at 0, 0: 1200 maps to
    // (1200 - 1000) / 10 = pixel 20.
    moved.window(QPoint(1000, 1000), QSize(1000, 1000))
        .pen(PsNull, 0, black)
        .select(0)
        .brush(0, red)
        .select(1);
    moved.rect(CreateRect, QRect(1200, 1200, 600, 600));
    QTest::newRow("window origin")
        << moved.bytes() << QPoint(50, 50) << red << QPoint(10, 10) << white;
    WmfBuilder flipped;
    // With a negative height, y = 1000 is the top of the picture and y = 0 the bottom. The
    // rectangle from 0 to 300 therefore fills pixel rows 70 to 100.
    flipped.window(QPoint(0, 1000), QSize(1000, -1000))
        .pen(PsNull, 0, black)
        .select(0)
        .brush(0, red)
        .select(1);
    flipped.rect(CreateRect, QRect(0, 0, 1000, 300));
    QTest::newRow("negative extent turns y up")
        << flipped.bytes() << QPoint(50, 90) << red << QPoint(50, 10) << white;
    // The picture is 96 reference pixels square: a 48-pixel viewport is its
    // upper left quarter.
    QTest::newRow("viewport extent") << redFill()
                                            .record(SetViewportExt, {48, 48})
                                            .rect(CreateRect, QRect(0, 0, 1000, 1000))
                                            .bytes()
                                     << QPoint(25, 25) << red << QPoint(75, 75) << white;
    WmfBuilder isotropic;
    // One scale serves both axes: 2000 units across 100 pixels make 20 units a pixel, so the 1000
    // units of height reach row 50 and the lower half stays white.
    isotropic.record(SetMapMode, {7}).window(QPoint(0, 0), QSize(2000, 1000));
    isotropic.pen(PsNull, 0, black)
        .select(0)
        .brush(0, red)
        .select(1)
        .rect(CreateRect, QRect(0, 0, 2000, 1000));
    QTest::newRow("isotropic keeps the proportions")
        << isotropic.bytes() << QPoint(50, 25) << red << QPoint(50, 75) << white;
    // The transparent colour is a marker, not an expected pixel: wmfShapes() then counts hatch
    // lines and gaps and ignores both points.
    QTest::newRow("hatched brush shows the background between lines")
        << redFill().brush(2, blue, 0).select(2).rect(CreateRect, QRect(0, 0, 1000, 1000)).bytes()
        << QPoint(50, 50) << QColor(Qt::transparent) << QPoint(0, 0) << QColor(Qt::transparent);
}

void tst_metafile::wmfShapes()
{
    QFETCH(QByteArray, data);
    QFETCH(QPoint, inside);
    QFETCH(QColor, insideColor);
    QFETCH(QPoint, outside);
    QFETCH(QColor, outsideColor);
    const QImage image = MetafilePlayer::render(data, Format::Wmf, QSize(100, 100));
    QCOMPARE(image.size(), QSize(100, 100));
    if (insideColor.alpha() == 0) {
        // A hatch: some blue lines and some background in one area.
        int hatched = 0;
        int background = 0;
        // Forty pixels down the middle column, since a single pixel would depend on where the
        // lines fall. The two tolerances do not overlap: blue needs a red value of at most 100 and
        // white one of at least 195, so a blended pixel in between counts for neither.
        for (int y = 30; y < 70; ++y) {
            hatched += pixelIs(image, QPoint(50, y), blue, 100) ? 1 : 0;
            background += pixelIs(image, QPoint(50, y), white, 60) ? 1 : 0;
        }
        QVERIFY2(hatched > 2 && background > 2,
                 qPrintable(QStringLiteral("%1 %2").arg(hatched).arg(background)));
        return;
    }
    QVERIFY2(pixelIs(image, inside, insideColor), qPrintable(describePixel(image, inside)));
    QVERIFY2(pixelIs(image, outside, outsideColor), qPrintable(describePixel(image, outside)));
}

void tst_metafile::emfShapes_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QPoint>("inside");
    QTest::addColumn<QColor>("insideColor");
    QTest::addColumn<QPoint>("outside");
    QTest::addColumn<QColor>("outsideColor");

    // The frame is 25.4 mm square on a 96 dpi device: logical units are
    // device pixels 0..96 in MM_TEXT.
    auto base = [] {
        // EMF records name their handle themselves, so each creation is followed by a selection
        // with the same number. Rows call base() anew because the chain changes the builder it
        // starts from.
        EmfBuilder emf;
        emf.record(38, {1, 5, 0, 0, 0}).record(37, {1});                   // null pen in slot 1
        emf.record(39, {2, 0, EmfBuilder::color(red), 0}).record(37, {2}); // red brush in slot 2
        return emf;
    };
    QTest::newRow("rectangle") << base().record(43, {24, 24, 72, 72}).bytes() << QPoint(50, 50)
                               << red << QPoint(10, 10) << white;
    QTest::newRow("ellipse") << base().record(42, {0, 0, 96, 96}).bytes() << QPoint(50, 50) << red
                             << QPoint(3, 3) << white;
    // Four zero values of bounds and the count come first, then one point in each 32-bit value, x
    // in the low half and y in the high one: 96 << 16 is the point 0, 96.
    QTest::newRow("polygon16")
        << base().record(86, {0, 0, 0, 0, 3, 0 | (0 << 16), 96 | (0 << 16), 0 | (96 << 16)}).bytes()
        << QPoint(20, 20) << red << QPoint(80, 80) << white;
    QTest::newRow("polygon32") << base().record(3, {0, 0, 0, 0, 3, 0, 0, 96, 0, 0, 96}).bytes()
                               << QPoint(20, 20) << red << QPoint(80, 80) << white;
    // A handle with the top bit set names a stock object, which is selected without having been
    // created.
    QTest::newRow("stock black brush")
        << base().record(37, {0x80000004}).record(43, {0, 0, 96, 48}).bytes() << QPoint(50, 25)
        << black << QPoint(50, 75) << white;
    QTest::newRow("world transform scales")
        << base()
               .raw(35,
                    [] {
                        // The matrix doubles both axes without moving: the rectangle from 24 to 48
                        // comes out at 48 to 96. Ignoring it would paint 30, 30 and leave 80, 80
                        // white.
                        QByteArray p;
                        for (float f : {2.0f, 0.0f, 0.0f, 2.0f, 0.0f, 0.0f}) {
                            quint32 bits;
                            // The record holds the float's bit pattern; converting the number
                            // would store 2 instead.
                            std::memcpy(&bits, &f, 4);
                            MetafileBuilderDetail::put32(p, bits);
                        }
                        return p;
                    }())
               .record(43, {24, 24, 48, 48})
               .bytes()
        << QPoint(80, 80) << red << QPoint(30, 30) << white;
    // The mode comes first because extents have no effect in MM_TEXT. 1000 units then span 96
    // pixels and the rectangle starts at 500 * 96 / 1000 = 48.
    QTest::newRow("anisotropic window") << base()
                                               .record(17, {8})
                                               .record(9, {1000, 1000})
                                               .record(11, {96, 96})
                                               .record(43, {500, 0, 1000, 1000})
                                               .bytes()
                                        << QPoint(75, 50) << red << QPoint(25, 50) << white;
    // The lines between begin and end of the path only collect the outline; the red appears
    // through the fill record at the end, whose four values are its bounds.
    QTest::newRow("path filled") << base()
                                        .record(59, {})
                                        .record(27, {0, 0})
                                        .record(54, {96, 0})
                                        .record(54, {0, 96})
                                        .record(61, {})
                                        .record(60, {})
                                        .record(62, {0, 0, 96, 96})
                                        .bytes()
                                 << QPoint(20, 20) << red << QPoint(80, 80) << white;
    QTest::newRow("intersect clip")
        << base().record(30, {0, 0, 48, 96}).record(43, {0, 0, 96, 96}).bytes() << QPoint(20, 50)
        << red << QPoint(75, 50) << white;
    // Handle 3 is deleted before it is selected, so the selection must change nothing and the red
    // brush of base() stays current.
    QTest::newRow("deleted brush object is gone")
        << base()
               .record(39, {3, 0, EmfBuilder::color(blue), 0})
               .record(40, {3})
               .record(37, {3})
               .record(43, {0, 0, 96, 96})
               .bytes()
        << QPoint(50, 50) << red << QPoint(90, 90) << red;
}

void tst_metafile::emfShapes()
{
    QFETCH(QByteArray, data);
    QFETCH(QPoint, inside);
    QFETCH(QColor, insideColor);
    QFETCH(QPoint, outside);
    QFETCH(QColor, outsideColor);
    // 96 x 96 is the frame's natural size, which keeps one device pixel to a picture pixel as the
    // rows assume.
    const QImage image = MetafilePlayer::render(data, Format::Emf, QSize(96, 96));
    QCOMPARE(image.size(), QSize(96, 96));
    QVERIFY2(pixelIs(image, inside, insideColor), qPrintable(describePixel(image, inside)));
    QVERIFY2(pixelIs(image, outside, outsideColor), qPrintable(describePixel(image, outside)));
}

void tst_metafile::bitmaps_data()
{
    // A 2 x 2 bitmap: red, green on top; blue, white below. Stretched over
    // the whole picture each colour fills a quarter.
    QImage quad(2, 2, QImage::Format_RGB32);
    quad.setPixel(0, 0, qRgb(255, 0, 0));
    quad.setPixel(1, 0, qRgb(0, 255, 0));
    quad.setPixel(0, 1, qRgb(0, 0, 255));
    quad.setPixel(1, 1, qRgb(255, 255, 255));

    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<Format>("format");
    QTest::addColumn<bool>("mirrored");

    // Both row orders at each depth must give the same picture, in WMF and in EMF: 5 x 2 x 2 = 20
    // rows.
    for (int bits : {1, 4, 8, 24, 32}) {
        for (bool topDown : {false, true}) {
            QImage source = quad;
            if (bits == 1) { // two colours only: red and white
                // Four colours do not fit a table of two, so the picture becomes a chequerboard:
                // red, white above white, red.
                source.setPixel(1, 0, qRgb(255, 255, 255));
                source.setPixel(0, 1, qRgb(255, 255, 255));
                source.setPixel(1, 1, qRgb(255, 0, 0));
            }
            const QByteArray dib = buildDib(source, bits, topDown);
            const QByteArray name =
                QByteArray::number(bits) + " bpp " + (topDown ? "top-down" : "bottom-up");
            QTest::newRow(QByteArray("stretchdib " + name).constData())
                << WmfBuilder().stretchDib(QRect(0, 0, 1000, 1000), dib, QSize(2, 2)).bytes()
                << Format::Wmf << false;
            QTest::newRow(QByteArray("stretchdibits " + name).constData())
                << EmfBuilder().stretchDiBits(QRect(0, 0, 96, 96), dib, QSize(2, 2)).bytes()
                << Format::Emf << false;
        }
    }
    const QByteArray dib24 = buildDib(quad, 24);
    // The destination starts at the right edge and runs 1000 units to the left, so the left column
    // of the bitmap ends up on the right.
    QTest::newRow("stretchdib mirrored by a negative width")
        << WmfBuilder().stretchDib(QRect(1000, 0, -1000, 1000), dib24, QSize(2, 2)).bytes()
        << Format::Wmf << true;
    // META_DIBSTRETCHBLT: rop, source h, w, y, x, destination h, w, y, x, DIB.
    QByteArray dibStretch;
    MetafileBuilderDetail::put32(dibStretch, 0x00CC0020);
    for (int v : {2, 2, 0, 0, 1000, 1000, 0, 0})
        MetafileBuilderDetail::put16(dibStretch, v);
    QTest::newRow("dibstretchblt")
        << WmfBuilder().raw(0x0B41, dibStretch + dib24).bytes() << Format::Wmf << false;
    // META_DIBBITBLT copies at the bitmap's size: a 1000-unit window over a
    // 2-pixel bitmap shows it only through a 2-unit window.
    QByteArray dibBlt;
    MetafileBuilderDetail::put32(dibBlt, 0x00CC0020);
    for (int v : {0, 0, 2, 2, 0, 0})
        MetafileBuilderDetail::put16(dibBlt, v);
    // The bounds are two units wide and high, so at 96 x 96 one bitmap pixel covers 48 picture
    // pixels.
    QTest::newRow("dibbitblt")
        << WmfBuilder(QRect(0, 0, 2, 2), 48).raw(0x0940, dibBlt + dib24).bytes() << Format::Wmf
        << false;
    // META_SETDIBTODEV: colour use, scans, first scan, source y, x, h, w, destination y, x.
    QByteArray toDevice;
    for (int v : {0, 2, 0, 0, 0, 2, 2, 0, 0})
        MetafileBuilderDetail::put16(toDevice, v);
    // META_STRETCHBLT with an old device-dependent Bitmap16: type, width,
    // height, bytes per row, planes, bits per pixel, rows top down.
    QByteArray stretchBlt;
    MetafileBuilderDetail::put32(stretchBlt, 0x00CC0020);
    // The last four words begin the Bitmap16: type 0, 2 x 2 pixels and 6 bytes a row, which is two
    // pixels of three bytes with nothing to pad. Planes and bits per pixel follow as single bytes.
    for (int v : {2, 2, 0, 0, 1000, 1000, 0, 0, 0, 2, 2, 6})
        MetafileBuilderDetail::put16(stretchBlt, v);
    stretchBlt.append(char(1)).append(char(24));
    // Blue, green, red for each pixel: red and green in the upper row, blue and white in the
    // lower. The length 12 is passed because the data starts with a zero byte, which would
    // otherwise end the string.
    stretchBlt.append(QByteArray("\x00\x00\xff\x00\xff\x00"
                                 "\xff\x00\x00\xff\xff\xff",
                                 12));
    QTest::newRow("stretchblt bitmap16")
        << WmfBuilder().raw(0x0B23, stretchBlt).bytes() << Format::Wmf << false;
    QTest::newRow("setdibtodev")
        << WmfBuilder(QRect(0, 0, 2, 2), 48).raw(0x0D33, toDevice + dib24).bytes() << Format::Wmf
        << false;
}

void tst_metafile::bitmaps()
{
    QFETCH(QByteArray, data);
    QFETCH(Format, format);
    QFETCH(bool, mirrored);
    const QImage image = MetafilePlayer::render(data, format, QSize(96, 96));
    QCOMPARE(image.size(), QSize(96, 96));
    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    // The two-colour rows are recognised by the start of their names, so these literals have to
    // follow the names built in bitmaps_data(). Both are needed, as "stretchdib 1" is no prefix of
    // "stretchdibits 1".
    const bool mono = tag.startsWith(QLatin1String("stretchdib 1 bpp")) ||
                      tag.startsWith(QLatin1String("stretchdibits 1 bpp"));
    // Mirroring swaps left and right within a row: green, red above white, blue.
    const QColor topLeft = mono ? red : (mirrored ? green : red);
    const QColor topRight = mono ? white : (mirrored ? red : green);
    const QColor bottomLeft = mono ? white : (mirrored ? white : blue);
    const QColor bottomRight = mono ? red : (mirrored ? blue : white);
    // The quarters meet at 48; samples at 20 and 75 keep well away from colours blended along that
    // border.
    QVERIFY2(pixelIs(image, QPoint(20, 20), topLeft),
             qPrintable(describePixel(image, QPoint(20, 20))));
    QVERIFY2(pixelIs(image, QPoint(75, 20), topRight),
             qPrintable(describePixel(image, QPoint(75, 20))));
    QVERIFY2(pixelIs(image, QPoint(20, 75), bottomLeft),
             qPrintable(describePixel(image, QPoint(20, 75))));
    QVERIFY2(pixelIs(image, QPoint(75, 75), bottomRight),
             qPrintable(describePixel(image, QPoint(75, 75))));
}

void tst_metafile::naturalSize_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<Format>("format");
    QTest::addColumn<QSize>("expected");

    // The size in pixels is units / units per inch * 96: 1440 / 1440 gives 96 and 720 / 1440 gives
    // 48.
    QTest::newRow("placeable, 1440 units an inch")
        << WmfBuilder(QRect(0, 0, 1440, 720), 1440).bytes() << Format::Wmf << QSize(96, 48);
    // The offset of 100 must not count: width and height decide, 5080 / 2540 * 96 = 192.
    QTest::newRow("placeable, hundredths of a millimetre")
        << WmfBuilder(QRect(100, 100, 2540, 5080), 2540).bytes() << Format::Wmf << QSize(96, 192);
    // Without header the text size tells the units: 12 pt is 240 twips or
    // 423 hundredths of a millimetre.
    QTest::newRow("bare, twips") << WmfBuilder(QRect(), 0)
                                        .window(QPoint(0, 0), QSize(2880, 1440))
                                        .font(-240, "Arial")
                                        .bytes()
                                 << Format::Wmf << QSize(192, 96);
    // 2540 x 1270 units at 2540 an inch give 96 x 48; read as twips they would give about 169 x
    // 85.
    QTest::newRow("bare, hundredths of a millimetre")
        << WmfBuilder(QRect(), 0)
               .window(QPoint(0, 0), QSize(2540, 1270))
               .font(-423, "Arial")
               .bytes()
        << Format::Wmf << QSize(96, 48);
    // The mapping mode fixes the unit at 2540 an inch, so no font is needed as a hint.
    QTest::newRow("bare, metric mapping mode") << WmfBuilder(QRect(), 0)
                                                      .record(SetMapMode, {3})
                                                      .window(QPoint(0, 0), QSize(5080, 2540))
                                                      .bytes()
                                               << Format::Wmf << QSize(192, 96);
    // With nothing to tell the scale, a unit counts as a pixel, and the size is that of the
    // rectangle without its offset.
    QTest::newRow("bare, no window: the drawing's bounds")
        << WmfBuilder(QRect(), 0)
               .pen(PsNull, 0, black)
               .select(0)
               .rect(CreateRect, QRect(10, 20, 50, 30))
               .bytes()
        << Format::Wmf << QSize(50, 30);
    QTest::newRow("emf frame") << EmfBuilder(QRect(0, 0, 5080, 2540)).bytes() << Format::Emf
                               << QSize(192, 96);
    QTest::newRow("emf given as wmf is still read")
        << EmfBuilder(QRect(0, 0, 2540, 2540)).bytes() << Format::Wmf << QSize(96, 96);
    // For the fixtures the column holds a file name, which naturalSize() replaces by the file's
    // bytes.
    QTest::newRow("libreoffice formula (bare)")
        << QByteArray("formula.wmf") << Format::Wmf << QSize(134, 43);
    QTest::newRow("libreoffice drawing (placeable)")
        << QByteArray("drawing.wmf") << Format::Wmf << QSize(187, 107);
    QTest::newRow("libreoffice drawing (emf)")
        << QByteArray("drawing.emf") << Format::Emf << QSize(187, 107);
    // An invalid QSize is the expected answer for data that cannot be read.
    QTest::newRow("not a metafile") << QByteArray("GIF89a....") << Format::Wmf << QSize();
    QTest::newRow("empty") << QByteArray() << Format::Emf << QSize();
}

void tst_metafile::naturalSize()
{
    QFETCH(QByteArray, data);
    QFETCH(Format, format);
    QFETCH(QSize, expected);
    // Built files end in the zero bytes of their end record, so they cannot be taken for names.
    if (data.endsWith(".wmf") || data.endsWith(".emf")) {
        QFile file(fixturePath(data.constData()));
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        data = file.readAll();
    }
    QCOMPARE(MetafilePlayer::naturalSize(data, format), expected);
}

void tst_metafile::renderSize_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<Format>("format");
    QTest::addColumn<QSize>("requested");
    QTest::addColumn<QSize>("expected");
    const QByteArray wmf = redFill().rect(CreateRect, QRect(0, 0, 1000, 1000)).bytes(); // 96 x 96
    const QByteArray emf = EmfBuilder(QRect(0, 0, 2540, 5080)).bytes();                 // 96 x 192
    // 300 x 40 does not match the square picture: a requested size is taken as it is, without
    // keeping proportions.
    QTest::newRow("wmf at a display size")
        << wmf << Format::Wmf << QSize(300, 40) << QSize(300, 40);
    QTest::newRow("wmf at its own size") << wmf << Format::Wmf << QSize() << QSize(96, 96);
    QTest::newRow("emf at a display size")
        << emf << Format::Emf << QSize(17, 230) << QSize(17, 230);
    QTest::newRow("emf at its own size") << emf << Format::Emf << QSize() << QSize(96, 192);
    QTest::newRow("unreadable at a display size")
        << QByteArray("junk") << Format::Wmf << QSize(120, 30) << QSize(120, 30);
    QTest::newRow("unreadable without size")
        << QByteArray("junk") << Format::Emf << QSize() << QSize(64, 64);
    // The longer side is cut from 100000 to 4096 and the other by the same factor: 50000 * 0.04096
    // = 2048.
    QTest::newRow("huge display size is capped, proportions kept")
        << wmf << Format::Wmf << QSize(100000, 50000) << QSize(4096, 2048);
}

void tst_metafile::renderSize()
{
    QFETCH(QByteArray, data);
    QFETCH(Format, format);
    QFETCH(QSize, requested);
    QFETCH(QSize, expected);
    const QImage image = MetafilePlayer::render(data, format, requested);
    // Holds for junk as well: unreadable data must give a picture, not a null image.
    QVERIFY(!image.isNull());
    QCOMPARE(image.size(), expected);
    if (MetafilePlayer::naturalSize(data, format).isValid())
        return;
    // The placeholder must show: a frame and a cross, not a blank area.
    QVERIFY(inkedPixels(image, image.rect()) > 0);
    // The corner belongs to the frame. The narrow tolerance of 8 lets even a light grey pass as
    // not white.
    QVERIFY(!pixelIs(image, QPoint(0, 0), white, 8));
}

// Creates the application object and then runs the slots. The .moc include below is needed because
// the Q_OBJECT class is defined in a source file, not a header.
QTEST_MAIN(tst_metafile)
#include "tst_metafile.moc"
