/*
 * Draws an enhanced metafile by turning its records into calls on a MetafileCanvas. frame() comes
 * first: it reads the header and works out the picture's rectangle in device pixels, the device's
 * resolution and the natural size. play() takes that frame, maps its rectangle onto the image and
 * walks the records in file order, handing each to Player::record(), which decodes the fields or
 * passes them to a helper. Graphics state and created objects live in the canvas, so a record
 * affects later ones through it.
 */
#include "EmfPlayer.h"

#include "MetafileBytes.h"
#include "MetafileCanvas.h"
#include "MetafileDib.h"
#include "MetafileText.h"

namespace EmfPlayer {

namespace {

// The number in the first four bytes of a record. The order matters to poly(), which takes types
// from EmrPolyBezier16 upwards as the forms with 16-bit points.
enum Record : quint32 {
    EmrHeader = 1,
    EmrPolyBezier = 2,
    EmrPolygon = 3,
    EmrPolyline = 4,
    EmrPolyBezierTo = 5,
    EmrPolylineTo = 6,
    EmrPolyPolyline = 7,
    EmrPolyPolygon = 8,
    EmrSetWindowExtEx = 9,
    EmrSetWindowOrgEx = 10,
    EmrSetViewportExtEx = 11,
    EmrSetViewportOrgEx = 12,
    EmrEof = 14,
    EmrSetPixelV = 15,
    EmrSetMapMode = 17,
    EmrSetBkMode = 18,
    EmrSetPolyFillMode = 19,
    EmrSetRop2 = 20,
    EmrSetTextAlign = 22,
    EmrSetTextColor = 24,
    EmrSetBkColor = 25,
    EmrOffsetClipRgn = 26,
    EmrMoveToEx = 27,
    EmrExcludeClipRect = 29,
    EmrIntersectClipRect = 30,
    EmrScaleViewportExtEx = 31,
    EmrScaleWindowExtEx = 32,
    EmrSaveDc = 33,
    EmrRestoreDc = 34,
    EmrSetWorldTransform = 35,
    EmrModifyWorldTransform = 36,
    EmrSelectObject = 37,
    EmrCreatePen = 38,
    EmrCreateBrushIndirect = 39,
    EmrDeleteObject = 40,
    EmrEllipse = 42,
    EmrRectangle = 43,
    EmrRoundRect = 44,
    EmrArc = 45,
    EmrChord = 46,
    EmrPie = 47,
    EmrSelectPalette = 48,
    EmrCreatePalette = 49,
    EmrLineTo = 54,
    EmrArcTo = 55,
    EmrSetArcDirection = 57,
    EmrBeginPath = 59,
    EmrEndPath = 60,
    EmrCloseFigure = 61,
    EmrFillPath = 62,
    EmrStrokeAndFillPath = 63,
    EmrStrokePath = 64,
    EmrSelectClipPath = 67,
    EmrAbortPath = 68,
    EmrExtSelectClipRgn = 75,
    EmrBitBlt = 76,
    EmrStretchBlt = 77,
    EmrSetDiBitsToDevice = 80,
    EmrStretchDiBits = 81,
    EmrExtCreateFontIndirectW = 82,
    EmrExtTextOutA = 83,
    EmrExtTextOutW = 84,
    EmrPolyBezier16 = 85,
    EmrPolygon16 = 86,
    EmrPolyline16 = 87,
    EmrPolyBezierTo16 = 88,
    EmrPolylineTo16 = 89,
    EmrPolyPolyline16 = 90,
    EmrPolyPolygon16 = 91,
    EmrCreateMonoBrush = 93,
    EmrCreateDibPatternBrushPt = 94,
    EmrExtCreatePen = 95,
    EmrSmallTextOut = 108,
    EmrAlphaBlend = 114,
};

// Expected at offset 40 of the header; frame() returns before filling in its result without it.
constexpr quint32 emfSignature = 0x464D4520;
// Marks an object index as a stock object's. record() strips it before the lookup, so 0x80000005
// selects stock object 5, while a plain 5 selects the object a create record stored there.
constexpr quint32 stockObjectFlag = 0x80000000;
// A brush bitmap wider or taller than this is not decoded, and the brush is stored without its
// pattern.
constexpr int maxPatternSide = 256;

// Red is in the lowest byte and the top byte is ignored: 0x00FF8000 gives red 0, green 128, blue
// 255.
QColor colorRef(quint32 value)
{
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

// The four numbers are two corners, not a corner and a size: 10, 20, 110, 70 is a rectangle 100
// wide and 50 high. Corners in reverse order give a negative size, which is not normalised here.
QRectF rectl(MetafileBytes p, qsizetype at)
{
    return QRectF(QPointF(p.i32(at), p.i32(at + 4)), QPointF(p.i32(at + 8), p.i32(at + 12)));
}

QPointF pointl(MetafileBytes p, qsizetype at)
{
    return QPointF(p.i32(at), p.i32(at + 4));
}

// `count` points of 8 (POINTL) or 4 (POINTS) bytes, clamped to the data.
QPolygonF points(MetafileBytes p, qsizetype at, quint32 count, bool small)
{
    const int size = small ? 4 : 8;
    // A stated count of 1000 with 40 bytes left at 8 bytes a point gives 5 points, so neither the
    // reserve nor the loop follows a count the data cannot hold.
    const qsizetype n = qBound<qsizetype>(0, qsizetype(count), (p.size() - at) / size);
    QPolygonF polygon;
    polygon.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        const qsizetype a = at + i * size;
        polygon.append(small ? QPointF(p.i16(a), p.i16(a + 2)) : QPointF(p.i32(a), p.i32(a + 4)));
    }
    return polygon;
}

// The polygons of a POLYPOLY record: counts, then all points.
QList<QPolygonF> polygons(MetafileBytes p, bool small)
{
    // `p` starts 8 bytes into the record, so the count read at 16 is at offset 24 of the whole
    // record. The counts of the polygons follow at 24, four bytes each.
    const qsizetype count = qBound<qsizetype>(0, qsizetype(p.u32(16)), (p.size() - 24) / 4);
    QList<QPolygonF> result;
    // The points of all polygons come after the last count: with 3 polygons they start at 24 + 12
    // = 36.
    qsizetype at = 24 + 4 * count;
    for (qsizetype i = 0; i < count && at < p.size(); ++i) {
        const QPolygonF polygon = points(p, at, p.u32(24 + 4 * i), small);
        // Moves on by the points actually read, not by the count stated, so `at` does not pass the
        // end of the record when points() has clamped.
        at += polygon.size() * (small ? 4 : 8);
        result.append(polygon);
    }
    return result;
}

// The six floats are in the order QTransform takes them, with the translation last, and both
// multiply row vectors, so nothing is transposed.
QTransform xform(MetafileBytes p, qsizetype at)
{
    return QTransform(p.f32(at), p.f32(at + 4), p.f32(at + 8), p.f32(at + 12), p.f32(at + 16),
                      p.f32(at + 20));
}

// Keeps nothing between records but the canvas reference, so the canvas must outlive it.
class Player
{
public:
    explicit Player(MetafileCanvas& canvas) : m_canvas(canvas) {}
    void record(quint32 type, MetafileBytes r);

private:
    QImage dib(MetafileBytes r, qsizetype infoAt, qsizetype bitsAt, quint32 usage,
               bool alpha = false);
    void createBrush(quint32 index, MetafileBytes r, bool pattern);
    void createPen(MetafileBytes r, bool extended);
    void createFont(MetafileBytes r);
    void textOut(MetafileBytes r, bool wide);
    void smallTextOut(MetafileBytes r);
    void blit(quint32 type, MetafileBytes r);
    void poly(quint32 type, MetafileBytes r);

