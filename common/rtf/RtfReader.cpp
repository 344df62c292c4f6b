/*
 * Feeds the lexer's tokens through a stack of group states and builds text, images and paragraphs
 * from them. Raw bytes gather in m_bytes until flushBytes decodes them with the current font's
 * code page; deliver then routes the text to the body, a field instruction or a font name. Body
 * text gathers again in m_run while its format lasts, and flushRun passes it to the builder. Order
 * matters: bytes are flushed before the group changes, and the run before a paragraph ends or an
 * image goes in. The RtfReader functions at the end are the entry points.
 */
#include "RtfReader.h"

#include "RtfReaderState.h"

#include <QStringDecoder>
#include <QTextDocument>

#include <array>

namespace Rtf {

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
        // Inside groups nested too deeply only the braces count. The content is dropped, and
        // m_overflow is back at 0 after the brace that closes the first such group.
        if (m_overflow > 0) {
            if (t.type == Token::GroupStart)
                ++m_overflow;
            else if (t.type == Token::GroupEnd)
                --m_overflow;
            continue;
        }
        switch (t.type) {
        case Token::GroupStart:
            groupStart();
            break;
        case Token::GroupEnd:
            // Whatever follows the document's last brace is not part of it.
            closed = groupEnd();
            break;
        case Token::ControlWord:
            controlWord(t);
            break;
        case Token::ControlSymbol:
            controlSymbol(t);
            break;
        case Token::HexByte: {
            const char byte = char(t.value);
            text(&byte, 1);
            break;
        }
        case Token::Text:
            text(t.data, t.length);
            break;
        case Token::Binary:
            binary(t);
            break;
        case Token::End:
            break;
        }
    }
    // flushBytes reads top(), so it needs an open group, which is the case when the input ends
    // before its last brace. After a complete document groupEnd has already flushed the bytes and
    // saved the paragraph state in m_lastPara.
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
    // The new group starts as a copy of its parent, so formats carry inwards; only the starred
    // mark starts afresh.
    GroupState state = top();
    state.starred = false;
    m_stack.push_back(state);
}

bool Reader::groupEnd()
{
    // Must come before the pop, while top() still has the font and destination that the pending
    // bytes belong to.
    flushBytes();
    // A skip count left over from this group must not swallow text of the parent.
    m_skip = 0;
    // A copy, because pop_back destroys the state that top() refers to.
    const GroupState finished = top();
    m_stack.pop_back();
    if (m_stack.empty()) {
        m_lastPara = finished.para;
        return true;
    }
    const GroupState& parent = top();
    // Groups nested in a picture inherit its destination, so the picture is complete only when the
    // parent has another one.
    if (finished.dest == Destination::Picture && parent.dest != Destination::Picture)
        finishPicture(parent);
    else if (finished.dest == Destination::FontTable)
        finishFontName();
    if (finished.ch != parent.ch || finished.para.inTable != parent.para.inTable)
        flushRun();
    return false;
}

void Reader::appendPictureHex(const char* data, int length)
{
    // Anything but a hex digit is skipped, as between the lines of the data.
    static const auto digits = [] {
        std::array<signed char, 256> table{};
        table.fill(-1);
        for (int c = '0'; c <= '9'; ++c)
            table[c] = char(c - '0');
        for (int c = 'a'; c <= 'f'; ++c)
            table[c] = char(c - 'a' + 10);
        for (int c = 'A'; c <= 'F'; ++c)
            table[c] = char(c - 'A' + 10);
        return table;
    }();
    const qsizetype start = m_pictureHex.size();
    // Enough for the worst case, a waiting nibble followed by nothing but digits: with 3 digits
    // that makes 4 nibbles or 2 bytes, and 3 / 2 + 1 is 2. The unused rest is cut off at the end.
    m_pictureHex.resize(start + length / 2 + 1);
    char* out = m_pictureHex.data() + start;
    for (int i = 0; i < length; ++i) {
        const int d = digits[static_cast<unsigned char>(data[i])];
        if (d < 0)
            continue;
        // A digit without a partner waits in m_pictureNibble, even across calls, so a byte split
        // over two lines is still joined: f, then 5, gives 0xf5.
        if (m_pictureNibble < 0) {
            m_pictureNibble = d;
        } else {
            *out++ = char((m_pictureNibble << 4) | d);
            m_pictureNibble = -1;
        }
    }
    m_pictureHex.resize(out - m_pictureHex.constData());
}

