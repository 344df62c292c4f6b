#pragma once

// Questions with formatting and pictures for the question-exchange tests.
#include "common/rtf/RtfImage.h"
#include "common/rtf/RtfReader.h"
#include "common/rtf/RtfWriter.h"
#include "examadmin/questionbank/ShitiEditing.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace ExchangeFixture {

// A small picture whose pixels tell it apart: a colour and a diagonal.
inline QImage picture(QColor colour, int size = 24)
{
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(colour);
    QPainter p(&image);
    p.setPen(Qt::black);
    p.drawLine(0, 0, size - 1, size - 1);
    return image;
}

inline QByteArray png(const QImage& image)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return data;
}

// An RTF document: the text, a bold word, and the picture when given.
inline QByteArray document(const QString& text, const QImage& image = {})
{
    QTextDocument doc;
    QTextCursor cursor(&doc);
    cursor.insertText(text);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    cursor.insertText(QStringLiteral(" 重点"), bold);
    if (!image.isNull())
        cursor.insertImage(RtfImage::addImage(&doc, image, {}, png(image), RtfImage::Png));
    return RtfWriter::write(&doc);
}

// What a stored RTF document shows: its text, whether some of it is bold,
// and its pictures.
struct Shown
{
    QString text;
    bool bold = false;
    QList<QImage> pictures;
};

inline Shown shown(const QByteArray& rtf)
{
    QTextDocument doc;
    RtfReader::readOrPlainText(rtf, &doc);
    Shown s;
    s.text = doc.toPlainText().remove(QChar::ObjectReplacementCharacter).trimmed();
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (f.isImageFormat()) {
                s.pictures << doc.resource(QTextDocument::ImageResource,
                                           QUrl(f.toImageFormat().name()))
                                  .value<QImage>()
                                  .convertToFormat(QImage::Format_RGB32);
            } else if (f.fontWeight() >= QFont::Bold && !it.fragment().text().trimmed().isEmpty()) {
                s.bold = true;
            }
        }
    }
    return s;
}

// A question of the kind with texts, marks and right answers to compare.
inline QuestionContent question(const QString& kind, bool withPicture)
{
    QuestionContent q;
    q.shitileixing = kind;
    q.shitineirong = document(QStringLiteral("%1：下列说法正确的是 {a=b} :: ~").arg(kind),
                              withPicture ? picture(Qt::red) : QImage());
    q.ceshizhishidian = QStringLiteral("分数的意义");
    q.duomeitibofangcishu = 10;
    if (kind == QStringLiteral("单选题") || kind == QStringLiteral("多选题")) {
        const int choices = kind == QStringLiteral("单选题") ? 4 : 5;
        for (int i = 0; i < choices; ++i) {
            q.xuanze[i] = document(QStringLiteral("选项%1").arg(i + 1),
                                   withPicture && i == 1 ? picture(Qt::blue, 16) : QImage());
            q.youxiao[i] = 1;
        }
        if (kind == QStringLiteral("单选题")) {
            q.zhengque[2] = 1;
            q.meigexuanzedefen = 4;
            q.zongdefen = 4;
        } else {
            q.zhengque[0] = q.zhengque[3] = 1;
            q.meigexuanzedefen = 2.5;
            q.meigecuowujianfen = 1;
            q.zongdefen = 5;
        }
    } else {
        q.wendatizhengquedaan = QStringLiteral("参考答案：二分之一\n第二行");
        q.zongdefen = 12;
    }
    return q;
}

} // namespace ExchangeFixture
