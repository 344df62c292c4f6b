// Text and bitmap output of the metafile canvas.
#include "FontCoverage.h"
#include "MetafileCanvas.h"
#include "MetafileText.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QtMath>

namespace {

// Text under this many pixels would not show; text is drawn at most this tall.
constexpr qreal minTextPixels = 0.5;
constexpr qreal maxTextPixels = 4096;
// Small text is laid out at this size and scaled down, so that advances keep
// their fractions.
constexpr int layoutPixels = 64;

// The returned font carries no size, width or rotation. text() sets the pixel size after measuring
// and applies the width and escapement through the painter's transform.
QFont qtFont(const MetafileFont& logical)
{
    QFont font;
    const MetafileText::SymbolTable table = MetafileText::symbolTableFor(logical.face);
    if (table != MetafileText::SymbolTable::None) {
        // Symbol text has been mapped to Unicode; any serif face draws it.
        font.setFamily(QStringLiteral("Times New Roman"));
        font.setStyleHint(QFont::Serif);
    } else if (logical.face.isEmpty()) {
        font.setFamily(QStringLiteral("Arial"));
        font.setStyleHint(QFont::SansSerif);
    } else {
        font.setFamily(logical.face);
    }
    // QFont weights run from 1 to 1000. A weight of zero or below counts as unspecified and
    // becomes 400, so only larger values are clamped.
    font.setWeight(QFont::Weight(qBound(1, logical.weight > 0 ? logical.weight : 400, 1000)));
    font.setItalic(logical.italic);
    font.setUnderline(logical.underline);
    font.setStrikeOut(logical.strikeOut);
    // The painter scales the glyphs after layout, so their shapes and advances must not be snapped
    // to the pixel grid of the layout size.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

// The characters of `text` as drawing units: surrogate pairs stay together.
QList<QString> characters(const QString& text)
{
    // The list keeps one entry per UTF-16 unit, so entry i lines up with advances.at(i) in text().
    // The letter A, a surrogate pair and B give four entries: A, the pair, an empty string, B. An
    // unpaired surrogate stays an entry of its own.
    QList<QString> units;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() &&
            text.at(i + 1).isLowSurrogate()) {
            units.append(text.mid(i, 2));
            units.append(QString()); // the low surrogate's slot
            ++i;
        } else {
            units.append(QString(text.at(i)));
        }
    }
    return units;
}

} // namespace

