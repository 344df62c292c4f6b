// How the reader acts on control words and symbols, by destination.
#include "RtfReaderState.h"

namespace Rtf {

namespace {

bool isSkippedDestination(Keyword kw)
{
    switch (kw) {
    case Keyword::stylesheet:
    case Keyword::info:
    case Keyword::header:
    case Keyword::headerl:
    case Keyword::headerr:
    case Keyword::headerf:
    case Keyword::footer:
    case Keyword::footerl:
    case Keyword::footerr:
    case Keyword::footerf:
    case Keyword::footnote:
    case Keyword::pntext:
    case Keyword::listtext:
    case Keyword::listtable:
    case Keyword::listoverridetable:
    case Keyword::pn:
    case Keyword::rsidtbl:
    case Keyword::xmlnstbl:
    case Keyword::themedata:
    case Keyword::colorschememapping:
    case Keyword::latentstyles:
    case Keyword::datastore:
    case Keyword::generator:
    case Keyword::pgdsctbl:
    case Keyword::annotation:
    case Keyword::atnid:
    case Keyword::atnauthor:
    case Keyword::atndate:
    case Keyword::atnref:
    case Keyword::bkmkstart:
    case Keyword::bkmkend:
    case Keyword::txe:
    case Keyword::xe:
    case Keyword::tc:
    case Keyword::tcn:
    case Keyword::private_:
    case Keyword::revtbl:
    case Keyword::filetbl:
    case Keyword::author:
    case Keyword::operator_:
    case Keyword::title:
    case Keyword::subject:
    case Keyword::keywords:
    case Keyword::doccomm:
    case Keyword::company:
    case Keyword::category:
    case Keyword::manager:
    case Keyword::hlinkbase:
    case Keyword::ftnsep:
    case Keyword::ftnsepc:
    case Keyword::aftnsep:
    case Keyword::aftnsepc:
    case Keyword::ftncn:
    case Keyword::aftncn:
    case Keyword::template_:
    case Keyword::nonesttables:
    case Keyword::panose:
    case Keyword::falt:
    case Keyword::fname:
    case Keyword::blipuid:
    case Keyword::picprop:
    case Keyword::userprops:
    case Keyword::docvar:
    case Keyword::formfield:
    case Keyword::listpicture:
    case Keyword::mmathPr:
    case Keyword::objclass:
    case Keyword::objname:
    case Keyword::shpinst:
    case Keyword::nesttableprops:
    case Keyword::bkmkcolf:
    case Keyword::bkmkcoll:
    case Keyword::fldtype:
    case Keyword::ffname:
    case Keyword::objalias:
    case Keyword::objsect:
    case Keyword::pnseclvl:
    case Keyword::buptim:
    case Keyword::creatim:
    case Keyword::revtim:
    case Keyword::printim:
    case Keyword::comment:
    case Keyword::password:
    case Keyword::passwordhash:
    case Keyword::wgrffmtfilter:
    case Keyword::pgp:
    case Keyword::nonshppict:
    case Keyword::objdata:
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

} // namespace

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
    default:
        break;
    }
    flushBytes();
    if (m_skip > 0) {
        --m_skip;
        return;
    }
    switch (t.value) {
    case '~':
        appendUnicode(0x00A0);
        break;
    case '_':
        appendUnicode(0x2011);
        break;
    case '\t':
        appendUnicode(u'\t');
        break;
    case '\r':
    case '\n':
        if (s.dest == Destination::Body)
            endParagraph();
        break;
    default:
        break; // \- optional hyphen, \| \: and the rest show nothing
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
    case Destination::Body:
        bodyWord(kw, t);
        break;
    case Destination::FontTable:
        fontTableWord(kw, t);
        break;
    case Destination::ColorTable:
        colorTableWord(kw, t);
        break;
    case Destination::Picture:
        pictureWord(kw, t);
        break;
    case Destination::FieldInstruction:
    case Destination::Skip:
        break;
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
    case Keyword::ansi:
        m_ansiCodePage = 1252;
        break;
    case Keyword::mac:
        m_ansiCodePage = 10000;
        break;
    case Keyword::pc:
        m_ansiCodePage = 437;
        break;
    case Keyword::pca:
        m_ansiCodePage = 850;
        break;
    case Keyword::ansicpg:
        if (p > 0)
            m_ansiCodePage = p;
        break;
    case Keyword::deff:
        m_defaultFont = p;
        break;
    case Keyword::fonttbl:
        s.dest = Destination::FontTable;
        break;
    case Keyword::colortbl:
        s.dest = Destination::ColorTable;
        m_colors.clear();
        break;
    case Keyword::uc:
        s.uc = qBound(0, p, 16);
        break;
    case Keyword::upr:
        s.inUpr = true;
        s.uprOuter = s.dest;
        s.dest = Destination::Skip;
        break;
    case Keyword::f:
        ch.font = p;
        break;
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
    case Keyword::loch:
        ch.charClass = CharClass::Loch;
        break;
    case Keyword::hich:
        ch.charClass = CharClass::Hich;
        break;
    case Keyword::dbch:
        ch.charClass = CharClass::Dbch;
        break;

    // character formats
    case Keyword::plain: {
        const int link = ch.link;
        ch = CharState();
        ch.link = link;
        break;
    }
    case Keyword::b:
        ch.bold = on;
        break;
    case Keyword::i:
        ch.italic = on;
        break;
    case Keyword::ul:
    case Keyword::uld:
    case Keyword::uldb:
    case Keyword::ulw:
    case Keyword::ulwave:
    case Keyword::uldash:
    case Keyword::uldashd:
    case Keyword::uldashdd:
    case Keyword::ulth:
    case Keyword::ulhwave:
    case Keyword::ulldash:
    case Keyword::ulthd:
    case Keyword::ulthdash:
    case Keyword::ulthdashd:
    case Keyword::ulthdashdd:
    case Keyword::ulthldash:
    case Keyword::ululdbwave:
        ch.underline = on;
        break;
    case Keyword::ulnone:
        ch.underline = false;
        break;
    case Keyword::strike:
    case Keyword::striked:
        ch.strike = on;
        break;
    case Keyword::v:
        ch.hidden = on;
        break;
    case Keyword::fs:
        if (p > 0)
            ch.fontSize = qBound(2, p, 3276);
        break;
    case Keyword::cf:
        ch.foreground = p;
        break;
    case Keyword::cb:
    case Keyword::highlight:
    case Keyword::chcbpat:
        ch.background = p;
        break;
    case Keyword::super:
        ch.vertical = 1;
        break;
    case Keyword::sub:
        ch.vertical = -1;
        break;
    case Keyword::nosupersub:
        ch.vertical = 0;
        break;
    case Keyword::up:
        ch.vertical = p > 0 ? 1 : 0;
        break;
    case Keyword::dn:
        ch.vertical = p > 0 ? -1 : 0;
        break;

    // paragraphs
    case Keyword::par:
    case Keyword::sect:
    case Keyword::page:
    case Keyword::nestrow:
        endParagraph();
        break;
    case Keyword::line:
        appendUnicode(QChar::LineSeparator);
        break;
    case Keyword::tab:
    case Keyword::nestcell:
        appendUnicode(u'\t');
        break;
    case Keyword::pard:
        para = ParaState();
        break;
    case Keyword::ql:
        para.align = Align::Left;
        break;
    case Keyword::qc:
        para.align = Align::Center;
        break;
    case Keyword::qr:
        para.align = Align::Right;
        break;
    case Keyword::qj:
    case Keyword::qd:
        para.align = Align::Justify;
        break;
    case Keyword::li:
    case Keyword::lin:
        para.left = twips();
        break;
    case Keyword::ri:
    case Keyword::rin:
        para.right = twips();
        break;
    case Keyword::fi:
        para.first = twips();
        break;
    case Keyword::sb:
        para.before = twips();
        break;
    case Keyword::sa:
        para.after = twips();
        break;
    case Keyword::sl:
        para.lineSpacing = twips();
        break;
    case Keyword::slmult:
        para.lineMultiple = on;
        break;
    case Keyword::intbl:
        para.inTable = on;
        break;
    case Keyword::rtlpar:
        para.rtl = true;
        break;
    case Keyword::ltrpar:
        para.rtl = false;
        break;

    // tables
    case Keyword::trowd:
        m_rowDef.clear();
        m_cellDef = CellDef();
        m_builder.setRowDefinition(m_rowDef);
        break;
    case Keyword::clmgf:
        m_cellDef.mergeFirst = true;
        break;
    case Keyword::clmrg:
        m_cellDef.merged = true;
        break;
    case Keyword::clvmgf:
        m_cellDef.vmergeFirst = true;
        break;
    case Keyword::clvmrg:
        m_cellDef.vmerged = true;
        break;
    case Keyword::clbrdrt:
    case Keyword::clbrdrl:
    case Keyword::clbrdrb:
    case Keyword::clbrdrr:
    case Keyword::trbrdrt:
    case Keyword::trbrdrl:
    case Keyword::trbrdrb:
    case Keyword::trbrdrr:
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
    case Keyword::emdash:
        appendUnicode(0x2014);
        break;
    case Keyword::endash:
        appendUnicode(0x2013);
        break;
    case Keyword::bullet:
        appendUnicode(0x2022);
        break;
    case Keyword::lquote:
        appendUnicode(0x2018);
        break;
    case Keyword::rquote:
        appendUnicode(0x2019);
        break;
    case Keyword::ldblquote:
        appendUnicode(0x201C);
        break;
    case Keyword::rdblquote:
        appendUnicode(0x201D);
        break;
    case Keyword::emspace:
        appendUnicode(0x2003);
        break;
    case Keyword::enspace:
        appendUnicode(0x2002);
        break;
    case Keyword::qmspace:
        appendUnicode(0x2005);
        break;
    case Keyword::zwj:
        appendUnicode(0x200D);
        break;
    case Keyword::zwnj:
        appendUnicode(0x200C);
        break;
    case Keyword::ltrmark:
        appendUnicode(0x200E);
        break;
    case Keyword::rtlmark:
        appendUnicode(0x200F);
        break;

    // pictures and fields
    case Keyword::pict:
        s.dest = Destination::Picture;
        m_picture = PictureInfo();
        m_pictureHex.clear();
        m_pictureNibble = -1;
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
    default:
        break; // \shppict, \object, \result, \shp, \shprslt: read their content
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
    default:
        break;
    }
}

void Reader::colorTableWord(Keyword kw, const Token& t)
{
    const int value = qBound(0, t.param, 255);
    switch (kw) {
    case Keyword::red:
        m_red = value;
        break;
    case Keyword::green:
        m_green = value;
        break;
    case Keyword::blue:
        m_blue = value;
        break;
    default:
        break;
    }
}

void Reader::pictureWord(Keyword kw, const Token& t)
{
    const int p = t.param;
    switch (kw) {
    case Keyword::pngblip:
        m_picture.type = PictureInfo::Png;
        break;
    case Keyword::jpegblip:
        m_picture.type = PictureInfo::Jpeg;
        break;
    case Keyword::dibitmap:
        m_picture.type = PictureInfo::Dib;
        break;
    case Keyword::wbitmap:
        m_picture.type = PictureInfo::Wbitmap;
        break;
    case Keyword::wmetafile:
        m_picture.type = PictureInfo::Wmf;
        break;
    case Keyword::emfblip:
        m_picture.type = PictureInfo::Emf;
        break;
    case Keyword::macpict:
    case Keyword::pmmetafile:
        m_picture.type = PictureInfo::Unsupported;
        break;
    case Keyword::picw:
        m_picture.picw = p;
        break;
    case Keyword::pich:
        m_picture.pich = p;
        break;
    case Keyword::picwgoal:
        m_picture.goalw = p;
        break;
    case Keyword::pichgoal:
        m_picture.goalh = p;
        break;
    case Keyword::picscalex:
        m_picture.scalex = p;
        break;
    case Keyword::picscaley:
        m_picture.scaley = p;
        break;
    case Keyword::wbmbitspixel:
        m_picture.bitsPixel = p;
        break;
    case Keyword::wbmplanes:
        m_picture.planes = p;
        break;
    case Keyword::wbmwidthbytes:
        m_picture.widthBytes = p;
        break;
    case Keyword::pict:
        top().dest = Destination::Skip;
        break; // no pictures inside pictures
    default:
        break;
    }
}

} // namespace Rtf
