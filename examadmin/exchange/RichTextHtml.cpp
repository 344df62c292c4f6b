/*
 * Converts question text between RTF, HTML and plain text by loading it into a temporary
 * QTextDocument and writing that out in the other form. Pictures take a path of their own. On the
 * way out they become numbered files and the HTML's src attributes are pointed at them; on the way
 * in the given files are decoded and registered under the names the HTML uses, and their original
 * bytes are then attached to the image formats for the RTF writer. Nothing is kept between calls.
 */
#include "examadmin/exchange/RichTextHtml.h"

#include "common/rtf/RtfImage.h"
#include "common/rtf/RtfReader.h"
#include "common/rtf/RtfWriter.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

namespace {

// A document that never loads a resource by itself: pictures come only from
// the files added to it, never from a path or an address the HTML names.
class ClosedDocument : public QTextDocument
{
protected:
    // QTextDocument asks here for a resource that was not added to it. The base class would try to
    // open local files, so the empty answer must stay.
    QVariant loadResource(int, const QUrl&) override { return {}; }
};

// The largest picture, in pixels a side, that is decoded at all.
constexpr int kLargestSide = 10000;

// Lists the images in document order with their positions, which toRtf needs to select them. Table
// cells are blocks of the same chain, so pictures inside tables are found too.
QList<QPair<int, QTextImageFormat>> images(const QTextDocument& doc)
{
    QList<QPair<int, QTextImageFormat>> found;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.isImageFormat())
                found.append({it.fragment().position(), format.toImageFormat()});
        }
    }
    return found;
}

// The picture's bytes as a file: the PNG or JPEG it was read from, else the
// image encoded as PNG. Empty when the document lacks the image.
QPair<QByteArray, QString> encoded(const QTextDocument& doc, const QTextImageFormat& format)
{
    const QByteArray original = format.property(RtfImage::OriginalData).toByteArray();
    const auto kind = RtfImage::Kind(format.intProperty(RtfImage::OriginalKind));
    if (!original.isEmpty() && kind == RtfImage::Png)
        return {original, QStringLiteral("png")};
    if (!original.isEmpty() && kind == RtfImage::Jpeg)
        return {original, QStringLiteral("jpg")};
    // Reached when no original PNG or JPEG bytes are attached; the image is then looked up under
    // the name the format carries.
    const QVariant resource = doc.resource(QTextDocument::ImageResource, QUrl(format.name()));
    QImage image = resource.value<QImage>();
    if (image.isNull())
        return {};
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return {data, QStringLiteral("png")};
}

QString bodyOf(const QString& html)
{
    // Searched without the closing bracket because Qt writes a style attribute into the body tag.
    // HTML without a body is returned unchanged.
    const qsizetype open = html.indexOf(QLatin1String("<body"));
    if (open < 0)
        return html;
    const qsizetype start = html.indexOf(QLatin1Char('>'), open) + 1;
    const qsizetype end = html.lastIndexOf(QLatin1String("</body>"));
    // A missing end tag gives -1, which is below start, so everything after the opening tag is
    // taken.
    return html.mid(start, end < start ? -1 : end - start).trimmed();
}

QImage decoded(const QByteArray& data)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The size comes from the picture's header, so an oversized one is refused before memory for
    // its pixels is needed. One long side is enough: 12000 x 10 is refused. Data whose size cannot
    // be told gives a null image as well.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > kLargestSide || size.height() > kLargestSide)
        return {};
    return reader.read();
}

} // namespace