void Reader::text(const char* data, int length)
{
    GroupState& s = top();
    switch (s.dest) {
    case Destination::Skip:
        return;
    case Destination::Picture:
        appendPictureHex(data, length);
        return;
    case Destination::ColorTable:
        for (int i = 0; i < length; ++i) {
            if (data[i] != ';')
                continue;
            // A component of -1 was not given. If all three are missing, the entry is an invalid
            // colour, which charFormat leaves unset; if only some are, they count as 0. The entry
            // is stored either way, as colours are found by position.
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
                // The piece before ';' joins bytes left from earlier tokens, and finishFontName
                // decodes them all before it closes the name.
                appendBytes(data + start, i - start);
                finishFontName();
                start = i + 1;
            }
        }
        appendBytes(data + start, length - start);
        return;
    }
    case Destination::Body:
    case Destination::FieldInstruction:
        appendBytes(data, length);
        return;
    }
}

void Reader::binary(const Token& t)
{
    GroupState& s = top();
    if (s.dest == Destination::Picture) {
        m_pictureBinary.append(t.data, t.length);
        return;
    }
    // Outside pictures the data is dropped, and the whole block counts as a single skipped
    // character.
    flushBytes();
    if (m_skip > 0)
        --m_skip;
}

void Reader::appendBytes(const char* data, int length)
{
    // Skipped characters are counted in bytes here: with m_skip at 1, "?abc" leaves "abc". If the
    // text is shorter than the count, the rest of the count applies to the next call.
    if (m_skip > 0) {
        const int dropped = qMin(m_skip, length);
        m_skip -= dropped;
        data += dropped;
        length -= dropped;
    }
    if (length > 0)
        m_bytes.append(data, length);
}

// Decodes what has gathered, using the state of the top group. Waiting this long keeps a
// double-byte character whole when its halves arrive as separate tokens, as in \'b0\'a1. Anything
// that changes the font or destination must call this first, or earlier bytes would be read with
// the wrong code page.
void Reader::flushBytes()
{
    if (m_bytes.isEmpty())
        return;
    const GroupState& s = top();
    // In the font table the bytes spell a name and use the code page of the font being defined.
    // Symbol decoding stays off there, since even a symbol font has a name in ordinary letters.
    const Font* f = s.dest == Destination::FontTable ? font(m_tableFont) : font(decodingFont(s.ch));
    m_decoded.clear();
    const bool symbol = s.dest != Destination::FontTable && isSymbolFont(f);
    m_decoder.decode(codePageOf(f), symbol, symbol && isSymbolTableFont(f), m_bytes, m_decoded);
    m_bytes.clear();
    deliver(m_decoded);
}

