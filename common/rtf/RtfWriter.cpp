/*
 * Turns a QTextDocument, or a range of one, into a single RTF byte array. A Writer walks the
 * frames, blocks and fragments and appends the body to m_out; on the way it gathers fonts and
 * colours into lists whose positions are the numbers the body refers to. The header is built last,
 * because its tables are complete only after that walk, but is placed first in the result. Text
 * beyond ASCII leaves as escapes, so the output bytes are ASCII throughout.
 */
#include "RtfWriter.h"

#include "RtfImage.h"
#include "RtfUnits.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QStringEncoder>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

#include <cmath>

namespace {

using Rtf::HimetricPerPixel;
using Rtf::TextWidthTwips;
using Rtf::TwipsPerPixel;

// Converts document pixels to twips, rounding to nearest: 10.5 pixels give 158. The clamp keeps
// the product within 1,500,000 either way, well inside an int.
int twips(double pixels)
{
    return int(std::lround(qBound(-100000.0, pixels, 100000.0) * TwipsPerPixel));
}

// Decides which charset the font table declares for a family. The list is matched as prefixes, so
// "Noto Sans CJK SC" counts; a name with a non-ASCII character counts as well.
bool isCjkFamily(const QString& family)
{
    static const char* const known[] = {
        "SimSun",   "NSimSun",       "SimHei",         "KaiTi",      "FangSong",  "Microsoft YaHei",
        "DengXian", "Noto Sans CJK", "Noto Serif CJK", "Source Han", "WenQuanYi", "AR PL"};
    for (const char* k : known) {
        if (family.startsWith(QLatin1String(k), Qt::CaseInsensitive))
            return true;
    }
    for (QChar c : family) {
        if (c.unicode() >= 0x80)
            return true;
    }
    return false;
}

// A font name for the font table. Names that are not ASCII are written as
// GBK bytes, as Word writes them for its Chinese fonts; characters GBK
// lacks become \uN.
QByteArray fontName(const QString& name)
{
    QByteArray out;
    // Stateless, because characters are encoded one at a time and nothing may carry over from one
    // call to the next.
    QStringEncoder gbk("GBK", QStringConverter::Flag::Stateless);
    for (QChar c : name) {
        const char16_t u = c.unicode();
        // A semicolon ends a font table entry, and braces and backslashes are RTF syntax, so these
        // are dropped from the name rather than escaped.
        if (u == u';' || u == u'\\' || u == u'{' || u == u'}' || u < 0x20)
            continue;
        if (u < 0x80) {
            out += char(u);
            continue;
        }
        const QByteArray bytes = gbk.encode(QStringView(&c, 1));
        const bool substituted = bytes == "?"; // what the encoder gives for a missing character
        if (!gbk.hasError() && !bytes.isEmpty() && !substituted) {
            for (char b : bytes)
                out += "\\'" +
                       QByteArray::number(static_cast<unsigned char>(b), 16).rightJustified(2, '0');
        } else {
            out += "\\u" + QByteArray::number(int(qint16(u))) + '?';
            gbk.resetState();
        }
    }
    return out;
}

class Writer
{
public:
    explicit Writer(const QTextDocument* doc) : m_doc(doc)
    {
        // This must stay the first entry: the header's \deff0 names it, and fontIndex() returns 0
        // for text without a family.
        m_fonts.append(QStringLiteral("SimSun")); // \f0, the document's default font
        const QFont font = doc->defaultFont();
        // The size is kept in points. A font set in pixels is converted at 96 dpi, so 16 pixels
        // become 12 points; with neither size set, 12 is used.
        m_defaultSize = font.pointSizeF() > 0  ? font.pointSizeF()
                        : font.pixelSize() > 0 ? font.pixelSize() * 0.75
                                               : 12.0;
    }

