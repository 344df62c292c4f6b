/*
 * Assembles WMF and EMF files in memory as little-endian bytes, so a test can state exactly which
 * records the player gets. Calls on WmfBuilder and EmfBuilder append records to m_records and
 * return the builder, which makes the order of the chain the order of playback. bytes() copies
 * those records, adds the end record and puts a header in front whose sizes come from the
 * collected length; the builder stays as it was and can be extended afterwards. buildDib turns an
 * image into the bitmap block that the stretch methods append to their parameters. The builders do
 * not track WMF object slots, so the caller has to know which index a created object will get.
 */
#pragma once

// Small hand-built metafiles for the player's tests: records are appended
// one by one and bytes() closes the file with its end record and sizes.

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QtEndian>

#include <initializer_list>

namespace MetafileBuilderDetail {

// Stores the low byte first and cuts the value to 16 bits, so negative numbers go out in two's
// complement: -240 becomes 0xFF10.
inline void put16(QByteArray& out, int value)
{
    const quint16 v = quint16(value);
    out.append(char(v & 0xFF));
    out.append(char(v >> 8));
}

// Takes 64 bits so that negative heights and unsigned values such as 0x80000004 both pass without
// a cast.
inline void put32(QByteArray& out, qint64 value)
{
    const quint32 v = quint32(value);
    put16(out, int(v & 0xFFFF));
    put16(out, int(v >> 16));
}

// Red sits in the lowest byte, the reverse of QRgb: pure blue gives 0xFF0000.
inline quint32 colorRef(QColor color)
{
    return quint32(color.red()) | (quint32(color.green()) << 8) | (quint32(color.blue()) << 16);
}

} // namespace MetafileBuilderDetail

// A device-independent bitmap (header, colour table, rows) in the layout the
// bitmap records carry. Rows are given top to bottom; bottom-up storage is
// the default as in most files.
inline QByteArray buildDib(const QImage& image, int bitCount, bool topDown = false)
{
    using namespace MetafileBuilderDetail;
    // The colour table lists colours in order of first appearance, and a pixel is later stored as
    // its index here. The image may hold at most 1 << bitCount different colours, because a larger
    // index would not fit the pixel.
    QList<QRgb> palette;
    if (bitCount <= 8) {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (!palette.contains(image.pixel(x, y)))
                    palette.append(image.pixel(x, y));
        // Filling up to the full table size keeps the rows at the offset that stretchDiBits works
        // out from the bit count alone.
        while (palette.size() < (1 << bitCount))
            palette.append(qRgb(0, 0, 0));
    }
    QByteArray out;
    put32(out, 40);
    put32(out, image.width());
    put32(out, topDown ? -image.height() : image.height());
    put16(out, 1);
    put16(out, bitCount);
    put32(out, 0); // BI_RGB
    put32(out, 0);
    put32(out, 2835);
    put32(out, 2835);
    put32(out, bitCount <= 8 ? palette.size() : 0);
    put32(out, 0);
    for (QRgb color : palette) {
        out.append(char(qBlue(color)));
        out.append(char(qGreen(color)));
        out.append(char(qRed(color)));
        out.append('\0');
    }
    // Rows are padded to four bytes: 2 pixels take 4 bytes at 1 bpp ((2 + 31) / 32 * 4) and 8
    // bytes at 24 bpp ((48 + 31) / 32 * 4).
    const int stride = (image.width() * bitCount + 31) / 32 * 4;
    for (int row = 0; row < image.height(); ++row) {
        const int y = topDown ? row : image.height() - 1 - row;
        QByteArray line(stride, '\0');
        for (int x = 0; x < image.width(); ++x) {
            const QRgb color = image.pixel(x, y);
            switch (bitCount) {
            case 1:
                // The leftmost pixel takes the highest bit; OR keeps the pixels already packed
                // into this byte.
                line[x / 8] = char(uchar(line[x / 8]) | (palette.indexOf(color) << (7 - x % 8)));
                break;
            case 4:
                line[x / 2] =
                    char(uchar(line[x / 2]) | (palette.indexOf(color) << (x % 2 ? 0 : 4)));
                break;
            case 8:
                line[x] = char(palette.indexOf(color));
                break;
            default: {
                // Serves 24 and 32 bits; at 32 bits the fourth byte keeps its zero.
                const int bytes = bitCount / 8;
                line[x * bytes] = char(qBlue(color));
                line[x * bytes + 1] = char(qGreen(color));
                line[x * bytes + 2] = char(qRed(color));
                break;
            }
            }
        }
        out += line;
    }
    return out;
}

