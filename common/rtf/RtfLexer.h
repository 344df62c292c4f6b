#pragma once

#include <QByteArrayView>

namespace Rtf {

// One unit of RTF syntax. Text and binary tokens point into the input,
// which must outlive them.
struct Token
{
    enum Type { End, GroupStart, GroupEnd, ControlWord, ControlSymbol, HexByte, Text, Binary };
    Type type = End;
    const char* data = nullptr; // control word name, text run or binary data
    int length = 0;
    int param = 0; // saturated to the int range
    bool hasParam = false;
    unsigned char value = 0; // control symbol character or hex byte
};

// Splits RTF bytes into tokens. Never reads past the input: a \bin length
// is clamped to what is left, numbers saturate, names are cut at 32 letters.
class Lexer
{
public:
    explicit Lexer(QByteArrayView input);
    Token next();
    bool atEnd() const { return m_p >= m_end; }

private:
    Token controlWord();
    Token controlSymbol();

    const char* m_p;
    const char* m_end;
};

} // namespace Rtf