    QByteArray run();

private:
    void writeFrame(const QTextFrame* frame);
    void writeTable(const QTextTable* table);
    void writeCellContent(QTextFrame::iterator it, QTextFrame::iterator end);
    void writeBlock(const QTextBlock& block, bool inTable);
    void writeRun(const QString& text, const QTextCharFormat& format);
    void writeImage(const QTextImageFormat& format);
    void writeText(QStringView text);
    void writeNumber(const char* word, qint64 value);
    void writeHex(const QByteArray& data);
    QByteArray header() const;
    int fontIndex(const QTextCharFormat& format);
    int colourIndex(const QBrush& brush);

    const QTextDocument* m_doc;
    QByteArray m_out;
    QStringList m_fonts;
    QList<QColor> m_colours;
    qreal m_defaultSize;
};

QByteArray Writer::run()
{
    m_out.reserve(4096);
    // Must run before header(): it fills m_fonts and m_colours, which the header writes out as
    // tables.
    writeFrame(m_doc->rootFrame());
    QByteArray result = header();
    result += m_out;
    // Closes the outermost group, which header() opens and leaves open.
    result += "}\r\n";
    return result;
}

QByteArray Writer::header() const
{
    QByteArray h =
        "{\\rtf1\\ansi\\ansicpg936\\deff0\\deflang1033\\deflangfe2052\\uc1\r\n{\\fonttbl";
    for (int i = 0; i < m_fonts.size(); ++i) {
        const QString& name = m_fonts[i];
        h += "{\\f" + QByteArray::number(i) +
             (isCjkFamily(name) ? "\\fnil\\fcharset134 " : "\\fnil\\fcharset0 ") + fontName(name) +
             ";}";
    }
    // The lone semicolon is entry 0, the automatic colour. Colours from m_colours therefore start
    // at 1, which is why colourIndex() adds one.
    h += "}\r\n{\\colortbl;";
    for (const QColor& c : m_colours) {
        h += "\\red" + QByteArray::number(c.red()) + "\\green" + QByteArray::number(c.green()) +
             "\\blue" + QByteArray::number(c.blue()) + ';';
    }
    // A4 with 1800-twip side margins leaves 11906 - 3600 = 8306 twips, the TextWidthTwips that
    // writeTable() divides among columns.
    h += "}\r\n\\paperw11906\\paperh16838\\margl1800\\margr1800\\margt1440\\margb1440\r\n";
    return h;
}

// Nested frames other than tables are flattened: their blocks are written in order at this level
// and the frame's own format is not written.
void Writer::writeFrame(const QTextFrame* frame)
{
    for (auto it = frame->begin(); !it.atEnd(); ++it) {
        if (const QTextFrame* child = it.currentFrame()) {
            if (const auto* table = qobject_cast<const QTextTable*>(child))
                writeTable(table);
            else
                writeFrame(child);
        } else {
            writeBlock(it.currentBlock(), false);
            m_out += "\\par\r\n";
        }
    }
}

// Each row is a full definition, one \cellx per grid column, followed by its contents, one \cell
// per grid column. The two counts must match, so positions covered by a merged cell are written
// too.
void Writer::writeTable(const QTextTable* table)
{
    const QTextTableFormat format = table->format();
    const int columns = table->columns();
    const QList<QTextLength> constraints = format.columnWidthConstraints();

    // Column edges in twips: fixed widths as given, percentages of the text
    // width, the rest sharing what is left equally.
    QList<int> widths(columns, 0);
    // A width of 0 marks an open column, hence the minimum of 1 for given widths. With one column
    // fixed at 200 pixels (3000 twips) and one open, the open one gets 8306 - 3000 = 5306.
    int used = 0;
    int open = 0;
    for (int c = 0; c < columns; ++c) {
        const QTextLength length = c < constraints.size() ? constraints[c] : QTextLength();
        if (length.type() == QTextLength::FixedLength)
            widths[c] = qMax(1, twips(length.rawValue()));
        else if (length.type() == QTextLength::PercentageLength)
            widths[c] = qMax(1, int(TextWidthTwips * length.rawValue() / 100));
        else
            ++open;
        used += widths[c];
    }
    // Open columns get at least 300 twips even when the given widths already fill the page, so the
    // table may then run wider than the text.
    const int share = open ? qMax(300, (TextWidthTwips - used) / open) : 0;
    const bool bordered = format.border() > 0;

    for (int r = 0; r < table->rows(); ++r) {
        m_out += "\\trowd\\trgaph108\\trleft0";
        int right = 0;
        for (int c = 0; c < columns; ++c) {
            const QTextTableCell cell = table->cellAt(r, c);
            // cellAt() returns the spanning cell for every position it covers, so a different row
            // or column means a continuation. For a 2x2 cell at the top left, position (1,1) gets
            // both \clvmrg and \clmrg.
            if (cell.row() != r)
                m_out += "\\clvmrg";
            else if (cell.rowSpan() > 1)
                m_out += "\\clvmgf";
            if (cell.column() != c)
                m_out += "\\clmrg";
            else if (cell.columnSpan() > 1)
                m_out += "\\clmgf";
            if (bordered)
                m_out += "\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10"
                         "\\clbrdrb\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10";
            // \cellx takes the cell's right edge measured from the left of the row, not its width,
            // so the widths are summed.
            right += widths[c] ? widths[c] : share;
            writeNumber("cellx", right);
        }
        m_out += "\r\n";
        for (int c = 0; c < columns; ++c) {
            const QTextTableCell cell = table->cellAt(r, c);
            // Only the position where a cell begins carries its content; writing it at the others
            // would repeat the text.
            if (cell.row() == r && cell.column() == c)
                writeCellContent(cell.begin(), cell.end());
            else
                m_out += "\\pard\\intbl";
            m_out += "\\cell\r\n";
        }
        m_out += "\\row\r\n";
    }
}

// The blocks of a cell as paragraphs of the cell; a table inside the cell
// is written as its cells' paragraphs, one after the other.
void Writer::writeCellContent(QTextFrame::iterator it, QTextFrame::iterator end)
{
    bool first = true;
    for (; it != end; ++it) {
        auto paragraph = [&](const QTextBlock& block) {
            // \par goes between paragraphs only: the \cell written by writeTable() ends the last
            // one, and a \par before it would add an empty line.
            if (!first)
                m_out += "\\par\r\n";
            first = false;
            writeBlock(block, true);
        };
        if (const QTextFrame* child = it.currentFrame()) {
            for (QTextBlock b = m_doc->findBlock(child->firstPosition());
                 b.isValid() && b.position() < child->lastPosition(); b = b.next())
                paragraph(b);
        } else {
            paragraph(it.currentBlock());
        }
    }
    // With no paragraph written, the \cell that follows still needs a paragraph marked as being in
    // the table.
    if (first)
        m_out += "\\pard\\intbl";
}

// Writes one paragraph without its end, which the callers add. \pard and \plain clear what the
// previous paragraph set, so properties at their default can be left out below.
void Writer::writeBlock(const QTextBlock& block, bool inTable)
{
    const QTextBlockFormat f = block.blockFormat();
    m_out += inTable ? "\\pard\\intbl\\plain" : "\\pard\\plain";
    const Qt::Alignment align = f.alignment() & Qt::AlignHorizontal_Mask;
    if (align & Qt::AlignHCenter)
        m_out += "\\qc";
    else if (align & Qt::AlignJustify)
        m_out += "\\qj";
    else if (align & (Qt::AlignRight | Qt::AlignTrailing))
        m_out += "\\qr";
    else
        m_out += "\\ql";
    if (f.layoutDirection() == Qt::RightToLeft)
        m_out += "\\rtlpar";
    // Indent levels add to the margin: with an indent width of 40 pixels, level 2 and no margin
    // give 80 pixels, \li1200.
    const double left = f.leftMargin() + f.indent() * m_doc->indentWidth();
    if (left > 0)
        writeNumber("li", twips(left));
    if (f.rightMargin() > 0)
        writeNumber("ri", twips(f.rightMargin()));
    // Tested against zero rather than for being positive, since a hanging indent is negative.
    if (f.textIndent() != 0)
        writeNumber("fi", twips(f.textIndent()));
    if (f.topMargin() > 0)
        writeNumber("sb", twips(f.topMargin()));
    if (f.bottomMargin() > 0)
        writeNumber("sa", twips(f.bottomMargin()));
    // With \slmult1 the value counts 240ths of a single line, so 150% becomes 360. Otherwise the
    // sign tells the kind: negative is an exact height (20 pixels fixed give -300), positive a
    // minimum.
    switch (f.lineHeightType()) {
    case QTextBlockFormat::ProportionalHeight:
        writeNumber("sl", std::lround(f.lineHeight() * 240 / 100));
        m_out += "\\slmult1";
        break;
    case QTextBlockFormat::FixedHeight:
        writeNumber("sl", -twips(f.lineHeight()));
        break;
    case QTextBlockFormat::MinimumHeight:
        writeNumber("sl", twips(f.lineHeight()));
        break;
    default:
        break;
    }
    // The paragraph's own font size, so an empty paragraph keeps its height.
    writeNumber("fs", std::lround(m_defaultSize * 2));
    m_out += ' ';

    // List markers go out as plain text and a tab, not as RTF list definitions, so a reader sees
    // ordinary paragraphs that begin with the marker.
    if (const QTextList* list = block.textList()) {
        QString marker = list->itemText(block);
        if (marker.isEmpty())
            marker = QString(QChar(0x2022));
        writeRun(marker + QLatin1Char('\t'), block.charFormat());
    }
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (!fragment.isValid())
            continue;
        const QTextCharFormat format = fragment.charFormat();
        if (format.isImageFormat()) {
            const QTextImageFormat image = format.toImageFormat();
            // Neighbouring images with equal formats share one fragment, with one placeholder
            // character each, so the picture is written once per character.
            for (int i = 0; i < fragment.length(); ++i)
                writeImage(image);
        } else {
            writeRun(fragment.text(), format);
        }
    }
}