// Builds a WMF. Sizes here count 16-bit words, a record starts with its size and then its function
// number, and parameters often run in reverse, y before x and height before width.
class WmfBuilder
{
public:
    // A placeable file whose bounds are `bounds` at `unitsPerInch`, or a
    // bare one (as RTF carries them) when `unitsPerInch` is 0.
    explicit WmfBuilder(QRect bounds = QRect(0, 0, 1000, 1000), int unitsPerInch = 1000)
        : m_bounds(bounds), m_unitsPerInch(unitsPerInch)
    {
    }

    // A record: the function number and its parameters as 16-bit words.
    WmfBuilder& record(int function, std::initializer_list<int> words)
    {
        QByteArray parameters;
        for (int word : words)
            MetafileBuilderDetail::put16(parameters, word);
        return raw(function, parameters);
    }
    // An odd parameter block gets a zero byte, since the size can express whole words only. The 3
    // covers the size field (two words) and the function number, so a rectangle with four
    // parameters has size 3 + 8 / 2 = 7.
    WmfBuilder& raw(int function, const QByteArray& parameters)
    {
        QByteArray padded = parameters;
        if (padded.size() % 2)
            padded.append('\0');
        MetafileBuilderDetail::put32(m_records, 3 + padded.size() / 2);
        MetafileBuilderDetail::put16(m_records, function);
        m_records += padded;
        return *this;
    }
    // A record with a size field that does not match its bytes.
    WmfBuilder& lyingRecord(int function, quint32 sizeInWords, const QByteArray& parameters)
    {
        MetafileBuilderDetail::put32(m_records, sizeInWords);
        MetafileBuilderDetail::put16(m_records, function);
        m_records += parameters;
        return *this;
    }

    WmfBuilder& window(QPoint origin, QSize extent)
    {
        record(0x020B, {origin.y(), origin.x()});
        return record(0x020C, {extent.height(), extent.width()});
    }
    // The width is stored as a point whose y part is unused, hence the 0 before the colour's two
    // words.
    WmfBuilder& pen(int style, int width, QColor color)
    {
        const quint32 c = MetafileBuilderDetail::colorRef(color);
        return record(0x02FA, {style, width, 0, int(c & 0xFFFF), int(c >> 16)});
    }
    WmfBuilder& brush(int style, QColor color, int hatch = 0)
    {
        const quint32 c = MetafileBuilderDetail::colorRef(color);
        return record(0x02FC, {style, int(c & 0xFFFF), int(c >> 16), hatch});
    }
    // A negative height means character height rather than cell height, as in GDI. Escapement is
    // written twice, the second time as the orientation of the glyphs, so that letters turn with
    // their line.
    WmfBuilder& font(int height, const QByteArray& face, int charset = 0, int escapement = 0,
                     int weight = 400)
    {
        QByteArray p;
        using MetafileBuilderDetail::put16;
        put16(p, height);
        put16(p, 0);
        put16(p, escapement);
        put16(p, escapement);
        put16(p, weight);
        p.append('\0'); // italic
        p.append('\0'); // underline
        p.append('\0'); // strike-out
        p.append(char(charset));
        p.append(QByteArray(4, '\0'));
        // The name field is 32 bytes with at least one closing zero: "Arial" gives 5 bytes and 27
        // zeros, and a longer name is cut to 31 bytes and one zero.
        p.append(face.left(31));
        p.append(QByteArray(32 - qMin<qsizetype>(face.size(), 31), '\0'));
        return raw(0x02FB, p);
    }
    // The index is a slot of the player's object table, which pens, brushes and fonts share; the
    // record does not say which kind it selects.
    WmfBuilder& select(int index) { return record(0x012D, {index}); }
    WmfBuilder& remove(int index) { return record(0x01F0, {index}); }
    WmfBuilder& color(int function, QColor color)
    {
        const quint32 c = MetafileBuilderDetail::colorRef(color);
        return record(function, {int(c & 0xFFFF), int(c >> 16)});
    }
    // Rectangle-shaped records store bottom, right, top, left.
    WmfBuilder& rect(int function, QRect r)
    {
        // QRect::bottom() and right() name the last row and column inside, so 1 is added to get
        // the far edge: QRect(200, 200, 600, 600) writes 800, 800, 200, 200.
        return record(function, {r.bottom() + 1, r.right() + 1, r.top(), r.left()});
    }
    WmfBuilder& points(int function, const QList<QPoint>& list)
    {
        QByteArray p;
        MetafileBuilderDetail::put16(p, int(list.size()));
        for (const QPoint& point : list) {
            MetafileBuilderDetail::put16(p, point.x());
            MetafileBuilderDetail::put16(p, point.y());
        }
        return raw(function, p);
    }
    // The length field counts the text without its padding byte; the padding keeps the position
    // behind it on a word boundary.
    WmfBuilder& textOut(QPoint at, const QByteArray& text)
    {
        QByteArray p;
        MetafileBuilderDetail::put16(p, int(text.size()));
        p += text;
        if (text.size() % 2)
            p.append('\0');
        MetafileBuilderDetail::put16(p, at.y());
        MetafileBuilderDetail::put16(p, at.x());
        return raw(0x0521, p);
    }
    WmfBuilder& extTextOut(QPoint at, int options, QRect box, const QByteArray& text,
                           const QList<int>& dx = {})
    {
        using MetafileBuilderDetail::put16;
        QByteArray p;
        put16(p, at.y());
        put16(p, at.x());
        put16(p, int(text.size()));
        put16(p, options);
        // The box is present only when one of these two option bits is set, and it runs left, top,
        // right, bottom, not in the order that rect() uses.
        if (options & 6) {
            put16(p, box.left());
            put16(p, box.top());
            put16(p, box.right() + 1);
            put16(p, box.bottom() + 1);
        }
        p += text;
        if (text.size() % 2)
            p.append('\0');
        for (int d : dx)
            put16(p, d);
        return raw(0x0A32, p);
    }
    // META_STRETCHDIB of a whole bitmap into `dest`.
    WmfBuilder& stretchDib(QRect dest, const QByteArray& dib, QSize source,
                           quint32 rop = 0x00CC0020)
    {
        using namespace MetafileBuilderDetail;
        QByteArray p;
        put32(p, rop);
        put16(p, 0); // DIB_RGB_COLORS
        put16(p, source.height());
        put16(p, source.width());
        put16(p, 0);
        put16(p, 0);
        put16(p, dest.height());
        put16(p, dest.width());
        put16(p, dest.top());
        put16(p, dest.left());
        return raw(0x0F43, p + dib);
    }

