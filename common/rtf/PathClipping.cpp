/*
 * Cuts painter paths down to a box, in one way for filled areas and in another for stroked lines.
 * Both first flatten the path into polygons, so curves come back as straight pieces. Areas are cut
 * side by side and closed again, which may add edges along the box. Lines are cut segment by
 * segment and broken where they leave the box, so that no stroke appears along its sides.
 */
#include "PathClipping.h"

#include <QPolygonF>

#include <functional>

namespace PathClipping {

namespace {

// One side of the box: which points are inside it, and where a segment
// crosses it.
struct Edge
{
    std::function<bool(QPointF)> inside;
    // Called only for two points on different sides of the edge, so the division in the crossing
    // formula never meets a zero difference.
    std::function<QPointF(QPointF, QPointF)> cross;
};

QPolygonF cutAt(const QPolygonF& polygon, const Edge& edge)
{
    QPolygonF out;
    if (polygon.isEmpty())
        return out;
    // Starting from the last point makes the closing edge take part in the cut, whether or not the
    // first point is repeated at the end.
    QPointF previous = polygon.last();
    bool previousInside = edge.inside(previous);
    for (const QPointF& point : polygon) {
        const bool pointInside = edge.inside(point);
        // The crossing goes in before the point to keep the outline's order. From (0,0) to (20,10)
        // with the right side at 10, it is (10,5).
        if (pointInside != previousInside)
            out << edge.cross(previous, point);
        if (pointInside)
            out << point;
        previous = point;
        previousInside = pointInside;
    }
    return out;
}

// Sutherland-Hodgman against the four sides of the box. The result may run
// along the box's sides where the figure was outside; those stretches add
// nothing inside the box.
QPolygonF polygonWithin(const QPolygonF& polygon, const QRectF& box)
{
    auto atX = [](QPointF a, QPointF b, qreal x) {
        return QPointF(x, a.y() + (b.y() - a.y()) * (x - a.x()) / (b.x() - a.x()));
    };
    auto atY = [](QPointF a, QPointF b, qreal y) {
        return QPointF(a.x() + (b.x() - a.x()) * (y - a.y()) / (b.y() - a.y()), y);
    };
    const qreal left = box.left(), right = box.right(), top = box.top(), bottom = box.bottom();
    const Edge edges[] = {
        {[=](QPointF p) { return p.x() >= left; },
         [=](QPointF a, QPointF b) { return atX(a, b, left); }},
        {[=](QPointF p) { return p.x() <= right; },
         [=](QPointF a, QPointF b) { return atX(a, b, right); }},
        {[=](QPointF p) { return p.y() >= top; },
         [=](QPointF a, QPointF b) { return atY(a, b, top); }},
        {[=](QPointF p) { return p.y() <= bottom; },
         [=](QPointF a, QPointF b) { return atY(a, b, bottom); }},
    };
    QPolygonF result = polygon;
    // Each side cuts what the previous ones left; a figure wholly outside ends up empty.
    for (const Edge& edge : edges)
        result = cutAt(result, edge);
    return result;
}

// Liang-Barsky: the part of the segment a-b inside the box, if any.
bool segmentWithin(QPointF& a, QPointF& b, const QRectF& box)
{
    const qreal dx = b.x() - a.x(), dy = b.y() - a.y();
    qreal enter = 0, leave = 1;
    // Each pair describes one side: a negative `p` means the segment heads inwards across it, a
    // positive one outwards, and zero that it runs parallel. A negative `q` means that `a` lies
    // outside that side.
    const qreal p[] = {-dx, dx, -dy, dy};
    const qreal q[] = {a.x() - box.left(), box.right() - a.x(), a.y() - box.top(),
                       box.bottom() - a.y()};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        // From x = -5 to 15 in a box from 0 to 10, the left side gives 5/20 = 0.25 and the right
        // 15/20 = 0.75, so the part from 0 to 10 remains.
        const qreal t = q[i] / p[i];
        if (p[i] < 0)
            enter = qMax(enter, t);
        else
            leave = qMin(leave, t);
        if (enter > leave)
            return false;
    }
    // Both ends are computed from the original start, which the next line overwrites.
    const QPointF start = a;
    a = QPointF(start.x() + enter * dx, start.y() + enter * dy);
    b = QPointF(start.x() + leave * dx, start.y() + leave * dy);
    return true;
}

bool allWithin(const QPolygonF& polygon, const QRectF& box)
{
    for (const QPointF& point : polygon)
        if (!box.contains(point))
            return false;
    return true;
}

} // namespace

QPainterPath areaWithin(const QPainterPath& path, const QRectF& box)
{
    QPainterPath result;
    result.setFillRule(path.fillRule());
    for (const QPolygonF& figure : path.toSubpathPolygons()) {
        const QPolygonF cut = polygonWithin(figure, box);
        // Fewer than three points enclose no area.
        if (cut.size() >= 3) {
            result.addPolygon(cut);
            result.closeSubpath();
        }
    }
    return result;
}

QPainterPath linesWithin(const QPainterPath& path, const QRectF& box)
{
    QPainterPath result;
    result.setFillRule(path.fillRule());
    for (const QPolygonF& figure : path.toSubpathPolygons()) {
        if (figure.isEmpty())
            continue;
        if (allWithin(figure, box)) {
            result.addPolygon(figure);
            // Closing gives the stroke a join at the start point where an open line would have two
            // caps.
            if (figure.size() > 2 && figure.first() == figure.last())
                result.closeSubpath();
            continue;
        }
        // A closed figure is walked from a corner outside the box, so that
        // its corners inside keep their joins.
        QPolygonF walk = figure;
        if (figure.size() > 2 && figure.first() == figure.last()) {
            qsizetype outside = 0;
            // This ends within the figure, because allWithin() has just found a corner outside.
            while (box.contains(figure[outside]))
                ++outside;
            // For A B C D A with C outside, the walk becomes C D A B C: the repeated A is dropped
            // once and C now closes the round.
            walk = figure.mid(outside) + figure.mid(1, outside);
        }
        bool drawing = false;
        for (qsizetype i = 1; i < walk.size(); ++i) {
            QPointF a = walk[i - 1], b = walk[i];
            // Taken before segmentWithin() moves `a` onto the box.
            const bool fromStart = box.contains(a);
            if (!segmentWithin(a, b, box)) {
                drawing = false;
                continue;
            }
            // A new stretch begins after a gap or when the segment enters from outside. Otherwise
            // the line goes on from the previous corner and keeps its join.
            if (!drawing || !fromStart)
                result.moveTo(a);
            result.lineTo(b);
            // The uncut corner is tested, since `b` may have been moved to the box's side although
            // the line goes on outside.
            drawing = box.contains(walk[i]);
        }
    }
    return result;
}

} // namespace PathClipping
