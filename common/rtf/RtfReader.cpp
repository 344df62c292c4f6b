#include "RtfReader.h"

#include "RtfCharsets.h"
#include "RtfDocumentBuilder.h"
#include "RtfKeywords.h"
#include "RtfLexer.h"
#include "RtfPicture.h"

#include <QTextDocument>

#include <tuple>
#include <unordered_map>
#include <vector>

namespace Rtf {

namespace {

constexpr int MaxDepth = 512;           // deeper groups are read over, their content dropped
constexpr int MaxNameLength = 256;      // font names
constexpr int MaxInstruction = 4096;    // field instructions
constexpr int MaxRunLength = 1 << 16;   // text inserted into the document at a time
constexpr int MaxTwips = 31680;         // 22 inches: the largest indent or spacing taken
constexpr double TwipsPerPixel = 15.0;

enum class Destination : unsigned char { Body, Skip, FontTable, ColorTable, Picture, FieldInstruction };
enum class CharClass : unsigned char { Loch, Hich, Dbch };
enum class Align : unsigned char { Left, Center, Right, Justify };

struct CharState
{
    int font = -1; // -1: the document's default font
    int hichFont = -1;
    int dbchFont = -1;
    int fontSize = 24; // half-points
    int foreground = 0; // colour table index, 0: automatic
    int background = 0;
    int link = -1;
    CharClass charClass = CharClass::Loch;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    bool hidden = false;
    signed char vertical = 0; // 1 superscript, -1 subscript

    auto tied() const
    {
        return std::tie(font, hichFont, dbchFont, fontSize, foreground, background, link, charClass,
                        bold, italic, underline, strike, hidden, vertical);
    }
    bool operator==(const CharState& o) const { return tied() == o.tied(); }
    bool operator!=(const CharState& o) const { return !(*this == o); }
};

struct ParaState
{
    Align align = Align::Left;
    int left = 0; // twips
    int right = 0;
    int first = 0;
    int before = 0;
    int after = 0;
    int lineSpacing = 0;
    bool lineMultiple = false;
    bool inTable = false;
    bool rtl = false;
};

struct GroupState
{
    Destination dest = Destination::Body;
    Destination uprOuter = Destination::Skip; // where \ud inside \upr reads to
    bool inUpr = false;
    bool starred = false; // the group opened with \*
    int uc = 1;
    int field = -1;
    CharState ch;
    ParaState para;
};

struct Font
{
    QString name;
    int charset = -1;
    int codePage = 0;
    bool nameDone = false;
};

struct Field
{
    QString instruction;
};

bool isSkippedDestination(Keyword kw)
{
    switch (kw) {
    case Keyword::stylesheet: case Keyword::info: case Keyword::header: case Keyword::headerl:
    case Keyword::headerr: case Keyword::headerf: case Keyword::footer: case Keyword::footerl:
    case Keyword::footerr: case Keyword::footerf: case Keyword::footnote: case Keyword::pntext:
    case Keyword::listtext: case Keyword::listtable: case Keyword::listoverridetable:
    case Keyword::pn: case Keyword::rsidtbl: case Keyword::xmlnstbl: case Keyword::themedata:
    case Keyword::colorschememapping: case Keyword::latentstyles: case Keyword::datastore:
    case Keyword::generator: case Keyword::pgdsctbl: case Keyword::annotation: case Keyword::atnid:
    case Keyword::atnauthor: case Keyword::atndate: case Keyword::atnref: case Keyword::bkmkstart:
    case Keyword::bkmkend: case Keyword::txe: case Keyword::xe: case Keyword::tc: case Keyword::tcn:
    case Keyword::private_: case Keyword::revtbl: case Keyword::filetbl: case Keyword::author:
    case Keyword::operator_: case Keyword::title: case Keyword::subject: case Keyword::keywords:
    case Keyword::doccomm: case Keyword::company: case Keyword::category: case Keyword::manager:
    case Keyword::hlinkbase: case Keyword::ftnsep: case Keyword::ftnsepc: case Keyword::aftnsep:
    case Keyword::aftnsepc: case Keyword::ftncn: case Keyword::aftncn: case Keyword::template_:
    case Keyword::nonesttables: case Keyword::panose: case Keyword::falt: case Keyword::fname:
    case Keyword::blipuid: case Keyword::picprop: case Keyword::userprops: case Keyword::docvar:
    case Keyword::formfield: case Keyword::listpicture: case Keyword::mmathPr:
    case Keyword::objclass: case Keyword::objname: case Keyword::shpinst:
    case Keyword::nesttableprops: case Keyword::bkmkcolf: case Keyword::bkmkcoll:
    case Keyword::fldtype: case Keyword::ffname: case Keyword::objalias: case Keyword::objsect:
    case Keyword::pnseclvl: case Keyword::buptim: case Keyword::creatim: case Keyword::revtim:
    case Keyword::printim: case Keyword::comment: case Keyword::password:
    case Keyword::passwordhash: case Keyword::wgrffmtfilter: case Keyword::pgp:
    case Keyword::nonshppict: case Keyword::objdata:
        return true;
    default:
        return false;
    }
}

// Destinations behind \* that the reader understands; every other \* group
// is skipped whole.
bool isReadStarredDestination(Keyword kw)
{
    return kw == Keyword::fldinst || kw == Keyword::shppict || kw == Keyword::ud;
}

// The target of a HYPERLINK field instruction, or an empty text.
QString hyperlinkTarget(const QString& instruction)
{
    const QString text = instruction.trimmed();
    if (!text.startsWith(QLatin1String("HYPERLINK"), Qt::CaseInsensitive))
        return {};
    const bool local = text.contains(QLatin1String("\\l"));
    QString target;
    const int open = int(text.indexOf(QLatin1Char('"')));
    if (open >= 0) {
        const int close = int(text.indexOf(QLatin1Char('"'), open + 1));
        target = text.mid(open + 1, close > open ? close - open - 1 : -1);
    } else {
        target = text.mid(9).trimmed().section(QLatin1Char(' '), 0, 0);
    }
    return local && !target.isEmpty() ? QLatin1Char('#') + target : target;
}

class Reader
{
public:
    Reader(QTextDocument* doc, const QByteArray& data) : m_doc(doc), m_data(data), m_builder(doc) {}
    void run();

private:
    GroupState& top() { return m_stack.back(); }