namespace RichTextHtml {

QString pluginFile()
{
    return QStringLiteral("@@PLUGINFILE@@/");
}

Html fromRtf(const QByteArray& rtf, const QString& prefix)
{
    QTextDocument doc;
    RtfReader::readOrPlainText(rtf, &doc);
    Html result;
    QHash<QString, QString> fileOf; // resource name -> file name
    // A resource used several times becomes one file that all its places share. An image that
    // cannot be encoded gets no file and uses up no number, so the prefix "a" gives a1.png, a2.jpg
    // without gaps.
    for (const auto& [position, format] : images(doc)) {
        Q_UNUSED(position)
        if (fileOf.contains(format.name()))
            continue;
        const auto [data, extension] = encoded(doc, format);
        if (data.isEmpty())
            continue;
        const QString name =
            QStringLiteral("%1%2.%3").arg(prefix).arg(result.files.size() + 1).arg(extension);
        fileOf.insert(format.name(), name);
        result.files.append({name, data});
    }
    QString html = bodyOf(doc.toHtml());
    // Qt escapes the name inside the attribute, so the search text is escaped too. Matching up to
    // the closing quote keeps a name such as "p1" from hitting "p10".
    for (auto it = fileOf.cbegin(); it != fileOf.cend(); ++it)
        html.replace(QStringLiteral("src=\"%1\"").arg(it.key().toHtmlEscaped()),
                     QStringLiteral("src=\"%1%2\"").arg(pluginFile(), it.value()));
    result.html = html;
    return result;
}

QByteArray toRtf(const QString& html, const QHash<QString, QByteArray>& files)
{
    ClosedDocument doc;
    QHash<QString, QByteArray> byUrl;
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        // A file that does not decode is not registered, so its place in the HTML finds no
        // picture.
        const QImage image = decoded(it.value());
        if (image.isNull())
            continue;
        // Both spellings a file's name may have in the HTML: as it is and
        // with its blanks and other characters percent-encoded.
        const QString plain = pluginFile() + it.key();
        const QString encodedName =
            pluginFile() + QString::fromLatin1(QUrl::toPercentEncoding(it.key()));
        for (const QString& name : {plain, encodedName}) {
            doc.addResource(QTextDocument::ImageResource, QUrl(name), image);
            // Stored and later looked up in the form QUrl gives the name, so that a different
            // spelling in the image format still leads to the bytes.
            byUrl.insert(QUrl(name).toString(), it.value());
        }
    }
    doc.setHtml(html);
    // Keep the pictures' own bytes, so a JPEG stays a JPEG in the RTF.
    for (const auto& [position, format] : images(doc)) {
        // Bytes of another kind than PNG or JPEG leave the format as it is; the picture is then
        // available just as the decoded resource.
        const QByteArray original = byUrl.value(QUrl(format.name()).toString());
        const RtfImage::Kind kind = RtfImage::sniffKind(original);
        QTextImageFormat kept = format;
        if (kind != RtfImage::Png && kind != RtfImage::Jpeg)
            continue;
        kept.setProperty(RtfImage::OriginalData, original);
        kept.setProperty(RtfImage::OriginalKind, int(kind));
        QTextCursor cursor(&doc);
        // An image is a single character in the document. Changing its format does not alter the
        // text length, so the positions collected before the loop stay valid.
        cursor.setPosition(position);
        cursor.setPosition(position + 1, QTextCursor::KeepAnchor);
        cursor.setCharFormat(kept);
    }
    return RtfWriter::write(&doc);
}

QString plainText(const QByteArray& rtf)
{
    QTextDocument doc;
    RtfReader::readOrPlainText(rtf, &doc);
    QString text = doc.toPlainText();
    // Each image stands in the text as this placeholder character; without the removal, a text
    // holding just a picture would not come out empty.
    text.remove(QChar::ObjectReplacementCharacter);
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::Nbsp, QLatin1Char(' '));
    return text;
}

QByteArray fromPlainText(const QString& text)
{
    QTextDocument doc;
    // Set as plain text, so characters such as "<b>" are kept literally instead of being read as
    // markup.
    doc.setPlainText(text);
    return RtfWriter::write(&doc);
}

bool isPicture(const QByteArray& data)
{
    // Decodes the picture in full rather than trusting its header or file name.
    return !decoded(data).isNull();
}

int pictureCount(const QByteArray& rtf)
{
    // The whole RTF is parsed on each call, which is worth knowing before calling this in a loop.
    QTextDocument doc;
    RtfReader::readOrPlainText(rtf, &doc);
    return int(images(doc).size());
}

} // namespace RichTextHtml
