/*
 * Rewrites parts of a finished .odt package in memory. finish reads content.xml and the manifest,
 * passes the content through addTwinsToContent, swaps in the given pictures, and has the archive
 * rewritten with the replaced entries. Whenever a step cannot be done for the whole package, the
 * caller gets the original bytes back.
 */
#include "examadmin/grading/OdtPackage.h"

#include "examadmin/zip/ZipArchive.h"

#include <QHash>

namespace OdtPackage {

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
        // The nearest of the four properties is handled next, so the text is copied in order and
        // nothing is passed over.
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
        // Skips the 4 characters of " fo:", the name, and the 2 of the equals sign and opening
        // quote.
        const qsizetype valueAt = next + 4 + qsizetype(qstrlen(property)) + 2;
        const qsizetype valueEnd = contentXml.indexOf('"', valueAt);
        if (valueEnd < 0) {
            out += contentXml.mid(at);
            break;
        }
        QByteArray value = contentXml.mid(valueAt, valueEnd - valueAt);
        // value is changed too, so the twins written below name the same font. family is inserted
        // as given and must already be valid inside a quoted XML attribute.
        if (!family.isEmpty() && qstrcmp(property, "font-family") == 0 && value == "Sans") {
            out += contentXml.mid(at, valueAt - at) + family + '"';
            value = family;
        } else {
            out += contentXml.mid(at, valueEnd + 1 - at);
        }
        // A size of 15pt is thus followed by font-size-asian and font-size-complex, both 15pt.
        out += QByteArray(" style:") + property + "-asian=\"" + value + "\" style:" + property +
               "-complex=\"" + value + "\"";
        at = valueEnd + 1;
    }
    return out;
}

QByteArray finish(const QByteArray& package, const QHash<int, Picture>& pictures,
                  const QByteArray& family)
{
    const ZipArchive zip(package);
    QByteArray content;
    QByteArray manifest;
    if (!zip.ok() || !zip.read(QStringLiteral("content.xml"), &content) ||
        !zip.read(QStringLiteral("META-INF/manifest.xml"), &manifest))
        return package;
    QHash<QString, QByteArray> replaced;
    replaced.insert(QStringLiteral("content.xml"), addTwinsToContent(content, family));
    for (auto it = pictures.cbegin(); it != pictures.cend(); ++it) {
        const QString name = QStringLiteral("Pictures/Picture%1").arg(it.key());
        if (!zip.contains(name))
            continue;
        replaced.insert(name, it->bytes);
        // The quotes keep Pictures/Picture1 from matching inside Pictures/Picture10.
        const QByteArray path = "\"" + name.toLatin1() + '"';
        const qsizetype at = manifest.indexOf(path);
        // The media type is taken from the last such attribute before the path; 21 is the length
        // of the searched text, so type + 21 is where the value starts.
        const qsizetype type = manifest.lastIndexOf("manifest:media-type=\"", at);
        const qsizetype typeEnd = type < 0 ? -1 : manifest.indexOf('"', type + 21);
        if (at >= 0 && type >= 0 && typeEnd > type && typeEnd < at)
            manifest.replace(type + 21, typeEnd - type - 21, it->mediaType);
    }
    // Inserted after the loop, once the manifest holds the media types of all replaced pictures.
    replaced.insert(QStringLiteral("META-INF/manifest.xml"), manifest);
    const QByteArray result = zip.rewritten(replaced);
    return result.isEmpty() ? package : result;
}

} // namespace OdtPackage