void MetafileCanvas::text(QPointF reference, const QString& text, const QList<qreal>& advances,
                          int options, const QRectF& rect)
{
    if (!m_mappingUsable || m_pathOpen || m_dc.rop2 == Gdi::R2Nop)
        return;
    applyClip();
    const bool hasRect = (options & (Gdi::EtoOpaque | Gdi::EtoClipped)) && !rect.isNull();
    // This comes before the checks on the text, because a record with an empty string can still
    // ask for its rectangle to be filled.
    if ((options & Gdi::EtoOpaque) && hasRect)
        fillRect(rect, m_dc.bkColor);
    // Fonts need the application's font database; glyph indices need the
    // writer's font file. Neither can be drawn without.
    if (text.isEmpty() || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ||
        (options & Gdi::EtoGlyphIndex))
        return;

    const QTransform& t = m_toImage;
    // These are the lengths of the mapped unit vectors, so rotation and mirroring do not affect
    // them: m11 = 0 with m12 = 2 still gives an xScale of 2.
    const qreal xScale = qHypot(t.m11(), t.m12());
    const qreal yScale = qHypot(t.m21(), t.m22());
    const MetafileFont& logical = m_dc.font;
    QFont font = qtFont(logical);

    qreal pixels = logical.height == 0 ? 16 * deviceScale() : qAbs(qreal(logical.height)) * yScale;
    if (logical.height > 0) {
        // A positive height is the cell height; the em is smaller.
        font.setPixelSize(100);
        // The cell-to-em ratio is measured at 100 pixels. If that font's cell is 115 high, a
        // requested cell of 23 pixels becomes an em of 23 * 100 / 115 = 20.
        const qreal cell = QFontMetricsF(font).height();
        if (cell > 0)
            pixels *= 100 / cell;
    }
    if (!qIsFinite(pixels) || pixels < minTextPixels)
        return;
    pixels =
        qMin(pixels, qMin(maxTextPixels, 4.0 * qMax(m_imageSize.width(), m_imageSize.height())));
    // Pixel sizes are whole numbers, so k carries the remainder: 20.4 pixels gives a base of 20
    // and k = 1.02, while 8 pixels gives a base of 64 and k = 0.125. Everything measured with this
    // font has to be multiplied by k to become image pixels.
    const int basePixels = pixels >= 16 ? qRound(pixels) : layoutPixels;
    const qreal k = pixels / basePixels;
    font.setPixelSize(basePixels);
    const QFontMetricsF metrics(font);

    qreal stretch = 1;
    if (logical.width != 0) {
        // The logical width asks for an average character width. If the font averages 8 image
        // pixels and 10 are wanted, the line is stretched by 1.25 horizontally.
        const qreal average = metrics.averageCharWidth() * k;
        if (average > 0)
            stretch = qBound<qreal>(0.05, qAbs(qreal(logical.width)) * xScale / average, 20);
    }
    const qreal localPerImage = 1 / (k * stretch); // font units per image pixel along the line

    // Start of each character along the baseline, in font units.
    // Characters no installed font holds are drawn as the box they would
    // show, without the layout searching every font for them.
    QList<QString> units = characters(text);
    QString shown;
    for (QString& unit : units) {
        unit = FontCoverage::drawable(unit);
        shown += unit;
    }
    QList<qreal> starts;
    qreal width = 0;
    // Without given advances or extra spacing the run is drawn in one call, which lets Qt shape
    // and kern it. Otherwise each character is placed on its own.
    const bool placeEach = !advances.isEmpty() || m_dc.charExtra != 0;
    if (placeEach) {
        starts.reserve(units.size());
        // Given advances count for every UTF-16 unit, including the empty slot of a low surrogate,
        // and a missing one counts as zero. Measured advances skip empty slots, so a pair receives
        // the extra spacing once. With k * stretch = 0.5, an advance of 30 at xScale 0.1 is 3
        // image pixels, or 6 font units.
        for (qsizetype i = 0; i < units.size(); ++i) {
            starts.append(width);
            if (!advances.isEmpty())
                width += (i < advances.size() ? advances.at(i) : 0) * xScale * localPerImage;
            else if (!units.at(i).isEmpty())
                width += metrics.horizontalAdvance(units.at(i)) +
                         m_dc.charExtra * xScale * localPerImage;
        }
    } else {
        width = metrics.horizontalAdvance(shown);
    }

    // Escapement runs counter-clockwise and QPainter::rotate clockwise, hence the sign: 900
    // becomes -90 degrees.
    qreal angle = -(logical.escapement / 10.0);
    // A mapping that only mirrors x has m12 = 0 and a negative m11, for which atan2 would give 180
    // degrees. Skipping it keeps such text upright.
    if (!qFuzzyIsNull(t.m12()))
        angle += qRadiansToDegrees(qAtan2(t.m12(), t.m11()));
    const bool updateCp = m_dc.textAlign & Gdi::TaUpdateCp;
    const QPointF origin = updateCp ? m_dc.position : reference;

    qreal x0 = 0;
    // TaCenter (6) contains the bit of TaRight (2), so the masked value is compared as a whole;
    // testing the bit alone would take centred text for right-aligned. TaBaseline (24) and
    // TaBottom (8) overlap the same way below.
    switch (m_dc.textAlign & Gdi::TaCenter) {
    case Gdi::TaRight:
        x0 = -width;
        break;
    case Gdi::TaCenter:
        x0 = -width / 2;
        break;
    default:
        break;
    }
    // This is the offset from the reference point down to the baseline, in font units. By default
    // the reference is the top of the cell, so the baseline lies one ascent below it.
    qreal baseline = metrics.ascent();
    switch (m_dc.textAlign & Gdi::TaBaseline) {
    case Gdi::TaBaseline:
        baseline = 0;
        break;
    case Gdi::TaBottom:
        baseline = -metrics.descent();
        break;
    default:
        break;
    }

    // Glyphs cost about twice the pixels of their box.
    constexpr qreal glyphWeight = 2;
    // The box repeats the translate, rotate and scale applied to the painter below, so both must
    // change together for the charged area to match what is drawn.
    const QPointF at = t.map(origin);
    const QRectF box =
        QTransform()
            .translate(at.x(), at.y())
            .rotate(angle)
            .scale(k * stretch, k)
            .mapRect(QRectF(x0, baseline - metrics.ascent(), width, metrics.height()));
    if (!spendWork(box, glyphWeight))
        return;
    m_painter->save();
    // The clip is set before the painter is moved and scaled, because t.map already yields image
    // pixels.
    if ((options & Gdi::EtoClipped) && hasRect) {
        QPainterPath clip;
        clip.addRect(rect.normalized());
        m_painter->setClipPath(t.map(clip), Qt::IntersectClip);
    }
    // Points pass through these in reverse: font units are scaled, then rotated, then moved to the
    // reference point. Scaling after the rotation would shear slanted text whenever stretch is not
    // 1.
    m_painter->translate(t.map(origin));
    m_painter->rotate(angle);
    m_painter->scale(k * stretch, k);
    if (m_dc.bkMode == Gdi::Opaque && !(options & Gdi::EtoOpaque))
        m_painter->fillRect(QRectF(x0, baseline - metrics.ascent(), width, metrics.height()),
                            m_dc.bkColor);
    m_painter->setFont(font);
    m_painter->setPen(m_dc.textColor);
    if (placeEach) {
        for (qsizetype i = 0; i < units.size(); ++i) {
            if (!units.at(i).isEmpty())
                m_painter->drawText(QPointF(x0 + starts.at(i), baseline), units.at(i));
        }
    } else {
        m_painter->drawText(QPointF(x0, baseline), shown);
    }
    m_painter->restore();

    // Only left-aligned text advances the position. The width goes from font units to image pixels
    // to logical units: 120 at localPerImage 2 and xScale 0.5 is 60 pixels, or 120 logical units.
    // Under a mirrored x axis the text still runs rightwards on the image, so logical x decreases.
    if (updateCp && (m_dc.textAlign & Gdi::TaCenter) == 0 && xScale > 0)
        m_dc.position =
            origin + QPointF(width / localPerImage / xScale * (t.m11() < 0 ? -1 : 1), 0);
}

