#pragma once

#include <QByteArray>

class QTextDocument;

// Reads RTF documents as Windows editors and word processors write them:
// code pages (GBK, Big5, Shift-JIS, ...) and \u characters, fonts, colours,
// character and paragraph formats, pictures, tables and fields. Any input is
// safe: the reader never crashes, never hangs and keeps its memory in
// proportion to the input.
namespace RtfReader {

// True when data holds an RTF document (its first group opens with \rtf).
bool isRtf(const QByteArray& data);

// Replaces the content of doc with the document in data. Returns false, with
// doc left empty, when data is not an RTF document.
bool read(const QByteArray& data, QTextDocument* doc);

// Like read(), but data that is not an RTF document is shown as plain text:
// UTF-8 where it is valid, else GBK.
void readOrPlainText(const QByteArray& data, QTextDocument* doc);

} // namespace RtfReader
