#pragma once

#include <QPainterPath>
#include <QRectF>

// Cutting a drawing's path at a box around the image before it is painted.
// A path whose points lie millions of pixels away costs the rasterizer
// seconds while nothing of it beyond the box can be seen; cut at a box a
// pen's reach wider than the image, it paints the same pixels at once.
namespace PathClipping {

// The area of `path` inside `box`, for filling: every figure closed and cut
// as a polygon, so that each point of the box lies inside as many times as
// before (the fill rule is kept).
QPainterPath areaWithin(const QPainterPath& path, const QRectF& box);

// The lines of `path` inside `box`, for stroking: each figure's segments cut
// at the box, a figure that left the box and came back going on as a new
// one. Figures that stay inside are kept whole, closed ones closed.
QPainterPath linesWithin(const QPainterPath& path, const QRectF& box);

} // namespace PathClipping
