#include "examadmin/grading/OdtPackage.h"

#include <QHash>
#include <QList>
#include <QtEndian>

#include <zlib.h>

namespace OdtPackage {
namespace {

struct Entry
{
    QByteArray name;
    quint16 method = 0;
    quint32 crc = 0;
    quint32 plainSize = 0;
    QByteArray data; // as stored: compressed for method 8
};

quint16 u16(const QByteArray& b, qsizetype at)
{
    return qFromLittleEndian<quint16>(b.constData() + at);
}

quint32 u32(const QByteArray& b, qsizetype at)
{
    return qFromLittleEndian<quint32>(b.constData() + at);
}

void put16(QByteArray& b, quint16 v)
{
    char bytes[2];
    qToLittleEndian(v, bytes);
    b.append(bytes, 2);
}

void put32(QByteArray& b, quint32 v)
{
    char bytes[4];
    qToLittleEndian(v, bytes);
    b.append(bytes, 4);
}

// The entries of a zip file whose local headers carry their sizes (as Qt's
// writer makes them), or an empty list.
QList<Entry> readEntries(const QByteArray& zip)
{
    QList<Entry> entries;
    qsizetype at = 0;
    while (at + 30 <= zip.size() && u32(zip, at) == 0x04034b50) {
        Entry e;
        const quint16 flags = u16(zip, at + 6);
        e.method = u16(zip, at + 8);
        e.crc = u32(zip, at + 14);
        const quint32 packed = u32(zip, at + 18);
        e.plainSize = u32(zip, at + 22);
        const quint16 nameLength = u16(zip, at + 26);
        const quint16 extraLength = u16(zip, at + 28);
        const qsizetype dataAt = at + 30 + nameLength + extraLength;
        if ((flags & 0x8) || (e.method != 0 && e.method != 8) || dataAt + packed > zip.size())
            return {};
        e.name = zip.mid(at + 30, nameLength);
        e.data = zip.mid(dataAt, packed);
        entries << e;
        at = dataAt + packed;
    }
    return at + 4 <= zip.size() && u32(zip, at) == 0x02014b50 ? entries : QList<Entry>();
}

QByteArray inflateRaw(const QByteArray& packed, quint32 plainSize)
{
    QByteArray out(qsizetype(plainSize), Qt::Uninitialized);
    z_stream s{};
    if (inflateInit2(&s, -MAX_WBITS) != Z_OK)
        return {};
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.constData()));
    s.avail_in = uInt(packed.size());
    s.next_out = reinterpret_cast<Bytef*>(out.data());
    s.avail_out = uInt(out.size());
    const int result = inflate(&s, Z_FINISH);
    inflateEnd(&s);
    return result == Z_STREAM_END && s.total_out == plainSize ? out : QByteArray();
}

QByteArray writeEntries(const QList<Entry>& entries)
{
    QByteArray zip;
    QByteArray directory;
    for (const Entry& e : entries) {
        const quint32 offset = quint32(zip.size());
        put32(zip, 0x04034b50);
        put16(zip, 20);
        put16(zip, 0);
        put16(zip, e.method);
        put32(zip, 0); // time and date
        put32(zip, e.crc);
        put32(zip, quint32(e.data.size()));
        put32(zip, e.plainSize);
        put16(zip, quint16(e.name.size()));
        put16(zip, 0);
        zip += e.name;
        zip += e.data;

        put32(directory, 0x02014b50);
        put16(directory, 20);
        put16(directory, 20);
        put16(directory, 0);
        put16(directory, e.method);
        put32(directory, 0);
        put32(directory, e.crc);
        put32(directory, quint32(e.data.size()));
        put32(directory, e.plainSize);
        put16(directory, quint16(e.name.size()));
        put16(directory, 0); // extra
        put16(directory, 0); // comment
        put16(directory, 0); // disk
        put16(directory, 0); // internal attributes
        put32(directory, 0); // external attributes
        put32(directory, offset);
        directory += e.name;
    }
    const quint32 directoryAt = quint32(zip.size());
    zip += directory;
    put32(zip, 0x06054b50);
    put16(zip, 0);
    put16(zip, 0);
    put16(zip, quint16(entries.size()));
    put16(zip, quint16(entries.size()));
    put32(zip, quint32(directory.size()));
    put32(zip, directoryAt);
    put16(zip, 0);
    return zip;
}

} // namespace

