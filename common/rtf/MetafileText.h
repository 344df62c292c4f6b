#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Text of metafile records: byte strings in the charset of the selected font,
// face names, and the symbol fonts whose byte codes stand for mathematical
// characters rather than for letters.
namespace MetafileText {

enum class SymbolTable { None, Symbol, MtExtra };

// The symbol table a font uses, from its face name ("Symbol", "MT Extra").
SymbolTable symbolTableFor(const QString& face);

// The Unicode character that a byte of the Symbol font draws (0x20..0xFE),
// or a null QChar for codes without a character.
QChar symbolToUnicode(uchar code);

// The same for the MT Extra font of equation editors; codes it does not know
// come back as the byte itself.
QChar mtExtraToUnicode(uchar code);

// Maps text written in a symbol font: byte codes (U+0020..U+00FF) and the
// private-use codes U+F020..U+F0FF become the characters they draw.
QString mapSymbolText(const QString& text, SymbolTable table);

// Decodes bytes written in a GDI charset (134 GBK, 136 Big5, 128 Shift-JIS,
// 129 Korean, 0 Western, 161 Greek, 204 Cyrillic, ...). Unknown charsets are
// read as Windows-1252.
QString decodeCharset(const QByteArray& bytes, int charset);

// A face name stored as a NUL-terminated byte string in the font's charset.
QString decodeFaceName(const QByteArray& bytes, int charset);

// A text record's string with the advance of each UTF-16 unit. `byteDx`
// holds one advance per byte as text records store them (a double-byte
// character's two entries are added up); when it is empty, `advances` is.
struct Run
{
    QString text;
    QList<qreal> advances;
};
Run decodeRun(const QByteArray& bytes, int charset, SymbolTable table, const QList<qreal>& byteDx);

} // namespace MetafileText
