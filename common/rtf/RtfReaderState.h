#pragma once

// The reader's inner workings, shared by its two source files: the group
// states, the destinations and the Reader that walks the tokens.

#include "RtfCharsets.h"
#include "RtfDocumentBuilder.h"
#include "RtfKeywords.h"
#include "RtfLexer.h"
#include "RtfPicture.h"
#include "RtfUnits.h"

#include <QColor>
#include <QTextFormat>

#include <tuple>
#include <unordered_map>
#include <vector>

class QTextDocument;

namespace Rtf {

constexpr int MaxDepth = 512;         // deeper groups are read over, their content dropped
constexpr int MaxNameLength = 256;    // font names
constexpr int MaxInstruction = 4096;  // field instructions
constexpr int MaxRunLength = 1 << 16; // text inserted into the document at a time

enum class Destination : unsigned char {
    Body,
    Skip,
    FontTable,
    ColorTable,
    Picture,
    FieldInstruction
};
enum class CharClass : unsigned char { Loch, Hich, Dbch };
enum class Align : unsigned char { Left, Center, Right, Justify };

struct CharState
{
    int font = -1; // -1: the document's default font
    int hichFont = -1;
    int dbchFont = -1;
    int fontSize = 24;  // half-points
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
    QString m_run; // decoded text awaiting insertion with m_runState
    CharState m_runState;
    bool m_runInTable = false;
    CharState m_formatState;
    QTextCharFormat m_format;
    bool m_formatValid = false;

    PictureInfo m_picture;
    // The picture's hex digits, decoded as they arrive (a digit left over at
    // the end of a run waits in m_pictureNibble for its partner).
    QByteArray m_pictureHex;
    int m_pictureNibble = -1;
    void appendPictureHex(const char* data, int length);
    QByteArray m_pictureBinary;

    std::vector<CellDef> m_rowDef;
    CellDef m_cellDef;
    ParaState m_lastPara;
};

} // namespace Rtf
