#include "examadmin/grading/ShijuanDocument.h"

#include "examadmin/grading/OdtPackage.h"

#include "common/db/Recordset.h"
#include "common/rtf/MetafilePlayer.h"
#include "common/rtf/RtfImage.h"
#include "common/rtf/RtfReader.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextDocumentWriter>

#include <cmath>

namespace ShijuanDocument {
namespace {

// The size of the typed text, the word processor's usual body size (五号).
constexpr double BodyPointSize = 10.5;
constexpr double TitlePointSize = 15;
// Formulas and drawings are stored as metafiles; they are drawn afresh at
// this resolution so that they print sharply.
constexpr double PrintDpi = 300;
constexpr double ScreenDpi = 96;
// The blank before a question's number. OpenDocument readers drop an
// ordinary blank at the start of a paragraph, so it is a no-break space,
// which every word processor keeps and shows as a blank.
constexpr QChar NumberBlank(0x00A0);

QString choiceColumn(int n)
{
    return QStringLiteral("shitixuanze%1").arg(n);
}

// Prepares the pictures of a field's document for writing: metafiles (formulas
// and drawings) are drawn afresh at print resolution, and PNG and JPEG pictures
// are kept as the bytes they were stored as, so the document file holds them
// unchanged instead of a larger re-encoded copy. Every picture keeps its
// display size.
void preparePictures(QTextDocument* doc)
{
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (!format.isImageFormat())
                continue;
            const QTextImageFormat image = format.toImageFormat();
            const auto kind = RtfImage::Kind(image.intProperty(RtfImage::OriginalKind));
            const QByteArray original = image.property(RtfImage::OriginalData).toByteArray();
            if (kind == RtfImage::Png || kind == RtfImage::Jpeg) {
                doc->addResource(QTextDocument::ImageResource, QUrl(image.name()), original);
                continue;
            }
            if (kind != RtfImage::Wmf && kind != RtfImage::Emf)
                continue;
            const QSize size(int(std::ceil(image.width() * PrintDpi / ScreenDpi)),
                             int(std::ceil(image.height() * PrintDpi / ScreenDpi)));
            if (size.isEmpty())
                continue;
            const QImage sharp = MetafilePlayer::render(
                original,
                kind == RtfImage::Wmf ? MetafilePlayer::Format::Wmf : MetafilePlayer::Format::Emf,
                size);
            doc->addResource(QTextDocument::ImageResource, QUrl(image.name()), sharp);
        }
    }
}

// The content of one stored rich-text field without its trailing blank
// lines, or an empty fragment when it shows nothing.
QTextDocumentFragment fieldContent(const QByteArray& stored, QTextDocument* scratch)
{
    scratch->clear();
    if (stored.size() < 8)
        return {};
    RtfReader::readOrPlainText(stored, scratch);
    const QString text = scratch->toPlainText();
    int end = int(text.size());
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    if (end == 0)
        return {};
    preparePictures(scratch);
    QTextCursor range(scratch);
    range.setPosition(end, QTextCursor::KeepAnchor);
    return QTextDocumentFragment(range);
}

class Writer
{
public:
    explicit Writer(QTextDocument* doc) : m_doc(doc), m_cursor(doc)
    {
        m_left.setAlignment(Qt::AlignLeft);
        m_typed.setFontWeight(QFont::Bold);
        m_typed.setFontPointSize(BodyPointSize);
    }

    void title(const QString& text)
    {
        QTextBlockFormat centred;
        centred.setAlignment(Qt::AlignHCenter);
        QTextCharFormat big = m_typed;
        big.setFontPointSize(TitlePointSize);
        m_cursor.setBlockFormat(centred);
        m_cursor.insertText(text, big);
        for (int i = 0; i < 3; ++i)
            m_cursor.insertBlock(centred, big);
        m_cursor.setBlockFormat(m_left);
    }

    // Typed text: line breaks in it start new paragraphs.
    void type(const QString& text)
    {
        const QStringList lines = QString(text)
                                      .replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
                                      .split(QLatin1Char('\n'));
        for (int i = 0; i < lines.size(); ++i) {
            if (i > 0)
                lineBreak();
            m_cursor.insertText(lines.at(i), m_typed);
        }
    }

    void lineBreak() { m_cursor.insertBlock(m_left, m_typed); }

    // A stored field's document at the cursor, followed by a line break.
    void paste(const QByteArray& stored)
    {
        const QTextDocumentFragment content = fieldContent(stored, &m_scratch);
        if (content.isEmpty())
            return;
        RtfImage::copyResources(&m_scratch, &m_scratch, m_doc);
        m_cursor.insertFragment(content);
        lineBreak();
    }

private:
    QTextDocument* m_doc;
    QTextCursor m_cursor;
    QTextDocument m_scratch;
    QTextBlockFormat m_left;
    QTextCharFormat m_typed;
};

