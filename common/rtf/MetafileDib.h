#pragma once

#include "MetafileBytes.h"

#include <QImage>
#include <QList>
#include <QRgb>

// The bitmaps that metafiles carry: device-independent bitmaps (a
// BITMAPINFOHEADER or BITMAPCOREHEADER, a colour table, the pixel rows) and
// the old device-dependent Bitmap16 of 16-bit metafiles. Images wider or
// taller than `maxSide` are refused, and rows missing from the data read as
// zero bits, so a lying header never makes the decoder read or allocate
// beyond what the limits allow.
namespace MetafileDib {

constexpr int maxSide = 4096;

enum class ColorUsage { RgbColors, PaletteIndices };

struct Source
{
    MetafileBytes info; // header and colour table
    MetafileBytes bits; // the pixel rows (or the PNG/JPEG stream)
    ColorUsage usage = ColorUsage::RgbColors;
    // The selected logical palette, for bitmaps whose colour table holds
    // palette indices.
    QList<QRgb> palette;
    // 32-bit pixels keep their (premultiplied) alpha, as for alpha blending;
    // otherwise the fourth byte is ignored, as GDI does.
    bool keepAlpha = false;
};

// A packed DIB: header, colour table and rows one after the other.
Source packed(MetafileBytes bytes, ColorUsage usage = ColorUsage::RgbColors);

// The width and height the bitmap's header declares (without decoding).
QSize declaredSize(const Source& source);

// The decoded picture, or a null image when the data is not a bitmap or
// exceeds the limits.
QImage decode(const Source& source);

// A Bitmap16 structure (type, width, height, bytes per row, planes, bits per
// pixel, rows), or a null image.
QImage decodeBitmap16(MetafileBytes bytes);

} // namespace MetafileDib
