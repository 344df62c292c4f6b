/*
 * Helpers the metafile tests share: they locate fixture files and judge a rendered picture by
 * single pixels or by counts over an area, with tolerances instead of exact colours.
 */
#pragma once

#include "common/rtf/MetafilePlayer.h"

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>

#ifndef METAFILE_FIXTURES
#error "METAFILE_FIXTURES names the fixture folder"
#endif

inline QString fixturePath(const char* name)
{
    return QStringLiteral(METAFILE_FIXTURES "/") + QLatin1String(name);
}

// True when the pixel at `at` is within `tolerance` of `expected` in each channel.
inline bool pixelIs(const QImage& image, QPoint at, QColor expected, int tolerance = 48)
{
    // There is no colour to read outside the image, so such a point counts as a mismatch.
    if (!image.rect().contains(at))
        return false;
    const QColor actual = image.pixelColor(at);
    return qAbs(actual.red() - expected.red()) <= tolerance &&
           qAbs(actual.green() - expected.green()) <= tolerance &&
           qAbs(actual.blue() - expected.blue()) <= tolerance;
}

inline QString describePixel(const QImage& image, QPoint at)
{
    return image.rect().contains(at) ? image.pixelColor(at).name() : QStringLiteral("outside");
}

// Pixels in `area` darker than mid grey.
inline int darkPixels(const QImage& image, QRect area)
{
    int count = 0;
    // Without an overlap the intersection is empty, with bottom above top, so the loops do not run
    // and the result is 0.
    const QRect inside = area & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                ++count;
    return count;
}

// Pixels in `area` that are not (nearly) white.
inline int inkedPixels(const QImage& image, QRect area)
{
    int count = 0;
    // Clipping matters here because pixelIs() is false outside the image, and such points would be
    // counted as ink.
    const QRect inside = area & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (!pixelIs(image, QPoint(x, y), Qt::white, 24))
                ++count;
    return count;
}
