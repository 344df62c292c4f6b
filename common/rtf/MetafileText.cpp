#include "MetafileText.h"

#include <QStringDecoder>

namespace MetafileText {

namespace {

// Symbol font codes 0x20..0xFF and the characters they draw (0: none).
const char16_t symbolCodes[224] = {
    // 0x20
    0x0020, 0x0021, 0x2200, 0x0023, 0x2203, 0x0025, 0x0026, 0x220B, 0x0028, 0x0029, 0x2217,
    0x002B, 0x002C, 0x2212, 0x002E, 0x002F,
    // 0x30
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A,
    0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    // 0x40
    0x2245, 0x0391, 0x0392, 0x03A7, 0x0394, 0x0395, 0x03A6, 0x0393, 0x0397, 0x0399, 0x03D1,
    0x039A, 0x039B, 0x039C, 0x039D, 0x039F,
    // 0x50
    0x03A0, 0x0398, 0x03A1, 0x03A3, 0x03A4, 0x03A5, 0x03C2, 0x03A9, 0x039E, 0x03A8, 0x0396,
    0x005B, 0x2234, 0x005D, 0x22A5, 0x005F,
    // 0x60
    0x203E, 0x03B1, 0x03B2, 0x03C7, 0x03B4, 0x03B5, 0x03C6, 0x03B3, 0x03B7, 0x03B9, 0x03D5,
    0x03BA, 0x03BB, 0x03BC, 0x03BD, 0x03BF,
    // 0x70
    0x03C0, 0x03B8, 0x03C1, 0x03C3, 0x03C4, 0x03C5, 0x03D6, 0x03C9, 0x03BE, 0x03C8, 0x03B6,
    0x007B, 0x007C, 0x007D, 0x223C, 0,
    // 0x80..0x9F: no characters
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0,
    // 0xA0
    0x20AC, 0x03D2, 0x2032, 0x2264, 0x2044, 0x221E, 0x0192, 0x2663, 0x2666, 0x2665, 0x2660,
    0x2194, 0x2190, 0x2191, 0x2192, 0x2193,
    // 0xB0
    0x00B0, 0x00B1, 0x2033, 0x2265, 0x00D7, 0x221D, 0x2202, 0x2022, 0x00F7, 0x2260, 0x2261,
    0x2248, 0x2026, 0x23D0, 0x23AF, 0x21B5,
    // 0xC0
    0x2135, 0x2111, 0x211C, 0x2118, 0x2297, 0x2295, 0x2205, 0x2229, 0x222A, 0x2283, 0x2287,
    0x2284, 0x2282, 0x2286, 0x2208, 0x2209,
    // 0xD0
    0x2220, 0x2207, 0x00AE, 0x00A9, 0x2122, 0x220F, 0x221A, 0x22C5, 0x00AC, 0x2227, 0x2228,
    0x21D4, 0x21D0, 0x21D1, 0x21D2, 0x21D3,
    // 0xE0
    0x25CA, 0x2329, 0x00AE, 0x00A9, 0x2122, 0x2211, 0x239B, 0x239C, 0x239D, 0x23A1, 0x23A2,
    0x23A3, 0x23A7, 0x23A8, 0x23A9, 0x23AA,
    // 0xF0
    0, 0x232A, 0x222B, 0x2320, 0x23AE, 0x2321, 0x239E, 0x239F, 0x23A0, 0x23A4, 0x23A5, 0x23A6,
    0x23AB, 0x23AC, 0x23AD, 0};

// The MT Extra codes that formulas use for characters of their own: the
// ellipses of matrices and the script ell.
struct ExtraCode
{
    uchar code;
    char16_t unicode;
};
const ExtraCode mtExtraCodes[] = {
    {0x4C, 0x22EF}, // midline ellipsis
    {0x4D, 0x22EE}, // vertical ellipsis
    {0x4E, 0x22F0}, // up-right diagonal ellipsis
    {0x4F, 0x22F1}, // down-right diagonal ellipsis
    {0x6C, 0x2113}, // script small l
};

const char* codecForCharset(int charset)
{
    switch (charset) {
    case 77: return "macintosh";
    case 128: return "Shift_JIS";
    case 129:
    case 130: return "windows-949";
    case 134: return "GBK";
    case 136: return "Big5";
    case 161: return "windows-1253";
    case 162: return "windows-1254";
    case 163: return "windows-1258";
    case 177: return "windows-1255";
    case 178: return "windows-1256";
    case 186: return "windows-1257";
    case 204: return "windows-1251";
    case 222: return "windows-874";
    case 238: return "windows-1250";
    case 255: return "IBM437";
    default: return "windows-1252";
    }
}

// True when `byte` opens a two-byte character in the charset.
bool isLeadByte(int charset, uchar byte)
{
    switch (charset) {
    case 128: return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
    case 129:
    case 130:
    case 134:
    case 136: return byte >= 0x81 && byte <= 0xFE;
    default: return false;
    }
}

QString decodeWith(QStringDecoder& decoder, const QByteArray& bytes)
{
    if (!decoder.isValid())
        return QString::fromLatin1(bytes);
    QString text = decoder.decode(bytes);
    decoder.resetState();
    return text;
}

} // namespace

SymbolTable symbolTableFor(const QString& face)
{
    const QString name = face.trimmed();
    if (name.compare(QLatin1String("Symbol"), Qt::CaseInsensitive) == 0)
        return SymbolTable::Symbol;
    if (name.compare(QLatin1String("MT Extra"), Qt::CaseInsensitive) == 0
        || name.compare(QLatin1String("MTExtra"), Qt::CaseInsensitive) == 0)
        return SymbolTable::MtExtra;
    return SymbolTable::None;
}

QChar symbolToUnicode(uchar code)
{
    if (code < 0x20)
        return QChar();
    return QChar(symbolCodes[code - 0x20]);
}

QChar mtExtraToUnicode(uchar code)
{
    for (const ExtraCode& extra : mtExtraCodes) {
        if (extra.code == code)
            return QChar(extra.unicode);
    }
    return QChar(char16_t(code));
}

QString mapSymbolText(const QString& text, SymbolTable table)
{
    if (table == SymbolTable::None)
        return text;
    QString mapped;
    mapped.reserve(text.size());
    for (const QChar ch : text) {
        const char16_t unit = ch.unicode();
        uchar code = 0;
        if (unit >= 0x20 && unit <= 0xFF)
            code = uchar(unit);
        else if (unit >= 0xF020 && unit <= 0xF0FF)
            code = uchar(unit - 0xF000);
        if (code == 0) {
            mapped.append(ch);
            continue;
        }
        const QChar out = table == SymbolTable::Symbol ? symbolToUnicode(code) : mtExtraToUnicode(code);
        mapped.append(out.isNull() ? QChar(QChar::ReplacementCharacter) : out);
    }
    return mapped;
}

QString decodeCharset(const QByteArray& bytes, int charset)
{
    QStringDecoder decoder(codecForCharset(charset));
    return decodeWith(decoder, bytes);
}

QString decodeFaceName(const QByteArray& bytes, int charset)
{
    QByteArray name = bytes;
    const qsizetype nul = name.indexOf('\0');
    if (nul >= 0)
        name.truncate(nul);
    // Symbol fonts still spell their names in Western letters.
    return decodeCharset(name, charset == 2 ? 0 : charset).trimmed();
}

Run decodeRun(const QByteArray& bytes, int charset, SymbolTable table, const QList<qreal>& byteDx)
{
    Run run;
    if (table != SymbolTable::None || charset == 2) {
        // One byte, one character.
        run.text = table == SymbolTable::None ? QString::fromLatin1(bytes)
                                              : mapSymbolText(QString::fromLatin1(bytes), table);
        if (!byteDx.isEmpty()) {
            for (qsizetype i = 0; i < run.text.size(); ++i)
                run.advances.append(i < byteDx.size() ? byteDx.at(i) : 0.0);
        }
        return run;
    }
    QStringDecoder decoder(codecForCharset(charset));
    // Decode character by character so that each character keeps the
    // advances of its bytes; the charsets here carry no state between
    // characters, so this reads the same as decoding the whole string.
    qsizetype i = 0;
    while (i < bytes.size()) {
        const qsizetype length =
            isLeadByte(charset, uchar(bytes.at(i))) && i + 1 < bytes.size() ? 2 : 1;
        const QString piece = decodeWith(decoder, bytes.mid(i, length));
        qreal advance = 0;
        for (qsizetype k = i; k < i + length && k < byteDx.size(); ++k)
            advance += byteDx.at(k);
        for (qsizetype k = 0; k < piece.size(); ++k) {
            run.text.append(piece.at(k));
            if (!byteDx.isEmpty())
                run.advances.append(k == 0 ? advance : 0.0);
        }
        i += length;
    }
    return run;
}

} // namespace MetafileText
