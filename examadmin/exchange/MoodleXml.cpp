/*
 * Writes questions as a Moodle quiz in XML and reads such a file back. Writing streams each
 * question with its pictures embedded as base64. Reading pulls tokens through Source, which feeds
 * the file in pieces, and readNode gathers each element under quiz into a Node tree within limits
 * on size, count and depth. interpret then turns a tree into a question or gives a reason for
 * refusal. A refused question leaves the others alone, while an XML error anywhere discards the
 * whole result. The functions that consume an element rely on starting at its start tag and
 * finishing at its end tag, so the loops stay in step.
 */
#include "examadmin/exchange/MoodleXml.h"

#include "examadmin/exchange/RichTextHtml.h"

#include <QHash>
#include <QRegularExpression>
#include <QTextDocumentFragment>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

using QuestionExchange::Preview;
using QuestionExchange::Refused;

namespace {

// Twelve significant digits, so a third of 100 goes out as 33.3333333333.
QString number(double value)
{
    return QString::number(value, 'g', 12);
}

// The HTML of the RTF as a <text> element, with its pictures as <file>s.
void writeHtml(QXmlStreamWriter& xml, const QByteArray& rtf, const QString& prefix)
{
    const RichTextHtml::Html html = RichTextHtml::fromRtf(rtf, prefix);
    xml.writeTextElement(QStringLiteral("text"), html.html);
    // The files are siblings of the text element, directly under the element that owns them;
    // filesOf looks for them at that level when reading.
    for (const RichTextHtml::File& file : html.files) {
        xml.writeStartElement(QStringLiteral("file"));
        xml.writeAttribute(QStringLiteral("name"), file.name);
        xml.writeAttribute(QStringLiteral("path"), QStringLiteral("/"));
        xml.writeAttribute(QStringLiteral("encoding"), QStringLiteral("base64"));
        xml.writeCharacters(QString::fromLatin1(file.data.toBase64()));
        xml.writeEndElement();
    }
}

// <element format="html"><text>...</text><file .../>...</element>
void writeRichText(QXmlStreamWriter& xml, const QString& element, const QByteArray& rtf,
                   const QString& prefix)
{
    xml.writeStartElement(element);
    xml.writeAttribute(QStringLiteral("format"), QStringLiteral("html"));
    writeHtml(xml, rtf, prefix);
    xml.writeEndElement();
}

void writePlainText(QXmlStreamWriter& xml, const QString& element, const QString& text)
{
    xml.writeStartElement(element);
    xml.writeAttribute(QStringLiteral("format"), QStringLiteral("plain_text"));
    xml.writeTextElement(QStringLiteral("text"), text);
    xml.writeEndElement();
}

// A non-null rtf makes a formatted answer and text is ignored; with null the plain text is written
// and prefix is unused. Choices take the first way, the fill-in answer the second.
void writeAnswer(QXmlStreamWriter& xml, double fraction, const QByteArray* rtf, const QString& text,
                 const QString& prefix)
{
    xml.writeStartElement(QStringLiteral("answer"));
    xml.writeAttribute(QStringLiteral("fraction"), number(fraction));
    if (rtf) {
        xml.writeAttribute(QStringLiteral("format"), QStringLiteral("html"));
        writeHtml(xml, *rtf, prefix);
    } else {
        xml.writeAttribute(QStringLiteral("format"), QStringLiteral("plain_text"));
        xml.writeTextElement(QStringLiteral("text"), text);
    }
    writePlainText(xml, QStringLiteral("feedback"), QString());
    xml.writeEndElement();
}

void writeQuestion(QXmlStreamWriter& xml, const QuestionContent& q, int n)
{
    // Whatever is neither a choice nor an open question is written as shortanswer.
    const bool choice = QuestionExchange::isChoice(q.shitileixing);
    const bool essay = q.shitileixing == QStringLiteral("问答题");
    xml.writeStartElement(QStringLiteral("question"));
    xml.writeAttribute(QStringLiteral("type"), choice  ? QStringLiteral("multichoice")
                                               : essay ? QStringLiteral("essay")
                                                       : QStringLiteral("shortanswer"));
    xml.writeStartElement(QStringLiteral("name"));
    QString title = QuestionExchange::titleOf(q.shitineirong);
    xml.writeTextElement(QStringLiteral("text"),
                         title.isEmpty() ? QStringLiteral("第 %1 题").arg(n) : title);
    xml.writeEndElement();
    writeRichText(xml, QStringLiteral("questiontext"), q.shitineirong,
                  QStringLiteral("q%1-").arg(n));
    writePlainText(xml, QStringLiteral("generalfeedback"), QString());
    xml.writeTextElement(QStringLiteral("defaultgrade"), number(q.zongdefen));
    xml.writeTextElement(QStringLiteral("penalty"), QStringLiteral("0"));
    xml.writeTextElement(QStringLiteral("hidden"), QStringLiteral("0"));
    if (choice) {
        xml.writeTextElement(QStringLiteral("single"), q.shitileixing == QStringLiteral("单选题")
                                                           ? QStringLiteral("true")
                                                           : QStringLiteral("false"));
        // Keeps Moodle from reordering the choices, so their letters stay the ones shown here.
        xml.writeTextElement(QStringLiteral("shuffleanswers"), QStringLiteral("false"));
        xml.writeTextElement(QStringLiteral("answernumbering"), QStringLiteral("ABCD"));
        const QuestionExchange::Fractions f = QuestionExchange::fractionsOf(q);
        // The prefix uses the position of the choice in the question, not in the list of shown
        // ones: choices 0 and 2 of question 3 get q3-c1- and q3-c3-.
        for (int i : QuestionExchange::shownChoices(q))
            writeAnswer(xml, q.zhengque[i] ? f.right : f.wrong, &q.xuanze[i], QString(),
                        QStringLiteral("q%1-c%2-").arg(n).arg(i + 1));
    } else if (essay) {
        xml.writeTextElement(QStringLiteral("responseformat"), QStringLiteral("editor"));
        xml.writeTextElement(QStringLiteral("responsefieldlines"), QStringLiteral("15"));
        // An essay has no answer element, so the reference answer travels as the note to the
        // grader, and interpret takes it from there.
        writePlainText(xml, QStringLiteral("graderinfo"), q.wendatizhengquedaan);
    } else {
        xml.writeTextElement(QStringLiteral("usecase"), QStringLiteral("0"));
        // The fraction of 100 is needed on the way back, as interpret ignores short answers below
        // it.
        writeAnswer(xml, 100, nullptr, q.wendatizhengquedaan, QString());
    }
    // Written as the first and sole tag; interpret likewise looks at just the first one.
    if (!q.ceshizhishidian.isEmpty()) {
        xml.writeStartElement(QStringLiteral("tags"));
        xml.writeStartElement(QStringLiteral("tag"));
        xml.writeTextElement(QStringLiteral("text"), q.ceshizhishidian);
        xml.writeEndElement();
        xml.writeEndElement();
    }
    xml.writeEndElement();
}

// One element of a question, read whole: its attributes, its own text and
// its children. A text over its limit is not kept; the element is marked.
struct Node
{
    QString name;
    QXmlStreamAttributes attributes;
    QString text;
    QList<Node> children;
    // Passed up from child to parent by readNode, so a mark on the question means that something
    // at any level below was cut.
    bool tooLarge = false;

