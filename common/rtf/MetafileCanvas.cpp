/*
 * Turns GDI drawing calls into QPainter output. Shapes arrive in the metafile's logical units, are
 * built as painter paths, mapped to image pixels by one combined matrix and painted with the pen,
 * brush, raster operation and clip of the current drawing state. That state can be saved and
 * restored as a whole, while the object tables, the path being gathered and the budgets live
 * outside it. While a path is open, shapes are collected instead of painted, until a fill, stroke
 * or clip call uses them up. Changes to the mapping rebuild the matrix at once; changes to the
 * clip only set a flag, and the painter catches up before the next painting. Painting is paid for
 * from a work budget, and is skipped once that runs out.
 */
#include "MetafileCanvas.h"

#include "PathClipping.h"

#include <QtMath>

namespace {

constexpr int maxSavedStates = 4096;
// A clip change in excludeClip or combineClip that would need more rectangles than this is
// dropped, and the clip in force stays.
constexpr int maxClipRects = 4096;
// A longer path handed to selectClipPath is thrown away and leaves the clip as it was.
constexpr int maxClipPathElements = 10000;
// Above this many dashes along a stroke, a dashed pen draws solid: the
// dashes could not be told apart, and stroking them would take long.
constexpr qreal maxDashes = 20000;
// Paths overflowing the image by more than its size (and at least this
// many pixels) are cut before they are painted: at the pen's reach, or for
// a dashed pen this far out, so that the dashes that show stay in step.
constexpr qreal overflowKept = 256;
constexpr qreal dashedBeyond = 8192;
// The painting budget: this many times the image's pixels, and at least
// `minWork`, enough for every picture a question shows while a hostile one
// stays within a blink.
constexpr qreal workPerPixel = 64;
constexpr qreal minWork = 4 * 1024 * 1024;
// Each pen width of a dashed line's length costs as much as painting this
// many pixels: every dash is a figure of its own to the rasterizer.
constexpr qreal workPerDash = 256;

// Catches NaN, infinities and huge entries, such as those left by a division by zero or a far-away
// origin. A singular matrix still passes, so callers ask isInvertible() as well.
bool finiteAndSane(const QTransform& t)
{
    const qreal values[] = {t.m11(), t.m12(), t.m13(), t.m21(), t.m22(),
                            t.m23(), t.m31(), t.m32(), t.m33()};
    for (qreal v : values) {
        if (!qIsFinite(v) || qAbs(v) > 1e9)
            return false;
    }
    return true;
}

// A rectangle in image pixels, cut to the image (and a margin) before it
// becomes integers, so that far-away coordinates cannot overflow.
QRect imageRect(const QRectF& rect, QSize imageSize)
{
    // The margin is two pixels on each side: an image of 640 by 480 gives bounds from -2 to 642
    // and from -2 to 482. Rounding then goes outwards, so 10.2 to 20.7 becomes 10 to 21.
    const QRectF bounds(-2, -2, imageSize.width() + 4, imageSize.height() + 4);
    return rect.intersected(bounds).toAlignedRect();
}

// The size of one logical unit in the modes with a fixed physical scale; a twip, 1/1440 inch, is
// about 0.0176 mm. The 0 for any other mode would make the matrix singular, which updateMapping
// reports as unusable.
qreal millimetresPerUnit(int mapMode)
{
    switch (mapMode) {
    case Gdi::MmLoMetric:
        return 0.1;
    case Gdi::MmHiMetric:
        return 0.01;
    case Gdi::MmLoEnglish:
        return 0.254;
    case Gdi::MmHiEnglish:
        return 0.0254;
    case Gdi::MmTwips:
        return 25.4 / 1440;
    default:
        return 0;
    }
}

} // namespace

MetafileCanvas::MetafileCanvas(QPainter* painter, const Setup& setup, QSize imageSize)
    : m_painter(painter), m_setup(setup), m_imageSize(imageSize)
{
    m_dc.mapMode = setup.mapMode;
    m_dc.windowOrg = setup.windowOrg;
    m_dc.windowExt = setup.windowExt;
    m_dc.viewportExt = setup.viewportExt;
    m_painter->setRenderHint(QPainter::Antialiasing);
    m_painter->setRenderHint(QPainter::SmoothPixmapTransform);
    m_painter->setRenderHint(QPainter::TextAntialiasing);
    // Computed in floating point, so a large image cannot overflow it. An image of 640 by 480 gets
    // 19,660,800 units; below 65,536 pixels the minimum is the larger value.
    m_workBudget = qMax(minWork, workPerPixel * imageSize.width() * imageSize.height());
    // Has to follow the assignments to m_dc above, as the matrix is computed from them.
    updateMapping();
}

// --- states -----------------------------------------------------------------

void MetafileCanvas::saveDc()
{
    if (m_saved.size() < maxSavedStates)
        m_saved.append(m_dc);
}

