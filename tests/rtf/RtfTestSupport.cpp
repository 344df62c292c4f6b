/*
 * Turns documents and pictures into plain values that a test can compare. Pictures take two steps:
 * images() walks the blocks, table cells included, and collects formats, and imageOf() uses a
 * format's name to fetch the pixels from the document's resources. testImage() makes a picture
 * recognizable by its two colours, and the PNG and JPEG functions encode it through one shared
 * routine.
 */
#include "RtfTestSupport.h"

#include <QBuffer>
#include <QFile>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

namespace RtfTest {

QString plainText(const QTextDocument& doc)
{
    QString text = doc.toPlainText();
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::Nbsp, QLatin1Char(' '));
    return text;
}

QString normalized(const QString& text)
{
    QString t = text;
    t.remove(QChar::ObjectReplacementCharacter);
    t.remove(QChar(0xFEFF));
    // Without Unicode properties \s matches just ASCII blanks, so the no-break space and the two
    // separators are listed by code point.
    static const QRegularExpression space(QStringLiteral("[\\s\\x{00A0}\\x{2028}\\x{2029}]+"));
    t.replace(space, QStringLiteral(" "));
    return t.trimmed();
}

QList<QTextImageFormat> images(const QTextDocument& doc)
{
    QList<QTextImageFormat> result;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.isImageFormat())
                result.append(format.toImageFormat());
        }
    }
    return result;
}

QImage imageOf(const QTextDocument& doc, const QTextImageFormat& format)
{
    return doc.resource(QTextDocument::ImageResource, QUrl(format.name())).value<QImage>();
}

QTextTable* firstTable(const QTextDocument& doc)
{
    // Looks at direct children of the root frame, so a table nested in another is not returned by
    // itself.
    for (QTextFrame* frame : doc.rootFrame()->childFrames()) {
        if (auto* table = qobject_cast<QTextTable*>(frame))
            return table;
    }
    return nullptr;
}

QTextCharFormat formatAt(const QTextDocument& doc, const QString& text)
{
    const QTextCursor found = doc.find(text);
    if (found.isNull())
        return {};
    QTextCursor c(const_cast<QTextDocument*>(&doc));
    // charFormat() describes the character before the cursor. One step past the start therefore
    // gives the format of the first character found.
    c.setPosition(found.selectionStart() + 1);
    return c.charFormat();
}

static QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return data;
}

QByteArray pngBytes(const QImage& image)
{
    return encoded(image, "PNG");
}

QByteArray jpegBytes(const QImage& image)
{
    return encoded(image, "JPEG");
}

QImage testImage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    // Integer division: at width 40, columns 0 to 19 are red and 20 to 39 blue.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, x < width / 2 ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
    return image;
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace RtfTest