    // Gives the first child of that name, or null. The pointer leads into children and is valid as
    // long as that list is not changed.
    const Node* child(QLatin1String childName) const
    {
        for (const Node& c : children)
            if (c.name == childName)
                return &c;
        return nullptr;
    }
    // A missing child and an empty one both give an empty string; callers that must tell them
    // apart use child().
    QString childText(QLatin1String childName) const
    {
        const Node* c = child(childName);
        return c ? c->text : QString();
    }
    QString attribute(QLatin1String attributeName) const
    {
        return attributes.value(attributeName).toString();
    }
};

// The base64 characters a picture at the limit takes, with room for line
// breaks.
constexpr qint64 kBase64Limit = QuestionExchange::kPictureLimit / 3 * 4 * 102 / 100 + 64;

// The file fed to the reader in small pieces, so that a long text (a
// picture's base64) arrives as many short tokens instead of one.
class Source
{
public:
    // The device is borrowed and must outlive this object. The reader starts without data, so the
    // first call of next() does the first load.
    explicit Source(QIODevice* device) : m_device(device) {}

    QXmlStreamReader xml;

    // The next token; Invalid at an error, EndDocument at the end.
    QXmlStreamReader::TokenType next()
    {
        for (;;) {
            // Running out of data shows up as a premature end, an error QXmlStreamReader recovers
            // from once addData supplies more. When the device is at its end too, the error is
            // passed on and the file counts as incomplete.
            const auto token = xml.readNext();
            if (token == QXmlStreamReader::Invalid &&
                xml.error() == QXmlStreamReader::PrematureEndOfDocumentError &&
                !m_device->atEnd()) {
                xml.addData(m_device->read(64 * 1024));
                continue;
            }
            return token;
        }
    }
    bool done() const { return xml.hasError() || xml.tokenType() == QXmlStreamReader::EndDocument; }

private:
    QIODevice* m_device;
};

// How many elements a question may have, and how deep they may nest: a
// question has a few dozen, a few levels deep.
constexpr int kElementLimit = 2000;
// The question itself is level 0 and children are read down to level 15. This also bounds the
// recursion of readNode.
constexpr int kDepthLimit = 16;

// Reads over the element the reader stands on, up to its end tag, keeping
// nothing.
void skipElement(Source& source)
{
    // Starts at 1 for the element already entered. In <a><b/></a> the count goes 2, 1, 0 and stops
    // at the end tag of a. The test for done() ends the loop when the file breaks off inside.
    int depth = 1;
    while (depth > 0 && !source.done()) {
        const auto token = source.next();
        if (token == QXmlStreamReader::StartElement)
            ++depth;
        else if (token == QXmlStreamReader::EndElement)
            --depth;
    }
}

// Reads the element the reader stands on, up to its end tag. An element
// past the limits is read over and marks the node as too large.
void readNode(Source& source, Node& node, int& elements, int depth = 0)
{
    QXmlStreamReader& xml = source.xml;
    // Name and attributes belong to the current token, so they have to be copied before next()
    // moves on.
    node.name = xml.name().toString();
    node.attributes = xml.attributes();
    const qint64 limit =
        node.name == QLatin1String("file") ? kBase64Limit : QuestionExchange::kTextLimit;
    // Counted apart from node.text: once the text has been cleared its size is 0 again, and later
    // pieces would otherwise start filling it anew.
    qint64 length = 0;
    while (!source.done()) {
        switch (source.next()) {
        case QXmlStreamReader::StartElement: {
            // The counter is passed by reference through the recursion, so the limit holds for the
            // whole question, not for one level. A skipped element still has to be read to its end
            // tag, or its children would be taken for children of this node.
            if (++elements > kElementLimit || depth + 1 >= kDepthLimit) {
                node.tooLarge = true;
                skipElement(source);
                break;
            }
            Node child;
            readNode(source, child, elements, depth + 1);
            if (child.tooLarge)
                node.tooLarge = true;
            node.children.append(std::move(child));
            break;
        }
        case QXmlStreamReader::Characters:
            length += xml.text().size();
            if (length > limit) {
                node.tooLarge = true;
                node.text.clear();
                node.text.squeeze();
            } else {
                node.text += xml.text();
            }
            break;
        case QXmlStreamReader::EndElement:
            // The nested calls have consumed the end tags of the children, so this one belongs to
            // the node itself.
            return;
        default:
            break;
        }
    }
}

// The picture files of a text element, decoded; a file that is too large
// or not a picture gives the reason instead.
QHash<QString, QByteArray> filesOf(const Node& element, QString& reason)
{
    // Callers recognise failure by a non-empty reason, since an empty result is also normal for an
    // element without pictures. The first bad file ends the search. Of two files with the same
    // name the later one is kept.
    QHash<QString, QByteArray> files;
    for (const Node& file : element.children) {
        if (file.name != QLatin1String("file"))
            continue;
        const QString name = file.attribute(QLatin1String("name"));
        if (file.tooLarge) {
            reason = QStringLiteral("图片 %1 超过 %2 MB")
                         .arg(name)
                         .arg(QuestionExchange::kPictureLimit / (1024 * 1024));
            return {};
        }
        QString base64 = file.text;
        // The strict decoding below fails at any character outside the base64 alphabet, and
        // encoded pictures are commonly broken into lines.
        base64.remove(QRegularExpression(QStringLiteral("\\s")));
        const auto decoded = QByteArray::fromBase64Encoding(
            base64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded || decoded.decoded.size() > QuestionExchange::kPictureLimit) {
            reason = QStringLiteral("图片 %1 的内容不是正确的 base64 编码").arg(name);
            return {};
        }
        if (!RichTextHtml::isPicture(*decoded)) {
            reason = QStringLiteral("图片 %1 无法读取，或者太大").arg(name);
            return {};
        }
        files.insert(name, *decoded);
    }
    return files;
}

// Used for answers that are kept as plain text; HTML loses its markup here, any other format is
// taken as typed.
QString plainOf(const Node& element)
{
    const QString text = element.childText(QLatin1String("text"));
    const QString format = element.attribute(QLatin1String("format"));
    if (format == QLatin1String("html"))
        return QTextDocumentFragment::fromHtml(text).toPlainText();
    return text;
}

// The RTF of a text element (question text or choice).
QByteArray richOf(const Node& element, QString& reason)
{
    // Comes before the format is looked at, so a bad picture refuses the element even when its
    // text is plain.
    const QHash<QString, QByteArray> files = filesOf(element, reason);
    if (!reason.isEmpty())
        return {};
    // An element without a format attribute is treated as HTML.
    const QString format = element.attribute(QLatin1String("format"));
    const QString text = element.childText(QLatin1String("text"));
    // Moodle's other formats (plain_text, moodle_auto_format, markdown)
    // are text as typed.
    if (!format.isEmpty() && format != QLatin1String("html"))
        return RichTextHtml::fromPlainText(text);
    return RichTextHtml::toRtf(text, files);
}

// An absent attribute or element arrives as an empty string and gives the fallback; infinite and
// nan values do too.
double numberOr(const QString& text, double otherwise)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && qIsFinite(value) ? value : otherwise;
}