void MetafileCanvas::restoreDc(int which)
{
    // Negative: relative to the newest saved state; positive: the n-th one.
    const qsizetype count = m_saved.size();
    // With three saved states, -1 gives index 2 and -3 gives index 0, while 1 gives index 0 and 3
    // gives index 2. Zero, -4 and 4 name no state and are ignored.
    const qsizetype index = which < 0 ? count + which : qsizetype(which) - 1;
    if (which == 0 || index < 0 || index >= count)
        return;
    m_dc = m_saved.at(index);
    // Drops the restored state along with those saved after it, so each can be restored once. The
    // copy above must come first.
    m_saved.resize(index);
    // The painter still holds the clip of the state just left, and the matrix still belongs to its
    // mapping; both have to be renewed.
    m_clipDirty = true;
    updateMapping();
}

// --- objects ----------------------------------------------------------------

int MetafileCanvas::addObject(const MetafileObject& object)
{
    // The index returned is the one later records use to name the object, so the order of
    // allocation matters: a slot freed by deleteObject is reused before the table grows. After
    // objects 0, 1 and 2, deleting 1 makes the next object number 1 again.
    int index;
    if (!m_wmfFree.empty()) {
        index = *m_wmfFree.begin();
        m_wmfFree.erase(m_wmfFree.begin());
        m_wmfObjects[size_t(index)] = object;
    } else if (m_wmfObjects.size() < size_t(maxObjects)) {
        index = int(m_wmfObjects.size());
        m_wmfObjects.push_back(object);
    } else {
        // The table is full; the object is not stored and existing ones keep their numbers.
        return -1;
    }
    return index;
}

// Here the caller chooses the number, and an object already stored under it is replaced. Numbers
// from maxObjects up are ignored, which bounds the table.
void MetafileCanvas::setObject(quint32 index, const MetafileObject& object)
{
    if (index < quint32(maxObjects))
        m_emfObjects.insert(index, object);
}

// The pointer leads into the object tables, so it must not be kept across a call that adds,
// replaces or deletes objects. Unknown numbers and emptied slots give nullptr.
const MetafileObject* MetafileCanvas::object(quint32 index) const
{
    if (m_setup.dialect == Dialect::Emf) {
        const auto found = m_emfObjects.constFind(index);
        return found == m_emfObjects.constEnd() ? nullptr : &found.value();
    }
    if (index >= m_wmfObjects.size() || m_wmfObjects[index].kind == MetafileObject::Kind::Empty)
        return nullptr;
    return &m_wmfObjects[index];
}

void MetafileCanvas::selectObject(quint32 index)
{
    const MetafileObject* selected = object(index);
    if (!selected)
        return;
    // The object's values are copied into the drawing state, so deleting or replacing the object
    // afterwards does not change what is selected. A region is not kept as such: its rectangle
    // replaces the clip, mapped by the matrix of this moment.
    switch (selected->kind) {
    case MetafileObject::Kind::Pen:
        m_dc.pen = selected->pen;
        break;
    case MetafileObject::Kind::Brush:
        m_dc.brush = selected->brush;
        break;
    case MetafileObject::Kind::Font:
        m_dc.font = selected->font;
        break;
    case MetafileObject::Kind::Palette:
        m_dc.palette = selected->palette;
        break;
    case MetafileObject::Kind::Region:
        setClipRect(selected->region);
        break;
    default:
        break;
    }
}

// Stock objects have fixed numbers and no entry in the tables. The numbers 9, 15 and those above
// 19 change nothing here. The pens have width 0, which qtPen raises to its minimum.
void MetafileCanvas::selectStockObject(quint32 stock)
{
    static const QRgb brushes[] = {0xFFFFFFFF, 0xFFC0C0C0, 0xFF808080, 0xFF404040, 0xFF000000};
    if (stock <= 4) {
        m_dc.brush = MetafileBrush{Gdi::BsSolid, QColor::fromRgb(brushes[stock]), 0, QImage()};
    } else if (stock == 5) {
        m_dc.brush = MetafileBrush{Gdi::BsNull, Qt::white, 0, QImage()};
    } else if (stock == 6 || stock == 7 || stock == 19) {
        m_dc.pen = MetafilePen{Gdi::PsSolid, 0, stock == 6 ? Qt::white : Qt::black};
    } else if (stock == 8) {
        m_dc.pen = MetafilePen{Gdi::PsNull, 0, Qt::black};
    } else if (stock >= 10 && stock <= 17 && stock != 15) {
        m_dc.font = MetafileFont();
    } else if (stock == 18) {
        m_dc.brush = MetafileBrush();
    }
}

void MetafileCanvas::deleteObject(quint32 index)
{
    if (m_setup.dialect == Dialect::Emf) {
        m_emfObjects.remove(index);
        return;
    }
    // The test for an empty slot keeps a second deletion from touching the free list again.
    if (index < m_wmfObjects.size() && m_wmfObjects[index].kind != MetafileObject::Kind::Empty) {
        m_wmfObjects[index] = MetafileObject();
        m_wmfFree.insert(int(index));
    }
}

// --- mapping ----------------------------------------------------------------

void MetafileCanvas::setMapMode(int mode)
{
    if (mode < Gdi::MmText || mode > Gdi::MmAnisotropic)
        return;
    m_dc.mapMode = mode;
    updateMapping();
}

