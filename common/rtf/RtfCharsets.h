#pragma once

#include <QByteArrayView>
#include <QString>

#include <map>
#include <memory>

class QStringDecoder;

namespace Rtf {

// Windows code page numbers, plus the symbol "code page" of fonts with
// \fcharset2, whose bytes are glyph positions rather than characters.
enum : int { AnsiCodePage = 0, SymbolCodePage = 42, DefaultAnsiCodePage = 1252 };

// The code page a font's \fcharset stands for; AnsiCodePage for the charsets
// that mean "the document's ANSI code page" (0 and 1) or are unknown.
int codePageForCharset(int charset);

// The Unicode character of a Symbol-font byte, or 0 where the font has none.
char16_t symbolToUnicode(unsigned char byte);

// Turns bytes of a Windows code page into text. Decoders are made once per
// code page and kept; every call decodes its bytes as one complete run, so
// a double-byte character never spans two calls.
class TextDecoder
{
public:
    TextDecoder();
    ~TextDecoder();
    TextDecoder(const TextDecoder&) = delete;
    TextDecoder& operator=(const TextDecoder&) = delete;

    // symbolFont: the bytes are positions in a symbol font (\fcharset2);
    // those of the font named Symbol map to Unicode, the others to the
    // private-use range U+F000 where such fonts keep their glyphs.
    void decode(int codePage, bool symbolFont, bool symbolTable, QByteArrayView bytes,
                QString& out);

private:
    QStringDecoder* decoderFor(int codePage);

    std::map<int, std::unique_ptr<QStringDecoder>> m_decoders;
};

} // namespace Rtf
