#pragma once

#include <QByteArray>

class QTextDocument;

// Writes a QTextDocument as a complete RTF document that Word, WPS and
// LibreOffice open: a font table with a Chinese font, a colour table,
// non-ASCII text as \uN with a '?' fallback, character and paragraph
// formats, pictures (PNG, or the JPEG or metafile they were read from) at
// their display size, tables and links.
namespace RtfWriter {

QByteArray write(const QTextDocument* doc);

// The RTF of the characters from start to end (document positions).
QByteArray writeRange(const QTextDocument* doc, int start, int end);

} // namespace RtfWriter