    void groupStart();
    bool groupEnd();
    void controlWord(const Token& t);
    void controlSymbol(const Token& t);
    void text(const char* data, int length);
    void binary(const Token& t);

    void bodyWord(Keyword kw, const Token& t);
    void fontTableWord(Keyword kw, const Token& t);
    void colorTableWord(Keyword kw, const Token& t);
    void pictureWord(Keyword kw, const Token& t);

    void appendBytes(const char* data, int length);
    void flushBytes();
    void appendUnicode(char16_t c);
    void deliver(QStringView text);
    void appendBodyText(QStringView text);
    void flushRun();
    void endParagraph();
    void finishFontName();
    void finishPicture(const GroupState& parent);

    int decodingFont(const CharState& c) const;
    const Font* font(int id) const;
    bool isSymbolFont(const Font* f) const;
    bool isSymbolTableFont(const Font* f) const;
    int codePageOf(const Font* f) const;
    QTextCharFormat charFormat(const CharState& c);
    QTextBlockFormat blockFormat(const ParaState& p) const;

    QTextDocument* m_doc;
    const QByteArray& m_data;
    DocumentBuilder m_builder;
    TextDecoder m_decoder;
    PictureDecoder m_pictures;

    std::vector<GroupState> m_stack;
    int m_overflow = 0; // groups opened past MaxDepth and not yet closed
    int m_skip = 0;     // fallback characters still to drop after \u

    int m_ansiCodePage = DefaultAnsiCodePage;
    int m_defaultFont = 0;
    std::unordered_map<int, Font> m_fonts;
    int m_tableFont = -1; // the font table entry being read
    std::vector<QColor> m_colors;
    int m_red = -1, m_green = -1, m_blue = -1;
    std::vector<Field> m_fields;
    std::vector<QString> m_links;

    QByteArray m_bytes; // text bytes awaiting decoding as one run
    QString m_decoded;
    QString m_run;      // decoded text awaiting insertion with m_runState
    CharState m_runState;
    bool m_runInTable = false;
    CharState m_formatState;
    QTextCharFormat m_format;
    bool m_formatValid = false;

