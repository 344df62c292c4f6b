/*
 * Decodes the data of one RTF picture and works out the size at which to show it. decode first
 * settles the real type, then the natural size, then the display size, and only then produces
 * pixels, since metafiles are drawn at the display size. Each reader takes its pixels from the
 * shared budget before it decodes, so a huge declared size is refused while it is still just a
 * number in a header. A reader that fails returns a null image, which decode replaces with the
 * placeholder.
 */
#include "RtfPicture.h"

#include "MetafilePlayer.h"
#include "RtfUnits.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QtEndian>

#include <cmath>

namespace Rtf {

namespace {

// Reads at any alignment but checks no bounds: the caller must know that four bytes are there.
quint32 u32(const QByteArray& d, int at)
{
    return qFromLittleEndian<quint32>(d.constData() + at);
}

quint16 u16(const QByteArray& d, int at)
{
    return qFromLittleEndian<quint16>(d.constData() + at);
}

// The size of a DIB's picture, or an invalid size when its header is broken.
QSize dibSize(const QByteArray& d)
{
    if (d.size() < 12)
        return {};
    const quint32 headerSize = u32(d, 0);
    // The 12-byte header stores its sides as unsigned 16-bit numbers; the headers from 40 bytes up
    // use signed 32-bit ones. Sizes in between are refused.
    if (headerSize == 12)
        return QSize(u16(d, 4), u16(d, 6));
    if (headerSize < 40 || d.size() < 40)
        return {};
    const qint64 w = qint32(u32(d, 4));
    // A negative height marks a picture stored from the top down. Widening to 64 bits before abs
    // matters, as the smallest 32-bit number has no positive counterpart in 32 bits.
    const qint64 h = std::abs(qint64(qint32(u32(d, 8))));
    if (w <= 0 || h <= 0 || w > 1'000'000 || h > 1'000'000)
        return {};
    return QSize(int(w), int(h));
}

// PNG and JPEG signatures overrule the label, so a PNG labelled as a metafile is still read as
// PNG. Metafile signatures only fill in a missing label: EMF data labelled as a DIB stays a DIB.
// With neither label nor signature the result is Unsupported.
PictureInfo::Type typeOf(const PictureInfo& info, const QByteArray& data)
{
    switch (RtfImage::sniffKind(data)) {
    case RtfImage::Png:
        return PictureInfo::Png; // whatever the label says
    case RtfImage::Jpeg:
        return PictureInfo::Jpeg;
    case RtfImage::Emf:
        if (info.type == PictureInfo::Unknown)
            return PictureInfo::Emf;
        break;
    case RtfImage::Wmf:
        if (info.type == PictureInfo::Unknown)
            return PictureInfo::Wmf;
        break;
    case RtfImage::None:
        break;
    }
    return info.type == PictureInfo::Unknown ? PictureInfo::Unsupported : info.type;
}

int scaleOf(int percent)
{
    // Zero and negative scales count as 100 percent, and the cap of 10000 limits enlargement to a
    // factor of 100.
    return percent > 0 ? qMin(percent, 10000) : 100;
}

} // namespace

QImage placeholderImage()
{
    // One small image shared by every placeholder; the document scales it to
    // the picture's display size.
    static const QImage image = [] {
        QImage box(32, 32, QImage::Format_RGB32);
        box.fill(QColor(0xd8, 0xd8, 0xd8));
        QPainter painter(&box);
        painter.setPen(QColor(0x70, 0x70, 0x70));
        // A one-pixel pen draws on both end coordinates, so 0 to 31 covers the full 32 pixels.
        painter.drawRect(0, 0, 31, 31);
        painter.drawLine(0, 0, 31, 31);
        painter.drawLine(0, 31, 31, 0);
        return box;
    }();
    return image;
}

// Charges pixels to the document's budget, or refuses and leaves it unchanged. A picture that is
// charged but then fails to decode gets nothing back. Two pictures of 4096 x 4096 use up the whole
// budget, and every later one is refused.
bool PictureDecoder::takeBudget(qint64 pixels)
{
    if (pixels <= 0 || pixels > MaxPixelsPerPicture || pixels > m_pixelsLeft)
        return false;
    m_pixelsLeft -= pixels;
    return true;
}

QImage PictureDecoder::readEncoded(const QByteArray& data, const char* format)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    // The size comes from the image header, before pixels are decoded, so the budget check
    // precedes the large allocation.
    const QSize size = reader.size();
    if (!size.isValid() || !takeBudget(qint64(size.width()) * size.height()))
        return {};
    return reader.read();
}