// Every run has its own group, so its font, colours and styles end with it. A link wraps that
// group in a field: the target goes in the instruction, the run in the result.
void Writer::writeRun(const QString& text, const QTextCharFormat& format)
{
    const QString href = format.isAnchor() ? format.anchorHref() : QString();
    if (!href.isEmpty()) {
        m_out += "{\\field{\\*\\fldinst HYPERLINK \"";
        // A field instruction cannot hold a quote inside its quoted target.
        writeText(QString(href).replace(QLatin1Char('"'), QLatin1String("%22")));
        m_out += "\"}{\\fldrslt";
    }
    m_out += '{';
    writeNumber("f", fontIndex(format));
    double size = m_defaultSize;
    if (format.hasProperty(QTextFormat::FontPointSize) && format.fontPointSize() > 0)
        size = format.fontPointSize();
    else if (format.hasProperty(QTextFormat::FontPixelSize) &&
             format.intProperty(QTextFormat::FontPixelSize) > 0)
        size = format.intProperty(QTextFormat::FontPixelSize) * 0.75;
    // \fs counts half-points, so 10.5 points become 21. The bounds keep the size between 1 and
    // 1638 points.
    writeNumber("fs", qBound(2L, std::lround(size * 2), 3276L));
    // RTF has bold or not bold here, so weights from DemiBold up become \b and lighter ones are
    // not told apart.
    if (format.fontWeight() >= QFont::DemiBold)
        m_out += "\\b";
    if (format.fontItalic())
        m_out += "\\i";
    if (format.fontUnderline())
        m_out += "\\ul";
    if (format.fontStrikeOut())
        m_out += "\\strike";
    if (format.hasProperty(QTextFormat::ForegroundBrush))
        if (const int index = colourIndex(format.foreground()))
            writeNumber("cf", index);
    if (format.hasProperty(QTextFormat::BackgroundBrush)) {
        if (const int index = colourIndex(format.background())) {
            // Both words name the same colour table entry, so a reader that takes only one of them
            // still shows the background.
            writeNumber("cb", index);
            writeNumber("highlight", index);
        }
    }
    if (format.verticalAlignment() == QTextCharFormat::AlignSuperScript)
        m_out += "\\super";
    else if (format.verticalAlignment() == QTextCharFormat::AlignSubScript)
        m_out += "\\sub";
    m_out += ' ';
    writeText(text);
    m_out += '}';
    // Closes \fldrslt and then \field; it must match the groups opened for the link above.
    if (!href.isEmpty())
        m_out += "}}";
}

