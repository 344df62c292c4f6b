#include "MetafileText.h"

#include "RtfCharsets.h"

#include <QStringDecoder>

namespace MetafileText {

namespace {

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
    case 77:
        return "macintosh";
    case 128:
        return "Shift_JIS";
    case 129:
    case 130:
        return "windows-949";
    case 134:
        return "GBK";
    case 136:
        return "Big5";
    case 161:
        return "windows-1253";
    case 162:
        return "windows-1254";
    case 163:
        return "windows-1258";
    case 177:
        return "windows-1255";
    case 178:
        return "windows-1256";
    case 186:
        return "windows-1257";
    case 204:
        return "windows-1251";
    case 222:
        return "windows-874";
    case 238:
        return "windows-1250";
    case 255:
        return "IBM437";
    default:
        return "windows-1252";
    }
}

// True when `byte` opens a two-byte character in the charset.
bool isLeadByte(int charset, uchar byte)
{
    switch (charset) {
    case 128:
        return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
    case 129:
    case 130:
    case 134:
    case 136:
        return byte >= 0x81 && byte <= 0xFE;
    default:
        return false;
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
    if (name.compare(QLatin1String("MT Extra"), Qt::CaseInsensitive) == 0 ||
        name.compare(QLatin1String("MTExtra"), Qt::CaseInsensitive) == 0)
        return SymbolTable::MtExtra;
    return SymbolTable::None;
}

QChar symbolToUnicode(uchar code)
{
    // The same table the RTF reader decodes Symbol-font text with.
    const char16_t unicode = Rtf::symbolToUnicode(code);
    return unicode ? QChar(unicode) : QChar();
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
        const QChar out =
            table == SymbolTable::Symbol ? symbolToUnicode(code) : mtExtraToUnicode(code);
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
