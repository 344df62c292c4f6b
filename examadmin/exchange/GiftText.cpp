/*
 * Turns questions into GIFT text and GIFT text back into questions. Writing gives each question a
 * paragraph of comment lines, a title between double colons, the text and the answers in braces;
 * line breaks inside texts are escaped, so that they cannot split the paragraph. Reading decodes
 * the bytes, cuts them into blocks at blank lines and interprets each block, which ends up in the
 * Preview either as a question or as a reason for refusal. The two directions share the escape
 * rules and the comment keys, so a change to one side needs the same change on the other. While a
 * block is parsed its escapes stay in place, because they tell a literal brace or colon from a
 * structural one, and they are resolved once the pieces are cut out.
 */
#include "examadmin/exchange/GiftText.h"

#include "examadmin/exchange/RichTextHtml.h"

#include <QIODevice>
#include <QRegularExpression>
#include <QStringDecoder>

using QuestionExchange::Preview;

namespace {

// The characters that get a backslash in written text. The backslash has to be among them, or a
// literal backslash followed by n would come back as a line break.
const QString kSpecial = QStringLiteral("~=#{}:\\");

// A line break becomes a backslash and n, which keeps the text on one physical line: blocksOf ends
// a question at a blank line and takes a line starting with // as a comment.
QString escaped(const QString& text)
{
    QString out;
    for (QChar c : text) {
        if (c == QLatin1Char('\n'))
            out += QStringLiteral("\\n");
        else if (kSpecial.contains(c))
            out += QLatin1Char('\\') + c;
        else
            out += c;
    }
    return out;
}

// Works from left to right in pairs, so an escaped backslash followed by n gives a backslash and
// an n, where a plain search and replace would see a line break. A backslash before any character
// other than n yields that character; a lone one at the very end is kept.
QString unescaped(const QString& text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('\\') && i + 1 < text.size()) {
            const QChar next = text[++i];
            out += next == QLatin1Char('n') ? QChar(QLatin1Char('\n')) : next;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The position of the first c at or after from that no backslash escapes.
qsizetype findPlain(const QString& text, QChar c, qsizetype from = 0)
{
    // A backslash makes the loop jump over the character after it. In a\:b:c the colon at 2 is
    // passed over and 4 is returned.
    for (qsizetype i = from; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('\\'))
            ++i;
        else if (text[i] == c)
            return i;
    }
    return -1;
}

// Ten significant digits, so a third of 100 is written as 33.33333333. The marks themselves come
// back from the comment line, not from such rounded weights.
QString number(double value)
{
    return QString::number(value, 'g', 10);
}

// The keys of the comment line that keeps what GIFT has no place for.
const QString kType = QStringLiteral("试题类型");
const QString kTotal = QStringLiteral("本题总得分");
const QString kRight = QStringLiteral("每一个正确选择得分");
const QString kWrong = QStringLiteral("每一个错误减分");
const QString kPoint = QStringLiteral("测试知识点");
const QString kAnswer = QStringLiteral("参考答案");

// keptValues reads these lines back. Type and marks share one line separated by semicolons; the
// free texts may contain semicolons themselves, which is why each has its own line. An open
// question has empty braces, so its reference answer survives here.
QString commentOf(const QuestionContent& q)
{
    QStringList parts{kType + QLatin1Char('=') + q.shitileixing,
                      kTotal + QLatin1Char('=') + number(q.zongdefen),
                      kRight + QLatin1Char('=') + number(q.meigexuanzedefen),
                      kWrong + QLatin1Char('=') + number(q.meigecuowujianfen)};
    QString comment = QStringLiteral("// ") + parts.join(QStringLiteral("; "));
    // Texts of their own take a line each, escaped as GIFT text.
    if (!q.ceshizhishidian.isEmpty())
        comment += QStringLiteral("\n// ") + kPoint + QLatin1Char('=') + escaped(q.ceshizhishidian);
    if (q.shitileixing == QStringLiteral("问答题") && !q.wendatizhengquedaan.isEmpty())
        comment +=
            QStringLiteral("\n// ") + kAnswer + QLatin1Char('=') + escaped(q.wendatizhengquedaan);
    return comment;
}

QString weight(double fraction)
{
    return QStringLiteral("%") + number(fraction) + QStringLiteral("%");
}

QString questionText(const QuestionContent& q, int n)
{
    QString title = QuestionExchange::titleOf(q.shitineirong);
    if (title.isEmpty())
        title = QStringLiteral("第 %1 题").arg(n);
    QString out = commentOf(q) + QStringLiteral("\n::") + escaped(title) + QStringLiteral("::") +
                  escaped(RichTextHtml::plainText(q.shitineirong).trimmed()) + QStringLiteral(" {");
    if (QuestionExchange::isChoice(q.shitileixing)) {
        // In a single choice the right answer is a bare =, which interpret takes as 100 percent
        // and as the sign of a single choice. The right ones of other choice questions are written
        // as ~ with a weight, for example ~%50%.
        const bool single = q.shitileixing == QStringLiteral("单选题");
        const QuestionExchange::Fractions f = QuestionExchange::fractionsOf(q);
        for (int i : QuestionExchange::shownChoices(q)) {
            const QString text = escaped(RichTextHtml::plainText(q.xuanze[i]).trimmed());
            if (q.zhengque[i])
                out += single ? QStringLiteral("\n=") : QStringLiteral("\n~") + weight(f.right);
            else
                out +=
                    f.wrong != 0 ? QStringLiteral("\n~") + weight(f.wrong) : QStringLiteral("\n~");
            out += text;
        }
        out += QStringLiteral("\n}");
    } else if (q.shitileixing == QStringLiteral("问答题")) {
        out += QLatin1Char('}');
    } else {
        // With no answer stored the braces stay empty, as for an open question; the type in the
        // comment line is then what tells the two apart on reading.
        if (!q.wendatizhengquedaan.isEmpty())
            out += QLatin1Char('=') + escaped(q.wendatizhengquedaan);
        out += QLatin1Char('}');
    }
    return out;
}

// The keys and values of the comment lines of a question.
QHash<QString, QString> keptValues(const QStringList& comments)
{
    // A key that occurs twice keeps its last value, since insert replaces the earlier one.
    QHash<QString, QString> values;
    for (const QString& line : comments) {
        // blocksOf stores comment lines trimmed and beginning with //, so dropping two characters
        // leaves the content.
        const QString text = line.mid(2).trimmed();
        bool ownLine = false;
        for (const QString& key : {kPoint, kAnswer}) {
            if (text.startsWith(key + QLatin1Char('='))) {
                values.insert(key, unescaped(text.mid(key.size() + 1)));
                ownLine = true;
            }
        }
        // A line holding a free text must not reach the split below, which would cut it at its
        // first semicolon.
        if (ownLine)
            continue;
        for (const QString& part : text.split(QLatin1Char(';'))) {
            const qsizetype eq = part.indexOf(QLatin1Char('='));
            if (eq > 0)
                values.insert(part.left(eq).trimmed(), part.mid(eq + 1).trimmed());
        }
    }
    return values;
}

struct Answer
{
    QChar marker; // '=' or '~'
    double fraction = 0;
    // Tells an explicit weight from the default one: =a and =%100%a both have fraction 100, but
    // the first alone counts as the mark of a single choice.
    bool weighted = false;
    QString text;
};

// Splits first and cleans up afterwards. For =a\=b#good ~%-50%c the first pass gives two answers;
// the second cuts the feedback off the first, leaving a=b at 100, and takes the weight off the
// other, leaving c at -50. Text before the first marker is dropped.
QList<Answer> answersOf(const QString& section)
{
    QList<Answer> answers;
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        if (c == QLatin1Char('\\')) {
            // The pair is copied with its backslash, so that an escaped # is still recognisable
            // when the feedback is searched below.
            if (!answers.isEmpty())
                answers.last().text += section.mid(i, 2);
            ++i;
        } else if (c == QLatin1Char('=') || c == QLatin1Char('~')) {
            answers.append({c, 0, false, QString()});
        } else if (!answers.isEmpty()) {
            answers.last().text += c;
        }
    }
    static const QRegularExpression weightRe(QStringLiteral("^\\s*%(-?[0-9.]+)%"));
    for (Answer& a : answers) {
        const auto m = weightRe.match(a.text);
        if (m.hasMatch()) {
            a.fraction = m.captured(1).toDouble();
            a.weighted = true;
            a.text = a.text.mid(m.capturedLength());
        } else {
            a.fraction = a.marker == QLatin1Char('=') ? 100 : 0;
        }
        const qsizetype feedback = findPlain(a.text, QLatin1Char('#'));
        if (feedback >= 0)
            a.text = a.text.left(feedback);
        a.text = unescaped(a.text.trimmed());
    }
    return answers;
}

