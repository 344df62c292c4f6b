#pragma once

#include <QColor>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRegion>
#include <QTransform>

#include <set>
#include <vector>

// The drawing surface both metafile players draw on: a GDI device context
// (mapping mode, window and viewport, selected pen, brush and font, text and
// background settings, clipping, saved states, the object table) that turns
// the records' logical coordinates into strokes, fills, text and bitmaps on a
// QPainter over the output image.
namespace Gdi {

enum PenStyle { PsSolid = 0, PsDash, PsDot, PsDashDot, PsDashDotDot, PsNull, PsInsideFrame };
enum BrushStyle {
    BsSolid = 0,
    BsNull = 1,
    BsHatched = 2,
    BsPattern = 3,
    BsDibPattern = 5,
    BsDibPatternPt = 6
};
enum BkMode { Transparent = 1, Opaque = 2 };
enum MapMode {
    MmText = 1,
    MmLoMetric,
    MmHiMetric,
    MmLoEnglish,
    MmHiEnglish,
    MmTwips,
    MmIsotropic,
    MmAnisotropic
};
enum FillMode { Alternate = 1, Winding = 2 };
enum Rop2 {
    R2Black = 1,
    R2NotCopyPen = 4,
    R2Not = 6,
    R2XorPen = 7,
    R2Nop = 11,
    R2CopyPen = 13,
    R2White = 16
};
enum TextAlign { TaUpdateCp = 1, TaRight = 2, TaCenter = 6, TaBottom = 8, TaBaseline = 24 };
enum TextOptions { EtoOpaque = 2, EtoClipped = 4, EtoGlyphIndex = 0x10, EtoPdy = 0x2000 };
enum RasterOp : quint32 {
    SrcCopy = 0x00CC0020,
    SrcPaint = 0x00EE0086,
    SrcAnd = 0x008800C6,
    SrcInvert = 0x00660046,
    SrcErase = 0x00440328,
    NotSrcCopy = 0x00330008,
    NotSrcErase = 0x001100A6,
    MergePaint = 0x00BB0226,
    PatCopy = 0x00F00021,
    PatInvert = 0x005A0049,
    DstInvert = 0x00550009,
    Blackness = 0x00000042,
    Whiteness = 0x00FF0062,
};

} // namespace Gdi

struct MetafilePen
{
    int style = Gdi::PsSolid;
    qreal width = 0; // logical units; 0 draws one device pixel wide
    QColor color = Qt::black;
};

struct MetafileBrush
{
    int style = Gdi::BsSolid;
    QColor color = Qt::white;
    int hatch = 0;
    QImage pattern;
};

struct MetafileFont
{
    qreal height = 0; // logical units; negative: character height, positive: cell height
    qreal width = 0;
    int escapement = 0; // tenths of a degree, counter-clockwise
    int weight = 400;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    int charset = 0;
    QString face;
};

struct MetafileObject
{
    enum class Kind { Empty, Pen, Brush, Font, Palette, Region, Other };
    Kind kind = Kind::Empty;
    MetafilePen pen;
    MetafileBrush brush;
    MetafileFont font;
    QList<QRgb> palette;
    QRectF region; // the bounding box of a region, in logical units
};

struct MetafileDcState
{
    MetafilePen pen;
    MetafileBrush brush;
    MetafileFont font;
    QColor textColor = Qt::black;
    QColor bkColor = Qt::white;
    int bkMode = Gdi::Opaque;
    int textAlign = 0;
    int polyFillMode = Gdi::Alternate;
    int rop2 = Gdi::R2CopyPen;
    int mapMode = Gdi::MmText;
    QPointF windowOrg;
    QSizeF windowExt{1, 1};
    QPointF viewportOrg;
    QSizeF viewportExt{1, 1};
    QTransform world;
    QPointF position;
    bool clipped = false;
    QRegion clip; // in image pixels
    qreal charExtra = 0;
    bool arcClockwise = false;
    QList<QRgb> palette;
};

class MetafileCanvas
{
public:
    enum class Dialect { Wmf, Emf };

    struct Setup
    {
        Dialect dialect = Dialect::Wmf;
        // Reference device pixels (where viewport coordinates live) to
        // image pixels.
        QTransform deviceToImage;
        // Reference device pixels per millimetre, for the metric mapping modes.
        QSizeF pixelsPerMm{96 / 25.4, 96 / 25.4};
        QPointF windowOrg;
        QSizeF windowExt{1, 1};
        QSizeF viewportExt{1, 1};
        int mapMode = Gdi::MmText;
    };

    // `painter` draws on an image of `imageSize`; it may paint on a QPicture
    // instead when only the bounds of the drawing are wanted.
    MetafileCanvas(QPainter* painter, const Setup& setup, QSize imageSize);

    MetafileDcState& dc() { return m_dc; }
    Dialect dialect() const { return m_setup.dialect; }
    void saveDc();
    void restoreDc(int which);

    // Object table. WMF objects take the lowest free slot; EMF records name
    // their slot. Both tables are capped at `maxObjects`.
    static constexpr int maxObjects = 65535;
    int addObject(const MetafileObject& object);
    void setObject(quint32 index, const MetafileObject& object);
    const MetafileObject* object(quint32 index) const;
    void selectObject(quint32 index);
    void selectStockObject(quint32 stock);
    void deleteObject(quint32 index);