    QByteArray bytes() const
    {
        using namespace MetafileBuilderDetail;
        QByteArray records = m_records;
        put32(records, 3);
        put16(records, 0); // end record
        QByteArray out;
        // With 0 units per inch the 22-byte placeable header is left out and m_bounds goes unused,
        // so the size has to be found from the records.
        if (m_unitsPerInch > 0) {
            put32(out, 0x9AC6CDD7);
            put16(out, 0);
            put16(out, m_bounds.left());
            put16(out, m_bounds.top());
            put16(out, m_bounds.right() + 1);
            put16(out, m_bounds.bottom() + 1);
            put16(out, m_unitsPerInch);
            put32(out, 0);
            put16(out, 0);
        }
        put16(out, 1);
        put16(out, 9);
        put16(out, 0x0300);
        // The file size in words counts this 18-byte header and the records but not the placeable
        // header: with just the end record it is (18 + 6) / 2 = 12.
        put32(out, (18 + records.size()) / 2);
        put16(out, 0);
        put32(out, 0);
        put16(out, 0);
        return out + records;
    }

private:
    QRect m_bounds;
    int m_unitsPerInch;
    QByteArray m_records;
};

// Builds an EMF. Here sizes count bytes including the 8-byte record head, the type comes before
// the size, and objects carry the handle number the caller gives them.
class EmfBuilder
{
public:
    // `frame` in hundredths of a millimetre; a reference device of 96 dpi.
    explicit EmfBuilder(QRect frame = QRect(0, 0, 2540, 2540)) : m_frame(frame) {}

    EmfBuilder& record(quint32 type, std::initializer_list<qint64> values)
    {
        QByteArray p;
        for (qint64 value : values)
            MetafileBuilderDetail::put32(p, value);
        return raw(type, p);
    }
    // Zero bytes bring the block to a multiple of four, as EMF record sizes must be.
    EmfBuilder& raw(quint32 type, const QByteArray& parameters)
    {
        QByteArray padded = parameters;
        while (padded.size() % 4)
            padded.append('\0');
        MetafileBuilderDetail::put32(m_records, type);
        MetafileBuilderDetail::put32(m_records, 8 + padded.size());
        m_records += padded;
        ++m_count;
        return *this;
    }
    EmfBuilder& lyingRecord(quint32 type, quint32 size, const QByteArray& parameters)
    {
        MetafileBuilderDetail::put32(m_records, type);
        MetafileBuilderDetail::put32(m_records, size);
        m_records += parameters;
        return *this;
    }
    static qint64 color(QColor c) { return MetafileBuilderDetail::colorRef(c); }