QString safeFileName(const QString& title)
{
    QString name;
    for (const QChar c : title) {
        const bool refused = c.unicode() < 0x20 || QStringLiteral("/\\:*?\"<>|").contains(c);
        name += refused ? QLatin1Char('_') : c;
    }
    name = name.trimmed();
    while (name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    name = name.left(80).trimmed();
    return name.isEmpty() ? QStringLiteral("试卷") : name;
}

} // namespace

QString defaultInstructions()
{
    return QStringLiteral(
        "考生注意：\n"
        "1．答卷前，考生务必将姓名、准考证号、校验码等填写清楚。\n"
        "2．本试卷满分150分。考试时间120分钟。考生应用钢笔或圆珠笔将答案直接写在试卷上。\n"
        "3．问答题要求写出必要的文字说明、方程式和重要的演算步骤。只写出最后答案，而未写出主要演算"
        "过程的，不能得分。有数字计算的问题，答案中必须明确写出数值和单位。\n");
}

int build(QTextDocument* doc, const QString& paperId, const QString& title,
          const QString& instructions)
{
    doc->clear();
    const RecordsetPtr members = OpenRecordset(
        QStringLiteral("select shitiid from shijuan where shitimuluid = ? order by paixu, id"),
        {paperId});
    QList<RecordsetPtr> questions;
    for (int row = 0; row < members->RecordCount(); ++row) {
        members->moveTo(row);
        RecordsetPtr question = OpenRecordset(QStringLiteral("select * from shiti where id = ?"),
                                              {members->Fields(QStringLiteral("shitiid"))});
        if (question->RecordCount() > 0)
            questions << question;
    }
    if (questions.isEmpty())
        return 0;

    QFont font = doc->defaultFont();
    font.setFamilies({QStringLiteral("SimSun"), QStringLiteral("Noto Serif CJK SC"),
                      QStringLiteral("Noto Sans CJK SC")});
    font.setPointSizeF(BodyPointSize);
    doc->setDefaultFont(font);

    Writer out(doc);
    out.title(title);
    out.type(instructions);
    out.lineBreak();
    int number = 0;
    for (const RecordsetPtr& question : std::as_const(questions)) {
        question->MoveFirst();
        const QString note = question->Fields(QStringLiteral("timushuoming")).toString();
        if (!note.trimmed().isEmpty()) {
            out.type(note);
            out.lineBreak();
        }
        out.type(QString(NumberBlank) + QStringLiteral("%1．").arg(++number));
        out.paste(question->Fields(QStringLiteral("shitineirong")).toByteArray());
        for (int n = 1; n <= 6; ++n)
            out.paste(question->Fields(choiceColumn(n)).toByteArray());
    }
    return number;
}

QString newDocumentPath(const QString& folder, const QString& title)
{
    const QString base = QDir(folder).filePath(safeFileName(title));
    QString path = base + QStringLiteral(".odt");
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = base + QStringLiteral("(%1).odt").arg(n);
    return path;
}

QString writeOdt(QTextDocument& doc, const QString& path)
{
    // Pictures held as PNG or JPEG bytes go into the package as those bytes;
    // meanwhile the writer is given a small stand-in for each, so that it does
    // not decode and re-encode them. The writer names the pictures
    // Pictures/Picture1, 2, ... in document order.
    QHash<int, OdtPackage::Picture> pictures;
    QHash<QUrl, QVariant> heldBack;
    const QImage standIn(1, 1, QImage::Format_RGB32);
    int n = 0;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (!format.isImageFormat())
                continue;
            ++n;
            const QTextImageFormat image = format.toImageFormat();
            const auto kind = RtfImage::Kind(image.intProperty(RtfImage::OriginalKind));
            const QUrl name(image.name());
            QVariant resource = heldBack.value(name);
            if (!resource.isValid())
                resource = doc.resource(QTextDocument::ImageResource, name);
            if ((kind != RtfImage::Png && kind != RtfImage::Jpeg) ||
                resource.userType() != QMetaType::QByteArray)
                continue;
            pictures.insert(n, {resource.toByteArray(), kind == RtfImage::Png
                                                            ? QByteArray("image/png")
                                                            : QByteArray("image/jpeg")});
            heldBack.insert(name, resource);
            doc.addResource(QTextDocument::ImageResource, name, standIn);
        }
    }
    QBuffer bytes;
    bytes.open(QIODevice::WriteOnly);
    QTextDocumentWriter writer(&bytes, "odf");
    const bool written = writer.write(&doc);
    for (auto it = heldBack.cbegin(); it != heldBack.cend(); ++it)
        doc.addResource(QTextDocument::ImageResource, it.key(), it.value());
    if (!written)
        return QStringLiteral("文档无法生成");
    // Text without a font of its own is set in the document's Chinese font.
    const QByteArray package =
        OdtPackage::finish(bytes.data(), pictures, doc.defaultFont().families().value(0).toUtf8());

    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return file.errorString();
    if (file.write(package) != package.size() || !file.flush()) {
        const QString reason = file.errorString();
        file.close();
        file.remove();
        return reason;
    }
    file.close();
    return {};
}

} // namespace ShijuanDocument