QByteArray richTextOf(const QString& text, bool html)
{
    return html ? RichTextHtml::toRtf(text, {}) : RichTextHtml::fromPlainText(text);
}

double numberOr(const QString& text, double otherwise)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok && qIsFinite(value) ? value : otherwise;
}

struct Block
{
    QStringList comments;
    QString text;
};

// The reason the block is refused, or empty when q holds its question.
QString interpret(const Block& block, QuestionContent& q, QString& title)
{
    QString text = block.text.trimmed();
    if (text.startsWith(QLatin1String("::"))) {
        // A single colon inside the title is stepped over until a double one is found. In
        // ::a:b::text the colon at 3 is followed by b, so the search goes on to 5 and the title is
        // a:b.
        qsizetype end = 2;
        while ((end = findPlain(text, QLatin1Char(':'), end)) >= 0 &&
               text.mid(end, 2) != QLatin1String("::"))
            ++end;
        if (end < 0)
            return QStringLiteral("题目名称没有结束的 ::");
        title = unescaped(text.mid(2, end - 2)).simplified();
        text = text.mid(end + 2).trimmed();
    }
    bool html = false;
    static const QRegularExpression formatRe(QStringLiteral("^\\[(html|plain|moodle|markdown)\\]"));
    const auto format = formatRe.match(text);
    if (format.hasMatch()) {
        html = format.captured(1) == QLatin1String("html");
        text = text.mid(format.capturedLength());
    }
    const qsizetype open = findPlain(text, QLatin1Char('{'));
    const qsizetype close = open < 0 ? -1 : findPlain(text, QLatin1Char('}'), open + 1);
    if (open < 0 || close < 0)
        return open < 0 ? QStringLiteral("不支持的题型：说明文字（没有答案部分）")
                        : QStringLiteral("答案部分没有结束的 }");
    const QString section = text.mid(open + 1, close - open - 1).trimmed();
    const QString after = text.mid(close + 1).trimmed();
    QString questionText = text.left(open).trimmed();
    // Text behind the braces means a gap in the sentence: The {=sky} is blue. becomes The _____ is
    // blue.
    if (!after.isEmpty())
        questionText += QStringLiteral(" _____ ") + after;
    questionText = unescaped(questionText);
    // The title is set before the type is checked, so most refused questions can still be listed
    // by name.
    if (title.isEmpty())
        title = questionText.section(QLatin1Char('\n'), 0, 0).simplified().left(40);

    const QHash<QString, QString> kept = keptValues(block.comments);
    const QString keptType = kept.value(kType);
    q.ceshizhishidian = kept.value(kPoint);
    const double total = numberOr(kept.value(kTotal), QuestionExchange::kDefaultMarks);
    // The stored marks are used as a set; with one of the three keys missing, the marks follow
    // from the weights instead.
    const bool marksKept = kept.contains(kTotal) && kept.contains(kRight) && kept.contains(kWrong);
    auto keepMarks = [&] {
        q.zongdefen = total;
        q.meigexuanzedefen = numberOr(kept.value(kRight), 0);
        q.meigecuowujianfen = numberOr(kept.value(kWrong), 0);
    };

    if (section.startsWith(QLatin1Char('#')))
        return QStringLiteral("不支持的题型：数字题");
    // Feedback after the # may run over several lines, which is why the dot has to match line
    // breaks too.
    static const QRegularExpression trueFalse(QStringLiteral("^(T|F|TRUE|FALSE)\\s*(#.*)?$"),
                                              QRegularExpression::CaseInsensitiveOption |
                                                  QRegularExpression::DotMatchesEverythingOption);
    if (trueFalse.match(section).hasMatch())
        return QStringLiteral("不支持的题型：判断题");
    const QList<Answer> answers = answersOf(section);
    bool anyWrong = false;
    for (const Answer& a : answers) {
        if (a.marker == QLatin1Char('=') && a.text.contains(QLatin1String("->")))
            return QStringLiteral("不支持的题型：匹配题");
        anyWrong = anyWrong || a.marker == QLatin1Char('~');
    }
    q.shitineirong = richTextOf(questionText, html);
    // One ~ is enough to make a choice question. A choice question whose sole answer is written
    // with = looks like a fill-in, and the stored type decides that case.
    const bool choice = anyWrong || QuestionExchange::isChoice(keptType);
    if (!choice) {
        QStringList right;
        for (const Answer& a : answers)
            if (a.fraction >= 100)
                right << a.text;
        // Full-weight answers are joined one per line; {=a =%50%b} keeps just a. When the braces
        // give none, the answer from the comment line is used, which is how written open questions
        // get theirs back.
        q.wendatizhengquedaan =
            right.isEmpty() ? kept.value(kAnswer) : right.join(QLatin1Char('\n'));
        q.shitileixing =
            keptType == QStringLiteral("问答题") || keptType == QStringLiteral("填空题") ? keptType
            : answers.isEmpty() ? QStringLiteral("问答题")
                                : QStringLiteral("填空题");
        // Order matters here and in the choice branch: setMarks works from the weights, then
        // keepMarks puts the stored marks over the result.
        QuestionExchange::setMarks(q, total, 0, 0);
        if (marksKept)
            keepMarks();
        return {};
    }
    // Must come before the loop, which uses the position of an answer as its index into the choice
    // fields.
    if (answers.size() > 6)
        return QStringLiteral("有 %1 个选项，最多只能有 6 个").arg(answers.size());
    double rightSum = 0, wrongSum = 0;
    int rights = 0, wrongs = 0;
    bool plainRight = false;
    for (int i = 0; i < answers.size(); ++i) {
        const Answer& a = answers.at(i);
        q.xuanze[i] = richTextOf(a.text, html);
        q.youxiao[i] = 1;
        // The sign of the weight decides, not the marker, so ~%50%a is a right choice. A weight of
        // 0 is a wrong choice without a penalty and stays out of both averages.
        q.zhengque[i] = a.fraction > 0 ? 1 : 0;
        if (a.fraction > 0) {
            rightSum += a.fraction;
            ++rights;
            plainRight = plainRight || (a.marker == QLatin1Char('=') && !a.weighted);
        } else if (a.fraction < 0) {
            wrongSum += a.fraction;
            ++wrongs;
        }
    }
    // Also protects the division by rights below.
    if (rights == 0)
        return QStringLiteral("没有正确答案");
    if (QuestionExchange::isChoice(keptType))
        q.shitileixing = keptType;
    else
        q.shitileixing =
            rights == 1 && plainRight ? QStringLiteral("单选题") : QStringLiteral("多选题");
    // Averages per kind: weights of 50, 50, -25 and 0 give 50 for the right choices and -25 for
    // the wrong ones.
    QuestionExchange::setMarks(q, total, rightSum / rights, wrongs ? wrongSum / wrongs : 0);
    if (marksKept)
        keepMarks();
    return {};
}