void Writer::writeText(QStringView text)
{
    for (QChar c : text) {
        const char16_t u = c.unicode();
        switch (u) {
        case u'\\':
            m_out += "\\\\";
            continue;
        case u'{':
            m_out += "\\{";
            continue;
        case u'}':
            m_out += "\\}";
            continue;
        case u'\t':
            // The space ends the control word and is not text; without it a following letter would
            // be read as part of the word.
            m_out += "\\tab ";
            continue;
        case 0x2028:
            m_out += "\\line ";
            continue;
        case 0x00A0:
            m_out += "\\~";
            continue;
        case QChar::ObjectReplacementCharacter:
        case QChar::ParagraphSeparator:
            continue;
        default:
            break;
        }
        // Comes after the switch, so a tab has already been written by the time other control
        // characters are dropped.
        if (u < 0x20)
            continue;
        if (u < 0x80) {
            m_out += char(u);
        } else {
            m_out += "\\u";
            m_out += QByteArray::number(int(qint16(u)));
            m_out += '?';
        }
    }
}

// Prefers the picture bytes stored in the format, which keeps JPEGs and metafiles as they were.
// Without them the image resource is looked up by name and encoded as PNG; if that yields no
// image, nothing is written.
void Writer::writeImage(const QTextImageFormat& format)
{
    QByteArray data = format.property(RtfImage::OriginalData).toByteArray();
    auto kind = RtfImage::Kind(format.intProperty(RtfImage::OriginalKind));
    QSize pixels;
    if (data.isEmpty() || kind == RtfImage::None) {
        const QVariant resource =
            m_doc->resource(QTextDocument::ImageResource, QUrl(format.name()));
        QImage image;
        if (resource.userType() == QMetaType::QImage)
            image = resource.value<QImage>();
        else if (resource.userType() == QMetaType::QPixmap)
            image = resource.value<QPixmap>().toImage();
        else if (resource.userType() == QMetaType::QByteArray)
            image.loadFromData(resource.toByteArray());
        if (image.isNull())
            return;
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        kind = RtfImage::Png;
        pixels = image.size();
    } else if (kind == RtfImage::Png || kind == RtfImage::Jpeg) {
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        // Only the size is asked for, since the stored bytes are written unchanged. Metafiles skip
        // this and keep an invalid pixel size.
        pixels = QImageReader(&buffer).size();
    }
    // Display size: the format's, or the picture's own.
    double w = format.width();
    double h = format.height();
    // A missing dimension follows from the picture's proportions: 400 by 200 pixels shown 100 wide
    // gets a height of 50.
    if (pixels.isValid() && !pixels.isEmpty()) {
        if (w <= 0 && h <= 0) {
            w = pixels.width();
            h = pixels.height();
        } else if (w <= 0) {
            w = h * pixels.width() / pixels.height();
        } else if (h <= 0) {
            h = w * pixels.height() / pixels.width();
        }
    }
    // Without a pixel size a lone width or height cannot be completed, so both become 64.
    if (w <= 0 || h <= 0)
        w = h = 64;
    if (!pixels.isValid() || pixels.isEmpty())
        pixels = QSize(int(std::lround(w)), int(std::lround(h)));

    switch (kind) {
    case RtfImage::Jpeg:
        m_out += "{\\pict\\jpegblip";
        break;
    case RtfImage::Wmf:
        m_out += "{\\pict\\wmetafile8";
        break;
    case RtfImage::Emf:
        m_out += "{\\pict\\emfblip";
        break;
    default:
        m_out += "{\\pict\\pngblip";
        break;
    }
    // Metafiles state their size in HIMETRIC, bitmaps in pixels; the goal sizes are twips for
    // both. A metafile shown 96 pixels wide gets \picw2540 and \picwgoal1440.
    if (kind == RtfImage::Wmf || kind == RtfImage::Emf) {
        writeNumber("picw", std::lround(w * HimetricPerPixel));
        writeNumber("pich", std::lround(h * HimetricPerPixel));
    } else {
        writeNumber("picw", pixels.width());
        writeNumber("pich", pixels.height());
    }
    writeNumber("picwgoal", twips(w));
    writeNumber("pichgoal", twips(h));
    // The line break ends \pichgoal; otherwise leading digits of the hex data would be read as
    // part of its number.
    m_out += "\r\n";
    writeHex(data);
    m_out += "}";
}