// The 0 for an empty list matters for wrong choices: a question without negative fractions gets no
// penalty.
double average(const QList<double>& values)
{
    double sum = 0;
    for (double v : values)
        sum += v;
    return values.isEmpty() ? 0 : sum / double(values.size());
}

// The question as the editor keeps it, or the reason it is refused.
QString interpret(const Node& question, QuestionContent& q)
{
    const QString type = question.attribute(QLatin1String("type"));
    const QSet<QString> known{QStringLiteral("multichoice"), QStringLiteral("essay"),
                              QStringLiteral("shortanswer")};
    if (!known.contains(type))
        return QStringLiteral("不支持的题型：%1").arg(type);
    // The question text may be absent because it lay beyond the element limit and was skipped, so
    // the size is named as the reason instead of missing text.
    if (question.tooLarge && !question.child(QLatin1String("questiontext")))
        return QStringLiteral("内容过长");
    QString reason;
    if (const Node* text = question.child(QLatin1String("questiontext")))
        q.shitineirong = richOf(*text, reason);
    else
        return QStringLiteral("没有题目内容");
    if (!reason.isEmpty())
        return reason;
    if (question.tooLarge) {
        // A picture of a choice is named in its own reason below; other
        // overlong text is refused here.
        bool picture = false;
        for (const Node& answer : question.children)
            for (const Node& c : answer.children)
                picture = picture || (c.name == QLatin1String("file") && c.tooLarge);
        if (!picture)
            return QStringLiteral("内容过长");
    }
    const double total = numberOr(question.childText(QLatin1String("defaultgrade")),
                                  QuestionExchange::kDefaultMarks);
    if (const Node* tags = question.child(QLatin1String("tags")))
        if (const Node* tag = tags->child(QLatin1String("tag")))
            q.ceshizhishidian = tag->childText(QLatin1String("text")).trimmed();
    // Pointers into question.children, which stays unchanged while they are in use.
    QList<const Node*> answers;
    for (const Node& c : question.children)
        if (c.name == QLatin1String("answer"))
            answers.append(&c);

    if (type == QLatin1String("essay")) {
        q.shitileixing = QStringLiteral("问答题");
        if (const Node* info = question.child(QLatin1String("graderinfo")))
            q.wendatizhengquedaan = plainOf(*info);
        QuestionExchange::setMarks(q, total, 0, 0);
        return {};
    }
    if (type == QLatin1String("shortanswer")) {
        q.shitileixing = QStringLiteral("填空题");
        QStringList right;
        // Partly right answers are left out: with fractions 100, 50 and 100 the first and third
        // are kept, one per line.
        for (const Node* answer : answers)
            if (numberOr(answer->attribute(QLatin1String("fraction")), 0) >= 100)
                right << plainOf(*answer);
        q.wendatizhengquedaan = right.join(QLatin1Char('\n'));
        QuestionExchange::setMarks(q, total, 0, 0);
        return {};
    }
    if (answers.isEmpty())
        return QStringLiteral("没有选项");
    // Has to precede the loop, which writes the choices by index.
    if (answers.size() > 6)
        return QStringLiteral("有 %1 个选项，最多只能有 6 个").arg(answers.size());
    QList<double> rightFractions, wrongFractions;
    for (int i = 0; i < answers.size(); ++i) {
        // A missing or unreadable fraction counts as 0, which makes a wrong choice without a
        // penalty.
        const double fraction = numberOr(answers[i]->attribute(QLatin1String("fraction")), 0);
        q.xuanze[i] = richOf(*answers[i], reason);
        if (!reason.isEmpty())
            return QStringLiteral("选项 %1：%2").arg(i + 1).arg(reason);
        q.youxiao[i] = 1;
        q.zhengque[i] = fraction > 0 ? 1 : 0;
        if (fraction > 0)
            rightFractions << fraction;
        else if (fraction < 0)
            wrongFractions << fraction;
    }
    // From here on there is at least one right choice, so the average passed to setMarks is a real
    // one.
    if (rightFractions.isEmpty())
        return QStringLiteral("没有正确答案");
    const QString single = question.childText(QLatin1String("single")).trimmed();
    const bool isSingle = single == QLatin1String("true") || single == QLatin1String("1");
    // Both conditions are needed: a question marked single with fractions 100 and 50 has two right
    // choices here and becomes a multiple choice.
    q.shitileixing = isSingle && rightFractions.size() == 1 ? QStringLiteral("单选题")
                                                            : QStringLiteral("多选题");
    // Zero fractions are in neither list: 50, 50, -25 and 0 give 50 and -25.
    QuestionExchange::setMarks(q, total, average(rightFractions), average(wrongFractions));
    return {};
}