void MetafileCanvas::setWindowOrg(QPointF origin)
{
    // An origin is not checked here: if it pushes the matrix out of range, updateMapping marks the
    // mapping unusable until a later change mends it.
    m_dc.windowOrg = origin;
    updateMapping();
}

void MetafileCanvas::setWindowExt(QSizeF extent)
{
    // Zero extents are refused, as by GDI.
    if (extent.width() == 0 || extent.height() == 0)
        return;
    // updateMapping divides by this extent, so a zero must not get this far.
    m_dc.windowExt = extent;
    updateMapping();
}

void MetafileCanvas::setViewportOrg(QPointF origin)
{
    m_dc.viewportOrg = origin;
    updateMapping();
}

void MetafileCanvas::setViewportExt(QSizeF extent)
{
    // A zero here would flatten an axis in the modes that use the viewport and leave a matrix
    // without an inverse.
    if (extent.width() == 0 || extent.height() == 0)
        return;
    m_dc.viewportExt = extent;
    updateMapping();
}

void MetafileCanvas::setWorldTransform(const QTransform& transform)
{
    // A refused transform leaves the previous one in force.
    if (!finiteAndSane(transform) || !transform.isInvertible())
        return;
    m_dc.world = transform;
    updateMapping();
}

// In Qt's matrix product the left factor acts first, so mode 2 applies the new transform before
// the present one and mode 3 after it. With a world that doubles and a new shift of 10, x = 1 goes
// to 22 in mode 2 and to 12 in mode 3. The product passes the same checks as a transform set
// directly.
void MetafileCanvas::modifyWorldTransform(const QTransform& transform, int mode)
{
    switch (mode) {
    case 1:
        setWorldTransform(QTransform());
        break;
    case 2:
        setWorldTransform(transform * m_dc.world);
        break;
    case 3:
        setWorldTransform(m_dc.world * transform);
        break;
    case 4:
        setWorldTransform(transform);
        break;
    default:
        break;
    }
}

// Rebuilds the matrix from logical units to image pixels. It must run after each change to the map
// mode, an origin, an extent or the world transform, since drawing uses only the stored result.
void MetafileCanvas::updateMapping()
{
    int mode = m_dc.mapMode;
    // A 16-bit metafile is played into a destination rectangle: its window
    // always maps onto the viewport, whatever mode it names.
    if (m_setup.dialect == Dialect::Wmf && mode == Gdi::MmText)
        mode = Gdi::MmAnisotropic;
    qreal sx = 1;
    qreal sy = 1;
    if (mode == Gdi::MmIsotropic || mode == Gdi::MmAnisotropic) {
        sx = m_dc.viewportExt.width() / m_dc.windowExt.width();
        sy = m_dc.viewportExt.height() / m_dc.windowExt.height();
        if (mode == Gdi::MmIsotropic) {
            // Both axes take the smaller scale but keep their own direction: scales of 2 and -1
            // become 1 and -1.
            const qreal s = qMin(qAbs(sx), qAbs(sy));
            sx = sx < 0 ? -s : s;
            sy = sy < 0 ? -s : s;
        }
    } else if (mode != Gdi::MmText) {
        const qreal mm = millimetresPerUnit(mode);
        sx = mm * m_setup.pixelsPerMm.width();
        // Logical y points up in these modes, hence the minus. With 0.1 mm units and 4 pixels per
        // mm the scales are 0.4 and -0.4, so 100 units up is 40 device pixels up.
        sy = -mm * m_setup.pixelsPerMm.height();
    }
    // The shift puts the window origin on the viewport origin: with scale 2, window origin 50 and
    // viewport origin 10 it is -90, and x = 50 lands on 100 - 90 = 10.
    const QTransform page(sx, 0, 0, sy, m_dc.viewportOrg.x() - m_dc.windowOrg.x() * sx,
                          m_dc.viewportOrg.y() - m_dc.windowOrg.y() * sy);
    m_toImage = m_dc.world * page * m_setup.deviceToImage;
    // While this is false, painting and the clip calls that take a rectangle do nothing.
    m_mappingUsable = finiteAndSane(m_toImage) && m_toImage.isInvertible();
}

// The side of a reference device pixel in image pixels, averaged over both axes through the area:
// scales of 2 and 8 give 4.
qreal MetafileCanvas::deviceScale() const
{
    return qSqrt(qAbs(m_setup.deviceToImage.determinant()));
}

// --- pens and brushes -------------------------------------------------------