    MetafileCanvas& m_canvas;
};

// Decodes a bitmap embedded in a record. `infoAt` and `bitsAt` are where two pairs of offset and
// size stand, and those offsets count from the start of the record, so `r` must be the whole
// record. The image is null when the info is empty or outside the record, when no valid size is
// declared, or when the canvas refuses the pixels.
QImage Player::dib(MetafileBytes r, qsizetype infoAt, qsizetype bitsAt, quint32 usage, bool alpha)
{
    const quint32 offInfo = r.u32(infoAt);
    const quint32 sizeInfo = r.u32(infoAt + 4);
    const quint32 offBits = r.u32(bitsAt);
    const quint32 sizeBits = r.u32(bitsAt + 4);
    if (sizeInfo == 0 || !r.has(offInfo, sizeInfo))
        return QImage();
    MetafileDib::Source source;
    source.info = r.mid(offInfo, sizeInfo);
    source.bits = r.has(offBits, 0) ? r.mid(offBits, sizeBits) : MetafileBytes();
    source.usage =
        usage == 1 ? MetafileDib::ColorUsage::PaletteIndices : MetafileDib::ColorUsage::RgbColors;
    source.palette = m_canvas.dc().palette;
    source.keepAlpha = alpha;
    // The declared size is charged to the canvas before decoding, so a huge bitmap is turned down
    // before memory goes into it. The product is taken in 64 bits: 50000 by 50000 would overflow
    // an int.
    const QSize size = MetafileDib::declaredSize(source);
    if (!size.isValid() || !m_canvas.spendPixels(qint64(size.width()) * size.height()))
        return QImage();
    return MetafileDib::decode(source);
}

// Both layouts keep their fields from offset 12 on: usage and the two offset pairs for a pattern,
// or style, colour and hatch for a plain brush. The brush is stored even when its pattern could
// not be decoded, so a later select of that index still finds one.
void Player::createBrush(quint32 index, MetafileBytes r, bool pattern)
{
    MetafileObject object;
    object.kind = MetafileObject::Kind::Brush;
    if (pattern) {
        object.brush.style = Gdi::BsDibPatternPt;
        object.brush.color = Qt::gray;
        // The size is read from the info alone, before dib() is called, so an oversized pattern
        // takes nothing from the canvas's pixel allowance.
        MetafileDib::Source probe;
        probe.info = r.mid(r.u32(16), r.u32(20));
        const QSize size = MetafileDib::declaredSize(probe);
        if (size.width() <= maxPatternSide && size.height() <= maxPatternSide)
            object.brush.pattern = dib(r, 16, 24, r.u32(12));
    } else {
        object.brush.style = int(r.u32(12));
        object.brush.color = colorRef(r.u32(16));
        object.brush.hatch = int(r.u32(20));
    }
    m_canvas.setObject(index, object);
}

void Player::createPen(MetafileBytes r, bool extended)
{
    MetafileObject object;
    object.kind = MetafileObject::Kind::Pen;
    if (extended) {
        // Cosmetic pens (type bits clear) are one pixel wide whatever
        // width they state.
        object.pen.style = int(r.u32(28) & 0xFFFF);
        // The cap keeps the unsigned width within a signed 32-bit number; 0xFFFFFFFF would
        // otherwise turn negative in an int.
        object.pen.width = (r.u32(28) & 0x10000) ? qMin<quint32>(r.u32(32), 0x7FFFFFFF) : 0;
        object.pen.color = colorRef(r.u32(40));
        if (r.u32(36) == Gdi::BsNull)
            object.pen.style = Gdi::PsNull;
    } else {
        object.pen.style = int(r.u32(12));
        // The width is a point of which x alone counts; y at offset 20 is skipped, which is why
        // the colour is at 24.
        object.pen.width = r.i32(16);
        object.pen.color = colorRef(r.u32(24));
    }
    m_canvas.setObject(r.u32(8), object);
}

void Player::createFont(MetafileBytes r)
{
    MetafileObject object;
    object.kind = MetafileObject::Kind::Font;
    MetafileFont& font = object.font;
    font.height = r.i32(12);
    font.width = r.i32(16);
    font.escapement = r.i32(20);
    font.weight = r.i32(28);
    font.italic = r.u8(32);
    font.underline = r.u8(33);
    font.strikeOut = r.u8(34);
    font.charset = r.u8(35);
    QString face;
    // A name may fill all 32 units and then has no zero to end it, hence the fixed bound as well
    // as the check for zero.
    for (qsizetype i = 0; i < 32; ++i) {
        const char16_t unit = r.u16(40 + 2 * i);
        if (unit == 0)
            break;
        face.append(QChar(unit));
    }
    // textOut() and smallTextOut() look up the symbol table by this name, so stray spaces around
    // it are dropped here.
    font.face = face.trimmed();
    m_canvas.setObject(r.u32(8), object);
}

void Player::textOut(MetafileBytes r, bool wide)
{
    const QPointF at = pointl(r, 36);
    // A character takes at least one byte, so a count above the record's size cannot be true. The
    // cap bounds the work below; whether the string really fits is checked separately.
    const quint32 count = qMin<quint32>(r.u32(44), quint32(r.size()));
    const quint32 offString = r.u32(48);
    const int options = int(r.u32(52));
    const QRectF rect = rectl(r, 56);
    const quint32 offDx = r.u32(72);
    const MetafileFont& font = m_canvas.dc().font;
    const MetafileText::SymbolTable table = MetafileText::symbolTableFor(font.face);
    // With EtoPdy the spacings are pairs of x and y, of which x is read: the fourth character's is
    // then 24 bytes in instead of 12.
    const int dxStep = options & Gdi::EtoPdy ? 8 : 4;
    QList<qreal> dx;
    // Spacings that would run past the record are left out as a whole, not filled in part.
    if (offDx && r.has(offDx, qsizetype(count) * dxStep)) {
        dx.reserve(count);
        for (quint32 i = 0; i < count; ++i)
            dx.append(r.i32(offDx + qsizetype(i) * dxStep));
    }
    if (wide) {
        QString text;
        if (r.has(offString, qsizetype(count) * 2)) {
            text.reserve(count);
            for (quint32 i = 0; i < count; ++i)
                text.append(QChar(r.u16(offString + 2 * qsizetype(i))));
        }
        m_canvas.text(at, MetafileText::mapSymbolText(text, table), dx, options, rect);
    } else {
        const QByteArray bytes =
            r.has(offString, count) ? r.mid(offString, count).toByteArray() : QByteArray();
        // `dx` has one entry per byte, while a multi-byte charset can give fewer characters than
        // bytes. The advances that match the decoded text therefore come from the run.
        const MetafileText::Run run = MetafileText::decodeRun(bytes, font.charset, table, dx);
        m_canvas.text(at, run.text, run.advances, options, rect);
    }
}

void Player::smallTextOut(MetafileBytes r)
{
    const QPointF at = pointl(r, 8);
    const quint32 count = qMin<quint32>(r.u32(16), quint32(r.size()));
    const int options = int(r.u32(20));
    // These two bits describe the record's layout. Without 0x100 a 16-byte rectangle stands at 36
    // and pushes the text to 52; with 0x200 a character takes one byte instead of two.
    const bool noRect = options & 0x100;
    const bool smallChars = options & 0x200;
    const QRectF rect = noRect ? QRectF() : rectl(r, 36);
    const qsizetype textAt = noRect ? 36 : 52;
    QString text;
    // Single bytes are widened to UTF-16 units as they are, without the font's charset. Text that
    // does not fit in the record is passed on empty.
    if (r.has(textAt, qsizetype(count) * (smallChars ? 1 : 2))) {
        for (quint32 i = 0; i < count; ++i)
            text.append(smallChars ? QChar(char16_t(r.u8(textAt + i)))
                                   : QChar(r.u16(textAt + 2 * qsizetype(i))));
    }
    const MetafileText::SymbolTable table = MetafileText::symbolTableFor(m_canvas.dc().font.face);
    // The layout bits are taken out of the options, since they say nothing about how to draw the
    // text.
    m_canvas.text(at, MetafileText::mapSymbolText(text, table), {}, options & ~0x300, rect);
}

void Player::blit(quint32 type, MetafileBytes r)
{
    switch (type) {
    case EmrBitBlt:
    case EmrStretchBlt:
    case EmrAlphaBlend: {
        // Position and size here, unlike the corner pairs that rectl() reads.
        const QRectF dest(r.i32(24), r.i32(28), r.i32(32), r.i32(36));
        // EmrAlphaBlend holds its blend settings at offset 40 where the other two have the raster
        // operation, so that field must not be read as one.
        const quint32 rop = type == EmrAlphaBlend ? quint32(Gdi::SrcCopy) : r.u32(40);
        if (r.u32(88) == 0) { // no source bitmap
            m_canvas.patBlt(dest, rop);
            return;
        }
        // EmrBitBlt carries no source size: it copies one to one, so the destination's size serves
        // for both.
        const QSizeF sourceSize = type == EmrBitBlt ? dest.size() : QSizeF(r.i32(100), r.i32(104));
        const QRectF source(QPointF(r.i32(44), r.i32(48)), sourceSize);
        const QImage image = dib(r, 84, 92, r.u32(80), type == EmrAlphaBlend);
        m_canvas.bitmap(dest, image, source, rop);
        break;
    }
    case EmrStretchDiBits:
    case EmrSetDiBitsToDevice: {
        const bool stretch = type == EmrStretchDiBits;
        const QSizeF sourceSize(r.i32(40), r.i32(44));
        // EmrSetDiBitsToDevice has neither a destination size nor a raster operation; what stands
        // at 68 and 72 in it means something else. It is drawn at the source's size with SrcCopy.
        const QRectF dest(QPointF(r.i32(24), r.i32(28)),
                          stretch ? QSizeF(r.i32(72), r.i32(76)) : sourceSize);
        // Not const, as a positive height in the bitmap's header means bottom-up rows and the
        // rectangle is then flipped. In an image 100 high, rows 10 to 30 become 70 to 90.
        QRectF source(QPointF(r.i32(32), r.i32(36)), sourceSize);
        const quint32 rop = stretch ? r.u32(68) : quint32(Gdi::SrcCopy);
        const QImage image = dib(r, 48, 56, r.u32(64));
        // Source rows of a bottom-up bitmap count from its last row.
        if (!image.isNull() && r.i32(r.u32(48) + 8) > 0)
            source.moveTop(image.height() - source.bottom());
        // Goes by the stated info size, not by the image: a bitmap that is present but could not
        // be decoded still goes to bitmap(), as a null image.
        if (r.u32(52) == 0)
            m_canvas.patBlt(dest, rop);
        else
            m_canvas.bitmap(dest, image, source, rop);
        break;
    }
    default:
        break;
    }
}

void Player::poly(quint32 type, MetafileBytes r)
{
    const bool small = type >= EmrPolyBezier16;
    // In the poly-poly records offset 24 holds the number of polygons, not of points, so `list`
    // stays empty for them and polygons() reads the record instead.
    const QPolygonF list = type == EmrPolyPolyline || type == EmrPolyPolygon ||
                                   type == EmrPolyPolyline16 || type == EmrPolyPolygon16
                               ? QPolygonF()
                               : points(r, 28, r.u32(24), small);
    switch (type) {
    case EmrPolyBezier:
    case EmrPolyBezier16:
        m_canvas.polyBezier(list, false);
        break;
    case EmrPolyBezierTo:
    case EmrPolyBezierTo16:
        m_canvas.polyBezier(list, true);
        break;
    case EmrPolygon:
    case EmrPolygon16:
        m_canvas.polygon(list);
        break;
    case EmrPolyline:
    case EmrPolyline16:
        m_canvas.polyline(list);
        break;
    case EmrPolylineTo:
    case EmrPolylineTo16:
        m_canvas.polylineTo(list);
        break;
    case EmrPolyPolyline:
    case EmrPolyPolyline16:
        m_canvas.polyPolyline(polygons(r.mid(8), small));
        break;
    case EmrPolyPolygon:
    case EmrPolyPolygon16:
        m_canvas.polyPolygon(polygons(r.mid(8), small));
        break;
    default:
        break;
    }
}

// `r` is the whole record: type and size, then the fields at offset 8.
void Player::record(quint32 type, MetafileBytes r)
{
    MetafileCanvas& c = m_canvas;
    // Fetched anew for each record. Plain values are written straight into it, while mapping, clip
    // and path changes go through the canvas's methods.
    MetafileDcState& dc = c.dc();
    switch (type) {
    case EmrPolyBezier:
    case EmrPolygon:
    case EmrPolyline:
    case EmrPolyBezierTo:
    case EmrPolylineTo:
    case EmrPolyPolyline:
    case EmrPolyPolygon:
    case EmrPolyBezier16:
    case EmrPolygon16:
    case EmrPolyline16:
    case EmrPolyBezierTo16:
    case EmrPolylineTo16:
    case EmrPolyPolyline16:
    case EmrPolyPolygon16:
        poly(type, r);
        break;
    case EmrSetWindowExtEx:
        c.setWindowExt(QSizeF(r.i32(8), r.i32(12)));
        break;
    case EmrSetWindowOrgEx:
        c.setWindowOrg(pointl(r, 8));
        break;
    case EmrSetViewportExtEx:
        c.setViewportExt(QSizeF(r.i32(8), r.i32(12)));
        break;
    case EmrSetViewportOrgEx:
        c.setViewportOrg(pointl(r, 8));
        break;
    case EmrScaleViewportExtEx:
    case EmrScaleWindowExtEx: {
        // Read as qreal so that the division keeps fractions: 3 over 2 turns an extent of 100 into
        // 150. A zero denominator leaves the extent as it was.
        const qreal xDenominator = r.i32(12);
        const qreal yDenominator = r.i32(20);
        if (xDenominator == 0 || yDenominator == 0)
            break;
        const QSizeF scale(r.i32(8) / xDenominator, r.i32(16) / yDenominator);
        const QSizeF extent = type == EmrScaleWindowExtEx ? dc.windowExt : dc.viewportExt;
        const QSizeF scaled(extent.width() * scale.width(), extent.height() * scale.height());
        if (type == EmrScaleWindowExtEx)
            c.setWindowExt(scaled);
        else
            c.setViewportExt(scaled);
        break;
    }
    case EmrSetPixelV:
        c.setPixel(pointl(r, 8), colorRef(r.u32(16)));
        break;
    case EmrSetMapMode:
        c.setMapMode(int(r.u32(8)));
        break;
    case EmrSetBkMode:
        dc.bkMode = int(r.u32(8));
        break;
    case EmrSetPolyFillMode:
        dc.polyFillMode = int(r.u32(8));
        break;
    case EmrSetRop2:
        dc.rop2 = int(r.u32(8));
        break;
    case EmrSetTextAlign:
        dc.textAlign = int(r.u32(8));
        break;
    case EmrSetTextColor:
        dc.textColor = colorRef(r.u32(8));
        break;
    case EmrSetBkColor:
        dc.bkColor = colorRef(r.u32(8));
        break;
    case EmrSetArcDirection:
        // Values other than 2 count as counterclockwise.
        dc.arcClockwise = r.u32(8) == 2;
        break;
    case EmrOffsetClipRgn:
        c.offsetClip(pointl(r, 8));
        break;
    case EmrMoveToEx:
        c.moveTo(pointl(r, 8));
        break;
    case EmrLineTo:
        c.lineTo(pointl(r, 8));
        break;
    case EmrExcludeClipRect:
        c.excludeClip(rectl(r, 8));
        break;
    case EmrIntersectClipRect:
        c.intersectClip(rectl(r, 8));
        break;
    case EmrSaveDc:
        c.saveDc();
        break;
    case EmrRestoreDc:
        // Read as signed, because a negative number in GDI counts back from the latest saved
        // state.
        c.restoreDc(r.i32(8));
        break;
    case EmrSetWorldTransform:
        c.setWorldTransform(xform(r, 8));
        break;
    case EmrModifyWorldTransform:
        // The mode follows the matrix: six floats from offset 8 end at 32.
        c.modifyWorldTransform(xform(r, 8), int(r.u32(32)));
        break;
    case EmrSelectObject:
    case EmrSelectPalette: {
        // Palettes share the index space of pens, brushes and fonts, so both select records take
        // the same way.
        const quint32 index = r.u32(8);
        if (index & stockObjectFlag)
            c.selectStockObject(index & ~stockObjectFlag);
        else
            c.selectObject(index);
        break;
    }
    case EmrDeleteObject:
        c.deleteObject(r.u32(8));
        break;
    case EmrCreatePen:
        createPen(r, false);
        break;
    case EmrExtCreatePen:
        createPen(r, true);
        break;
    case EmrCreateBrushIndirect:
        createBrush(r.u32(8), r, false);
        break;
    case EmrCreateMonoBrush:
    case EmrCreateDibPatternBrushPt:
        createBrush(r.u32(8), r, true);
        break;
    case EmrExtCreateFontIndirectW:
        createFont(r);
        break;
    case EmrCreatePalette: {
        MetafileObject object;
        object.kind = MetafileObject::Kind::Palette;
        // Entries are four bytes from offset 16, the fourth of which is not used. A record of 48
        // bytes yields at most 8 of them, whatever count it states.
        const qsizetype count = qMin<qsizetype>(r.u16(14), (r.size() - 16) / 4);
        for (qsizetype i = 0; i < count; ++i)
            object.palette.append(qRgb(r.u8(16 + 4 * i), r.u8(17 + 4 * i), r.u8(18 + 4 * i)));
        c.setObject(r.u32(8), object);
        break;
    }
    case EmrEllipse:
        c.ellipse(rectl(r, 8));
        break;
    case EmrRectangle:
        c.rectangle(rectl(r, 8));
        break;
    case EmrRoundRect:
        c.roundRect(rectl(r, 8), QSizeF(r.i32(24), r.i32(28)));
        break;
    case EmrArc:
    case EmrChord:
    case EmrPie:
    case EmrArcTo: {
        // The four records share one layout: the ellipse's box, then the two points that set where
        // the arc starts and ends.
        const auto kind = type == EmrArc     ? MetafileCanvas::ArcKind::Arc
                          : type == EmrChord ? MetafileCanvas::ArcKind::Chord
                          : type == EmrPie   ? MetafileCanvas::ArcKind::Pie
                                             : MetafileCanvas::ArcKind::ArcTo;
        c.arc(kind, rectl(r, 8), pointl(r, 24), pointl(r, 32));
        break;
    }
    case EmrBeginPath:
        c.beginPath();
        break;
    case EmrEndPath:
        c.endPath();
        break;
    case EmrCloseFigure:
        c.closeFigure();
        break;
    case EmrFillPath:
        c.fillPath();
        break;
    case EmrStrokeAndFillPath:
        c.strokeAndFillPath();
        break;
    case EmrStrokePath:
        c.strokePath();
        break;
    case EmrSelectClipPath:
        c.selectClipPath(int(r.u32(8)));
        break;
    case EmrAbortPath:
        c.abortPath();
        break;
    case EmrExtSelectClipRgn: {
        const quint32 dataSize = r.u32(8);
        const int mode = int(r.u32(12));
        // Without a region, or with one cut off inside its 32-byte header, mode 5 lifts the clip
        // and the other modes leave it alone.
        if (dataSize == 0 || !r.has(16, 32)) {
            if (mode == 5)
                c.resetClip();
            break;
        }
        // The region's rectangles are in device units.
        const qsizetype count = qMin<qsizetype>(r.u32(24), (r.size() - 48) / 16);
        QRegion region;
        // The stop looks at the rectangles the region has after joining, which can be fewer than
        // those read, since QRegion merges neighbours.
        for (qsizetype i = 0; i < count && region.rectCount() < 4096; ++i) {
            const QRectF box = c.deviceToImage().mapRect(rectl(r, 48 + 16 * i));
            // Cutting the box to the range from -2 to 99998 keeps the conversion to int within
            // bounds. toAlignedRect rounds outwards, so pixels covered in part stay inside: 10.2
            // to 20.7 becomes 10 to 21.
            region += box.intersected(QRectF(-2, -2, 1e5, 1e5)).toAlignedRect();
        }
        c.combineClip(region, mode);
        break;
    }
    case EmrExtTextOutA:
        textOut(r, false);
        break;
    case EmrExtTextOutW:
        textOut(r, true);
        break;
    case EmrSmallTextOut:
        smallTextOut(r);
        break;
    case EmrBitBlt:
    case EmrStretchBlt:
    case EmrAlphaBlend:
    case EmrStretchDiBits:
    case EmrSetDiBitsToDevice:
        blit(type, r);
        break;
    default:
        break; // comments, colour management, and records not drawn
    }
}

} // namespace

Frame frame(const QByteArray& data)
{
    const MetafileBytes bytes(data);
    Frame result;
    // The 88 bytes reach to the end of the device's size in millimetres, the last header field
    // used here.
    if (bytes.u32(0) != EmrHeader || bytes.u32(40) != emfSignature || !bytes.has(0, 88))
        return result;
    const QRectF bounds = rectl(bytes, 8);
    const QRectF frame = rectl(bytes, 24); // hundredths of a millimetre
    const QSizeF device(bytes.i32(72), bytes.i32(76));
    const QSizeF millimetres(bytes.i32(80), bytes.i32(84));
    // Device pixels over millimetres give the resolution; a header without usable sizes is taken
    // as 96 pixels per inch, about 3.78 per millimetre.
    if (device.width() > 0 && device.height() > 0 && millimetres.width() > 0 &&
        millimetres.height() > 0)
        result.pixelsPerMm =
            QSizeF(device.width() / millimetres.width(), device.height() / millimetres.height());
    else
        result.pixelsPerMm = QSizeF(96 / 25.4, 96 / 25.4);
    const qreal ppmX = result.pixelsPerMm.width();
    const qreal ppmY = result.pixelsPerMm.height();
    // The frame rectangle is preferred over the bounds. At 10 pixels per millimetre a frame 2540
    // wide, which is one inch, covers 254 device pixels, while its natural width is 96 whatever
    // the device.
    if (frame.width() > 0 && frame.height() > 0) {
        result.deviceFrame = QRectF(frame.left() * ppmX / 100, frame.top() * ppmY / 100,
                                    frame.width() * ppmX / 100, frame.height() * ppmY / 100);
        result.naturalSize = frame.size() * (96 / 2540.0);
    } else if (bounds.width() > 0 && bounds.height() > 0) {
        // The bounds are already in device pixels, so the natural size goes by way of millimetres:
        // 254 pixels at 10 per millimetre are 25.4 mm, which gives 96.
        result.deviceFrame = bounds;
        result.naturalSize = QSizeF(bounds.width() / ppmX, bounds.height() / ppmY) * (96 / 25.4);
    }
    // play() divides by the device frame's width and height, so both must be above zero.
    result.valid = result.naturalSize.width() >= 0.5 && result.naturalSize.height() >= 0.5 &&
                   result.deviceFrame.width() > 0 && result.deviceFrame.height() > 0;
    return result;
}

void play(const QByteArray& data, const Frame& frame, QPainter& painter, QSize imageSize)
{
    if (!frame.valid)
        return;
    MetafileCanvas::Setup setup;
    setup.dialect = MetafileCanvas::Dialect::Emf;
    // The translation is applied first, then the scale. With a frame starting at 100 and 200 wide
    // on an image 400 wide, x = 150 moves to 50 and lands on 100.
    setup.deviceToImage =
        QTransform::fromTranslate(-frame.deviceFrame.left(), -frame.deviceFrame.top()) *
        QTransform::fromScale(imageSize.width() / frame.deviceFrame.width(),
                              imageSize.height() / frame.deviceFrame.height());
    setup.pixelsPerMm = frame.pixelsPerMm;
    MetafileCanvas canvas(&painter, setup, imageSize);
    Player player(canvas);
    const MetafileBytes bytes(data);
    // The walk starts at the header record itself, which record() passes over in its default case.
    qsizetype at = 0;
    while (bytes.has(at, 8)) {
        const quint32 type = bytes.u32(at);
        const quint32 size = bytes.u32(at + 4);
        // A size below 8 could not cover the record's own type and size, and 0 would keep the loop
        // in place for ever. A record running past the data ends the playback, and what was drawn
        // before it stays.
        if (size < 8 || size > bytes.size() - at || type == EmrEof)
            break;
        player.record(type, bytes.mid(at, size));
        at += size;
    }
}

} // namespace EmfPlayer
