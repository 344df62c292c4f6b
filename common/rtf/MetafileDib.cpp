/*
 * Turns bitmap bytes from metafiles into QImages of at most maxSide pixels a side. A header is
 * first reduced to one common form, and the colour table's length then tells where the rows of a
 * packed bitmap begin. Decoding checks size, depth, compression and data length before it
 * allocates the picture, then converts pixel by pixel, with run-length data expanded to plain
 * indices beforehand. PNG and JPEG streams leave this path early and go to Qt's image reader. The
 * older 16-bit structure has a decoder of its own, with no colour table and rows stored top first.
 */
#include "MetafileDib.h"

#include <QBuffer>
#include <QImageReader>

namespace MetafileDib {

namespace {

constexpr quint32 biRgb = 0;
constexpr quint32 biRle8 = 1;
constexpr quint32 biRle4 = 2;
constexpr quint32 biBitfields = 3;
constexpr quint32 biJpeg = 4;
constexpr quint32 biPng = 5;

// Both header layouts end up here. The defaults suit the 12-byte one, which has no compression
// field, no masks and no top-down form.
struct Header
{
    int headerSize = 0;
    int width = 0;
    int height = 0; // positive; `topDown` tells the row order
    bool topDown = false;
    int bitCount = 0;
    quint32 compression = biRgb;
    quint32 colorsUsed = 0;
    quint32 masks[3] = {0, 0, 0};
    int colorEntrySize = 4;
    int masksSize = 0; // masks stored after a 40-byte header
};

bool readHeader(MetafileBytes info, Header& header)
{
    // The cap keeps the conversion to int positive: a stored 0xFFFFFFFF becomes 65536 instead of
    // -1, so later offsets cannot turn negative.
    header.headerSize = int(qMin<quint32>(info.u32(0), 0x10000));
    if (header.headerSize == 12) {
        if (!info.has(0, 12))
            return false;
        header.width = info.u16(4);
        header.height = info.u16(6);
        header.bitCount = info.u16(10);
        header.colorEntrySize = 3;
        return true;
    }
    if (header.headerSize < 40 || !info.has(0, 40))
        return false;
    header.width = info.i32(4);
    const qint32 height = info.i32(8);
    header.topDown = height < 0;
    // The lowest 32-bit value has no positive counterpart, so it becomes 0, which decode() refuses
    // as a height.
    header.height = height == qint32(0x80000000) ? 0 : qAbs(height);
    header.bitCount = info.u16(14);
    header.compression = info.u32(16);
    header.colorsUsed = info.u32(32);
    if (header.compression == biBitfields) {
        // Headers of 52 bytes or more hold the masks inside themselves at offset 40. After a
        // shorter one they follow as 12 extra bytes, which push the colour table back.
        const int at = header.headerSize >= 52 ? 40 : header.headerSize;
        header.masksSize = header.headerSize >= 52 ? 0 : 12;
        for (int i = 0; i < 3; ++i)
            header.masks[i] = info.u32(at + 4 * i);
    }
    return true;
}

// A value of `pixel` picked out by `mask`, scaled to 0..255.
int maskedChannel(quint32 pixel, quint32 mask)
{
    // Without this return a zero mask would keep the loop below running forever, as no set bit
    // ever reaches the lowest place.
    if (mask == 0)
        return 0;
    int shift = 0;
    while (!(mask & 1u)) {
        mask >>= 1;
        pixel >>= 1;
        ++shift;
    }
    // With mask 0x7C00 both values have moved down ten places, so a field of 16 out of 31 gives 16
    // * 255 / 31 = 131. The product needs 64 bits because a mask may be up to 32 bits wide.
    const quint64 value = pixel & mask;
    return int(value * 255 / mask);
}

// A stored 32-bit pixel (premultiplied by its writer) made consistent: no
// channel may exceed the alpha.
QRgb premultipliedPixel(quint32 pixel)
{
    // For example 0x80FF4020 has alpha 128, so red drops from 255 to 128 while green 64 and blue
    // 32 stay.
    const int a = int(pixel >> 24);
    return qRgba(qMin(int((pixel >> 16) & 0xFF), a), qMin(int((pixel >> 8) & 0xFF), a),
                 qMin(int(pixel & 0xFF), a), a);
}

// Returns the colours for bitmaps of up to 8 bits per pixel and sets `tableEnd` to the offset just
// behind the table. packed() needs only that offset, decode() only the colours.
QList<QRgb> colorTable(const Source& source, const Header& header, qsizetype& tableEnd)
{
    QList<QRgb> colors;
    qsizetype count = 0;
    if (header.bitCount <= 8) {
        const qsizetype full = qsizetype(1) << header.bitCount;
        // A count of zero means a full table, 16 entries at 4 bits. A larger count than the depth
        // can address is cut to the full size.
        count = header.colorsUsed ? qMin<qsizetype>(header.colorsUsed, full) : full;
    } else {
        count = qMin<qsizetype>(header.colorsUsed, 256);
    }
    const bool indices = source.usage == ColorUsage::PaletteIndices;
    const int entry = indices ? 2 : header.colorEntrySize;
    const qsizetype start = header.headerSize + header.masksSize;
    // A 40-byte header with 4 bits per pixel and a full table ends at 40 + 16 * 4 = 104, or at 40
    // + 16 * 2 = 72 with palette indices.
    tableEnd = start + count * entry;
    if (header.bitCount > 8)
        return colors;
    colors.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        const qsizetype at = start + i * entry;
        if (indices) {
            const quint16 index = source.info.u16(at);
            // An index beyond the logical palette becomes a grey of its low byte, so the entry
            // still exists and later entries keep their positions.
            colors.append(index < source.palette.size()
                              ? source.palette.at(index)
                              : qRgb(index & 0xFF, index & 0xFF, index & 0xFF));
        } else {
            // Entries are stored blue, green, red. A fourth byte, if there is one, is skipped by
            // the entry size.
            colors.append(qRgb(source.info.u8(at + 2), source.info.u8(at + 1), source.info.u8(at)));
        }
    }
    return colors;
}

// A table may hold fewer colours than the pixel bits can express; such indices show as black.
QRgb paletteColor(const QList<QRgb>& colors, int index)
{
    return index < colors.size() ? colors.at(index) : qRgb(0, 0, 0);
}

// Run-length encoded rows (4 or 8 bits per pixel) into `indices`, one byte
// per pixel, bottom row first as stored.
void expandRle(MetafileBytes bits, int width, int height, int bitCount, QByteArray& indices)
{
    // Pixels that the stream skips by a delta or an early end of line keep index 0, the first
    // colour of the table.
    indices = QByteArray(qsizetype(width) * height, '\0');
    int x = 0;
    int y = 0;
    qsizetype at = 0;
    // Pixels outside the bitmap are dropped but still advance `x`, so an overlong run never spills
    // into the next row.
    auto put = [&](int value) {
        if (x < width && y < height)
            indices[qsizetype(y) * width + x] = char(value);
        ++x;
    };
    while (at + 1 < bits.size() && y < height) {
        const int count = bits.u8(at);
        const int value = bits.u8(at + 1);
        at += 2;
        if (count > 0) {
            // At 4 bits the two halves of the byte alternate, high half first: count 5 with value
            // 0xA3 gives A, 3, A, 3, A.
            for (int i = 0; i < count && x < width; ++i)
                put(bitCount == 8 ? value : (i % 2 ? value & 0x0F : value >> 4));
            continue;
        }
        if (value == 0) { // end of line
            x = 0;
            ++y;
        } else if (value == 1) { // end of bitmap
            break;
        } else if (value == 2) { // delta
            // A delta moves right and up in the picture, since `y` counts from the bottom row. It
            // may pass the last row, which ends the loop.
            x += bits.u8(at);
            y += bits.u8(at + 1);
            at += 2;
        } else { // absolute run of `value` pixels, padded to a word
            const int bytes = bitCount == 8 ? value : (value + 1) / 2;
            for (int i = 0; i < value; ++i) {
                const int byte = bits.u8(at + (bitCount == 8 ? i : i / 2));
                put(bitCount == 8 ? byte : (i % 2 ? byte & 0x0F : byte >> 4));
            }
            // Five pixels at 4 bits take 3 bytes and are padded to 4, so the next pair starts at
            // an even offset again.
            at += (bytes + 1) & ~1;
        }
    }
}

QImage decodeCompressedStream(MetafileBytes bits)
{
    QByteArray stream = bits.toByteArray();
    QBuffer buffer(&stream);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The limit is in megabytes: 4096 * 4096 * 4 bytes make 64, plus one to spare.
    reader.setAllocationLimit(qsizetype(maxSide) * maxSide * 4 / (1024 * 1024) + 1);
    // The size is asked for before any pixels are read, so an oversized picture is refused without
    // being decoded.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > maxSide || size.height() > maxSide)
        return QImage();
    return reader.read();
}

} // namespace

