#pragma once

#include <QByteArray>
#include <QTextFormat>
#include <QUrl>

class QTextDocument;
class QImage;

// Pictures of an RTF document live in its QTextDocument as image resources;
// the image format of each one carries its display size in pixels at 96 dpi.
// A picture read as PNG, JPEG or a metafile also carries its original bytes,
// so saving writes them back unchanged instead of a re-encoded copy.
namespace RtfImage {

enum Property {
    OriginalData = QTextFormat::UserProperty + 0x5201, // QByteArray
    OriginalKind,                                      // int, a Kind
};

enum Kind { None = 0, Png, Jpeg, Wmf, Emf };

// A resource name no other picture of this process uses.
QUrl newResourceName();

// Adds image as a resource of doc and returns the format that shows it at
// displaySize (pixels at 96 dpi; an empty size: the image's own size).
QTextImageFormat addImage(QTextDocument* doc, const QImage& image, QSizeF displaySize = {},
                          const QByteArray& original = {}, Kind kind = None);

// Gives target the image resources of every picture that listing shows,
// taken from source: pictures copied from one document to another keep their
// images.
void copyResources(const QTextDocument* listing, const QTextDocument* source,
                   QTextDocument* target);

// The kind of encoded picture data, judged by its first bytes.
Kind sniffKind(const QByteArray& data);

} // namespace RtfImage