// Delivers one UTF-16 unit that needs no code page. Bytes still waiting in m_bytes are not flushed
// here, so they have to be flushed before the call or they would end up behind this character.
void Reader::appendUnicode(char16_t c)
{
    const GroupState& s = top();
    if (s.dest == Destination::Body && c >= 0xF020 && c <= 0xF0FF) {
        // Symbol fonts keep their glyphs at U+F0xx.
        const Font* f = font(decodingFont(s.ch));
        if (isSymbolTableFont(f)) {
            // U+F061 is looked up as 0x61. A result of 0 means no counterpart, and the character
            // stays as it is.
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
    case Destination::Body:
        appendBodyText(text);
        break;
    case Destination::FieldInstruction:
        if (s.field >= 0) {
            QString& instruction = m_fields[size_t(s.field)].instruction;
            // left() trims the piece to the room that remains, so hostile or broken input cannot
            // grow the instruction past MaxInstruction.
            if (instruction.size() < MaxInstruction)
                instruction.append(text.left(MaxInstruction - instruction.size()));
        }
        break;
    case Destination::FontTable: {
        auto it = m_fonts.find(m_tableFont);
        // Once nameDone is set, further text for this font is ignored, so of several names the
        // first one stays.
        if (it != m_fonts.end() && !it->second.nameDone && it->second.name.size() < MaxNameLength)
            it->second.name.append(text.left(MaxNameLength - it->second.name.size()));
        break;
    }
    default:
        break;
    }
}

void Reader::appendBodyText(QStringView text)
{
    const GroupState& s = top();
    if (s.ch.hidden || text.isEmpty())
        return;
    // A run has one format and one table state; the old run goes out before either changes.
    // Comparing here, when text arrives, means that format words without text between them cost
    // nothing.
    if (!m_run.isEmpty() && (m_runState != s.ch || m_runInTable != s.para.inTable))
        flushRun();
    m_runState = s.ch;
    m_runInTable = s.para.inTable;
    for (QChar c : text) {
        // Control characters other than the tab have no place in the text.
        if (c.unicode() >= 0x20 || c == u'\t')
            m_run.append(c);
    }
    // Long text of a single format is passed on in pieces, which keeps the buffer small.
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
    // The run belongs to the paragraph being closed, so it has to reach the builder first.
    flushRun();
    const ParaState& para = top().para;
    m_builder.endParagraph(blockFormat(para), para.inTable);
}

void Reader::finishFontName()
{
    // The last bytes of the name may still be waiting, and deliver refuses them once nameDone is
    // set.
    flushBytes();
    auto it = m_fonts.find(m_tableFont);
    if (it != m_fonts.end() && !it->second.nameDone) {
        it->second.name = it->second.name.trimmed();
        it->second.nameDone = true;
    }
}

// Runs after the picture's group has been popped, so parent says where the image goes and whether
// it is shown at all.
void Reader::finishPicture(const GroupState& parent)
{
    if (parent.dest != Destination::Body || parent.ch.hidden)
        return;
    // Binary data wins if both forms were given. The local QByteArray keeps its content when the
    // members are cleared for the next picture.
    const QByteArray data = m_pictureBinary.isEmpty() ? m_pictureHex : m_pictureBinary;
    m_pictureHex.clear();
    m_pictureNibble = -1;
    m_pictureBinary.clear();
    const DecodedPicture picture = m_pictures.decode(m_picture, data);
    const QTextImageFormat format = RtfImage::addImage(m_doc, picture.image, picture.displaySize,
                                                       picture.original, picture.kind);
    // Text that came before the picture must go in before it.
    flushRun();
    m_builder.insertImage(format, parent.para.inTable);
}

// Picks the font by character class, falling back to the plain font and then to the document's
// default. The id may be missing from the font table; font() then gives null, which the helpers
// below accept.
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
    case CharClass::Loch:
        break;
    }
    return c.font >= 0 ? c.font : m_defaultFont;
}

const Font* Reader::font(int id) const
{
    const auto it = m_fonts.find(id);
    return it == m_fonts.end() ? nullptr : &it->second;
}

// Charset 2 marks any symbol font; isSymbolTableFont is narrower and means only the font named
// Symbol, whose codes symbolToUnicode can map.
bool Reader::isSymbolFont(const Font* f) const
{
    return f && (f->charset == 2 || isSymbolTableFont(f));
}

bool Reader::isSymbolTableFont(const Font* f) const
{
    return f && f->name.compare(QLatin1String("Symbol"), Qt::CaseInsensitive) == 0;
}

// A code page given for the font itself comes first, then the one of its charset. The ANSI and
// symbol values are no real answer and give way to the document's own code page, as does a font
// that is not known.
int Reader::codePageOf(const Font* f) const
{
    if (f && f->codePage > 0 && f->codePage != SymbolCodePage)
        return f->codePage;
    const int codePage = f ? codePageForCharset(f->charset) : AnsiCodePage;
    return codePage == AnsiCodePage || codePage == SymbolCodePage ? m_ansiCodePage : codePage;
}

