/*
 * Builds RTF documents in memory for timing, from fixed strings and drawn pictures, with no input
 * files and no random values. A common header is followed by numbered paragraphs and, in the large
 * document, by a table and PNG pictures as well. The header leaves the outermost group open, so
 * both public functions must append the closing brace themselves. Paragraphs pick their sentences
 * by number from one small table, so the text varies but repeats.
 */
#include "RtfBenchDocuments.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QStringEncoder>

namespace RtfBenchDocuments {

namespace {

const char* const Sentences[] = {
    "下列关于细胞结构的叙述，正确的是哪一项？",     "请根据材料回答问题，并写出计算过程。",
    "某同学用天平测量物体的质量，读数为三十二克。", "阅读下面的文字，完成后面的题目。",
    "已知函数的图像经过点，求函数的解析式。",       "将下列句子翻译成现代汉语，注意关键词的含义。",
};

QByteArray header()
{
    return "{\\rtf1\\ansi\\ansicpg936\\deff0\\deflang1033\\deflangfe2052"
           "{\\fonttbl{\\f0\\fnil\\fprq2\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}"
           "{\\f1\\froman\\fprq2\\fcharset0 Times New Roman;}"
           "{\\f2\\fnil\\fprq2\\fcharset134 \\'ba\\'da\\'cc\\'e5;}}\r\n"
           "{\\colortbl;\\red0\\green0\\blue0;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}\r\n"
           "{\\stylesheet{\\qj\\nowidctlpar\\fs21\\lang1033\\langfe2052 \\snext0 Normal;}}\r\n"
           "{\\info{\\title exam}{\\author teacher}}\r\n"
           "\\paperw11906\\paperh16838\\margl1800\\margr1800\\viewkind1\\uc1\r\n";
}

// Text as GBK \'hh pairs, the way Word writes it.
QByteArray gbkText(const char* utf8)
{
    QStringEncoder gbk("GBK");
    const QByteArray bytes = gbk.encode(QString::fromUtf8(utf8));
    QByteArray out;
    out.reserve(bytes.size() * 4);
    static const char digits[] = "0123456789abcdef";
    for (char c : bytes) {
        // Without the cast, bytes from 0x80 up could be negative, pass the test below and be
        // copied raw. 0xd6 becomes \'d6: the high half 13 gives d, the low half gives 6.
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            out += c;
        } else {
            out += "\\'";
            out += digits[b >> 4];
            out += digits[b & 15];
        }
    }
    return out;
}

QByteArray paragraph(int n)
{
    QByteArray p = "\\pard\\plain\\qj\\li0\\ri0\\sa120\\sl360\\slmult1\\f0\\fs24 ";
    p += "{\\b " + QByteArray::number(n) + ". }";
    // Three neighbouring sentences go into each paragraph, wrapping at the end of the table: n = 5
    // takes entries 5, 0 and 1.
    p += gbkText(Sentences[n % 6]);
    p += "{\\cf2\\ul " + gbkText(Sentences[(n + 1) % 6]) + "}";
    p += "{\\f1 (A) x}{\\f1\\super 2}{\\f1  + y = 10 }";
    p += "\\u20013\\'d6\\'d0";
    p += gbkText(Sentences[(n + 2) % 6]);
    p += "\\par\r\n";
    return p;
}

QByteArray table()
{
    QByteArray t;
    for (int r = 0; r < 4; ++r) {
        t += "\\trowd\\trgaph108\\trleft-108";
        // The right cell edges, 2800, 5600 and 8400 twips, must come before the content of the
        // row.
        for (int c = 1; c <= 3; ++c)
            t += "\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10"
                 "\\clbrdrr\\brdrs\\brdrw10\\cellx" +
                 QByteArray::number(c * 2800);
        t += "\r\n";
        for (int c = 0; c < 3; ++c)
            t += "\\pard\\intbl\\qc\\f0\\fs21 " + gbkText(c ? "选项内容" : "题号") + "\\cell ";
        t += "\\row\r\n";
    }
    return t + "\\pard\r\n";
}

// seed varies the colours and the slant of the lines; values from 0 to 4 keep the colour
// components within 0 to 255.
QByteArray picture(int width, int height, int seed)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, width, height);
    gradient.setColorAt(0, QColor(40 + seed * 50, 90, 200));
    gradient.setColorAt(1, QColor(250, 230 - seed * 40, 120));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(Qt::black);
    for (int i = 0; i < 60; ++i)
        painter.drawLine((i * 37 * (seed + 1)) % width, 0, (i * 53) % width, height);
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    QByteArray hex = png.toHex();
    // The goal sizes are in twips, 15 to a pixel at 96 dpi: 360 pixels give 5400.
    QByteArray out = "{\\*\\shppict{\\pict\\pngblip\\picw" + QByteArray::number(width) + "\\pich" +
                     QByteArray::number(height) + "\\picwgoal" + QByteArray::number(width * 15) +
                     "\\pichgoal" + QByteArray::number(height * 15) + "\r\n";
    for (qsizetype i = 0; i < hex.size(); i += 128)
        out += hex.mid(i, 128) + "\r\n";
    return out + "}}\\par\r\n";
}

} // namespace

QByteArray question()
{
    QByteArray doc = header();
    for (int n = 1; n <= 3; ++n)
        doc += paragraph(n);
    return doc + "}";
}

QByteArray large()
{
    QByteArray doc = header();
    int n = 0;
    doc += picture(360, 240, 0);
    doc += table();
    // The size is tested before each paragraph, so the result ends slightly over 1,000,000 bytes.
    // The second picture goes in only if paragraph 1500 is reached by then.
    while (doc.size() < 1000 * 1000) {
        doc += paragraph(++n);
        if (n == 1500)
            doc += picture(300, 200, 1);
    }
    return doc + "}";
}

} // namespace RtfBenchDocuments