QImage PictureDecoder::readDib(const QByteArray& data)
{
    const QSize size = dibSize(data);
    if (!size.isValid() || !takeBudget(qint64(size.width()) * size.height()))
        return {};
    // Qt reads BMP files: put the file header in front of the DIB.
    const quint32 headerSize = u32(data, 0);
    quint32 bitCount;
    quint32 colours;
    quint32 entrySize = 4;
    quint32 masks = 0;
    if (headerSize == 12) {
        bitCount = u16(data, 10);
        // Up to 8 bits per pixel the palette has one entry per possible value, 256 for 8 bits;
        // above that there is none. This old header uses 3-byte entries, the later ones 4-byte
        // entries.
        colours = bitCount <= 8 ? 1u << bitCount : 0;
        entrySize = 3;
    } else {
        bitCount = u16(data, 14);
        const quint32 compression = u32(data, 16);
        const quint32 used = u32(data, 32);
        colours = used ? qMin<quint32>(used, 256) : (bitCount <= 8 ? 1u << bitCount : 0);
        // With a 40-byte header, bit-field compression puts three or four 4-byte colour masks
        // between header and palette. Longer headers hold the masks themselves, so nothing is
        // added for them.
        if (headerSize == 40 && compression == 3)
            masks = 12;
        else if (headerSize == 40 && compression == 6)
            masks = 16;
    }
    // Where the pixels start, counted from the front of the new file. A 24-bit picture with a
    // 40-byte header and no palette gives 14 + 40 = 54; an 8-bit one with a full palette gives 54
    // + 256 * 4 = 1078.
    const quint32 offset = 14 + headerSize + masks + colours * entrySize;
    QByteArray file;
    file.reserve(14 + data.size());
    file.append("BM", 2);
    // Together with "BM" these 12 bytes make up the 14-byte file header: file size, reserved zero,
    // pixel offset.
    quint32 le[3] = {qToLittleEndian<quint32>(quint32(14 + data.size())), 0,
                     qToLittleEndian<quint32>(offset)};
    file.append(reinterpret_cast<const char*>(le), 12);
    file.append(data);
    QImage image;
    image.loadFromData(file, "BMP");
    return image;
}

QImage PictureDecoder::readWbitmap(const PictureInfo& info, const QByteArray& data)
{
    const int w = info.picw;
    const int h = info.pich;
    const int bpp = qBound(1, info.bitsPixel, 32) * qBound(1, info.planes, 4);
    if (w <= 0 || h <= 0 || w > 100'000 || h > 100'000)
        return {};
    // Lines of a device-dependent bitmap are padded to 16 bits: 17 pixels at 1 bit need 3 bytes
    // and take 4. A declared line length is used if it holds at least the 3 bytes; a smaller one
    // is replaced by the padded 4.
    const qint64 minLine = ((qint64(w) * bpp + 15) / 16) * 2;
    const qint64 line = info.widthBytes >= (qint64(w) * bpp + 7) / 8 ? info.widthBytes : minLine;
    // The data must hold every line, because the QImages below read straight from it. The limits
    // on both sides keep the product well within 64 bits.
    if (line * h > data.size() || !takeBudget(qint64(w) * h))
        return {};
    const auto* bits = reinterpret_cast<const uchar*>(data.constData());
    switch (bpp) {
    case 1: {
        // This QImage only borrows the bytes of data; copy gives the result pixels of its own,
        // which outlive the caller's array.
        QImage image(bits, w, h, int(line), QImage::Format_Mono);
        image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
        return image.copy();
    }
    case 8:
        return QImage(bits, w, h, int(line), QImage::Format_Grayscale8).copy();
    case 24:
        return QImage(bits, w, h, int(line), QImage::Format_BGR888).copy();
    case 32:
        return QImage(bits, w, h, int(line), QImage::Format_RGB32).copy();
    default:
        return {};
    }
}

