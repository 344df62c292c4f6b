/*
 * Stores pictures as image resources of a QTextDocument and describes each with an image format.
 * addImage registers the pixels under a fresh name and returns a format whose name leads back to
 * them. copyResources follows those names from the formats in one document's text to register the
 * same images in another. sniffKind stands apart from both and judges raw data by its signature.
 */
#include "RtfImage.h"

#include <QAtomicInt>
#include <QImage>
#include <QTextBlock>
#include <QTextDocument>

namespace RtfImage {

QUrl newResourceName()
{
    static QAtomicInt counter;
    // Relaxed order is enough, as only the uniqueness of each number matters; the first call
    // returns rtfimage:1.
    return QUrl(QStringLiteral("rtfimage:%1").arg(counter.fetchAndAddRelaxed(1) + 1));
}

QTextImageFormat addImage(QTextDocument* doc, const QImage& image, QSizeF displaySize,
                          const QByteArray& original, Kind kind)
{
    const QUrl name = newResourceName();
    doc->addResource(QTextDocument::ImageResource, name, image);
    QTextImageFormat format;
    format.setName(name.toString());
    const QSizeF size = displaySize.isEmpty() ? QSizeF(image.size()) : displaySize;
    format.setWidth(size.width());
    format.setHeight(size.height());
    // Both properties are set together or not at all, so a format with original bytes also tells
    // their kind.
    if (!original.isEmpty() && kind != None) {
        format.setProperty(OriginalData, original);
        format.setProperty(OriginalKind, int(kind));
    }
    return format;
}

void copyResources(const QTextDocument* listing, const QTextDocument* source, QTextDocument* target)
{
    for (QTextBlock block = listing->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (!format.isImageFormat())
                continue;
            const QUrl name(format.toImageFormat().name());
            target->addResource(QTextDocument::ImageResource, name,
                                source->resource(QTextDocument::ImageResource, name));
        }
    }
}

Kind sniffKind(const QByteArray& data)
{
    if (data.startsWith("\x89PNG\r\n\x1a\n"))
        return Png;
    if (data.startsWith("\xff\xd8\xff"))
        return Jpeg;
    // EMF: record type 1 (EMR_HEADER) with " EMF" at offset 40.
    if (data.size() >= 44 && data.mid(40, 4) == " EMF")
        return Emf;
    // WMF: the placeable header's key, or a METAHEADER (type 1 or 2, 9 words).
    if (data.startsWith("\xd7\xcd\xc6\x9a"))
        return Wmf;
    if (data.size() >= 18 && (data[0] == 1 || data[0] == 2) && data[1] == 0 && data[2] == 9 &&
        data[3] == 0)
        return Wmf;
    return None;
}

} // namespace RtfImage