    // Mapping.
    void setMapMode(int mode);
    void setWindowOrg(QPointF origin);
    void setWindowExt(QSizeF extent);
    void setViewportOrg(QPointF origin);
    void setViewportExt(QSizeF extent);
    void setWorldTransform(const QTransform& transform);
    // Modes of MODIFYWORLDTRANSFORM: 1 identity, 2 left multiply, 3 right multiply, 4 set.
    void modifyWorldTransform(const QTransform& transform, int mode);
    QTransform toImage() const { return m_toImage; }
    bool mappingUsable() const { return m_mappingUsable; }

    // Drawing in logical coordinates.
    void moveTo(QPointF point);
    void lineTo(QPointF point);
    void polyline(const QPolygonF& points);
    void polylineTo(const QPolygonF& points);
    void polyBezier(const QPolygonF& points, bool fromCurrentPosition);
    void polygon(const QPolygonF& points);
    void polyPolygon(const QList<QPolygonF>& polygons);
    void polyPolyline(const QList<QPolygonF>& lines);
    void rectangle(const QRectF& rect);
    void roundRect(const QRectF& rect, QSizeF corner);
    void ellipse(const QRectF& rect);
    enum class ArcKind { Arc, Chord, Pie, ArcTo };
    void arc(ArcKind kind, const QRectF& box, QPointF start, QPointF end);
    void setPixel(QPointF point, const QColor& color);
    void fillRect(const QRectF& rect, const QBrush& brush);

    // A text run at `reference` (or the current position when the text
    // alignment says so); `advances` are logical units per UTF-16 unit and
    // may be empty; `rect` is the ETO_OPAQUE / ETO_CLIPPED rectangle.
    void text(QPointF reference, const QString& text, const QList<qreal>& advances, int options,
              const QRectF& rect);

    // A bitmap stretched into `dest` (logical; negative sizes mirror).
    void bitmap(const QRectF& dest, const QImage& image, const QRectF& source, quint32 rop);
    // A raster operation without a source bitmap over `dest`.
    void patBlt(const QRectF& dest, quint32 rop);
    // Decoded bitmap pixels are budgeted for the whole picture; false once
    // the budget is spent.
    bool spendPixels(qint64 pixels);
    // Painting is budgeted too, in pixels painted over the image (a
    // costlier kind of drawing counts each pixel `weight` times): a picture
    // of a few kilobytes may ask for thousands of drawings over the whole
    // image. Once the budget is spent the rest of the picture is not drawn.
    bool spendWork(const QRectF& imageBounds, qreal weight = 1);
    bool spendWork(qreal work);

    // Clipping.
    void intersectClip(const QRectF& rect);
    void excludeClip(const QRectF& rect);
    void setClipRect(const QRectF& rect);
    void resetClip();
    void offsetClip(QPointF offset);
    // Combines `region` (image pixels) with the clip: 1 and, 2 or, 3 xor,
    // 4 difference, 5 copy.
    void combineClip(const QRegion& region, int mode);
    QTransform deviceToImage() const { return m_setup.deviceToImage; }

    // Paths (EMF).
    void beginPath();
    void endPath() { m_pathOpen = false; }
    void abortPath();
    void closeFigure();
    void fillPath();
    void strokePath();
    void strokeAndFillPath();
    void selectClipPath(int mode);

    QBrush qtBrush(const MetafileBrush& brush) const;

private:
    void updateMapping();
    void applyClip();
    QPen qtPen() const;
    qreal deviceScale() const;
    void drawPath(const QPainterPath& imagePath, bool fill, bool stroke);
    void drawPath(const QPainterPath& path, bool fill, bool stroke, QPen pen, QBrush brush);
    QRectF withinReach(const QPen& pen, qreal beyond) const;
    qreal overflowKeptWhole() const;
    qreal strokeWork(const QPainterPath& path, const QPen& pen) const;
    qreal imageArea(const QRectF& bounds) const;
    void drawLogical(const QPainterPath& logicalPath, bool fill, bool stroke);
    void addToPath(const QPainterPath& imagePath);
    QPainterPath arcPath(ArcKind kind, const QRectF& box, QPointF start, QPointF end,
                         QPointF* endPoint) const;
    QImage withRop(const QImage& image, quint32 rop, QPainter::CompositionMode& mode) const;
    bool prepareRop2();

    QPainter* m_painter;
    Setup m_setup;
    QSize m_imageSize;
    MetafileDcState m_dc;
    QList<MetafileDcState> m_saved;
    QTransform m_toImage;
    bool m_mappingUsable = true;
    bool m_clipDirty = true;

    // WMF table: slots below `m_wmfHighWater` in use or free.
    std::vector<MetafileObject> m_wmfObjects;
    std::set<int> m_wmfFree;
    QHash<quint32, MetafileObject> m_emfObjects;

    QPainterPath m_path; // image pixels
    bool m_pathOpen = false;
    bool m_pathNeedsMove = true;
    qint64 m_pixelBudget = qint64(64) * 1024 * 1024;
    qreal m_workBudget = 0;
};