QPen MetafileCanvas::qtPen() const
{
    // Paths reach the painter in image pixels, so the width is converted to them as well. The
    // style packs three fields: the low four bits hold the line pattern, 0x0F00 the cap and 0xF000
    // the join, so 0x2200 asks for a flat cap and a miter join.
    const MetafilePen& logical = m_dc.pen;
    const int style = logical.style & 0xF;
    if (style == Gdi::PsNull)
        return QPen(Qt::NoPen);
    const qreal minimum = qMax<qreal>(1.0, deviceScale());
    const qreal lineScale = qSqrt(qAbs(m_toImage.determinant()));
    const qreal diagonal = qHypot(m_imageSize.width(), m_imageSize.height());
    // A line is at least one image pixel or one device pixel wide, whichever is more: width 3 at
    // scale 0.2 would be 0.6 and becomes 1. The inner qMax keeps the upper bound from falling
    // below the lower one, which qBound requires.
    const qreal width =
        qBound(minimum, qAbs(qreal(logical.width)) * lineScale, qMax(minimum, 4 * diagonal));
    QPen pen(logical.color, width);
    switch (style) {
    case Gdi::PsDash:
        pen.setStyle(Qt::DashLine);
        break;
    case Gdi::PsDot:
        pen.setStyle(Qt::DotLine);
        break;
    case Gdi::PsDashDot:
        pen.setStyle(Qt::DashDotLine);
        break;
    case Gdi::PsDashDotDot:
        pen.setStyle(Qt::DashDotDotLine);
        break;
    // Other patterns keep the solid line the pen was created with.
    default:
        break;
    }
    switch (logical.style & 0x0F00) {
    case 0x100:
        pen.setCapStyle(Qt::SquareCap);
        break;
    case 0x200:
        pen.setCapStyle(Qt::FlatCap);
        break;
    default:
        pen.setCapStyle(Qt::RoundCap);
        break;
    }
    switch (logical.style & 0xF000) {
    case 0x1000:
        pen.setJoinStyle(Qt::BevelJoin);
        break;
    case 0x2000:
        pen.setJoinStyle(Qt::MiterJoin);
        break;
    default:
        pen.setJoinStyle(Qt::RoundJoin);
        break;
    }
    return pen;
}

QBrush MetafileCanvas::qtBrush(const MetafileBrush& brush) const
{
    switch (brush.style) {
    case Gdi::BsNull:
        return QBrush(Qt::NoBrush);
    case Gdi::BsHatched: {
        static const Qt::BrushStyle hatches[] = {Qt::HorPattern,   Qt::VerPattern,
                                                 Qt::FDiagPattern, Qt::BDiagPattern,
                                                 Qt::CrossPattern, Qt::DiagCrossPattern};
        // The hatch number indexes the table, so anything outside 0 to 5 must be caught; it paints
        // solid.
        return QBrush(brush.color, brush.hatch >= 0 && brush.hatch < 6 ? hatches[brush.hatch]
                                                                       : Qt::SolidPattern);
    }
    case Gdi::BsPattern:
    case Gdi::BsDibPattern:
    case Gdi::BsDibPatternPt:
        // A pattern brush without an image falls back to its plain colour.
        if (!brush.pattern.isNull())
            return QBrush(brush.pattern);
        return QBrush(brush.color);
    default:
        return QBrush(brush.color);
    }
}

// --- drawing ----------------------------------------------------------------

void MetafileCanvas::applyClip()
{
    // Clip calls only change the drawing state and set the flag; this brings the painter in line.
    // It relies on nothing else altering the painter's clip in between.
    if (!m_clipDirty)
        return;
    if (m_dc.clipped)
        m_painter->setClipRegion(m_dc.clip);
    else
        m_painter->setClipping(false);
    m_clipDirty = false;
}

// Takes a path already in image pixels. With a path open the shape is only collected, and the pen,
// brush and clip have no say until the path is used.
void MetafileCanvas::drawPath(const QPainterPath& imagePath, bool fill, bool stroke)
{
    if (m_pathOpen) {
        addToPath(imagePath);
        return;
    }
    const int rop = m_dc.rop2;
    if (rop == Gdi::R2Nop || !m_mappingUsable)
        return;
    applyClip();
    QPainterPath path = imagePath;
    // The mode decides about overlaps: of two nested squares drawn in the same direction, winding
    // fills both, the other rule leaves the inner one empty.
    path.setFillRule(m_dc.polyFillMode == Gdi::Winding ? Qt::WindingFill : Qt::OddEvenFill);
    QPen pen = stroke ? qtPen() : QPen(Qt::NoPen);
    QBrush brush = fill ? qtBrush(m_dc.brush) : QBrush(Qt::NoBrush);
    // A path reaching far beyond the image is cut before it is painted: its
    // area for the fill, its lines for the stroke, each drawn on its own.
    // The rasterizer's time grows with how far a path reaches, not with what
    // of it shows.
    if (!withinReach(pen, overflowKeptWhole()).contains(path.controlPointRect())) {
        // For an 800 by 600 image and a solid pen of width 1 with Qt's default miter limit of 2,
        // the reach is 4 pixels: a path up to 804 pixels outside is drawn whole, a longer one is
        // cut at 4. A dashed pen is cut at 8196.
        const QRectF cut = withinReach(
            pen, pen.style() == Qt::SolidLine || pen.style() == Qt::NoPen ? 0 : dashedBeyond);
        // The fill goes first so that the outline lies on top of it.
        if (fill)
            drawPath(PathClipping::areaWithin(path, cut), true, false, pen, brush);
        if (stroke && pen.style() != Qt::NoPen)
            drawPath(PathClipping::linesWithin(path, cut), false, true, pen, brush);
        return;
    }
    drawPath(path, fill, stroke, pen, brush);
}

qreal MetafileCanvas::overflowKeptWhole() const
{
    // Shapes that overflow the picture's frame a little, as drawings often
    // do, are drawn as they are.
    return qMax<qreal>(overflowKept, qMax(m_imageSize.width(), m_imageSize.height()));
}

