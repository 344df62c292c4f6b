#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

// A question's rich text (an RTF document) as the HTML that exchange files
// carry, and back. Pictures travel beside the HTML as files that the HTML
// names "@@PLUGINFILE@@/name"; formatting (fonts, sizes, colours, bold,
// italic, underline, alignment, tables) goes through Qt's rich-text HTML.
namespace RichTextHtml {

struct File
{
    QString name;
    QByteArray data; // PNG or JPEG bytes
};

struct Html
{
    QString html; // the body's content, without <html> and <body>
    QList<File> files;
};

// The prefix that marks a picture shipped beside the HTML.
QString pluginFile();

// The HTML of an RTF document; its pictures become files named
// prefix + a running number (PNG, or the JPEG they were stored as).
Html fromRtf(const QByteArray& rtf, const QString& prefix);

// An RTF document from HTML and the pictures it names. A picture that is
// not among the files, or that points elsewhere (a path, a web address),
// is left out: nothing outside the given files is ever read. Gives an empty
// document's RTF for empty HTML.
QByteArray toRtf(const QString& html, const QHash<QString, QByteArray>& files);

// The document's text without formatting; pictures are left out, paragraphs
// end in a line break.
QString plainText(const QByteArray& rtf);

// An RTF document that holds the text, one paragraph a line.
QByteArray fromPlainText(const QString& text);

// Whether the bytes are a picture this program can show, no larger than
// 10000 pixels a side (so a small file cannot ask for gigabytes once
// decoded).
bool isPicture(const QByteArray& data);

// How many pictures the RTF document holds.
int pictureCount(const QByteArray& rtf);

} // namespace RichTextHtml
