#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <QTextCharFormat>
#include <QTextImageFormat>

class QTextDocument;
class QTextTable;

// Helpers shared by the RTF tests.
namespace RtfTest {

// The document's text with paragraphs and table cells as '\n' and line
// separators as '\n' too.
QString plainText(const QTextDocument& doc);

// The text with every run of white space made one blank and the ends trimmed,
// for comparing with what other programs extract.
QString normalized(const QString& text);

// Every picture of the document in order.
QList<QTextImageFormat> images(const QTextDocument& doc);
QImage imageOf(const QTextDocument& doc, const QTextImageFormat& format);

// The first table of the document, or null.
QTextTable* firstTable(const QTextDocument& doc);

// The character format at the first occurrence of text.
QTextCharFormat formatAt(const QTextDocument& doc, const QString& text);

// Encoded pictures for tests.
QByteArray pngBytes(const QImage& image);
QByteArray jpegBytes(const QImage& image);
QImage testImage(int width, int height); // left half red, right half blue

QByteArray readFile(const QString& path);

} // namespace RtfTest