QString decodedText(const QByteArray& data)
{
    // UTF-8 has to be tried first, because its text often decodes as GB18030 without an error,
    // merely garbled. One invalid sequence sends the whole file to the second decoder.
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(data);
    if (utf8.hasError()) {
        QStringDecoder gbk("GB18030");
        text = gbk(data);
    }
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

QList<Block> blocksOf(const QString& text)
{
    QList<Block> blocks;
    Block current;
    auto finish = [&] {
        // A block without question text is dropped together with its comments, so a comment line
        // counts for a question only when no blank line separates them.
        if (!current.text.trimmed().isEmpty())
            blocks.append(current);
        current = {};
    };
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty())
            finish();
        else if (trimmed.startsWith(QLatin1String("//")))
            current.comments << trimmed;
        else if (!trimmed.startsWith(QLatin1String("$CATEGORY:")))
            current.text += line + QLatin1Char('\n');
    }
    // The last question may end at the end of the file, without a blank line after it.
    finish();
    return blocks;
}

} // namespace

namespace GiftText {

QByteArray write(const QList<QuestionContent>& questions)
{
    QStringList parts;
    for (int i = 0; i < questions.size(); ++i)
        parts << questionText(questions.at(i), i + 1);
    // The empty line between the parts is the separator blocksOf looks for.
    return (parts.join(QStringLiteral("\n\n")) + QLatin1Char('\n')).toUtf8();
}

Preview read(QIODevice* device)
{
    Preview preview;
    // Checked before readAll, so that an oversized file is not loaded into memory.
    if (device->size() > 4 * QuestionExchange::kTextLimit) {
        preview.problem =
            QStringLiteral("GIFT 文件超过 %1 MB，不像是试题文件。本次没有导入任何试题。")
                .arg(4 * QuestionExchange::kTextLimit / (1024 * 1024));
        return preview;
    }
    const QList<Block> blocks = blocksOf(decodedText(device->readAll()));
    for (int i = 0; i < blocks.size(); ++i) {
        QuestionContent q;
        QString title;
        // On refusal q may be half filled; it is discarded and just the title and reason are used.
        // The number shown counts every block, refused ones included.
        const QString reason = interpret(blocks.at(i), q, title);
        if (reason.isEmpty())
            preview.accepted.append(q);
        else
            preview.refused.append({i + 1, title, reason});
    }
    if (blocks.isEmpty())
        preview.problem = QStringLiteral("文件里没有试题。");
    return preview;
}

} // namespace GiftText