// Names a refused question in the list. interpret may have stopped before the question text was
// filled in, so the name element is tried first. Longer titles are cut to 40 characters plus the
// ellipsis.
QString titleOf(const Node& question, const QuestionContent& q)
{
    QString title;
    if (const Node* name = question.child(QLatin1String("name")))
        title = name->childText(QLatin1String("text")).simplified();
    if (title.isEmpty())
        title = QuestionExchange::titleOf(q.shitineirong);
    return title.size() > 40 ? title.left(40) + QStringLiteral("…") : title;
}

} // namespace

namespace MoodleXml {

QByteArray write(const QList<QuestionContent>& questions)
{
    QByteArray data;
    QXmlStreamWriter xml(&data);
    // The indentation adds white space between elements. On reading it lands in the text of the
    // enclosing nodes, which does no harm because the values are taken from the innermost
    // elements.
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("quiz"));
    for (int i = 0; i < questions.size(); ++i)
        writeQuestion(xml, questions.at(i), i + 1);
    xml.writeEndElement();
    xml.writeEndDocument();
    return data;
}

Preview read(QIODevice* device)
{
    Preview preview;
    Source source(device);
    QXmlStreamReader& xml = source.xml;
    // Counts question elements other than categories, refused ones included, so the number shown
    // matches the position in the file.
    int number = 0;
    bool inQuiz = false;
    while (!source.done()) {
        const auto token = source.next();
        if (token != QXmlStreamReader::StartElement)
            continue;
        // The first start tag decides: anything but quiz ends the reading before a single question
        // is built.
        if (!inQuiz) {
            if (xml.name() != QLatin1String("quiz")) {
                preview.problem =
                    QStringLiteral("这不是 Moodle XML 试题文件：最外层的元素不是 quiz。"
                                   "本次没有导入任何试题。");
                return preview;
            }
            inQuiz = true;
            continue;
        }
        Node question;
        int elements = 0;
        // Consumes the element whole, whatever its name, so the next start tag the loop meets is a
        // sibling and not something nested. The count of elements starts again at 0 for each one.
        readNode(source, question, elements);
        if (question.name != QLatin1String("question") ||
            question.attribute(QLatin1String("type")) == QLatin1String("category"))
            continue;
        ++number;
        QuestionContent q;
        const QString reason = interpret(question, q);
        if (reason.isEmpty())
            preview.accepted.append(q);
        else
            preview.refused.append({number, titleOf(question, q), reason});
    }
    // Questions read before the error are thrown away as well, so a file that breaks off halfway
    // is not imported in part.
    if (xml.hasError() || !inQuiz) {
        preview = {};
        preview.problem =
            QStringLiteral("Moodle XML 文件在第 %1 行第 %2 列有错：文件不完整，或者不是 XML。"
                           "本次没有导入任何试题。")
                .arg(xml.lineNumber())
                .arg(xml.columnNumber());
    }
    return preview;
}

} // namespace MoodleXml