QByteArray addTwinsToContent(const QByteArray& contentXml, const QByteArray& family)
{
    static const char* const properties[] = {"font-size", "font-weight", "font-style",
                                             "font-family"};
    QByteArray out;
    out.reserve(contentXml.size() + contentXml.size() / 8);
    qsizetype at = 0;
    while (at < contentXml.size()) {
        qsizetype next = -1;
        const char* property = nullptr;
        for (const char* p : properties) {
            const qsizetype found =
                contentXml.indexOf(QByteArray(QByteArray(" fo:") + p + "=\""), at);
            if (found >= 0 && (next < 0 || found < next)) {
                next = found;
                property = p;
            }
        }
        if (next < 0) {
            out += contentXml.mid(at);
            break;
        }
        const qsizetype valueAt = next + 4 + qsizetype(qstrlen(property)) + 2;
        const qsizetype valueEnd = contentXml.indexOf('"', valueAt);
        if (valueEnd < 0) {
            out += contentXml.mid(at);
            break;
        }
        QByteArray value = contentXml.mid(valueAt, valueEnd - valueAt);
        if (!family.isEmpty() && qstrcmp(property, "font-family") == 0 && value == "Sans") {
            out += contentXml.mid(at, valueAt - at) + family + '"';
            value = family;
        } else {
            out += contentXml.mid(at, valueEnd + 1 - at);
        }
        out += QByteArray(" style:") + property + "-asian=\"" + value + "\" style:" + property +
               "-complex=\"" + value + "\"";
        at = valueEnd + 1;
    }
    return out;
}

QByteArray finish(const QByteArray& package, const QHash<int, Picture>& pictures,
                  const QByteArray& family)
{
    QList<Entry> entries = readEntries(package);
    if (entries.isEmpty())
        return package;
    for (Entry& e : entries) {
        QByteArray plain;
        if (e.name == "content.xml" || e.name == "META-INF/manifest.xml") {
            plain = e.method == 8 ? inflateRaw(e.data, e.plainSize) : e.data;
            if (plain.size() != qsizetype(e.plainSize))
                return package;
            if (e.name == "content.xml") {
                plain = addTwinsToContent(plain, family);
            } else {
                for (auto it = pictures.cbegin(); it != pictures.cend(); ++it) {
                    const QByteArray path =
                        "\"Pictures/Picture" + QByteArray::number(it.key()) + '"';
                    const qsizetype at = plain.indexOf(path);
                    const qsizetype type = plain.lastIndexOf("manifest:media-type=\"", at);
                    const qsizetype typeEnd = type < 0 ? -1 : plain.indexOf('"', type + 21);
                    if (at >= 0 && type >= 0 && typeEnd > type && typeEnd < at)
                        plain.replace(type + 21, typeEnd - type - 21, it->mediaType);
                }
            }
        } else if (e.name.startsWith("Pictures/Picture")) {
            bool isNumber = false;
            const int n = e.name.mid(16).toInt(&isNumber);
            if (!isNumber || !pictures.contains(n))
                continue;
            plain = pictures.value(n).bytes;
        } else {
            continue;
        }
        e.data = plain;
        e.method = 0;
        e.plainSize = quint32(plain.size());
        e.crc = quint32(
            crc32(0, reinterpret_cast<const Bytef*>(plain.constData()), uInt(plain.size())));
    }
    return writeEntries(entries);
}

} // namespace OdtPackage