QTextCharFormat Reader::charFormat(const CharState& c)
{
    // Remembers just the last format, which suits text where neighbouring runs often look alike.
    // The key is the CharState alone, so a change to the fonts or colours shows only after
    // m_formatValid is cleared.
    if (m_formatValid && c == m_formatState)
        return m_format;
    QTextCharFormat format;
    const Font* f = font(decodingFont(c));
    if (f && !f->name.isEmpty() && !isSymbolFont(f))
        format.setFontFamilies(QStringList{f->name});
    // RTF counts font sizes in half points: 24 means 12 pt.
    format.setFontPointSize(c.fontSize / 2.0);
    if (c.bold)
        format.setFontWeight(QFont::Bold);
    if (c.italic)
        format.setFontItalic(true);
    if (c.underline)
        format.setFontUnderline(true);
    if (c.strike)
        format.setFontStrikeOut(true);
    // Entry 0 is the automatic colour and is never looked up. It gives an invalid colour, like an
    // index beyond the table, and the format then sets none.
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
    case Align::Left:
        format.setAlignment(Qt::AlignLeft);
        break;
    case Align::Center:
        format.setAlignment(Qt::AlignHCenter);
        break;
    case Align::Right:
        format.setAlignment(Qt::AlignRight);
        break;
    case Align::Justify:
        format.setAlignment(Qt::AlignJustify);
        break;
    }
    if (p.rtl)
        format.setLayoutDirection(Qt::RightToLeft);
    if (p.left > 0)
        format.setLeftMargin(p.left / TwipsPerPixel);
    if (p.right > 0)
        format.setRightMargin(p.right / TwipsPerPixel);
    // Unlike the margins, the indent may be negative: that is a hanging first line, which starts
    // left of the others.
    if (p.first != 0)
        format.setTextIndent(p.first / TwipsPerPixel);
    if (p.before > 0)
        format.setTopMargin(p.before / TwipsPerPixel);
    if (p.after > 0)
        format.setBottomMargin(p.after / TwipsPerPixel);
    // A multiple is counted in 240ths of a line, so 360 gives 360 * 100 / 240 = 150 percent.
    // Otherwise the value is in twips: a positive one is the least height and a negative one the
    // exact height, so -360 fixes it at 24 pixels.
    if (p.lineSpacing > 0 && p.lineMultiple)
        format.setLineHeight(p.lineSpacing * 100.0 / 240, QTextBlockFormat::ProportionalHeight);
    else if (p.lineSpacing > 0)
        format.setLineHeight(p.lineSpacing / TwipsPerPixel, QTextBlockFormat::MinimumHeight);
    else if (p.lineSpacing < 0)
        format.setLineHeight(-p.lineSpacing / TwipsPerPixel, QTextBlockFormat::FixedHeight);
    return format;
}

} // namespace Rtf

namespace RtfReader {

// Accepts a UTF-8 byte order mark, then blanks, line ends and NULs in front of the opening
// "{\rtf". Data that is empty or too short yields a shorter piece in mid and so gives false.
bool isRtf(const QByteArray& data)
{
    qsizetype i = 0;
    if (data.startsWith("\xef\xbb\xbf"))
        i = 3;
    while (i < data.size() && (data[i] == ' ' || data[i] == '\t' || data[i] == '\r' ||
                               data[i] == '\n' || data[i] == 0))
        ++i;
    return data.mid(i, 5) == "{\\rtf";
}

bool read(const QByteArray& data, QTextDocument* doc)
{
    const bool undo = doc->isUndoRedoEnabled();
    // Loading leaves no undo steps; the caller's setting returns at the end. The document is
    // cleared before the check, so data that is not RTF leaves it empty.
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

void readOrPlainText(const QByteArray& data, QTextDocument* doc)
{
    if (read(data, doc))
        return;
    QStringDecoder utf8(QStringDecoder::Utf8);
    // The decoder converts only when its result becomes a QString, so the text has to be stored
    // before hasError can tell anything.
    const QString text = utf8.decode(data);
    if (!utf8.hasError()) {
        doc->setPlainText(text);
        return;
    }
    // The GBK decoder is valid only where Qt has a codec for it. Latin-1 is the last resort, since
    // it gives every byte a character and cannot fail.
    QStringDecoder gbk("GBK");
    doc->setPlainText(gbk.isValid() ? QString(gbk.decode(data)) : QString::fromLatin1(data));
}

} // namespace RtfReader