    // EMR_EXTTEXTOUTW at `at` with optional advances.
    EmfBuilder& textOutW(QPoint at, const QString& text, const QList<int>& dx = {})
    {
        using MetafileBuilderDetail::put32;
        QByteArray p;
        for (int i = 0; i < 4; ++i)
            put32(p, 0); // bounds
        put32(p, 1);     // GM_COMPATIBLE
        put32(p, 0);
        put32(p, 0);
        put32(p, at.x());
        put32(p, at.y());
        put32(p, text.size());
        // Offsets count from the start of the record: 8 bytes of head and 68 of fixed fields put
        // the string at 76. The text is rounded up to four bytes, so three characters take 8
        // instead of 6 and the advances start at 84.
        const qint64 stringAt = 8 + 68;
        const qint64 textBytes = (text.size() * 2 + 3) / 4 * 4;
        put32(p, stringAt);
        put32(p, 0); // options
        for (int i = 0; i < 4; ++i)
            put32(p, 0);
        put32(p, dx.isEmpty() ? 0 : stringAt + textBytes);
        QByteArray string;
        for (QChar ch : text)
            MetafileBuilderDetail::put16(string, ch.unicode());
        while (string.size() % 4)
            string.append('\0');
        p += string;
        for (int d : dx)
            put32(p, d);
        return raw(84, p);
    }
    // EMR_STRETCHDIBITS of a whole bitmap into `dest`.
    EmfBuilder& stretchDiBits(QRect dest, const QByteArray& dib, QSize source)
    {
        using MetafileBuilderDetail::put32;
        // Byte 14 of the bitmap header is the bit count. Up to 8 bits the colour table has 1 <<
        // bits entries of four bytes, so the info part is 48 bytes at 1 bpp and 1064 at 8 bpp;
        // above that it is the bare 40-byte header. This relies on a full table, as buildDib
        // writes it.
        const qint64 infoSize =
            40 + (quint8(dib.at(14)) <= 8 ? qint64(4) << quint8(dib.at(14)) : 0);
        QByteArray p;
        for (int i = 0; i < 4; ++i)
            put32(p, 0);
        put32(p, dest.left());
        put32(p, dest.top());
        put32(p, 0);
        put32(p, 0);
        put32(p, source.width());
        put32(p, source.height());
        const qint64 offInfo = 8 + 72;
        put32(p, offInfo);
        put32(p, infoSize);
        put32(p, offInfo + infoSize);
        put32(p, dib.size() - infoSize);
        put32(p, 0); // DIB_RGB_COLORS
        put32(p, 0x00CC0020);
        put32(p, dest.width());
        put32(p, dest.height());
        return raw(81, p + dib);
    }

    QByteArray bytes() const
    {
        using MetafileBuilderDetail::put16;
        using MetafileBuilderDetail::put32;
        QByteArray records = m_records;
        put32(records, 14); // EMR_EOF
        put32(records, 20);
        put32(records, 0);
        put32(records, 0);
        put32(records, 20);
        QByteArray header;
        put32(header, 1);
        put32(header, 108);
        // The bounds are inclusive device pixels: a 2540-unit frame ends at 2539, and 2539 * 96 /
        // 2540 is cut to 95. The frame below is written with 1 added, as 2540.
        const int pxRight = int(m_frame.right() * 96 / 2540.0);
        const int pxBottom = int(m_frame.bottom() * 96 / 2540.0);
        for (int v : {int(m_frame.left() * 96 / 2540.0), int(m_frame.top() * 96 / 2540.0), pxRight,
                      pxBottom})
            put32(header, v);
        for (int v : {m_frame.left(), m_frame.top(), m_frame.right() + 1, m_frame.bottom() + 1})
            put32(header, v);
        put32(header, 0x464D4520);
        put32(header, 0x10000);
        put32(header, 108 + records.size());
        // The header and the end record count too, but raw() has not seen them.
        put32(header, m_count + 2);
        put16(header, 16); // handles
        put16(header, 0);
        put32(header, 0);
        put32(header, 0);
        put32(header, 0);
        put32(header, 960); // device: 960 x 960 pixels on 254 x 254 mm (96 dpi)
        put32(header, 960);
        put32(header, 254);
        put32(header, 254);
        put32(header, 0);
        put32(header, 0);
        put32(header, 0);
        put32(header, 254000);
        put32(header, 254000);
        return header + records;
    }

private:
    QRect m_frame;
    QByteArray m_records;
    int m_count = 0;
};
