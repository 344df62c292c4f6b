/*
 * Cuts RTF bytes into tokens in one forward pass, with m_p as the only state that moves. next
 * looks at one byte to choose the token, and after a backslash hands over to controlWord or
 * controlSymbol, which continue from the byte behind it. Nothing is copied: names, text runs and
 * binary data are pointers into the input. Groups are not matched here; that is left to the user
 * of the tokens.
 */
#include "RtfLexer.h"

#include <array>

#include <climits>

namespace Rtf {

namespace {

constexpr int MaxNameLength = 32;

inline bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

inline bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

inline int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Bytes that end a text run: group marks, the escape and the line ends and
// NULs that RTF ignores.
// The bytes that end a run of text, as a table: the text loop runs over
// every byte of a document, pictures' hex digits included.
constexpr std::array<bool, 256> textEnds = [] {
    std::array<bool, 256> table{};
    for (unsigned char c : {'{', '}', '\\', '\r', '\n', '\0'})
        table[c] = true;
    return table;
}();

inline bool endsText(unsigned char c)
{
    return textEnds[c];
}

} // namespace

Lexer::Lexer(QByteArrayView input) : m_p(input.data()), m_end(input.data() + input.size()) {}

Token Lexer::next()
{
    Token t;
    while (m_p < m_end) {
        const unsigned char c = static_cast<unsigned char>(*m_p);
        switch (c) {
        case '{':
            ++m_p;
            t.type = Token::GroupStart;
            return t;
        case '}':
            ++m_p;
            t.type = Token::GroupEnd;
            return t;
        case '\\':
            ++m_p;
            // A backslash as the last byte gives the End token, as there is nothing left for it to
            // escape. This check is also what lets controlWord and controlSymbol read *m_p at
            // once.
            if (m_p >= m_end)
                return t;
            if (isLetter(*m_p))
                return controlWord();
            return controlSymbol();
        case '\r':
        case '\n':
        case 0:
            ++m_p;
            continue;
        default: {
            // The run has at least one byte, because the switch has already sorted out the bytes
            // that end one.
            const char* start = m_p;
            while (m_p < m_end && !endsText(static_cast<unsigned char>(*m_p)))
                ++m_p;
            t.type = Token::Text;
            t.data = start;
            t.length = int(m_p - start);
            return t;
        }
        }
    }
    return t;
}

Token Lexer::controlWord()
{
    Token t;
    t.type = Token::ControlWord;
    t.data = m_p;
    const char* start = m_p;
    while (m_p < m_end && isLetter(*m_p))
        ++m_p;
    t.length = int(qMin<qsizetype>(m_p - start, MaxNameLength));

    bool negative = false;
    // A minus belongs to the number only when a digit follows: \li-720 has the parameter -720,
    // while in \b-x the word has none and "-x" becomes text.
    if (m_p + 1 < m_end && *m_p == '-' && isDigit(m_p[1])) {
        negative = true;
        ++m_p;
    }
    if (m_p < m_end && isDigit(*m_p)) {
        long long value = 0;
        while (m_p < m_end && isDigit(*m_p)) {
            // Growth stops once the value passes INT_MAX, so it cannot overflow 64 bits, but the
            // remaining digits are still consumed. For 99999999999 it stops at 9999999999, which
            // is then clamped to 2147483647.
            if (value <= INT_MAX)
                value = value * 10 + (*m_p - '0');
            ++m_p;
        }
        if (negative)
            value = -value;
        t.param =
            int(qBound(static_cast<long long>(INT_MIN), value, static_cast<long long>(INT_MAX)));
        t.hasParam = true;
    }
    // One space ends the word and is part of it; a second one is text. For \bin the data starts
    // right after this space.
    if (m_p < m_end && *m_p == ' ')
        ++m_p;

    // \binN: the next N bytes are data, whatever they hold.
    if (t.length == 3 && start[0] == 'b' && start[1] == 'i' && start[2] == 'n' && t.hasParam &&
        t.param > 0) {
        const qsizetype available = m_end - m_p;
        t.type = Token::Binary;
        t.data = m_p;
        t.length = int(qMin<qsizetype>(t.param, available));
        m_p += t.length;
    }
    return t;
}

Token Lexer::controlSymbol()
{
    Token t;
    const char c = *m_p++;
    if (c == '\'') {
        int value = 0;
        int digits = 0;
        while (digits < 2 && m_p < m_end) {
            const int h = hexValue(*m_p);
            if (h < 0)
                break;
            // \'e9 gives 14 * 16 + 9 = 233. With one digit, as in \'4g, the value is 4 and the g
            // stays in the input as text.
            value = value * 16 + h;
            ++m_p;
            ++digits;
        }
        if (digits == 0) { // a stray \' stands for nothing
            t.type = Token::ControlSymbol;
            t.value = '\'';
            return t;
        }
        t.type = Token::HexByte;
        t.value = static_cast<unsigned char>(value);
        return t;
    }
    t.type = Token::ControlSymbol;
    t.value = static_cast<unsigned char>(c);
    return t;
}

} // namespace Rtf