DecodedPicture PictureDecoder::decode(const PictureInfo& info, const QByteArray& data)
{
    // The limit is in megabytes and holds for the whole process, with 0 meaning none. It is
    // lowered to 256 when looser, and a stricter one set elsewhere is kept.
    if (QImageReader::allocationLimit() == 0 || QImageReader::allocationLimit() > 256)
        QImageReader::setAllocationLimit(256);

    DecodedPicture result;
    const PictureInfo::Type type = typeOf(info, data);

    // The picture's own size in pixels at 96 dpi.
    QSizeF natural;
    switch (type) {
    case PictureInfo::Png:
    case PictureInfo::Jpeg: {
        QBuffer buffer;
        buffer.setData(data);
        buffer.open(QIODevice::ReadOnly);
        natural = QImageReader(&buffer).size();
        break;
    }
    case PictureInfo::Dib:
        natural = dibSize(data);
        break;
    case PictureInfo::Wbitmap:
        natural = QSizeF(info.picw, info.pich);
        break;
    case PictureInfo::Wmf:
    case PictureInfo::Emf: {
        const auto format =
            type == PictureInfo::Wmf ? MetafilePlayer::Format::Wmf : MetafilePlayer::Format::Emf;
        // For metafiles picw and pich are in hundredths of a millimetre, not pixels: 2540 of them
        // make an inch, or 96 pixels.
        if (info.picw > 0 && info.pich > 0)
            natural = QSizeF(info.picw / HimetricPerPixel, info.pich / HimetricPerPixel);
        else
            natural = MetafilePlayer::naturalSize(data, format);
        break;
    }
    case PictureInfo::Unknown:
    case PictureInfo::Unsupported:
        break;
    }
    // An unreadable header still needs a size for its placeholder: the declared sides, or 64 for a
    // side that is missing.
    if (!natural.isValid() || natural.isEmpty())
        natural = QSizeF(info.picw > 0 ? info.picw : 64, info.pich > 0 ? info.pich : 64);

    // Display size: the goal size when given, scaled, kept within MaxSide.
    QSizeF display(info.goalw > 0 ? info.goalw / TwipsPerPixel : natural.width(),
                   info.goalh > 0 ? info.goalh / TwipsPerPixel : natural.height());
    display = QSizeF(display.width() * scaleOf(info.scalex) / 100.0,
                     display.height() * scaleOf(info.scaley) / 100.0);
    // Keeps the proportions: 8192 x 2048 becomes 4096 x 1024. A very thin picture can round to 0
    // afterwards, so the next step gives each side at least 1 pixel.
    if (display.width() > MaxSide || display.height() > MaxSide)
        display = display.scaled(MaxSide, MaxSide, Qt::KeepAspectRatio);
    display =
        QSizeF(qMax(1.0, std::round(display.width())), qMax(1.0, std::round(display.height())));
    result.displaySize = display;

    switch (type) {
    case PictureInfo::Png:
        result.image = readEncoded(data, "PNG");
        // Set even if decoding failed, so a picture shown as a placeholder keeps its bytes for
        // saving. The bitmap cases below leave original empty and kind None.
        result.original = data;
        result.kind = RtfImage::Png;
        break;
    case PictureInfo::Jpeg:
        result.image = readEncoded(data, "JPEG");
        result.original = data;
        result.kind = RtfImage::Jpeg;
        break;
    case PictureInfo::Dib:
        result.image = readDib(data);
        break;
    case PictureInfo::Wbitmap:
        result.image = readWbitmap(info, data);
        break;
    case PictureInfo::Wmf:
    case PictureInfo::Emf: {
        const bool wmf = type == PictureInfo::Wmf;
        const QSize size = display.toSize();
        // Both sides are at most MaxSide here, so a metafile can reach the limit per picture but
        // not pass it; only the document's budget can refuse it.
        if (takeBudget(qint64(size.width()) * size.height()))
            result.image = MetafilePlayer::render(
                data, wmf ? MetafilePlayer::Format::Wmf : MetafilePlayer::Format::Emf, size);
        result.original = data;
        result.kind = wmf ? RtfImage::Wmf : RtfImage::Emf;
        break;
    }
    case PictureInfo::Unknown:
    case PictureInfo::Unsupported:
        break;
    }
    if (result.image.isNull())
        result.image = placeholderImage();
    return result;
}

} // namespace Rtf