QRectF MetafileCanvas::withinReach(const QPen& pen, qreal beyond) const
{
    // Only an image is painted pixel by pixel; a picture that records the
    // drawing for its bounds keeps every point.
    if (m_painter->device()->devType() != QInternal::Image)
        return QRectF(QPointF(-1e12, -1e12), QPointF(1e12, 1e12));
    // Beyond the pen's reach (half its width, or a miter's length, and a
    // pixel of smoothing) nothing reaches the image.
    const qreal reach =
        pen.style() == Qt::NoPen ? 2 : pen.widthF() * qMax<qreal>(1, pen.miterLimit()) + 2;
    const qreal margin = reach + beyond;
    return QRectF(QPointF(), QSizeF(m_imageSize)).adjusted(-margin, -margin, margin, margin);
}

// The last step for whole and cut paths alike: settles the cost, applies the raster operation and
// paints. The pen and brush are copies because they are altered on the way.
void MetafileCanvas::drawPath(const QPainterPath& path, bool fill, bool stroke, QPen pen,
                              QBrush brush)
{
    const int rop = m_dc.rop2;
    if (!fill)
        brush = QBrush(Qt::NoBrush);
    if (!stroke)
        pen = QPen(Qt::NoPen);
    if (pen.style() != Qt::SolidLine && pen.style() != Qt::NoPen) {
        const QRectF bounds = path.controlPointRect();
        // Width plus height of the bounds stands in for the length: 30,000 by 10,000 pixels with a
        // pen of width 1 gives 40,000, so the line turns solid. Dividing is possible because qtPen
        // gives no width below 1.
        if ((bounds.width() + bounds.height()) / pen.widthF() > maxDashes)
            pen.setStyle(Qt::SolidLine);
    }
    // The fill is charged by its bounding box inside the image, which is quick to get and no
    // smaller than the area painted. This comes after the dashes are settled, since a solid line
    // costs less.
    const qreal fillWork = brush.style() == Qt::NoBrush ? 0 : imageArea(path.controlPointRect());
    if (!spendWork(fillWork + strokeWork(path, pen)))
        return;
    // Operations not named below paint as a plain copy. Black, white and the inverted pen need
    // only other colours: (200, 100, 0) inverts to (55, 155, 255). The two that depend on what is
    // already painted use a composition mode.
    QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
    if (rop == Gdi::R2Black || rop == Gdi::R2White || rop == Gdi::R2NotCopyPen) {
        auto recolor = [rop](QColor color) {
            if (rop == Gdi::R2Black)
                return QColor(Qt::black);
            if (rop == Gdi::R2White)
                return QColor(Qt::white);
            return QColor(255 - color.red(), 255 - color.green(), 255 - color.blue());
        };
        pen.setColor(recolor(pen.color()));
        if (brush.style() != Qt::NoBrush && brush.style() != Qt::TexturePattern)
            brush.setColor(recolor(brush.color()));
    } else if (rop == Gdi::R2XorPen) {
        mode = QPainter::RasterOp_SourceXorDestination;
    } else if (rop == Gdi::R2Not) {
        mode = QPainter::RasterOp_NotDestination;
    }
    m_painter->setCompositionMode(mode);
    if (m_dc.bkMode == Gdi::Opaque) {
        // Gaps of hatches and dashes show the background colour.
        if (fill && brush.style() >= Qt::HorPattern && brush.style() <= Qt::DiagCrossPattern)
            m_painter->fillPath(path, m_dc.bkColor);
        if (stroke && pen.style() != Qt::SolidLine && pen.style() != Qt::NoPen) {
            QPen gap = pen;
            gap.setStyle(Qt::SolidLine);
            gap.setColor(m_dc.bkColor);
            m_painter->strokePath(path, gap);
        }
    }
    m_painter->setPen(pen);
    m_painter->setBrush(brush);
    m_painter->drawPath(path);
    // setPixel and fillRect do not set a mode themselves, so it has to be put back.
    m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
}

qreal MetafileCanvas::strokeWork(const QPainterPath& path, const QPen& pen) const
{
    if (pen.style() == Qt::NoPen)
        return 0;
    // Each segment paints about its length times the pen's width, never
    // more than the image under it (a wide pen's segments each cover the
    // whole image, and each is painted); each dash costs on its own. The
    // control points' polygon is never shorter than the curves it holds,
    // and far quicker to measure.
    const qreal width = pen.widthF();
    const qreal half = width / 2 + 1;
    qreal length = 0;
    qreal work = 0;
    for (int i = 1; i < path.elementCount(); ++i) {
        const QPainterPath::Element& element = path.elementAt(i);
        if (element.isMoveTo())
            continue;
        const QPointF from = path.elementAt(i - 1);
        const QPointF to = element;
        const qreal segment = qHypot(to.x() - from.x(), to.y() - from.y());
        length += segment;
        // A level segment of 1000 pixels inside the image with a pen of width 3 costs 1000 * 5 =
        // 5000; the same segment far outside covers no image and costs nothing.
        work += qMin(segment * (width + 2),
                     imageArea(QRectF(from, to).normalized().adjusted(-half, -half, half, half)));
    }
    // Here the full length counts, whether it shows or not: 1000 pixels with a pen of width 2 add
    // 500 * 256 = 128,000.
    if (pen.style() != Qt::SolidLine)
        work += length / width * workPerDash;
    return work;
}

