/*
 * Carries a paper's questions to and from exchange files, leaving the file syntax to MoodleXml and
 * GiftText. Export loads the questions, builds the whole file in memory and writes it in one go.
 * Import has two separate steps: readFile gives a preview without touching the database, and
 * addToPaper stores the questions it is handed. The marks helpers translate between marks and
 * percentages, as the two sides weigh choices differently.
 */
#include "examadmin/exchange/QuestionExchange.h"

#include "common/db/Database.h"
#include "examadmin/exchange/GiftText.h"
#include "examadmin/exchange/MoodleXml.h"
#include "examadmin/exchange/RichTextHtml.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace QuestionExchange {

Format formatOf(const QString& path)
{
    // Only the part after the last dot counts, whatever its case: "a.b.XML" is Moodle XML, and a
    // name without a dot is GIFT.
    return QFileInfo(path).suffix().compare(QLatin1String("xml"), Qt::CaseInsensitive) == 0
               ? Format::MoodleXml
               : Format::Gift;
}

QList<QuestionContent> readPaper(const QString& paperId)
{
    ShitiEditing rows;
    rows.open(paperId);
    QList<QuestionContent> questions;
    for (int i = 0; i < rows.count(); ++i) {
        rows.moveTo(i);
        if (rows.readQuestion())
            questions.append(rows.shown());
    }
    return questions;
}

void addToPaper(const Paper& paper, QList<QuestionContent> questions, const QString& author,
                const QDateTime& now)
{
    ShitiEditing rows;
    rows.open(paper.id);
    // The editor's own save runs inside; its transactions join this one.
    Db::Transaction step;
    // The list came in by value, so filling in the paper's fields here leaves the caller's
    // questions unchanged.
    for (QuestionContent& q : questions) {
        q.shitimuluid = paper.id;
        q.shitimiaoshu = paper.shitimiaoshu;
        q.nianji = paper.nianji;
        q.kebie = paper.kebie;
        // Asked again for each question: after a last position of 30 the new ones get 40, 50 and
        // so on.
        q.paixu = rows.lastPosition() + 10;
        rows.addNew(q, author, now);
    }
    // An exception from addNew skips the commit, which is what keeps an import from being stored
    // in part.
    step.commit();
}

Exported exportPaper(const QString& paperId, const QString& path, Format format)
{
    const QList<QuestionContent> questions = readPaper(paperId);
    Exported result;
    QByteArray data;
    if (format == Format::MoodleXml) {
        data = MoodleXml::write(questions);
    } else {
        data = GiftText::write(questions);
        // Counts pictures in the text and the shown choices; one in a choice that is not shown is
        // not reported.
        for (const QuestionContent& q : questions) {
            result.picturesLeftOut += RichTextHtml::pictureCount(q.shitineirong);
            for (int i : shownChoices(q))
                result.picturesLeftOut += RichTextHtml::pictureCount(q.xuanze[i]);
        }
    }
    // QSaveFile replaces the target at commit, so a failed export leaves an earlier file of that
    // name as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        result.problem = file.errorString();
        return result;
    }
    result.questions = int(questions.size());
    return result;
}

Preview readFile(const QString& path, Format format)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Preview preview;
        preview.problem = QStringLiteral("文件 %1 无法读取：%2").arg(path, file.errorString());
        return preview;
    }
    if (format == Format::MoodleXml)
        return MoodleXml::read(&file);
    return GiftText::read(&file);
}

bool isChoice(const QString& shitileixing)
{
    return shitileixing == QStringLiteral("单选题") || shitileixing == QStringLiteral("多选题");
}

QList<int> shownChoices(const QuestionContent& q)
{
    QList<int> shown;
    for (int i = 0; i < 6; ++i)
        if (q.youxiao[i] || q.zhengque[i])
            shown.append(i);
    return shown;
}

Fractions fractionsOf(const QuestionContent& q)
{
    Fractions f;
    int right = 0;
    for (int i = 0; i < 6; ++i)
        right += q.zhengque[i] ? 1 : 0;
    // With a total of 5, 2.5 for a right choice gives 50 and a deduction of 1 gives -20. Without a
    // total, two right choices get 50 each; with no right choice either, the defaults 100 and 0
    // stay.
    if (q.zongdefen > 0) {
        f.right = q.meigexuanzedefen / q.zongdefen * 100;
        f.wrong = -q.meigecuowujianfen / q.zongdefen * 100;
    } else if (right > 0) {
        f.right = 100.0 / right;
    }
    return f;
}

void setMarks(QuestionContent& q, double total, double rightFraction, double wrongFraction)
{
    // The reverse of fractionsOf: a total of 5 with 50 and -20 gives 2.5 a right choice and a
    // deduction of 1, stored as a positive number.
    q.zongdefen = total;
    q.meigexuanzedefen = total * rightFraction / 100;
    q.meigecuowujianfen = -total * wrongFraction / 100;
    if (q.meigecuowujianfen == 0)
        q.meigecuowujianfen = 0; // no "-0" in the editor
}

QString titleOf(const QByteArray& rtf)
{
    // Trimming first keeps leading blank lines from giving an empty title.
    const QString text = RichTextHtml::plainText(rtf).trimmed();
    const QString line = text.section(QLatin1Char('\n'), 0, 0).simplified();
    return line.size() > 40 ? line.left(40) + QStringLiteral("…") : line;
}

} // namespace QuestionExchange