    PictureInfo m_picture;
    QByteArray m_pictureHex;
    QByteArray m_pictureBinary;

    std::vector<CellDef> m_rowDef;
    CellDef m_cellDef;
    ParaState m_lastPara;
};

void Reader::run()
{
    Lexer lexer(m_data);
    m_stack.reserve(64);
    bool closed = false;
    while (!closed) {
        const Token t = lexer.next();
        if (t.type == Token::End)
            break;
        if (m_stack.empty()) {
            // Only the first group is the document.
            if (t.type != Token::GroupStart)
                continue;
            m_stack.emplace_back();
            continue;
        }
        if (m_overflow > 0) {
            if (t.type == Token::GroupStart)
                ++m_overflow;
            else if (t.type == Token::GroupEnd)
                --m_overflow;
            continue;
        }
        switch (t.type) {
        case Token::GroupStart: groupStart(); break;
        case Token::GroupEnd:
            // Whatever follows the document's last brace is not part of it.
            closed = groupEnd();
            break;
        case Token::ControlWord: controlWord(t); break;
        case Token::ControlSymbol: controlSymbol(t); break;
        case Token::HexByte: {
            const char byte = char(t.value);
            text(&byte, 1);
            break;
        }
        case Token::Text: text(t.data, t.length); break;
        case Token::Binary: binary(t); break;
        case Token::End: break;
        }
    }
    if (!m_stack.empty())
        flushBytes();
    flushRun();
    m_builder.finish(blockFormat(m_stack.empty() ? m_lastPara : top().para));
}

void Reader::groupStart()
{
    flushBytes();
    if (int(m_stack.size()) >= MaxDepth) {
        ++m_overflow;
        return;
    }
    GroupState state = top();
    state.starred = false;
    m_stack.push_back(state);
}

bool Reader::groupEnd()
{
    flushBytes();
    m_skip = 0;
    const GroupState finished = top();
    m_stack.pop_back();
    if (m_stack.empty()) {
        m_lastPara = finished.para;
        return true;
    }
    const GroupState& parent = top();
    if (finished.dest == Destination::Picture && parent.dest != Destination::Picture)
        finishPicture(parent);
    else if (finished.dest == Destination::FontTable)
        finishFontName();
    if (finished.ch != parent.ch || finished.para.inTable != parent.para.inTable)
        flushRun();
    return false;
}

void Reader::controlSymbol(const Token& t)
{
    GroupState& s = top();
    if (t.value == '*') {
        s.starred = true;
        return;
    }
    if (s.dest == Destination::Skip)
        return;
    switch (t.value) {
    case '\\':
    case '{':
    case '}': {
        const char c = char(t.value);
        text(&c, 1);
        return;
    }
    default: break;
    }
    flushBytes();
    if (m_skip > 0) {
        --m_skip;
        return;
    }
    switch (t.value) {
    case '~': appendUnicode(0x00A0); break;
    case '_': appendUnicode(0x2011); break;
    case '\t': appendUnicode(u'\t'); break;
    case '\r':
    case '\n':
        if (s.dest == Destination::Body)
            endParagraph();
        break;
    default: break; // \- optional hyphen, \| \: and the rest show nothing
    }
}

void Reader::controlWord(const Token& t)
{
    const Keyword kw = lookupKeyword(t.data, t.length);
    GroupState& s = top();
    if (s.dest == Destination::Skip) {
        if (kw == Keyword::ud && s.inUpr)
            s.dest = s.uprOuter;
        return;
    }
    flushBytes();
    if (s.starred) {
        s.starred = false;
        if (!isReadStarredDestination(kw)) {
            s.dest = Destination::Skip;
            return;
        }
    }
    if (m_skip > 0) {
        --m_skip;
        return;
    }
    if (kw == Keyword::u) {
        appendUnicode(char16_t(static_cast<unsigned>(t.param)));
        m_skip = s.uc;
        return;
    }
    if (isSkippedDestination(kw)) {
        s.dest = Destination::Skip;
        return;
    }
    switch (s.dest) {
    case Destination::Body: bodyWord(kw, t); break;
    case Destination::FontTable: fontTableWord(kw, t); break;
    case Destination::ColorTable: colorTableWord(kw, t); break;
    case Destination::Picture: pictureWord(kw, t); break;
    case Destination::FieldInstruction:
    case Destination::Skip: break;
    }
}

void Reader::bodyWord(Keyword kw, const Token& t)
{
    GroupState& s = top();
    CharState& ch = s.ch;
    ParaState& para = s.para;
    const bool on = !t.hasParam || t.param != 0;
    const int p = t.param;
    auto twips = [p] { return qBound(-MaxTwips, p, MaxTwips); };
    switch (kw) {
    // document and fonts
    case Keyword::ansi: m_ansiCodePage = 1252; break;
    case Keyword::mac: m_ansiCodePage = 10000; break;
    case Keyword::pc: m_ansiCodePage = 437; break;
    case Keyword::pca: m_ansiCodePage = 850; break;
    case Keyword::ansicpg:
        if (p > 0)
            m_ansiCodePage = p;
        break;
    case Keyword::deff: m_defaultFont = p; break;
    case Keyword::fonttbl: s.dest = Destination::FontTable; break;
    case Keyword::colortbl:
        s.dest = Destination::ColorTable;
        m_colors.clear();
        break;
    case Keyword::uc: s.uc = qBound(0, p, 16); break;
    case Keyword::upr:
        s.inUpr = true;
        s.uprOuter = s.dest;
        s.dest = Destination::Skip;
        break;
    case Keyword::f: ch.font = p; break;
    case Keyword::af:
        if (ch.charClass == CharClass::Hich)
            ch.hichFont = p;
        else if (ch.charClass == CharClass::Dbch)
            ch.dbchFont = p;
        break;
    // Associated properties: they format the characters of the class chosen by
    // \hich or \dbch (LibreOffice marks Chinese bold as \dbch\ab); with \loch
    // they belong to right-to-left text, which keeps the plain ones.
    case Keyword::ab:
        if (ch.charClass != CharClass::Loch)
            ch.bold = on;
        break;
    case Keyword::ai:
        if (ch.charClass != CharClass::Loch)
            ch.italic = on;
        break;
    case Keyword::afs:
        if (ch.charClass != CharClass::Loch && p > 0)
            ch.fontSize = qBound(2, p, 3276);
        break;
    case Keyword::loch: ch.charClass = CharClass::Loch; break;
    case Keyword::hich: ch.charClass = CharClass::Hich; break;
    case Keyword::dbch: ch.charClass = CharClass::Dbch; break;

    // character formats
    case Keyword::plain: {
        const int link = ch.link;
        ch = CharState();
        ch.link = link;
        break;
    }
    case Keyword::b: ch.bold = on; break;
    case Keyword::i: ch.italic = on; break;
    case Keyword::ul: case Keyword::uld: case Keyword::uldb: case Keyword::ulw:
    case Keyword::ulwave: case Keyword::uldash: case Keyword::uldashd: case Keyword::uldashdd:
    case Keyword::ulth: case Keyword::ulhwave: case Keyword::ulldash: case Keyword::ulthd:
    case Keyword::ulthdash: case Keyword::ulthdashd: case Keyword::ulthdashdd:
    case Keyword::ulthldash: case Keyword::ululdbwave:
        ch.underline = on;
        break;
    case Keyword::ulnone: ch.underline = false; break;
    case Keyword::strike:
    case Keyword::striked: ch.strike = on; break;
    case Keyword::v: ch.hidden = on; break;
    case Keyword::fs:
        if (p > 0)
            ch.fontSize = qBound(2, p, 3276);
        break;
    case Keyword::cf: ch.foreground = p; break;
    case Keyword::cb:
    case Keyword::highlight:
    case Keyword::chcbpat: ch.background = p; break;
    case Keyword::super: ch.vertical = 1; break;
    case Keyword::sub: ch.vertical = -1; break;
    case Keyword::nosupersub: ch.vertical = 0; break;
    case Keyword::up: ch.vertical = p > 0 ? 1 : 0; break;
    case Keyword::dn: ch.vertical = p > 0 ? -1 : 0; break;

    // paragraphs
    case Keyword::par:
    case Keyword::sect:
    case Keyword::page:
    case Keyword::nestrow: endParagraph(); break;
    case Keyword::line: appendUnicode(QChar::LineSeparator); break;
    case Keyword::tab:
    case Keyword::nestcell: appendUnicode(u'\t'); break;
    case Keyword::pard: para = ParaState(); break;
    case Keyword::ql: para.align = Align::Left; break;
    case Keyword::qc: para.align = Align::Center; break;
    case Keyword::qr: para.align = Align::Right; break;
    case Keyword::qj:
    case Keyword::qd: para.align = Align::Justify; break;
    case Keyword::li:
    case Keyword::lin: para.left = twips(); break;
    case Keyword::ri:
    case Keyword::rin: para.right = twips(); break;
    case Keyword::fi: para.first = twips(); break;
    case Keyword::sb: para.before = twips(); break;
    case Keyword::sa: para.after = twips(); break;
    case Keyword::sl: para.lineSpacing = twips(); break;
    case Keyword::slmult: para.lineMultiple = on; break;
    case Keyword::intbl: para.inTable = on; break;
    case Keyword::rtlpar: para.rtl = true; break;
    case Keyword::ltrpar: para.rtl = false; break;

    // tables
    case Keyword::trowd:
        m_rowDef.clear();
        m_cellDef = CellDef();
        m_builder.setRowDefinition(m_rowDef);
        break;
    case Keyword::clmgf: m_cellDef.mergeFirst = true; break;
    case Keyword::clmrg: m_cellDef.merged = true; break;
    case Keyword::clvmgf: m_cellDef.vmergeFirst = true; break;
    case Keyword::clvmrg: m_cellDef.vmerged = true; break;
    case Keyword::clbrdrt: case Keyword::clbrdrl: case Keyword::clbrdrb: case Keyword::clbrdrr:
    case Keyword::trbrdrt: case Keyword::trbrdrl: case Keyword::trbrdrb: case Keyword::trbrdrr:
        m_cellDef.bordered = true;
        break;
    case Keyword::cellx:
        if (int(m_rowDef.size()) < DocumentBuilder::MaxColumns) {
            m_cellDef.right = qBound(0, p, MaxTwips);
            m_rowDef.push_back(m_cellDef);
            m_builder.setRowDefinition(m_rowDef);
        }
        m_cellDef = CellDef();
        break;
    case Keyword::cell:
        flushRun();
        m_builder.endCell(blockFormat(para), para.inTable);
        break;
    case Keyword::row:
        flushRun();
        m_builder.endRow(m_rowDef);
        break;

    // special characters
    case Keyword::emdash: appendUnicode(0x2014); break;
    case Keyword::endash: appendUnicode(0x2013); break;
    case Keyword::bullet: appendUnicode(0x2022); break;
    case Keyword::lquote: appendUnicode(0x2018); break;
    case Keyword::rquote: appendUnicode(0x2019); break;
    case Keyword::ldblquote: appendUnicode(0x201C); break;
    case Keyword::rdblquote: appendUnicode(0x201D); break;
    case Keyword::emspace: appendUnicode(0x2003); break;
    case Keyword::enspace: appendUnicode(0x2002); break;
    case Keyword::qmspace: appendUnicode(0x2005); break;
    case Keyword::zwj: appendUnicode(0x200D); break;
    case Keyword::zwnj: appendUnicode(0x200C); break;
    case Keyword::ltrmark: appendUnicode(0x200E); break;
    case Keyword::rtlmark: appendUnicode(0x200F); break;

    // pictures and fields
    case Keyword::pict:
        s.dest = Destination::Picture;
        m_picture = PictureInfo();
        m_pictureHex.clear();
        m_pictureBinary.clear();
        break;
    case Keyword::field:
        s.field = int(m_fields.size());
        m_fields.emplace_back();
        break;
    case Keyword::fldinst:
        s.dest = s.field >= 0 ? Destination::FieldInstruction : Destination::Skip;
        break;
    case Keyword::fldrslt:
        if (s.field >= 0) {
            const QString target = hyperlinkTarget(m_fields[size_t(s.field)].instruction);
            if (!target.isEmpty()) {
                ch.link = int(m_links.size());
                m_links.push_back(target);
            }
        }
        break;
    default: break; // \shppict, \object, \result, \shp, \shprslt: read their content
    }
}

void Reader::fontTableWord(Keyword kw, const Token& t)
{
    switch (kw) {
    case Keyword::f:
        finishFontName();
        m_tableFont = t.param;
        m_fonts[m_tableFont] = Font();
        break;
    case Keyword::fcharset:
    case Keyword::cpg: {
        auto it = m_fonts.find(m_tableFont);
        if (it == m_fonts.end())
            break;
        if (kw == Keyword::fcharset)
            it->second.charset = t.param;
        else
            it->second.codePage = t.param;
        break;
    }
    default: break;
    }
}

void Reader::colorTableWord(Keyword kw, const Token& t)
{
    const int value = qBound(0, t.param, 255);
    switch (kw) {
    case Keyword::red: m_red = value; break;
    case Keyword::green: m_green = value; break;
    case Keyword::blue: m_blue = value; break;
    default: break;
    }
}

void Reader::pictureWord(Keyword kw, const Token& t)
{
    const int p = t.param;
    switch (kw) {
    case Keyword::pngblip: m_picture.type = PictureInfo::Png; break;
    case Keyword::jpegblip: m_picture.type = PictureInfo::Jpeg; break;
    case Keyword::dibitmap: m_picture.type = PictureInfo::Dib; break;
    case Keyword::wbitmap: m_picture.type = PictureInfo::Wbitmap; break;
    case Keyword::wmetafile: m_picture.type = PictureInfo::Wmf; break;
    case Keyword::emfblip: m_picture.type = PictureInfo::Emf; break;
    case Keyword::macpict:
    case Keyword::pmmetafile: m_picture.type = PictureInfo::Unsupported; break;
    case Keyword::picw: m_picture.picw = p; break;
    case Keyword::pich: m_picture.pich = p; break;
    case Keyword::picwgoal: m_picture.goalw = p; break;
    case Keyword::pichgoal: m_picture.goalh = p; break;
    case Keyword::picscalex: m_picture.scalex = p; break;
    case Keyword::picscaley: m_picture.scaley = p; break;
    case Keyword::wbmbitspixel: m_picture.bitsPixel = p; break;
    case Keyword::wbmplanes: m_picture.planes = p; break;
    case Keyword::wbmwidthbytes: m_picture.widthBytes = p; break;
    case Keyword::pict: top().dest = Destination::Skip; break; // no pictures inside pictures
    default: break;
    }
}

void Reader::text(const char* data, int length)
{
    GroupState& s = top();
    switch (s.dest) {
    case Destination::Skip: return;
    case Destination::Picture: m_pictureHex.append(data, length); return;
    case Destination::ColorTable:
        for (int i = 0; i < length; ++i) {
            if (data[i] != ';')
                continue;
            m_colors.push_back(m_red < 0 && m_green < 0 && m_blue < 0
                                   ? QColor()
                                   : QColor(qMax(0, m_red), qMax(0, m_green), qMax(0, m_blue)));
            m_red = m_green = m_blue = -1;
        }
        return;
    case Destination::FontTable: {
        // A font's name ends at ';'. No double-byte character has ';' as its
        // trail byte, so the split is safe before decoding.
        int start = 0;
        for (int i = 0; i < length; ++i) {
            if (data[i] == ';') {
                appendBytes(data + start, i - start);
                finishFontName();
                start = i + 1;
            }
        }
        appendBytes(data + start, length - start);
        return;
    }
    case Destination::Body:
    case Destination::FieldInstruction: appendBytes(data, length); return;
    }
}

void Reader::binary(const Token& t)
{
    GroupState& s = top();
    if (s.dest == Destination::Picture) {
        m_pictureBinary.append(t.data, t.length);
        return;
    }
    flushBytes();
    if (m_skip > 0)
        --m_skip;
}

void Reader::appendBytes(const char* data, int length)
{
    if (m_skip > 0) {
        const int dropped = qMin(m_skip, length);
        m_skip -= dropped;
        data += dropped;
        length -= dropped;
    }
    if (length > 0)
        m_bytes.append(data, length);
}

void Reader::flushBytes()
{
    if (m_bytes.isEmpty())
        return;
    const GroupState& s = top();
    const Font* f = s.dest == Destination::FontTable ? font(m_tableFont)
                                                      : font(decodingFont(s.ch));
    m_decoded.clear();
    const bool symbol = s.dest != Destination::FontTable && isSymbolFont(f);
    m_decoder.decode(codePageOf(f), symbol, symbol && isSymbolTableFont(f), m_bytes, m_decoded);
    m_bytes.clear();
    deliver(m_decoded);
}

void Reader::appendUnicode(char16_t c)
{
    const GroupState& s = top();
    if (s.dest == Destination::Body && c >= 0xF020 && c <= 0xF0FF) {
        // Symbol fonts keep their glyphs at U+F0xx.
        const Font* f = font(decodingFont(s.ch));
        if (isSymbolTableFont(f)) {
            const char16_t mapped = symbolToUnicode(static_cast<unsigned char>(c - 0xF000));
            if (mapped)
                c = mapped;
        }
    }
    const QChar qc(c);
    deliver(QStringView(&qc, 1));
}

void Reader::deliver(QStringView text)
{
    const GroupState& s = top();
    switch (s.dest) {
    case Destination::Body: appendBodyText(text); break;
    case Destination::FieldInstruction:
        if (s.field >= 0) {
            QString& instruction = m_fields[size_t(s.field)].instruction;
            if (instruction.size() < MaxInstruction)
                instruction.append(text.left(MaxInstruction - instruction.size()));
        }
        break;
    case Destination::FontTable: {
        auto it = m_fonts.find(m_tableFont);
        if (it != m_fonts.end() && !it->second.nameDone && it->second.name.size() < MaxNameLength)
            it->second.name.append(text.left(MaxNameLength - it->second.name.size()));
        break;
    }
    default: break;
    }
}

void Reader::appendBodyText(QStringView text)
{
    const GroupState& s = top();
    if (s.ch.hidden || text.isEmpty())
        return;
    if (!m_run.isEmpty() && (m_runState != s.ch || m_runInTable != s.para.inTable))
        flushRun();
    m_runState = s.ch;
    m_runInTable = s.para.inTable;
    for (QChar c : text) {
        // Control characters other than the tab have no place in the text.
        if (c.unicode() >= 0x20 || c == u'\t')
            m_run.append(c);
    }
    if (m_run.size() >= MaxRunLength)
        flushRun();
}

void Reader::flushRun()
{
    if (m_run.isEmpty())
        return;
    m_builder.insertText(m_run, charFormat(m_runState), m_runInTable);
    m_run.clear();
}

void Reader::endParagraph()
{
    flushRun();
    const ParaState& para = top().para;
    m_builder.endParagraph(blockFormat(para), para.inTable);
}

void Reader::finishFontName()
{
    flushBytes();
    auto it = m_fonts.find(m_tableFont);
    if (it != m_fonts.end() && !it->second.nameDone) {
        it->second.name = it->second.name.trimmed();
        it->second.nameDone = true;
    }
}

void Reader::finishPicture(const GroupState& parent)
{
    if (parent.dest != Destination::Body || parent.ch.hidden)
        return;
    const QByteArray data =
        m_pictureBinary.isEmpty() ? QByteArray::fromHex(m_pictureHex) : m_pictureBinary;
    m_pictureHex.clear();
    m_pictureBinary.clear();
    const DecodedPicture picture = m_pictures.decode(m_picture, data);
    const QTextImageFormat format = RtfImage::addImage(m_doc, picture.image, picture.displaySize,
                                                       picture.original, picture.kind);
    flushRun();
    m_builder.insertImage(format, parent.para.inTable);
}

int Reader::decodingFont(const CharState& c) const
{
    switch (c.charClass) {
    case CharClass::Hich:
        if (c.hichFont >= 0)
            return c.hichFont;
        break;
    case CharClass::Dbch:
        if (c.dbchFont >= 0)
            return c.dbchFont;
        break;
    case CharClass::Loch: break;
    }
    return c.font >= 0 ? c.font : m_defaultFont;
}

const Font* Reader::font(int id) const
{
    const auto it = m_fonts.find(id);
    return it == m_fonts.end() ? nullptr : &it->second;
}

bool Reader::isSymbolFont(const Font* f) const
{
    return f && (f->charset == 2 || isSymbolTableFont(f));
}

bool Reader::isSymbolTableFont(const Font* f) const
{
    return f && f->name.compare(QLatin1String("Symbol"), Qt::CaseInsensitive) == 0;
}

int Reader::codePageOf(const Font* f) const
{
    if (f && f->codePage > 0 && f->codePage != SymbolCodePage)
        return f->codePage;
    const int codePage = f ? codePageForCharset(f->charset) : AnsiCodePage;
    return codePage == AnsiCodePage || codePage == SymbolCodePage ? m_ansiCodePage : codePage;
}

QTextCharFormat Reader::charFormat(const CharState& c)
{
    if (m_formatValid && c == m_formatState)
        return m_format;
    QTextCharFormat format;
    const Font* f = font(decodingFont(c));
    if (f && !f->name.isEmpty() && !isSymbolFont(f))
        format.setFontFamilies(QStringList{f->name});
    format.setFontPointSize(c.fontSize / 2.0);
    if (c.bold)
        format.setFontWeight(QFont::Bold);
    if (c.italic)
        format.setFontItalic(true);
    if (c.underline)
        format.setFontUnderline(true);
    if (c.strike)
        format.setFontStrikeOut(true);
    auto colour = [this](int index) {
        return index > 0 && index < int(m_colors.size()) ? m_colors[size_t(index)] : QColor();
    };
    if (const QColor fg = colour(c.foreground); fg.isValid())
        format.setForeground(fg);
    if (const QColor bg = colour(c.background); bg.isValid())
        format.setBackground(bg);
    if (c.vertical > 0)
        format.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    else if (c.vertical < 0)
        format.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    if (c.link >= 0 && c.link < int(m_links.size())) {
        format.setAnchor(true);
        format.setAnchorHref(m_links[size_t(c.link)]);
    }
    m_formatState = c;
    m_format = format;
    m_formatValid = true;
    return format;
}

QTextBlockFormat Reader::blockFormat(const ParaState& p) const
{
    QTextBlockFormat format;
    switch (p.align) {
    case Align::Left: format.setAlignment(Qt::AlignLeft); break;
    case Align::Center: format.setAlignment(Qt::AlignHCenter); break;
    case Align::Right: format.setAlignment(Qt::AlignRight); break;
    case Align::Justify: format.setAlignment(Qt::AlignJustify); break;
    }
    if (p.rtl)
        format.setLayoutDirection(Qt::RightToLeft);
    if (p.left > 0)
        format.setLeftMargin(p.left / TwipsPerPixel);
    if (p.right > 0)
        format.setRightMargin(p.right / TwipsPerPixel);
    if (p.first != 0)
        format.setTextIndent(p.first / TwipsPerPixel);
    if (p.before > 0)
        format.setTopMargin(p.before / TwipsPerPixel);
    if (p.after > 0)
        format.setBottomMargin(p.after / TwipsPerPixel);
    if (p.lineSpacing > 0 && p.lineMultiple)
        format.setLineHeight(p.lineSpacing * 100.0 / 240, QTextBlockFormat::ProportionalHeight);
    else if (p.lineSpacing > 0)
        format.setLineHeight(p.lineSpacing / TwipsPerPixel, QTextBlockFormat::MinimumHeight);
    else if (p.lineSpacing < 0)
        format.setLineHeight(-p.lineSpacing / TwipsPerPixel, QTextBlockFormat::FixedHeight);
    return format;
}

} // namespace

} // namespace Rtf

namespace RtfReader {

bool isRtf(const QByteArray& data)
{
    qsizetype i = 0;
    if (data.startsWith("\xef\xbb\xbf"))
        i = 3;
    while (i < data.size() && (data[i] == ' ' || data[i] == '\t' || data[i] == '\r'
                               || data[i] == '\n' || data[i] == 0))
        ++i;
    return data.mid(i, 5) == "{\\rtf";
}

bool read(const QByteArray& data, QTextDocument* doc)
{
    const bool undo = doc->isUndoRedoEnabled();
    doc->setUndoRedoEnabled(false);
    doc->clear();
    const bool ok = isRtf(data);
    if (ok) {
        Rtf::Reader reader(doc, data);
        reader.run();
    }
    doc->setUndoRedoEnabled(undo);
    return ok;
}

} // namespace RtfReader