qreal MetafileCanvas::imageArea(const QRectF& bounds) const
{
    const QRectF shown = bounds.normalized().intersected(QRectF(QPointF(), QSizeF(m_imageSize)));
    return shown.width() * shown.height();
}

bool MetafileCanvas::spendWork(const QRectF& imageBounds, qreal weight)
{
    return spendWork(imageArea(imageBounds) * weight);
}

bool MetafileCanvas::spendWork(qreal work)
{
    // Every drawing costs something, even one that paints nothing.
    work = qMax<qreal>(work, 1);
    // Written as a negation so that a NaN cost is refused too. Emptying the budget makes the
    // refusal final: each later drawing costs at least 1 and fails as well.
    if (!(work <= m_workBudget)) {
        m_workBudget = 0;
        return false;
    }
    m_workBudget -= work;
    return true;
}

void MetafileCanvas::drawLogical(const QPainterPath& logicalPath, bool fill, bool stroke)
{
    // The matrix is applied now, so a later change of mapping does not move shapes already
    // collected in an open path.
    drawPath(m_toImage.map(logicalPath), fill, stroke);
}

void MetafileCanvas::addToPath(const QPainterPath& imagePath)
{
    m_path.addPath(imagePath);
    // The added shape is a figure of its own; a line that follows must start from the current
    // position, not from the shape's end.
    m_pathNeedsMove = true;
}

void MetafileCanvas::moveTo(QPointF point)
{
    // The position stays in logical units. An open path gets its own move only when a line
    // follows, so moves in a row leave no empty figures.
    m_dc.position = point;
    m_pathNeedsMove = true;
}

void MetafileCanvas::lineTo(QPointF point)
{
    polylineTo(QPolygonF{point});
}

void MetafileCanvas::polylineTo(const QPolygonF& points)
{
    if (points.isEmpty())
        return;
    // In an open path the points are appended directly, so that successive calls form one
    // connected figure that closeFigure can close. Otherwise the current position is put in front
    // and the line is painted at once.
    if (m_pathOpen) {
        if (m_pathNeedsMove || m_path.elementCount() == 0)
            m_path.moveTo(m_toImage.map(m_dc.position));
        for (const QPointF& point : points)
            m_path.lineTo(m_toImage.map(point));
        m_pathNeedsMove = false;
    } else {
        QPolygonF line;
        line.reserve(points.size() + 1);
        line.append(m_dc.position);
        line += points;
        QPainterPath path;
        path.addPolygon(line);
        drawLogical(path, false, true);
    }
    // Must come last, as both branches start from the old position.
    m_dc.position = points.last();
}

void MetafileCanvas::polyline(const QPolygonF& points)
{
    if (points.size() < 2)
        return;
    QPainterPath path;
    path.addPolygon(points);
    drawLogical(path, false, true);
}

void MetafileCanvas::polyPolyline(const QList<QPolygonF>& lines)
{
    QPainterPath path;
    for (const QPolygonF& line : lines) {
        if (line.size() >= 2)
            path.addPolygon(line);
    }
    drawLogical(path, false, true);
}

// Each curve takes three points, two controls and an end. Seven points make two curves when the
// first is the start, six when the current position is; one or two left over are ignored.
void MetafileCanvas::polyBezier(const QPolygonF& points, bool fromCurrentPosition)
{
    QPainterPath path;
    qsizetype i = 0;
    if (fromCurrentPosition) {
        path.moveTo(m_dc.position);
    } else {
        if (points.isEmpty())
            return;
        path.moveTo(points.first());
        i = 1;
    }
    for (; i + 2 < points.size(); i += 3)
        path.cubicTo(points.at(i), points.at(i + 1), points.at(i + 2));
    if (fromCurrentPosition && !points.isEmpty())
        m_dc.position = path.currentPosition();
    if (m_pathOpen && fromCurrentPosition && !m_pathNeedsMove && m_path.elementCount() > 0) {
        // Continue the open figure rather than starting a new one.
        const QPainterPath mapped = m_toImage.map(path);
        // Element 0 of the mapped path is its move and is skipped, as the open figure already ends
        // there. Each curve then takes up three elements.
        for (int k = 1; k + 2 < mapped.elementCount(); k += 3)
            m_path.cubicTo(mapped.elementAt(k), mapped.elementAt(k + 1), mapped.elementAt(k + 2));
        return;
    }
    drawLogical(path, false, true);
    if (m_pathOpen)
        m_pathNeedsMove = false;
}

void MetafileCanvas::polygon(const QPolygonF& points)
{
    if (points.size() < 2)
        return;
    QPainterPath path;
    path.addPolygon(points);
    path.closeSubpath();
    drawLogical(path, true, true);
}

