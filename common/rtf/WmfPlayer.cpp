/*
 * Replays the records of a 16-bit Windows metafile as calls on a MetafileCanvas, which keeps the
 * drawing state, the object table and the pixel budget. frame() comes first: it checks the
 * headers, scans the records for window, mapping mode and font heights, and derives from them the
 * logical rectangle and the size in pixels. play() takes that result, scales the natural size to
 * the image and sends the records through a Player, whose record() picks the canvas call by
 * function number. If a file states neither usable bounds nor a window extent, frame() runs the
 * same playback into a QPicture and measures what was drawn. Parameters are read by byte offset,
 * and they mostly stand in the reverse order of the GDI call's arguments, so y comes before x.
 */
#include "WmfPlayer.h"

#include "MetafileBytes.h"
#include "MetafileCanvas.h"
#include "MetafileDib.h"
#include "MetafileText.h"

#include <QPicture>

#include <algorithm>
#include <cmath>

namespace WmfPlayer {

namespace {

// Record function numbers. The high byte is the nominal count of parameter words, which blit()
// uses to tell whether a bitmap follows: 0x0940 stands for 9 words.
enum Record : quint16 {
    MetaEof = 0x0000,
    MetaSaveDc = 0x001E,
    MetaCreatePalette = 0x00F7,
    MetaSetBkMode = 0x0102,
    MetaSetMapMode = 0x0103,
    MetaSetRop2 = 0x0104,
    MetaSetPolyFillMode = 0x0106,
    MetaSetTextCharExtra = 0x0108,
    MetaRestoreDc = 0x0127,
    MetaPaintRegion = 0x012B,
    MetaSelectClipRegion = 0x012C,
    MetaSelectObject = 0x012D,
    MetaSetTextAlign = 0x012E,
    MetaDibCreatePatternBrush = 0x0142,
    MetaDeleteObject = 0x01F0,
    MetaCreatePatternBrush = 0x01F9,
    MetaSetBkColor = 0x0201,
    MetaSetTextColor = 0x0209,
    MetaSetWindowOrg = 0x020B,
    MetaSetWindowExt = 0x020C,
    MetaSetViewportOrg = 0x020D,
    MetaSetViewportExt = 0x020E,
    MetaOffsetWindowOrg = 0x020F,
    MetaOffsetViewportOrg = 0x0211,
    MetaLineTo = 0x0213,
    MetaMoveTo = 0x0214,
    MetaOffsetClipRgn = 0x0220,
    MetaFillRegion = 0x0228,
    MetaCreatePenIndirect = 0x02FA,
    MetaCreateFontIndirect = 0x02FB,
    MetaCreateBrushIndirect = 0x02FC,
    MetaPolygon = 0x0324,
    MetaPolyline = 0x0325,
    MetaScaleWindowExt = 0x0410,
    MetaScaleViewportExt = 0x0412,
    MetaExcludeClipRect = 0x0415,
    MetaIntersectClipRect = 0x0416,
    MetaEllipse = 0x0418,
    MetaRectangle = 0x041B,
    MetaSetPixel = 0x041F,
    MetaTextOut = 0x0521,
    MetaPolyPolygon = 0x0538,
    MetaRoundRect = 0x061C,
    MetaPatBlt = 0x061D,
    MetaCreateRegion = 0x06FF,
    MetaArc = 0x0817,
    MetaPie = 0x081A,
    MetaChord = 0x0830,
    MetaBitBlt = 0x0922,
    MetaDibBitBlt = 0x0940,
    MetaExtTextOut = 0x0A32,
    MetaStretchBlt = 0x0B23,
    MetaDibStretchBlt = 0x0B41,
    MetaSetDibToDev = 0x0D33,
    MetaStretchDib = 0x0F43,
};

constexpr quint32 placeableKey = 0x9AC6CDD7;
// Pattern brushes are small tiles; larger ones are drawn as solid grey.
constexpr int maxPatternSide = 256;
// Without a placeable header the logical units of a metafile in one of the
// free mapping modes (RTF's \wmetafile8) are not written down. Writers use
// twips or hundredths of a millimetre; the one that puts the text nearest to
// the 12 points that formulas and drawings are set in is taken.
qreal unitsPerInchFromFonts(QList<int> heights)
{
    // With no font to judge by, twips are assumed.
    if (heights.isEmpty())
        return 1440;
    // The list is the function's own copy, so sorting leaves the caller's order alone. For an even
    // number of heights the upper of the two middle ones is taken.
    std::sort(heights.begin(), heights.end());
    const qreal median = heights.at(heights.size() / 2);
    // The logarithm makes twice too large count as much as half too small. A median of 240 is 12
    // points in twips but 6.8 in hundredths of a millimetre, so 1440 wins; 423 is 21 points in
    // twips but 12 in the other unit, so 2540 wins. Heights have to be positive here, which
    // frame() sees to.
    auto distance = [median](qreal unitsPerInch) {
        return qAbs(std::log(median * 72 / unitsPerInch / 12));
    };
    return distance(2540) < distance(1440) ? 2540 : 1440;
}

// What the headers say. The bounds are filled in only for a placeable file, and recordsStart is
// meaningful only when ok is set: 18 for a plain file, 40 behind a placeable header.
struct Header
{
    bool ok = false;
    bool placeable = false;
    QRectF bounds;
    int unitsPerInch = 1440;
    qsizetype recordsStart = 0;
};

// Reads the optional placeable header, then the standard one behind it. A placeable header
// followed by something else still returns ok as false.
Header readHeader(MetafileBytes bytes)
{
    Header header;
    qsizetype at = 0;
    if (bytes.u32(0) == placeableKey) {
        header.placeable = true;
        // The corners are kept as written, so width or height can be negative. frame() passes the
        // sign on in the window extent and takes absolute values for the size.
        const qreal left = bytes.i16(6);
        const qreal top = bytes.i16(8);
        const qreal right = bytes.i16(10);
        const qreal bottom = bytes.i16(12);
        header.bounds = QRectF(QPointF(left, top), QPointF(right, bottom));
        // Zero units per inch would make frame() divide by zero, so it counts as 1440.
        header.unitsPerInch = bytes.u16(14) ? bytes.u16(14) : 1440;
        at = 22;
    }
    const quint16 type = bytes.u16(at);
    const quint16 headerWords = bytes.u16(at + 2);
    // The standard header has type 1 or 2 and gives its own length as 9 words, which are the 18
    // bytes skipped below.
    if (!bytes.has(at, 18) || (type != 1 && type != 2) || headerWords != 9)
        return header;
    header.ok = true;
    header.recordsStart = at + 18;
    return header;
}

// Calls `visit(function, parameters)` for each whole record until the end
// record, a record that does not fit the data, or `visit` returns false.
template <typename Visit> void forEachRecord(MetafileBytes bytes, qsizetype start, Visit visit)
{
    qsizetype at = start;
    while (bytes.has(at, 6)) {
        // The size counts 16-bit words and includes the record's own 6 header bytes. It is widened
        // before doubling, because 0x80000000 words would wrap to 0 in 32 bits.
        const qint64 size = qint64(bytes.u32(at)) * 2;
        const quint16 function = bytes.u16(at + 4);
        // A size below 6 could not cover the record's header, and a size of 0 would keep the loop
        // on the same record forever.
        if (size < 6 || size > bytes.size() - at || function == MetaEof)
            return;
        if (!visit(function, bytes.mid(at + 6, size - 6)))
            return;
        at += size;
    }
}

// Turns a COLORREF into a colour. A high byte of 1 means the low 16 bits index the palette, and an
// index past its end gives black. Otherwise red is the lowest byte, so 0x000000FF is red.
QColor colorRef(quint32 value, const QList<QRgb>& palette)
{
    if ((value >> 24) == 1) {
        const quint32 index = value & 0xFFFF;
        return index < quint32(palette.size()) ? QColor::fromRgb(palette.at(index))
                                               : QColor(Qt::black);
    }
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

// Reads a point stored with y first, as the records with single points have it.
QPointF yx(MetafileBytes p, qsizetype at)
{
    return QPointF(p.i16(at + 2), p.i16(at));
}

// A rectangle stored bottom, right, top, left (the reverse of its fields).
QRectF reversedRect(MetafileBytes p, qsizetype at)
{
    return QRectF(QPointF(p.i16(at + 6), p.i16(at + 4)), QPointF(p.i16(at + 2), p.i16(at)));
}

// Reads points stored with x first, unlike yx(). The count is cut to the whole points the data
// still holds: with 10 bytes left, a count of 5 gives 2 points.
QPolygonF points(MetafileBytes p, qsizetype at, qsizetype count)
{
    count = qBound<qsizetype>(0, count, (p.size() - at) / 4);
    QPolygonF polygon;
    polygon.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        polygon.append(QPointF(p.i16(at + 4 * i), p.i16(at + 4 * i + 2)));
    return polygon;
}

// Translates one record at a time. It holds nothing but a reference to the canvas, which must
// outlive it; whatever one record leaves for the next is kept in the canvas.
class Player
{
public:
    explicit Player(MetafileCanvas& canvas) : m_canvas(canvas) {}
    void record(quint16 function, MetafileBytes p);

private:
    // Creation records carry no handle: later select and delete records name an object by its
    // slot. A creation must therefore add an object even when its bitmap is unusable, or the
    // numbers of later objects would shift.
    void create(const MetafileObject& object) { m_canvas.addObject(object); }
    MetafileObject pen(MetafileBytes p) const;
    MetafileObject font(MetafileBytes p) const;
    MetafileObject patternBrush(QImage pattern) const;
    QImage dib(MetafileBytes bytes, int colorUsage);
    QImage bitmap16(MetafileBytes bytes);
    void textOut(MetafileBytes p);
    void extTextOut(MetafileBytes p);
    void text(QPointF at, const QByteArray& bytes, const QList<qreal>& byteDx, int options,
              const QRectF& rect);
    void blit(quint16 function, MetafileBytes p);
    // Palette indices are resolved with the palette current at this moment, so a pen or brush
    // keeps the colour it had when it was created.
    QColor color(quint32 value) const { return colorRef(value, m_canvas.dc().palette); }

    MetafileCanvas& m_canvas;
};

MetafileObject Player::pen(MetafileBytes p) const
{
    MetafileObject object;
    object.kind = MetafileObject::Kind::Pen;
    object.pen.style = p.u16(0);
    // The width is stored as a point. Its y, at offset 4, is not used, which is why the colour
    // follows at 6.
    object.pen.width = p.i16(2);
    object.pen.color = color(p.u32(6));
    return object;
}

MetafileObject Player::font(MetafileBytes p) const
{
    MetafileObject object;
    object.kind = MetafileObject::Kind::Font;
    MetafileFont& font = object.font;
    font.height = p.i16(0);
    font.width = p.i16(2);
    font.escapement = p.i16(4);
    font.weight = p.i16(8);
    font.italic = p.u8(10);
    font.underline = p.u8(11);
    font.strikeOut = p.u8(12);
    font.charset = p.u8(13);
    // The face name is bytes in the font's own charset, so the charset has to be read before it.
    font.face = MetafileText::decodeFaceName(p.mid(18, 32).toByteArray(), font.charset);
    return object;
}

MetafileObject Player::patternBrush(QImage pattern) const
{
    MetafileObject object;
    object.kind = MetafileObject::Kind::Brush;
    // Both kinds of pattern arrive here as a decoded image, so one style serves for old bitmaps
    // and DIBs.
    object.brush.style = Gdi::BsDibPattern;
    object.brush.color = Qt::gray;
    // A null image measures 0 by 0 and passes this test, which leaves the brush with a null
    // pattern and its grey colour.
    if (pattern.width() <= maxPatternSide && pattern.height() <= maxPatternSide)
        object.brush.pattern = pattern;
    return object;
}

QImage Player::dib(MetafileBytes bytes, int colorUsage)
{
    MetafileDib::Source source =
        MetafileDib::packed(bytes, colorUsage == 1 ? MetafileDib::ColorUsage::PaletteIndices
                                                   : MetafileDib::ColorUsage::RgbColors);
    source.palette = m_canvas.dc().palette;
    // The size the header declares is charged to the canvas's pixel budget before decoding, so a
    // small record that declares a huge bitmap costs no memory once the budget refuses it.
    const QSize size = MetafileDib::declaredSize(source);
    if (!size.isValid() || !m_canvas.spendPixels(qint64(size.width()) * size.height()))
        return QImage();
    return MetafileDib::decode(source);
}

QImage Player::bitmap16(MetafileBytes bytes)
{
    // Width and height are signed words; a negative one counts as 0, so it cannot add to the
    // budget.
    const qint64 area = qint64(qMax<int>(bytes.i16(2), 0)) * qMax<int>(bytes.i16(4), 0);
    if (!m_canvas.spendPixels(area))
        return QImage();
    return MetafileDib::decodeBitmap16(bytes);
}

// Common end of both text records. byteDx has one entry for each byte of the string, not for each
// character, or is empty when the record gives no widths; decodeRun turns it into the advances of
// the decoded text.
void Player::text(QPointF at, const QByteArray& bytes, const QList<qreal>& byteDx, int options,
                  const QRectF& rect)
{
    const MetafileFont& font = m_canvas.dc().font;
    const MetafileText::Run run = MetafileText::decodeRun(
        bytes, font.charset, MetafileText::symbolTableFor(font.face), byteDx);
    m_canvas.text(at, run.text, run.advances, options, rect);
}

void Player::textOut(MetafileBytes p)
{
    // The stated length is cut to the bytes behind the count word, and to 0 when there are none.
    const qsizetype count = qMin<qsizetype>(p.u16(0), qMax<qsizetype>(p.size() - 2, 0));
    // The string is padded to a whole word and the position comes after it: 5 characters take 6
    // bytes, so y is at offset 8 and x at 10.
    const qsizetype padded = (count + 1) & ~qsizetype(1);
    text(yx(p, 2 + padded), p.mid(2, count).toByteArray(), {}, 0, QRectF());
}

void Player::extTextOut(MetafileBytes p)
{
    const QPointF at = yx(p, 0);
    const int options = p.u16(6);
    qsizetype offset = 8;
    QRectF rect;
    // The rectangle is in the record only when one of these flags is set. Without it the string
    // starts at 8 instead of 16, so reading the flags wrongly would shift everything behind them.
    if (options & (Gdi::EtoOpaque | Gdi::EtoClipped)) {
        // This rectangle is stored left, top, right, bottom, so reversedRect() does not fit it.
        rect = QRectF(QPointF(p.i16(8), p.i16(10)), QPointF(p.i16(12), p.i16(14)));
        offset = 16;
    }
    const qsizetype count = qMin<qsizetype>(p.u16(4), qMax<qsizetype>(p.size() - offset, 0));
    const QByteArray bytes = p.mid(offset, count).toByteArray();
    // The widths start on a word boundary after the string: without a rectangle, 5 bytes from
    // offset 8 put them at 14.
    const qsizetype dxAt = offset + ((count + 1) & ~qsizetype(1));
    QList<qreal> dx;
    // The widths are optional. They are taken only if there is one for every byte; a partial list
    // is ignored and the text gets no explicit advances.
    if (p.has(dxAt, 2 * count)) {
        dx.reserve(count);
        for (qsizetype i = 0; i < count; ++i)
            dx.append(p.i16(dxAt + 2 * i));
    }
    text(at, bytes, dx, options, rect);
}

void Player::blit(quint16 function, MetafileBytes p)
{
    const quint32 rop = p.u32(0);
    // The records without a source bitmap are three words shorter than the
    // function number says plus one reserved word.
    const bool noSource = (p.size() + 6) / 2 == qsizetype(function >> 8) + 3;
    // The reserved word lies between the source position and the destination, so only the
    // destination offsets move. For 0x0940 without a bitmap, 9 + 3 = 12 words make 24 bytes, 18 of
    // them parameters, and the height is at 10 instead of 8.
    const qsizetype shift = noSource ? 2 : 0;
    QRectF dest;
    QRectF source;
    QImage image;
    switch (function) {
    case MetaStretchDib:
        source = QRectF(p.i16(12), p.i16(10), p.i16(8), p.i16(6));
        dest = QRectF(p.i16(20), p.i16(18), p.i16(16), p.i16(14));
        // A positive height in the DIB header means bottom-up rows. For an image 100 high and a
        // source at y 10 with height 20, the top becomes 100 - 30 = 70. This needs the decoded
        // image, so it comes after dib().
        image = dib(p.mid(22), p.u16(4));
        // The source rectangle of a bottom-up bitmap counts from its last row.
        if (!image.isNull() && p.i32(22 + 8) > 0)
            source.moveTop(image.height() - source.bottom());
        break;
    case MetaSetDibToDev:
        source = QRectF(p.i16(8), p.i16(6), p.i16(12), p.i16(10));
        dest = QRectF(p.i16(16), p.i16(14), p.i16(12), p.i16(10));
        image = dib(p.mid(18), p.u16(0));
        break;
    case MetaDibStretchBlt:
    case MetaStretchBlt:
        source = QRectF(p.i16(10), p.i16(8), p.i16(6), p.i16(4));
        dest = QRectF(p.i16(18 + shift), p.i16(16 + shift), p.i16(14 + shift), p.i16(12 + shift));
        // The older record carries a Bitmap16, the other a DIB. The DIB form has no colour usage
        // field, so its colour table is read as RGB.
        if (!noSource)
            image = function == MetaStretchBlt ? bitmap16(p.mid(20)) : dib(p.mid(20), 0);
        break;
    case MetaDibBitBlt:
    case MetaBitBlt:
        dest = QRectF(p.i16(14 + shift), p.i16(12 + shift), p.i16(10 + shift), p.i16(8 + shift));
        // This record does not stretch: it stores one size, and the source borrows it from the
        // destination, which has to be set first.
        source = QRectF(p.i16(6), p.i16(4), dest.width(), dest.height());
        if (!noSource)
            image = function == MetaBitBlt ? bitmap16(p.mid(16)) : dib(p.mid(16), 0);
        break;
    case MetaPatBlt:
        // A pattern fill has its own layout and no source in any case, so it returns before the
        // choice below.
        m_canvas.patBlt(QRectF(p.i16(10), p.i16(8), p.i16(6), p.i16(4)), rop);
        return;
    default:
        return;
    }
    // Without a source only the brush and the destination can take part. A bitmap that is present
    // but could not be decoded still goes to bitmap(), as a null image.
    if (noSource)
        m_canvas.patBlt(dest, rop);
    else
        m_canvas.bitmap(dest, image, source, rop);
}

// Carries out one record. Plain attributes are written straight into the canvas's state, while
// mapping, clipping and objects go through its methods. Unknown functions are ignored, so playback
// goes on after them.
void Player::record(quint16 function, MetafileBytes p)
{
    MetafileCanvas& c = m_canvas;
    // Fetched anew for each record; the save and restore cases do not touch it after their call.
    MetafileDcState& dc = c.dc();
    switch (function) {
    case MetaSaveDc:
        c.saveDc();
        break;
    case MetaRestoreDc:
        c.restoreDc(p.i16(0));
        break;
    case MetaSetBkMode:
        dc.bkMode = p.u16(0);
        break;
    case MetaSetMapMode:
        c.setMapMode(p.u16(0));
        break;
    case MetaSetRop2:
        dc.rop2 = p.u16(0);
        break;
    case MetaSetPolyFillMode:
        dc.polyFillMode = p.u16(0);
        break;
    case MetaSetTextCharExtra:
        dc.charExtra = p.i16(0);
        break;
    case MetaSetTextAlign:
        dc.textAlign = p.u16(0);
        break;
    case MetaSetBkColor:
        dc.bkColor = color(p.u32(0));
        break;
    case MetaSetTextColor:
        dc.textColor = color(p.u32(0));
        break;
    case MetaSetWindowOrg:
        c.setWindowOrg(yx(p, 0));
        break;
    case MetaSetWindowExt:
        // Extents are stored height first, so the width is the second word.
        c.setWindowExt(QSizeF(p.i16(2), p.i16(0)));
        break;
    case MetaSetViewportOrg:
        c.setViewportOrg(yx(p, 0));
        break;
    case MetaSetViewportExt:
        c.setViewportExt(QSizeF(p.i16(2), p.i16(0)));
        break;
    case MetaOffsetWindowOrg:
        // An offset is added to the current origin and set through the same call as an absolute
        // one.
        c.setWindowOrg(dc.windowOrg + yx(p, 0));
        break;
    case MetaOffsetViewportOrg:
        c.setViewportOrg(dc.viewportOrg + yx(p, 0));
        break;
    case MetaScaleWindowExt:
    case MetaScaleViewportExt: {
        // The words are y denominator, y numerator, x denominator, x numerator. A zero denominator
        // drops the whole record, both axes included. An extent 1000 wide with x numerator 1 and
        // denominator 2 becomes 500.
        const qreal yDenominator = p.i16(0);
        const qreal xDenominator = p.i16(4);
        if (yDenominator == 0 || xDenominator == 0)
            break;
        const QSizeF scale(p.i16(6) / xDenominator, p.i16(2) / yDenominator);
        if (function == MetaScaleWindowExt)
            c.setWindowExt(QSizeF(dc.windowExt.width() * scale.width(),
                                  dc.windowExt.height() * scale.height()));
        else
            c.setViewportExt(QSizeF(dc.viewportExt.width() * scale.width(),
                                    dc.viewportExt.height() * scale.height()));
        break;
    }
    case MetaCreatePenIndirect:
        create(pen(p));
        break;
    case MetaCreateBrushIndirect: {
        MetafileObject object;
        object.kind = MetafileObject::Kind::Brush;
        object.brush.style = p.u16(0);
        object.brush.color = color(p.u32(2));
        object.brush.hatch = p.u16(6);
        create(object);
        break;
    }
    case MetaCreateFontIndirect:
        create(font(p));
        break;
    case MetaCreatePalette: {
        MetafileObject object;
        object.kind = MetafileObject::Kind::Palette;
        // Entries are 4 bytes each from offset 4: red, green, blue and a flag byte that is not
        // used. The count is cut to the entries present, and too short a record gives an empty
        // palette.
        const qsizetype count = qMin<qsizetype>(p.u16(2), (p.size() - 4) / 4);
        for (qsizetype i = 0; i < count; ++i)
            object.palette.append(qRgb(p.u8(4 + 4 * i), p.u8(5 + 4 * i), p.u8(6 + 4 * i)));
        create(object);
        break;
    }
    case MetaDibCreatePatternBrush: {
        // Style BS_PATTERN carries a Bitmap16, the others a DIB.
        const bool oldBitmap = p.u16(0) == Gdi::BsPattern;
        const MetafileBytes bytes = p.mid(4);
        // The size is checked in the raw header, so a pattern too large to be used is neither
        // decoded nor charged to the pixel budget. A DIB's height is negative for top-down rows,
        // and it is widened first because the lowest 32-bit value has no positive counterpart.
        const bool small =
            oldBitmap
                ? bytes.i16(2) <= maxPatternSide && bytes.i16(4) <= maxPatternSide
                : bytes.i32(4) <= maxPatternSide && qAbs(qint64(bytes.i32(8))) <= maxPatternSide;
        create(patternBrush(!small      ? QImage()
                            : oldBitmap ? bitmap16(bytes)
                                        : dib(bytes, p.u16(2))));
        break;
    }
    case MetaCreatePatternBrush: {
        // A Bitmap16 header, 18 reserved bytes, then the pattern's rows.
        QByteArray bytes = p.mid(0, 10).toByteArray() + p.mid(28).toByteArray();
        const MetafileBytes view(bytes);
        const bool small = view.i16(2) <= maxPatternSide && view.i16(4) <= maxPatternSide;
        create(patternBrush(small ? bitmap16(view) : QImage()));
        break;
    }
    case MetaCreateRegion: {
        MetafileObject object;
        object.kind = MetafileObject::Kind::Region;
        // Only the region's bounding rectangle is kept, stored left, top, right, bottom. The scan
        // lines behind it are not read, so a region of another shape acts as its box.
        object.region = QRectF(QPointF(p.i16(14), p.i16(16)), QPointF(p.i16(18), p.i16(20)));
        create(object);
        break;
    }
    case MetaSelectObject:
        c.selectObject(p.u16(0));
        break;
    case MetaDeleteObject:
        c.deleteObject(p.u16(0));
        break;
    case MetaSelectClipRegion: {
        const MetafileObject* region = c.object(p.u16(0));
        // A slot that is empty or holds another kind of object removes the clipping instead of
        // leaving the old one in force.
        if (region && region->kind == MetafileObject::Kind::Region)
            c.setClipRect(region->region);
        else
            c.resetClip();
        break;
    }
    case MetaFillRegion:
    case MetaPaintRegion: {
        const MetafileObject* region = c.object(p.u16(0));
        const MetafileObject* brush = function == MetaFillRegion ? c.object(p.u16(2)) : nullptr;
        if (!region || region->kind != MetafileObject::Kind::Region)
            break;
        // Filling names its own brush, painting uses the selected one. A fill whose second slot
        // holds no brush draws nothing.
        if (brush && brush->kind == MetafileObject::Kind::Brush)
            c.fillRect(region->region, c.qtBrush(brush->brush));
        else if (function == MetaPaintRegion)
            c.fillRect(region->region, c.qtBrush(dc.brush));
        break;
    }
    case MetaIntersectClipRect:
        c.intersectClip(reversedRect(p, 0));
        break;
    case MetaExcludeClipRect:
        c.excludeClip(reversedRect(p, 0));
        break;
    case MetaOffsetClipRgn:
        c.offsetClip(yx(p, 0));
        break;
    case MetaMoveTo:
        c.moveTo(yx(p, 0));
        break;
    case MetaLineTo:
        c.lineTo(yx(p, 0));
        break;
    case MetaPolyline:
        c.polyline(points(p, 2, p.u16(0)));
        break;
    case MetaPolygon:
        c.polygon(points(p, 2, p.u16(0)));
        break;
    case MetaPolyPolygon: {
        // The point counts of all polygons come first, then their points in one run. Two polygons
        // put the first point at 2 + 4 = 6, and if the first has 3 points, the second starts at
        // 18.
        const qsizetype count = qMin<qsizetype>(p.u16(0), (p.size() - 2) / 2);
        QList<QPolygonF> polygons;
        qsizetype at = 2 + 2 * count;
        for (qsizetype i = 0; i < count && at < p.size(); ++i) {
            const QPolygonF polygon = points(p, at, p.u16(2 + 2 * i));
            at += 4 * polygon.size();
            polygons.append(polygon);
        }
        // Passed on in one call, because the fill mode decides over all outlines together whether
        // an inner one is a hole.
        c.polyPolygon(polygons);
        break;
    }
    case MetaRectangle:
        c.rectangle(reversedRect(p, 0));
        break;
    case MetaEllipse:
        c.ellipse(reversedRect(p, 0));
        break;
    case MetaRoundRect:
        // The corner ellipse comes before the rectangle, height first.
        c.roundRect(reversedRect(p, 4), QSizeF(p.i16(2), p.i16(0)));
        break;
    case MetaArc:
    case MetaPie:
    case MetaChord: {
        const auto kind = function == MetaArc   ? MetafileCanvas::ArcKind::Arc
                          : function == MetaPie ? MetafileCanvas::ArcKind::Pie
                                                : MetafileCanvas::ArcKind::Chord;
        // The end point is stored first, then the start point, then the rectangle. Swapping the
        // two points would draw the other part of the ellipse.
        c.arc(kind, reversedRect(p, 8), yx(p, 4), yx(p, 0));
        break;
    }
    case MetaSetPixel:
        c.setPixel(yx(p, 4), color(p.u32(0)));
        break;
    case MetaTextOut:
        textOut(p);
        break;
    case MetaExtTextOut:
        extTextOut(p);
        break;
    case MetaStretchDib:
    case MetaSetDibToDev:
    case MetaDibStretchBlt:
    case MetaStretchBlt:
    case MetaDibBitBlt:
    case MetaBitBlt:
    case MetaPatBlt:
        blit(function, p);
        break;
    default:
        break; // records without a drawing of their own, or unknown
    }
}

// Describes a canvas whose window is the frame's logical rectangle and whose viewport has the size
// `device`. The frame's mapMode is not handed over: it served to find the natural size, and
// playback meets the mapping records again by itself.
MetafileCanvas::Setup setupFor(const Frame& frame, QSizeF device, const QTransform& deviceToImage)
{
    MetafileCanvas::Setup setup;
    setup.dialect = MetafileCanvas::Dialect::Wmf;
    setup.deviceToImage = deviceToImage;
    setup.windowOrg = frame.windowOrg;
    setup.windowExt = frame.windowExt;
    setup.viewportExt = device;
    setup.mapMode = Gdi::MmText;
    return setup;
}

// Used for measuring and for drawing, so both see the same records. The visitor never stops early;
// playback ends with the end record, a record that does not fit, or the data.
void playRecords(const QByteArray& data, qsizetype start, MetafileCanvas& canvas)
{
    Player player(canvas);
    forEachRecord(MetafileBytes(data), start, [&](quint16 function, MetafileBytes parameters) {
        player.record(function, parameters);
        return true;
    });
}

} // namespace

Frame frame(const QByteArray& data)
{
    const MetafileBytes bytes(data);
    const Header header = readHeader(bytes);
    Frame result;
    if (!header.ok)
        return result;
    // Set before anything can fail further down, so a frame that is not valid may still carry it;
    // callers have to go by `valid`.
    result.recordsStart = header.recordsStart;
    bool hasOrigin = false;
    bool hasExtent = false;
    QList<int> fontHeights;
    forEachRecord(bytes, header.recordsStart, [&](quint16 function, MetafileBytes p) {
        // A height of 0 asks for a default size and says nothing about units. Negative heights are
        // valid in GDI, hence the absolute value. The limit of 1000 bounds the list that is sorted
        // later.
        if (function == MetaCreateFontIndirect && p.i16(0) != 0 && fontHeights.size() < 1000)
            fontHeights.append(qAbs(int(p.i16(0))));
        // The first mode other than 1 is kept, and later changes do not replace it.
        if (function == MetaSetMapMode && result.mapMode == 1)
            result.mapMode = p.u16(0);
        if (function == MetaSetWindowOrg && !hasOrigin) {
            result.windowOrg = yx(p, 0);
            hasOrigin = true;
        }
        // Only the first extent with both sides nonzero counts; an empty one is passed over in the
        // hope of a later one.
        if (function == MetaSetWindowExt && !hasExtent && p.i16(0) != 0 && p.i16(2) != 0) {
            result.windowExt = QSizeF(p.i16(2), p.i16(0));
            hasExtent = true;
        }
        // With a placeable header the scan can stop once origin and extent are known. Without one
        // it runs to the end, since the mapping mode and the fonts decide the unit and may come
        // later.
        return !(header.placeable && hasOrigin && hasExtent);
    });

    // Usable bounds in the placeable header take precedence over the window records. At 1440 units
    // per inch, a width of 2880 gives 2880 * 96 / 1440 = 192 pixels.
    if (header.placeable && header.bounds.width() != 0 && header.bounds.height() != 0) {
        result.windowOrg = header.bounds.topLeft();
        result.windowExt = header.bounds.size();
        result.naturalSize =
            QSizeF(qAbs(result.windowExt.width()), qAbs(result.windowExt.height())) *
            (96.0 / header.unitsPerInch);
    } else if (hasExtent) {
        // Millimetres per logical unit, indexed by mapping mode; modes 2 to 6 have a fixed unit.
        // In mode 3, 2540 units are 25.4 mm and so 96 pixels. The other modes fall back on the
        // font heights.
        const qreal millimetres[] = {0, 0, 0.1, 0.01, 0.254, 0.0254, 25.4 / 1440};
        const qreal perUnit = result.mapMode >= 2 && result.mapMode <= 6
                                  ? millimetres[result.mapMode] / 25.4 * 96
                                  : 96.0 / unitsPerInchFromFonts(fontHeights);
        result.naturalSize =
            QSizeF(qAbs(result.windowExt.width()), qAbs(result.windowExt.height())) * perUnit;
    } else {
        // Neither header nor window: the drawing's own bounds, in pixels.
        QPicture picture;
        QPainter painter(&picture);
        Frame identity = result;
        identity.windowOrg = QPointF();
        // Window and viewport are both 1 by 1, so one logical unit is recorded as one pixel as
        // long as no record changes the mapping.
        identity.windowExt = QSizeF(1, 1);
        MetafileCanvas canvas(&painter, setupFor(identity, QSizeF(1, 1), QTransform()),
                              QSize(MetafileDib::maxSide, MetafileDib::maxSide));
        playRecords(data, header.recordsStart, canvas);
        // The picture is complete only when its painter has ended, so the bounds are read after
        // this.
        painter.end();
        const QRect bounds = picture.boundingRect();
        // Nothing was drawn, so there is no size to derive and the frame stays invalid.
        if (bounds.isEmpty())
            return result;
        result.windowOrg = bounds.topLeft();
        result.windowExt = bounds.size();
        result.naturalSize = bounds.size();
    }
    // Less than half a pixel either way is no usable picture. This also keeps zero out of the
    // divisions in play().
    result.valid = result.naturalSize.width() >= 0.5 && result.naturalSize.height() >= 0.5;
    return result;
}

void play(const QByteArray& data, const Frame& frame, QPainter& painter, QSize imageSize)
{
    if (!frame.valid)
        return;
    // The viewport is the picture at its own size; the image may be larger
    // or smaller.
    const QSizeF device = frame.naturalSize;
    // The records are mapped to the natural size first and then scaled as a whole: a picture of
    // 200 by 100 in an image of 400 by 200 gets a factor of 2. The axes are independent, so an
    // image of other proportions stretches it.
    const QTransform deviceToImage = QTransform::fromScale(imageSize.width() / device.width(),
                                                           imageSize.height() / device.height());
    MetafileCanvas canvas(&painter, setupFor(frame, device, deviceToImage), imageSize);
    playRecords(data, frame.recordsStart, canvas);
}

} // namespace WmfPlayer