Source packed(MetafileBytes bytes, ColorUsage usage)
{
    Source source;
    // The whole block is kept as `info` because the colour table is read from it later. If the
    // header is unreadable, `bits` stays as constructed and decode() fails on the same header.
    source.info = bytes;
    source.usage = usage;
    Header header;
    if (!readHeader(bytes, header))
        return source;
    qsizetype tableEnd = 0;
    colorTable(source, header, tableEnd);
    source.bits = bytes.mid(tableEnd);
    return source;
}

QSize declaredSize(const Source& source)
{
    Header header;
    if (!readHeader(source.info, header))
        return QSize();
    // The values are as declared, not checked against the limits: the width may be zero or
    // negative, and either side may exceed maxSide.
    return QSize(header.width, header.height);
}

QImage decode(const Source& source)
{
    Header header;
    if (!readHeader(source.info, header))
        return QImage();
    // This comes before the size and depth checks because the stream carries its own dimensions,
    // which are checked there instead.
    if (header.compression == biJpeg || header.compression == biPng)
        return decodeCompressedStream(source.bits);
    const int width = header.width;
    const int height = header.height;
    const int bpp = header.bitCount;
    if (width <= 0 || height <= 0 || width > maxSide || height > maxSide)
        return QImage();
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        return QImage();
    const bool rle = header.compression == biRle8 || header.compression == biRle4;
    if (rle && bpp != (header.compression == biRle8 ? 8 : 4))
        return QImage();
    if (!rle && header.compression != biRgb && header.compression != biBitfields)
        return QImage();

    // Rows fill whole 32-bit units: 5 pixels at 24 bits are 120 bits, which round up to 16 bytes.
    const qsizetype stride = (qsizetype(width) * bpp + 31) / 32 * 4;
    const MetafileBytes& bits = source.bits;
    // Work stays in proportion to the data: rows must be there (the last
    // one may lack its padding), and a run-length stream expands at most
    // 255 pixels per byte pair.
    const qsizetype area = qsizetype(width) * height;
    if (!rle && bits.size() < stride * height - stride + (qsizetype(width) * bpp + 7) / 8)
        return QImage();
    // A stream of 1000 bytes may fill up to 256000 pixels. Areas up to 65536 pixels pass whatever
    // the length, as a short stream can validly skip most of a small bitmap.
    if (rle && area > qMax<qsizetype>(bits.size() * 256, 1 << 16))
        return QImage();

    qsizetype tableEnd = 0;
    const QList<QRgb> colors = colorTable(source, header, tableEnd);
    const bool alpha = source.keepAlpha && bpp == 32;
    QImage image(width, height, alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (image.isNull())
        return QImage();

    QByteArray rleIndices;
    if (rle)
        expandRle(source.bits, width, height, bpp, rleIndices);
    quint32 masks[3] = {header.masks[0], header.masks[1], header.masks[2]};
    // Uncompressed 16-bit pixels have no masks in the header, so five bits per channel are
    // assumed: 0x7FFF is white.
    if (header.compression != biBitfields && bpp == 16) {
        masks[0] = 0x7C00;
        masks[1] = 0x03E0;
        masks[2] = 0x001F;
    }
    for (int row = 0; row < height; ++row) {
        // Rows are stored bottom-up unless the height was negative.
        const int storedRow = rle || !header.topDown ? height - 1 - row : row;
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(row));
        const qsizetype base = qsizetype(storedRow) * stride;
        for (int x = 0; x < width; ++x) {
            if (rle) {
                // The expanded indices have no row padding, so they are addressed by width and not
                // by `stride`.
                line[x] =
                    paletteColor(colors, uchar(rleIndices.at(qsizetype(storedRow) * width + x)));
                continue;
            }
            switch (bpp) {
            case 1:
                // The highest bit is the leftmost pixel: x = 10 reads byte 1 shifted right by 5.
                line[x] = paletteColor(colors, (bits.u8(base + x / 8) >> (7 - x % 8)) & 1);
                break;
            case 4:
                line[x] = paletteColor(colors, (bits.u8(base + x / 2) >> (x % 2 ? 0 : 4)) & 0xF);
                break;
            case 8:
                line[x] = paletteColor(colors, bits.u8(base + x));
                break;
            case 16: {
                const quint32 pixel = bits.u16(base + 2 * x);
                line[x] = qRgb(maskedChannel(pixel, masks[0]), maskedChannel(pixel, masks[1]),
                               maskedChannel(pixel, masks[2]));
                break;
            }
            case 24: {
                const qsizetype at = base + 3 * qsizetype(x);
                line[x] = qRgb(bits.u8(at + 2), bits.u8(at + 1), bits.u8(at));
                break;
            }
            default: {
                const quint32 pixel = bits.u32(base + 4 * qsizetype(x));
                // Masked pixels come out opaque even when alpha is kept, because qRgb sets alpha
                // to 255.
                if (header.compression == biBitfields)
                    line[x] = qRgb(maskedChannel(pixel, masks[0]), maskedChannel(pixel, masks[1]),
                                   maskedChannel(pixel, masks[2]));
                else if (alpha)
                    line[x] = premultipliedPixel(pixel);
                else
                    line[x] = qRgb((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
                break;
            }
            }
        }
    }
    return image;
}

QImage decodeBitmap16(MetafileBytes bytes)
{
    const int width = bytes.i16(2);
    const int height = bytes.i16(4);
    const int widthBytes = bytes.i16(6);
    const int bpp = bytes.u8(9);
    if (width <= 0 || height <= 0 || width > maxSide || height > maxSide || widthBytes <= 0)
        return QImage();
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32)
        return QImage();
    // The row length comes from the data here, so it must be able to hold `width` pixels. The last
    // row needs only its used bytes.
    if (qsizetype(widthBytes) * 8 < qsizetype(width) * bpp ||
        bytes.size() - 10 < qsizetype(widthBytes) * (height - 1) + (qsizetype(width) * bpp + 7) / 8)
        return QImage();
    // The structure carries no colour table, so 4-bit pixels use this fixed set of sixteen colours
    // and 8-bit pixels are shown as greys.
    static const QRgb vga[16] = {0xFF000000, 0xFF800000, 0xFF008000, 0xFF808000,
                                 0xFF000080, 0xFF800080, 0xFF008080, 0xFFC0C0C0,
                                 0xFF808080, 0xFFFF0000, 0xFF00FF00, 0xFFFFFF00,
                                 0xFF0000FF, 0xFFFF00FF, 0xFF00FFFF, 0xFFFFFFFF};
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull())
        return QImage();
    const MetafileBytes bits = bytes.mid(10);
    for (int y = 0; y < height; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        // Rows run top to bottom, so unlike in decode() no flip is needed.
        const qsizetype base = qsizetype(y) * widthBytes;
        for (int x = 0; x < width; ++x) {
            switch (bpp) {
            case 1:
                line[x] = (bits.u8(base + x / 8) >> (7 - x % 8)) & 1 ? 0xFFFFFFFF : 0xFF000000;
                break;
            case 4:
                line[x] = vga[(bits.u8(base + x / 2) >> (x % 2 ? 0 : 4)) & 0xF];
                break;
            case 8: {
                const int v = bits.u8(base + x);
                line[x] = qRgb(v, v, v);
                break;
            }
            case 24: {
                const qsizetype at = base + 3 * qsizetype(x);
                line[x] = qRgb(bits.u8(at + 2), bits.u8(at + 1), bits.u8(at));
                break;
            }
            default: {
                const qsizetype at = base + 4 * qsizetype(x);
                line[x] = qRgb(bits.u8(at + 2), bits.u8(at + 1), bits.u8(at));
                break;
            }
            }
        }
    }
    return image;
}

} // namespace MetafileDib