void MetafileCanvas::polyPolygon(const QList<QPolygonF>& polygons)
{
    // The polygons share one path so that the fill rule works across them: a ring inside another
    // can become a hole.
    QPainterPath path;
    for (const QPolygonF& polygon : polygons) {
        if (polygon.size() < 2)
            continue;
        path.addPolygon(polygon);
        path.closeSubpath();
    }
    drawLogical(path, true, true);
}

void MetafileCanvas::rectangle(const QRectF& rect)
{
    QPainterPath path;
    path.addRect(rect.normalized());
    drawLogical(path, true, true);
}

void MetafileCanvas::roundRect(const QRectF& rect, QSizeF corner)
{
    QPainterPath path;
    const QRectF box = rect.normalized();
    // The corner is given as a full width and height, so the radii are half of it, and at most
    // half the box: 20 by 20 on a box of 100 by 12 gives radii 10 and 6.
    const qreal rx = qMin(qAbs(corner.width()) / 2, box.width() / 2);
    const qreal ry = qMin(qAbs(corner.height()) / 2, box.height() / 2);
    path.addRoundedRect(box, rx, ry);
    drawLogical(path, true, true);
}

void MetafileCanvas::ellipse(const QRectF& rect)
{
    QPainterPath path;
    path.addEllipse(rect.normalized());
    drawLogical(path, true, true);
}

QPainterPath MetafileCanvas::arcPath(ArcKind kind, const QRectF& rect, QPointF start, QPointF end,
                                     QPointF* endPoint) const
{
    const QRectF box = rect.normalized();
    const QPointF centre = box.center();
    // Keeps a box without width or height from causing a division by zero below.
    const qreal rx = qMax<qreal>(box.width() / 2, 1e-9);
    const qreal ry = qMax<qreal>(box.height() / 2, 1e-9);
    // Angles of the radial lines through the two points, in the ellipse's
    // own parameter, counter-clockwise as the picture shows them.
    auto angleOf = [&](QPointF p) {
        return qRadiansToDegrees(qAtan2(-(p.y() - centre.y()) / ry, (p.x() - centre.x()) / rx));
    };
    const qreal from = angleOf(start);
    // The loops below turn the sweep into the drawing direction. In a circle from 0 to 100, start
    // (100, 50) is at 0 degrees and end (50, 0) at 90: the sweep is 90 counter-clockwise or -270
    // clockwise. Equal angles give a full turn.
    qreal sweep = angleOf(end) - from;
    if (!qIsFinite(from) || !qIsFinite(sweep))
        return QPainterPath();
    if (m_dc.arcClockwise) {
        while (sweep >= 0)
            sweep -= 360;
    } else {
        while (sweep <= 0)
            sweep += 360;
    }
    QPainterPath path;
    QPainterPath arc;
    arc.arcMoveTo(box, from);
    arc.arcTo(box, from, sweep);
    if (endPoint)
        *endPoint = arc.currentPosition();
    switch (kind) {
    case ArcKind::Pie:
        path.moveTo(centre);
        path.arcTo(box, from, sweep);
        path.closeSubpath();
        break;
    case ArcKind::Chord:
        path = arc;
        path.closeSubpath();
        break;
    case ArcKind::ArcTo:
        path.moveTo(m_dc.position);
        if (arc.elementCount() > 0) {
            path.lineTo(arc.elementAt(0));
            path.connectPath(arc);
        }
        break;
    case ArcKind::Arc:
        path = arc;
        break;
    }
    return path;
}

void MetafileCanvas::arc(ArcKind kind, const QRectF& box, QPointF start, QPointF end)
{
    // Preset because arcPath may return early without writing it; the position then stays where it
    // was.
    QPointF endPoint = m_dc.position;
    const QPainterPath path = arcPath(kind, box, start, end, &endPoint);
    const bool closed = kind == ArcKind::Pie || kind == ArcKind::Chord;
    drawLogical(path, closed, true);
    if (kind == ArcKind::ArcTo)
        m_dc.position = endPoint;
}

void MetafileCanvas::setPixel(QPointF point, const QColor& color)
{
    if (!m_mappingUsable || m_pathOpen)
        return;
    applyClip();
    // At least one image pixel, so that a dot survives when the picture is scaled down.
    const qreal size = qMax<qreal>(1.0, deviceScale());
    const QPointF at = m_toImage.map(point);
    if (!spendWork(QRectF(at, QSizeF(size, size))))
        return;
    m_painter->fillRect(QRectF(at, QSizeF(size, size)), color);
}

// Uses the brush passed in and ignores the selected pen, brush and raster operation. It paints
// even while a path is open.
void MetafileCanvas::fillRect(const QRectF& rect, const QBrush& brush)
{
    if (!m_mappingUsable)
        return;
    applyClip();
    QPainterPath path;
    path.addRect(rect.normalized());
    const QPainterPath imagePath = m_toImage.map(path);
    if (!spendWork(imagePath.controlPointRect()))
        return;
    m_painter->fillPath(imagePath, brush);
}

// --- clipping ---------------------------------------------------------------