void Writer::writeHex(const QByteArray& data)
{
    static const char digits[] = "0123456789abcdef";
    const qsizetype start = m_out.size();
    // Reserves the most that can be needed: two digits per byte, a line break per 64 bytes and two
    // spare. For 130 bytes that is 266, of which 264 are used, and the truncate below cuts the
    // rest. The pointer is taken after the resize, which may move the buffer.
    m_out.resize(start + data.size() * 2 + data.size() / 64 * 2 + 2);
    char* out = m_out.data() + start;
    for (qsizetype i = 0; i < data.size(); ++i) {
        const auto b = static_cast<unsigned char>(data[i]);
        *out++ = digits[b >> 4];
        *out++ = digits[b & 15];
        if (i % 64 == 63) {
            *out++ = '\r';
            *out++ = '\n';
        }
    }
    m_out.truncate(out - m_out.data());
}

// Adds no delimiter, so whatever follows must be a space, a line break, a backslash or a brace; a
// digit would extend the number.
void Writer::writeNumber(const char* word, qint64 value)
{
    m_out += '\\';
    m_out += word;
    m_out += QByteArray::number(value);
}

// Returns the family's position in m_fonts, adding it on first use. Numbers already written stay
// valid because entries are only appended. When several families are listed, the first is taken.
int Writer::fontIndex(const QTextCharFormat& format)
{
    QStringList families = format.property(QTextFormat::FontFamilies).toStringList();
    QString family =
        families.isEmpty() ? format.property(QTextFormat::FontFamily).toString() : families.first();
    family = family.trimmed();
    if (family.isEmpty())
        return 0;
    int index = int(m_fonts.indexOf(family));
    if (index < 0) {
        index = int(m_fonts.size());
        m_fonts.append(family);
    }
    return index;
}

