// Hostile metafiles: every input gives an image of the asked size (or a
// bounded one), never a crash, a hang or unbounded memory.
#include "MetafileBuilder.h"
#include "MetafileTestSupport.h"

#include "common/rtf/PathClipping.h"

#include <QPainter>
#include <QRandomGenerator>
#include <QtTest>

using MetafilePlayer::Format;

namespace {

// The builder is taken by value and add is called with the indices 0 to count - 1 in order, so a
// row can number its objects or spread its rectangles by index. The bytes are taken once, after
// the last record, and a count of 0 gives the bare builder's file.
QByteArray repeated(int count, const std::function<void(WmfBuilder&, int)>& add,
                    WmfBuilder wmf = WmfBuilder())
{
    for (int i = 0; i < count; ++i)
        add(wmf, i);
    return wmf.bytes();
}

// Gives the header alone: colour tables and pixel rows are appended by the caller or left out on
// purpose, which is how a row makes a bitmap that promises more than it holds. A negative height
// is allowed and means rows stored from the top down.
QByteArray dibHeader(qint32 width, qint32 height, int bits, quint32 compression = 0)
{
    QByteArray dib;
    using MetafileBuilderDetail::put16;
    using MetafileBuilderDetail::put32;
    // The size field must match what is written below: 4 + 4 + 4 + 2 + 2 + 4 + 5 × 4 = 40 bytes.
    put32(dib, 40);
    put32(dib, width);
    put32(dib, height);
    put16(dib, 1);
    put16(dib, bits);
    put32(dib, compression);
    // Image size, the two resolutions and the two colour counts. A zero count of used colours
    // stands for the full table of the bit depth, so an 8-bit bitmap then expects 256 entries.
    for (int i = 0; i < 5; ++i)
        put32(dib, 0);
    return dib;
}

// A file that can't be opened gives an empty array, which mutatedFixtures_data takes as a reason
// to add no rows for that name.
QByteArray fixture(const char* name)
{
    QFile file(fixturePath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Qt Test runs a slot once for each row that the slot of the same name with _data added. QFETCH
// finds a column by its name and type, so the names in addColumn and in QFETCH have to be changed
// together.
class tst_metafile_hostile : public QObject
{
    Q_OBJECT

private slots:
    void hostile_data();
    void hostile();
    void mutatedFixtures_data();
    void mutatedFixtures();
    void farAwayPathsPaintTheSamePixels_data();
    void farAwayPathsPaintTheSamePixels();
    void paintingStopsWhenItsBudgetIsSpent_data();
    void paintingStopsWhenItsBudgetIsSpent();
};

void tst_metafile_hostile::hostile_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<Format>("format");

    const QByteArray valid = WmfBuilder().bytes();
    QTest::newRow("empty") << QByteArray() << Format::Wmf;
    QTest::newRow("one byte") << QByteArray(1, '\x01') << Format::Emf;
    QTest::newRow("placeable key only") << QByteArray("\xd7\xcd\xc6\x9a", 4) << Format::Wmf;
    QTest::newRow("header cut short") << valid.left(30) << Format::Wmf;
    // A WMF record size counts 16-bit words and includes the record's own three-word header. A
    // reader that steps by a size of 0 stays on the same record for ever, and a size of 1 in the
    // next row would land it inside the header it just read.
    QTest::newRow("record size zero")
        << WmfBuilder().lyingRecord(0x041B, 0, QByteArray(8, '\x10')).bytes() << Format::Wmf;
    QTest::newRow("record size one")
        << WmfBuilder().lyingRecord(0x041B, 1, QByteArray(8, '\x10')).bytes() << Format::Wmf;
    // Turned into bytes this size is 0xFFFFFFFF × 2 = 0x1FFFFFFFE, which no longer fits 32 bits,
    // so a check done in that width would compare a wrapped number.
    QTest::newRow("record size huge")
        << WmfBuilder().lyingRecord(0x0324, 0xFFFFFFFF, QByteArray(8, '\x10')).bytes()
        << Format::Wmf;
    // The record claims 5000 words, 10000 bytes, but brings 20 bytes of parameters. Chopping six
    // more bytes, the length of a WMF end record, leaves even less behind it.
    QTest::newRow("record running past the end")
        << WmfBuilder().lyingRecord(0x0324, 5000, QByteArray(20, '\x01')).bytes().chopped(6)
        << Format::Wmf;
    // The count asks for 30000 points of two words each, and four words follow, enough for two
    // points.
    QTest::newRow("polygon count past the end")
        << WmfBuilder().record(0x0324, {30000, 1, 2, 3, 4}).bytes() << Format::Wmf;
    // The first word is the number of polygons and the rest are their point counts. Both levels
    // lie: 65535 counts are promised and four are there, and the first two of those ask for 65535
    // points each.
    QTest::newRow("polypolygon counts past the end")
        << WmfBuilder().record(0x0538, {65535, 65535, 65535, 1, 2}).bytes() << Format::Wmf;
    QTest::newRow("textout count past the end")
        << WmfBuilder().record(0x0521, {65535, 0x4141}).bytes() << Format::Wmf;
    // Options 6 are opaque (2) and clipped (4), either of which makes a rectangle follow the
    // options. The record ends before it, and before the 500 characters it announces.
    QTest::newRow("exttextout rectangle missing")
        << WmfBuilder().record(0x0A32, {10, 10, 500, 6}).bytes() << Format::Wmf;
    // Nothing is deleted, and a new object takes the lowest free slot, so pen i lands in slot i
    // and is selected from there. The table has to grow to 10000 live objects.
    QTest::newRow("10000 objects") << repeated(10000, [](WmfBuilder& w, int i) {
        w.pen(0, i % 50, QColor(i % 256, 0, 0)).select(i);
    }) << Format::Wmf;
    // A slot number has 16 bits, so 65536 slots are the most a file can name and 70000 brushes go
    // beyond that. The selects keep to the ten highest numbers, 65526 to 65535, around the end of
    // the table.
    QTest::newRow("70000 objects, past the table's cap")
        << repeated(70000, [](WmfBuilder& w, int i) { w.brush(0, Qt::red).select(65535 - i % 10); })
        << Format::Wmf;
    // No object is ever created here, so each select and each delete names an empty slot. The
    // deletes step by 37 and reach slot 999 × 37 = 36963.
    QTest::newRow("select and delete unknown slots")
        << repeated(1000, [](WmfBuilder& w, int i) { w.select(65535 - i).remove(i * 37 % 65536); })
        << Format::Wmf;
    // Saves without a single restore: the stack of states would grow with each record unless its
    // depth is bounded.
    QTest::newRow("100000 saved states")
        << repeated(100000, [](WmfBuilder& w, int) { w.record(0x001E, {}); }) << Format::Wmf;
    // A negative argument restores relative to the current state and a positive one names a saved
    // state by its number. Nothing was saved, so neither exists, and -32768 also has no positive
    // counterpart in 16 bits.
    QTest::newRow("restore far back")
        << WmfBuilder().record(0x0127, {-32768}).record(0x0127, {32767}).bytes() << Format::Wmf;
    // The window extent divides in the mapping from logical units to pixels, so 0 must not reach
    // that division. The later 1 × 1 extent is the opposite case: the line's 65535 units and the
    // pen's 32767 are scaled up instead of down.
    QTest::newRow("zero and huge extents")
        << WmfBuilder()
               .window(QPoint(-32768, -32768), QSize(0, 0))
               .record(0x020E, {32767, -32768})
               .record(0x020C, {1, 1})
               .pen(0, 32767, Qt::black)
               .select(0)
               .points(0x0325, {{-32768, -32768}, {32767, 32767}})
               .bytes()
        << Format::Wmf;
    // With a window one unit wide on the 120-pixel image that hostile() asks for, each segment is
    // about 65535 × 120 = 7.9 million pixels long. Cutting all of it into dashes would take far
    // longer than drawing the part that shows.
    QTest::newRow("dashed pen over a huge line")
        << WmfBuilder()
               .window(QPoint(0, 0), QSize(1, 1))
               .pen(1, 0, Qt::black)
               .select(0)
               .points(0x0325, {{-32768, 0}, {32767, 1}, {-32768, 2}})
               .bytes()
        << Format::Wmf;
    // The same 1 × 1 window makes the 32768-unit letter height millions of pixels. The escapement
    // of 1234 is in tenths of a degree, so the text is also turned by 123.4 degrees.
    QTest::newRow("huge font") << WmfBuilder()
                                      .window(QPoint(0, 0), QSize(1, 1))
                                      .font(-32768, "Arial", 0, 1234)
                                      .select(0)
                                      .textOut(QPoint(0, 0), QByteArray(300, 'W'))
                                      .bytes()
                               << Format::Wmf;
    // Clip exclusions laid out as 100 columns by 100 rows of 5 × 5 squares, 10 apart: index 101
    // gives the square at (10, 10). No two touch, so they can't merge and the clip region gets
    // more complex with each record.
    QTest::newRow("10000 exclusions") << repeated(10000, [](WmfBuilder& w, int i) {
        w.rect(0x0415, QRect(i % 100 * 10, i / 100 * 10, 5, 5));
    }) << Format::Wmf;
    // Decoded, this would need 100000 × 3 bytes a row times 100000 rows, 30 GB, a product that
    // overflows 32 bits as well. Not one row follows the header.
    QTest::newRow("bitmap header claims 100000 pixels square")
        << WmfBuilder()
               .stretchDib(QRect(0, 0, 1000, 1000), dibHeader(100000, 100000, 24), QSize(2, 2))
               .bytes()
        << Format::Wmf;
    // 4096 × 4096 pixels of 4 bytes are 64 MiB, while only ten bytes of rows are present. The size
    // alone passes a limit of 4096 a side, so the length of the data has to be checked too.
    QTest::newRow("bitmap at the size limit without its rows")
        << WmfBuilder()
               .stretchDib(QRect(0, 0, 1000, 1000),
                           dibHeader(4096, 4096, 32) + QByteArray(10, '\0'), QSize(2, 2))
               .bytes()
        << Format::Wmf;
    // 0x80000000 is -2147483648 as a signed height. Negative means top-down rows, and the usual
    // step of negating it overflows, since the largest positive value is 2147483647.
    QTest::newRow("bitmap with the lowest height")
        << WmfBuilder()
               .stretchDib(QRect(0, 0, 1000, 1000), dibHeader(2, qint32(0x80000000), 24),
                           QSize(2, 2))
               .bytes()
        << Format::Wmf;
    // The classic bitmap depths are 1, 4, 8, 16, 24 and 32 bits. Data is supplied for both
    // bitmaps, so the depth is what the reader has to object to.
    QTest::newRow("bitmap of 2 and 64 bits a pixel")
        << WmfBuilder()
               .stretchDib(QRect(0, 0, 10, 10), dibHeader(4, 4, 2) + QByteArray(64, 'x'),
                           QSize(4, 4))
               .stretchDib(QRect(0, 0, 10, 10), dibHeader(4, 4, 64) + QByteArray(64, 'x'),
                           QSize(4, 4))
               .bytes()
        << Format::Wmf;
    QTest::newRow("run-length bitmap that expands too far")
        << WmfBuilder()
               .stretchDib(QRect(0, 0, 10, 10),
                           dibHeader(4096, 4096, 8, 1) + QByteArray("\xff\x01\x00\x02\xff\xff", 6),
                           QSize(4, 4))
               .bytes()
        << Format::Wmf;
    // These bitmaps are complete: 2048 pixels at 1 bit are 256 bytes a row, times 2048 rows, plus
    // 8 bytes for the two-colour table and 1024 to spare. The load comes from repetition, as each
    // would take 16 MiB at 32 bits a pixel and there are 40.
    QTest::newRow("many large bitmaps") << repeated(40, [](WmfBuilder& w, int) {
        w.stretchDib(QRect(0, 0, 1000, 1000),
                     dibHeader(2048, 2048, 1) + QByteArray(256 * 2048 + 8 + 1024, '\x55'),
                     QSize(4, 4));
    }) << Format::Wmf;

    // Enhanced metafiles.
    const QByteArray emf = EmfBuilder().bytes();
    QTest::newRow("emf header only, cut") << emf.left(100) << Format::Emf;
    // EMF sizes count bytes, not words, and include the eight bytes of type and size. Zero again
    // means no progress.
    QTest::newRow("emf record size zero")
        << EmfBuilder().lyingRecord(43, 0, QByteArray(16, '\x01')).bytes() << Format::Emf;
    // EMF records are multiples of four bytes long, which 0xFFFFFFF3 is not. It also lies 13 below
    // 2^32, so adding it to a 32-bit offset of 13 or more wraps to a small number that looks
    // valid.
    QTest::newRow("emf record size odd and huge")
        << EmfBuilder().lyingRecord(43, 0xFFFFFFF3, QByteArray(16, '\x01')).bytes() << Format::Emf;
    // After the four bounds comes the point count, which reads as -1 when taken as signed, and
    // then a single point.
    QTest::newRow("emf polygon count huge")
        << EmfBuilder().record(3, {0, 0, 0, 0, 0xFFFFFFFF, 1, 2}).bytes() << Format::Emf;
    // Two polygons of 0x7FFFFFFF points already overflow a signed 32-bit sum, and so does the size
    // in bytes of the table of counts.
    QTest::newRow("emf polypolygon counts huge")
        << EmfBuilder()
               .record(8, {0, 0, 0, 0, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF})
               .bytes()
        << Format::Emf;
    // The character count, the string offset and the offset of the advances are all out of range.
    // Both offsets lie 16 below 2^32, so 32-bit sums of offset and length wrap.
    QTest::newRow("emf text offsets past the end")
        << EmfBuilder()
               .record(84, {0, 0, 0, 0, 1, 0, 0, 5, 5, 0x7FFFFFFF, 0xFFFFFFF0, 6, 0, 0, 9, 9,
                            0xFFFFFFF0})
               .bytes()
        << Format::Emf;
    // The pixel offset and length are chosen to add up to exactly 2^32: 0xFFFFFFF0 + 0x10 is 0 in
    // 32 bits, so a check for offset + length <= size done in that width would pass.
    QTest::newRow("emf bitmap offsets past the end")
        << EmfBuilder()
               .record(81, {0, 0, 0, 0, 0, 0, 0, 0, 10, 10, 0x7FFFFFF0, 0x7FFFFFF0, 0xFFFFFFF0,
                            0x10, 0, 0xCC0020, 96, 96})
               .bytes()
        << Format::Emf;
    // The numbers are the bits of 32-bit floats: 0x7F800000 is infinity, 0x7FC00000 is not a
    // number and 0x7F7FFFFF is the largest finite value. The second record multiplies the
    // transform by two such largest values, so finite input can overflow to infinity too.
    QTest::newRow("emf world transform not finite")
        << EmfBuilder()
               .record(35, {0x7F800000, 0, 0, 0x7FC00000, 0x7F7FFFFF, 0})
               .record(36, {0x7F7FFFFF, 0, 0, 0x7F7FFFFF, 0, 0, 2})
               .record(43, {0, 0, 96, 96})
               .bytes()
        << Format::Emf;
    // The region header promises 0x7FFFFFFF rectangles of 16 bytes each, and the record ends right
    // after the region's bounds.
    QTest::newRow("emf clip region count huge")
        << EmfBuilder().record(75, {0x7FFFFFFF, 1, 32, 1, 0x7FFFFFFF, 0, 0, 0, 9, 9}).bytes()
        << Format::Emf;
    // The corners run from -2147483648 to 2147483647, so a width taken as right - left is
    // 4294967295 and overflows 32-bit signed arithmetic.
    QTest::newRow("emf coordinates at the extremes")
        << EmfBuilder()
               .record(38, {1, 0, 0x7FFFFFFF, 0, 0})
               .record(37, {1})
               .record(3, {0, 0, 0, 0, 3, qint64(0x80000000), qint64(0x80000000), 0x7FFFFFFF, 0, 0,
                           0x7FFFFFFF})
               .record(42, {qint64(0x80000000), qint64(0x80000000), 0x7FFFFFFF, 0x7FFFFFFF})
               .bytes()
        << Format::Emf;
    // The high bit of an EMF object index marks a built-in stock object, so 0x80000000 | 99 asks
    // for a stock object that doesn't exist, while 0x7FFFFFFF would be an ordinary slot far past
    // any sensible table.
    QTest::newRow("emf object indices at the extremes") << EmfBuilder()
                                                               .record(39, {0xFFFFFFFF, 0, 0, 0})
                                                               .record(37, {0x7FFFFFFF})
                                                               .record(37, {0x80000000 | 99})
                                                               .record(40, {0xFFFFFFFF})
                                                               .bytes()
                                                        << Format::Emf;
    // A path is begun (59) and a polygon added, but the record that ends it (60) is left out
    // before the path is filled (62) and made the clip (67).
    QTest::newRow("emf path never closed") << EmfBuilder()
                                                  .record(59, {})
                                                  .record(3, {0, 0, 0, 0, 3, 0, 0, 9, 9, 0, 9})
                                                  .record(62, {})
                                                  .record(67, {5})
                                                  .bytes()
                                           << Format::Emf;
    // The most negative width a file can give has no positive counterpart.
    QTest::newRow("emf pen of the most negative width") << EmfBuilder()
                                                               .record(38, {1, 0, 0x80000000, 0, 0})
                                                               .record(37, {1})
                                                               .record(27, {10, 10})
                                                               .record(54, {90, 60})
                                                               .bytes()
                                                        << Format::Emf;
    // Inputs that once broke the player, found by the fuzz target.
    const QDir regressions(fixturePath("regressions"));
    // Each file is run as both formats, so an input keeps its use whichever reader it was found
    // with. Sorting by name keeps the order of the rows stable between machines.
    for (const QFileInfo& info : regressions.entryInfoList(QDir::Files, QDir::Name)) {
        QFile file(info.filePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QTest::addRow("regression %s as wmf", qPrintable(info.fileName())) << bytes << Format::Wmf;
        QTest::addRow("regression %s as emf", qPrintable(info.fileName())) << bytes << Format::Emf;
    }
    // Bytes 72 to 87 of an EMF header hold the reference device's size in pixels and in
    // millimetres. Map mode 2 works in tenths of a millimetre and needs their ratio, so zeroing
    // them leads to a division by zero. They are patched after building because the builder writes
    // the header itself.
    QTest::newRow("emf with zero reference device") << [] {
        QByteArray data = EmfBuilder().record(17, {2}).record(43, {0, 0, 100, 100}).bytes();
        data.replace(72, 16, QByteArray(16, '\0'));
        return data;
    }() << Format::Emf;
}

// Runs each input twice, at a fixed size and at the size the file itself asks for. Reaching the
// end also matters: a crash or an endless loop in any of the three calls fails the run.
void tst_metafile_hostile::hostile()
{
    QFETCH(QByteArray, data);
    QFETCH(Format, format);
    const QImage image = MetafilePlayer::render(data, format, QSize(120, 80));
    QCOMPARE(image.size(), QSize(120, 80));
    const QSize natural = MetafilePlayer::naturalSize(data, format);
    // An invalid size lets the player choose, which is the path where numbers from the file decide
    // how much memory the image takes. At 4096 a side and four bytes a pixel that is at most 64
    // MiB.
    const QImage own = MetafilePlayer::render(data, format, QSize());
    QVERIFY(!own.isNull());
    QVERIFY(own.width() <= 4096 && own.height() <= 4096);
    // The natural size must be kept exactly when it is usable. One that is invalid or above the
    // limit is left out here, since the image then has a size of the player's choosing.
    if (natural.isValid() && natural.width() <= 4096 && natural.height() <= 4096)
        QCOMPARE(own.size(), natural);
}

void tst_metafile_hostile::mutatedFixtures_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<Format>("format");
    // Seeded, so a failure can be repeated: bytes flipped, cut, or a
    // record's size word overwritten.
    QRandomGenerator random(20240611);
    // One generator serves all the files and rounds, so each row depends on the draws before it.
    // Adding a file at the front, or changing the number of rounds, changes the data of the later
    // rows.
    for (const char* name : {"formula.wmf", "drawing.wmf", "drawing.emf"}) {
        const QByteArray original = fixture(name);
        const Format format = QByteArray(name).endsWith(".emf") ? Format::Emf : Format::Wmf;
        for (int round = 0; round < 60; ++round) {
            QByteArray data = original;
            // An empty array has no position to edit, and the draw of a position below needs a
            // size above 0.
            if (data.isEmpty())
                break;
            // bounded(8) gives 0 to 7, so each row gets one to eight edits, which may hit the same
            // byte.
            const int edits = 1 + int(random.bounded(8));
            for (int i = 0; i < edits; ++i) {
                // The position is drawn from the current size, not the original one, because an
                // earlier edit in this row may have cut the data.
                const qsizetype at = random.bounded(int(data.size()));
                switch (random.bounded(4)) {
                case 0:
                    data[at] = char(random.bounded(256));
                    break;
                case 1:
                    data[at] = char(0xFF);
                    break;
                case 2:
                    // Keeping at + 1 bytes leaves at least one, so the next edit still finds a
                    // valid position.
                    data.truncate(at + 1);
                    break;
                default:
                    data[at] = '\0';
                    break;
                }
            }
            // The name carries the file and the round, enough to run the failing row alone.
            QTest::addRow("%s #%d", name, round) << data << format;
        }
    }
}

void tst_metafile_hostile::mutatedFixtures()
{
    // QFETCH reads from the row that is running, not from the slot it is written in. This works
    // because mutatedFixtures_data declares the same two columns as hostile_data.
    hostile();
}

void tst_metafile_hostile::farAwayPathsPaintTheSamePixels_data()
{
    QTest::addColumn<QPainterPath>("path");
    QTest::addColumn<bool>("fill");
    QTest::addColumn<bool>("stroke");
    // Adding a polygon leaves its outline open, so the subpath is closed here to get a stroked
    // last side with a proper join. The polyline below leaves this out on purpose.
    auto polygon = [](std::initializer_list<QPointF> points, Qt::FillRule rule) {
        QPainterPath path;
        path.addPolygon(QPolygonF(points));
        path.closeSubpath();
        path.setFillRule(rule);
        return path;
    };
    auto polyline = [](std::initializer_list<QPointF> points) {
        QPainterPath path;
        path.addPolygon(QPolygonF(points));
        return path;
    };
    // A five-pointed star with its points far out, placed so that the top
    // side of its inner pentagon runs across the image's middle: the lower
    // half lies in the pentagon, filled under one rule and empty under the
    // other.
    QPolygonF star;
    // Steps of 144 degrees visit every second of the five points, which makes the sides cross. The
    // points at 198 and 342 degrees both lie 30000 × sin 18°, about 9271, above the centre, and
    // the centre is moved down by as much plus 45, so the side between them runs along y = 45 of
    // the 90-pixel image.
    for (int i = 0; i < 5; ++i) {
        const qreal angle = qDegreesToRadians(-90.0 + i * 144.0);
        star << QPointF(60 + 30000 * qCos(angle),
                        45 + 30000 * qSin(qDegreesToRadians(18.0)) + 30000 * qSin(angle));
    }
    QPainterPath winding;
    winding.addPolygon(star);
    winding.closeSubpath();
    winding.setFillRule(Qt::WindingFill);
    // A copy with only the rule changed, so a difference between the two star rows can come from
    // nothing but the fill rule.
    QPainterPath oddEven = winding;
    oddEven.setFillRule(Qt::OddEvenFill);
    QPainterPath ellipse;
    // From y = 15 to y = 75 the ellipse fits the image's height, while its sides lie 30000 pixels
    // out. What shows is two nearly flat stretches of a very long curve.
    ellipse.addEllipse(QPointF(60, 45), 30000, 30);
    QPainterPath twoFigures;
    // The far square must vanish without taking along the second figure, which covers x 20 to 60
    // and y 20 to 50.
    twoFigures.addRect(50000, 50000, 10, 10);
    twoFigures.addRect(20, 20, 40, 30);

    QTest::newRow("triangle with one far corner")
        << polygon({{10, 10}, {100000, 40}, {30, 80}}, Qt::OddEvenFill) << true << true;
    QTest::newRow("star, winding") << winding << true << false;
    QTest::newRow("star, odd-even") << oddEven << true << true;
    QTest::newRow("line that leaves and comes back")
        << polyline({{10, 10}, {50000, 20}, {50, 60}, {-30000, -30000}, {100, 80}}) << false
        << true;
    QTest::newRow("curve larger than the image") << ellipse << true << true;
    QTest::newRow("one figure far away, one inside") << twoFigures << true << true;
}

// The cut paths paint the image as the whole ones do (up to the smoothing
// of an edge: curves far away are flattened by the cut).
void tst_metafile_hostile::farAwayPathsPaintTheSamePixels()
{
    QFETCH(QPainterPath, path);
    QFETCH(bool, fill);
    QFETCH(bool, stroke);
    const QSize size(120, 90);
    // With Qt's default miter limit of 2 the pen reaches at most 6 × 2 = 12 pixels from the path,
    // less than the 20 pixels by which the box below exceeds the image. A wider pen or a higher
    // limit needs a larger margin.
    QPen pen(QColor(20, 40, 200), 6);
    pen.setJoinStyle(Qt::MiterJoin);
    const QBrush brush(QColor(220, 120, 20));
    // The pen's reach (its width times the miter limit) stays inside.
    const QRectF box = QRectF(QPointF(), QSizeF(size)).adjusted(-20, -20, 20, 20);

    // Each call gives a fresh white image of the same format. Both drawings start from one, and a
    // third serves as the blank image to compare against.
    auto canvas = [&] {
        QImage image(size, QImage::Format_ARGB32);
        image.fill(Qt::white);
        return image;
    };
    QImage whole = canvas();
    {
        // The painter lives in its own block so that it has finished with the image before the
        // pixels are read.
        QPainter painter(&whole);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(stroke ? pen : QPen(Qt::NoPen));
        painter.setBrush(fill ? brush : QBrush(Qt::NoBrush));
        painter.drawPath(path);
    }
    QImage cut = canvas();
    {
        QPainter painter(&cut);
        painter.setRenderHint(QPainter::Antialiasing);
        // The area and the outline are cut by different functions, so they are painted separately.
        // The fill comes first, as in drawPath, so the outline stays on top of it.
        if (fill)
            painter.fillPath(PathClipping::areaWithin(path, box), brush);
        if (stroke)
            painter.strokePath(PathClipping::linesWithin(path, box), pen);
    }
    QVERIFY(whole != canvas()); // the path shows in the image
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            QVERIFY2(pixelIs(cut, QPoint(x, y), whole.pixelColor(x, y), 6),
                     qPrintable(QStringLiteral("(%1, %2): %3, whole %4")
                                    .arg(x)
                                    .arg(y)
                                    .arg(describePixel(cut, QPoint(x, y)),
                                         describePixel(whole, QPoint(x, y)))));
}

void tst_metafile_hostile::paintingStopsWhenItsBudgetIsSpent_data()
{
    QTest::addColumn<int>("fills");
    QTest::addColumn<bool>("lastDrawn");
    // On the 160 × 120 image ten full fills are about 192000 pixels, against 57.6 million for
    // 3000. The budget has to lie between the two, with the green square of the first row still
    // inside it.
    QTest::newRow("ordinary picture") << 10 << true;
    QTest::newRow("thousands of fills over the whole picture") << 3000 << false;
}

// A picture that asks for far more painting than any question shows is
// drawn only until its budget is spent; an ordinary one is drawn whole.
void tst_metafile_hostile::paintingStopsWhenItsBudgetIsSpent()
{
    QFETCH(int, fills);
    QFETCH(bool, lastDrawn);
    EmfBuilder emf;
    // EMF colours keep red in the lowest byte, so 0x0000FF is red. Slot 2 is filled first and then
    // selected, since a select finds only what was created before it.
    emf.record(39, {2, 0, 0x0000FF, 0}).record(37, {2}); // red brush
    for (int i = 0; i < fills; ++i)
        emf.record(43, {0, 0, 96, 96});
    emf.record(39, {3, 0, 0x00FF00, 0}).record(37, {3}); // green brush
    // Drawn last and over the middle, so the colour of one pixel tells whether the player got this
    // far. The image's centre corresponds to 48 of the 96 units, well inside 30 to 66.
    emf.record(43, {30, 30, 66, 66});
    const QImage image = MetafilePlayer::render(emf.bytes(), Format::Emf, QSize(160, 120));
    // When the budget runs out the painting done so far must stay: the picture is red then,
    // neither blank nor green.
    const QColor expected = lastDrawn ? QColor(Qt::green) : QColor(Qt::red);
    QVERIFY2(pixelIs(image, QPoint(80, 60), expected), qPrintable(describePixel(image, {80, 60})));
}

// The class is declared in a source file, so its generated meta-object code has to be included at
// the end, after the class is complete.
QTEST_MAIN(tst_metafile_hostile)
#include "tst_metafile_hostile.moc"