void MetafileCanvas::intersectClip(const QRectF& rect)
{
    if (!m_mappingUsable)
        return;
    const QRegion region(imageRect(m_toImage.mapRect(rect.normalized()), m_imageSize));
    // Without a clip the whole image is the starting point. The clip is held in image pixels, so
    // later mapping changes do not move it.
    m_dc.clip = (m_dc.clipped ? m_dc.clip : QRegion(QRect(QPoint(0, 0), m_imageSize))) & region;
    m_dc.clipped = true;
    m_clipDirty = true;
}

void MetafileCanvas::excludeClip(const QRectF& rect)
{
    if (!m_mappingUsable)
        return;
    const QRegion region(imageRect(m_toImage.mapRect(rect.normalized()), m_imageSize));
    // Cutting out a rectangle can split the clip: a hole in the middle of one rectangle leaves
    // four.
    const QRegion clip =
        (m_dc.clipped ? m_dc.clip : QRegion(QRect(QPoint(0, 0), m_imageSize))) - region;
    if (clip.rectCount() > maxClipRects)
        return;
    m_dc.clip = clip;
    m_dc.clipped = true;
    m_clipDirty = true;
}

void MetafileCanvas::setClipRect(const QRectF& rect)
{
    if (!m_mappingUsable)
        return;
    m_dc.clip = QRegion(imageRect(m_toImage.mapRect(rect.normalized()), m_imageSize));
    m_dc.clipped = true;
    m_clipDirty = true;
}

void MetafileCanvas::resetClip()
{
    // No clip is different from an empty one: with the flag set, an empty region lets nothing
    // show.
    m_dc.clipped = false;
    m_dc.clip = QRegion();
    m_clipDirty = true;
}

void MetafileCanvas::offsetClip(QPointF offset)
{
    if (!m_dc.clipped || !m_mappingUsable)
        return;
    // The offset is a distance, so the matrix's own shift is taken out: with scale 2 and shift 50,
    // an offset of 10 gives 70 - 50 = 20 pixels.
    const QPointF shift = m_toImage.map(offset) - m_toImage.map(QPointF(0, 0));
    m_dc.clip.translate(shift.toPoint());
    m_clipDirty = true;
}

// --- paths ------------------------------------------------------------------

void MetafileCanvas::beginPath()
{
    // Starting anew discards a path still being gathered.
    m_path = QPainterPath();
    m_pathOpen = true;
    m_pathNeedsMove = true;
}

void MetafileCanvas::abortPath()
{
    m_path = QPainterPath();
    m_pathOpen = false;
}

void MetafileCanvas::closeFigure()
{
    if (m_pathOpen)
        m_path.closeSubpath();
}

void MetafileCanvas::fillPath()
{
    // Has to be cleared first, or drawPath would add the path to itself instead of painting it.
    // The points are already in image pixels, so they are not mapped again; the brush and fill
    // mode are those selected now, not those in force while the path was gathered.
    m_pathOpen = false;
    drawPath(m_path, true, false);
    m_path = QPainterPath();
}

void MetafileCanvas::strokePath()
{
    m_pathOpen = false;
    drawPath(m_path, false, true);
    m_path = QPainterPath();
}

void MetafileCanvas::strokeAndFillPath()
{
    m_pathOpen = false;
    // One call for both, so the fill and the outline come from the same path before it is
    // discarded.
    drawPath(m_path, true, true);
    m_path = QPainterPath();
}

void MetafileCanvas::selectClipPath(int mode)
{
    m_pathOpen = false;
    if (m_path.elementCount() > maxClipPathElements) {
        m_path = QPainterPath();
        return;
    }
    // Cut to the image first: a region is built scan line by scan line.
    const QPolygonF within = m_path.toFillPolygon().intersected(
        QPolygonF(QRectF(-2, -2, m_imageSize.width() + 4, m_imageSize.height() + 4)));
    // A region consists of whole pixels, so the outline's corners are rounded here.
    const QRegion region(within.toPolygon(), m_path.fillRule());
    m_path = QPainterPath();
    combineClip(region, mode);
}

// Take a clip covering columns 0 to 99 and a region covering 50 to 149: mode 1 leaves 50 to 99,
// mode 2 gives 0 to 149, mode 3 gives 0 to 49 and 100 to 149, mode 4 leaves 0 to 49. Any other
// mode takes the region alone.
void MetafileCanvas::combineClip(const QRegion& region, int mode)
{
    const QRegion current = m_dc.clipped ? m_dc.clip : QRegion(QRect(QPoint(0, 0), m_imageSize));
    QRegion clip;
    switch (mode) {
    case 1:
        clip = current & region;
        break;
    case 2:
        clip = current | region;
        break;
    case 3:
        clip = current ^ region;
        break;
    case 4:
        clip = current - region;
        break;
    default:
        clip = region;
        break;
    }
    if (clip.rectCount() > maxClipRects)
        return;
    m_dc.clip = clip;
    m_dc.clipped = true;
    m_clipDirty = true;
}

// A budget apart from the painting work. A refused request takes nothing from it, so a smaller one
// can still succeed afterwards, unlike in spendWork.
bool MetafileCanvas::spendPixels(qint64 pixels)
{
    if (pixels < 0 || pixels > m_pixelBudget)
        return false;
    m_pixelBudget -= pixels;
    return true;
}