int Writer::colourIndex(const QBrush& brush)
{
    if (brush.style() == Qt::NoBrush)
        return 0;
    const QColor colour = brush.color().toRgb();
    // Drops the transparency, so a half-transparent red and a solid red share one entry.
    const QColor opaque(colour.red(), colour.green(), colour.blue());
    int index = int(m_colours.indexOf(opaque));
    if (index < 0) {
        index = int(m_colours.size());
        m_colours.append(opaque);
    }
    return index + 1;
}

} // namespace

namespace RtfWriter {

QByteArray write(const QTextDocument* doc)
{
    return Writer(doc).run();
}

// Copies the selected range into a temporary document and writes that. The ends may come in either
// order, and both are clamped to valid cursor positions.
QByteArray writeRange(const QTextDocument* doc, int start, int end)
{
    // QTextCursor needs a non-const document; here it only selects, so doc is not changed.
    QTextCursor cursor(const_cast<QTextDocument*>(doc));
    const int last = doc->characterCount() - 1;
    cursor.setPosition(qBound(0, start, last));
    cursor.setPosition(qBound(0, end, last), QTextCursor::KeepAnchor);
    QTextDocument part;
    // Must come before the Writer is made, which reads its default size from this font.
    part.setDefaultFont(doc->defaultFont());
    QTextCursor(&part).insertFragment(cursor.selection());
    // The Writer looks images up by name in the document it is given, so part needs the resources
    // before it is written.
    RtfImage::copyResources(&part, doc, &part);
    return Writer(&part).run();
}

} // namespace RtfWriter