QImage MetafileCanvas::withRop(const QImage& image, quint32 rop,
                               QPainter::CompositionMode& mode) const
{
    // The returned image and `mode` belong together and must both be used. Codes without a case
    // below, SrcCopy among them, draw the image unchanged with SourceOver.
    mode = QPainter::CompositionMode_SourceOver;
    switch (rop) {
    case Gdi::SrcPaint:
        mode = QPainter::RasterOp_SourceOrDestination;
        break;
    case Gdi::SrcAnd:
        mode = QPainter::RasterOp_SourceAndDestination;
        break;
    case Gdi::SrcInvert:
        mode = QPainter::RasterOp_SourceXorDestination;
        break;
    case Gdi::SrcErase:
        mode = QPainter::RasterOp_SourceAndNotDestination;
        break;
    case Gdi::NotSrcErase:
        mode = QPainter::RasterOp_NotSourceAndNotDestination;
        break;
    case Gdi::MergePaint:
        mode = QPainter::RasterOp_NotSourceOrDestination;
        break;
    case Gdi::NotSrcCopy: {
        // The inversion is done on the pixels and the mode stays SourceOver. QImage detaches on
        // write, so the caller's image keeps its colours.
        QImage inverted = image;
        inverted.invertPixels();
        return inverted;
    }
    default:
        break;
    }
    return image;
}

void MetafileCanvas::bitmap(const QRectF& dest, const QImage& image, const QRectF& source,
                            quint32 rop)
{
    if (!m_mappingUsable || m_pathOpen || image.isNull() || dest.width() == 0 || dest.height() == 0)
        return;
    // An empty source rectangle selects the whole image.
    QRectF from = source.normalized();
    if (from.width() == 0 || from.height() == 0)
        from = image.rect();
    from = from.intersected(image.rect());
    if (from.isEmpty())
        return;
    QImage picture = image;
    const bool flipX = dest.width() < 0;
    const bool flipY = dest.height() < 0;
    if (flipX || flipY) {
        // The target rectangle is normalized for drawing, so mirroring has to happen in the
        // pixels. Cropping comes first because mirroring moves the source: columns 10 to 30 of a
        // 100-wide image would end up at 70 to 90.
        picture = image.copy(from.toAlignedRect()).mirrored(flipX, flipY);
        from = picture.rect();
    }
    // A bitmap is scaled and smoothed onto the image: dearer per pixel
    // than a fill.
    constexpr qreal bitmapWeight = 6;
    if (!spendWork(m_toImage.mapRect(dest.normalized()), bitmapWeight))
        return;
    QPainter::CompositionMode mode;
    picture = withRop(picture, rop, mode);
    // The clip is applied outside the save and restore pair, since restore() would undo it.
    applyClip();
    m_painter->save();
    m_painter->setTransform(m_toImage);
    m_painter->setCompositionMode(mode);
    m_painter->drawImage(dest.normalized(), picture, from);
    m_painter->restore();
}

void MetafileCanvas::patBlt(const QRectF& dest, quint32 rop)
{
    if (!m_mappingUsable || m_pathOpen)
        return;
    QBrush brush = qtBrush(m_dc.brush);
    QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
    switch (rop) {
    case Gdi::Blackness:
        brush = QBrush(Qt::black);
        break;
    case Gdi::Whiteness:
        brush = QBrush(Qt::white);
        break;
    case Gdi::DstInvert:
        // The colour has no effect on an inverted destination, but the brush needs a style to get
        // past the NoBrush check below.
        brush = QBrush(Qt::white);
        mode = QPainter::RasterOp_NotDestination;
        break;
    case Gdi::PatInvert:
        mode = QPainter::RasterOp_SourceXorDestination;
        break;
    default:
        break;
    }
    // A null brush paints nothing, except for the three operations above that replace the selected
    // brush.
    if (brush.style() == Qt::NoBrush)
        return;
    // fillRect takes no composition mode, so it is set on the painter and put back by hand; left
    // in place, it would also combine later drawings with the image.
    m_painter->setCompositionMode(mode);
    fillRect(dest, brush);
    m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
}
