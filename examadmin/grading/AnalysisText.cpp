/*
 * Turns the analysis figures into display texts, so that a number or mark reads alike wherever it
 * is shown. Single figures pass through the two figure functions, which settle the decimals and
 * the dash for a missing value. The row and cell functions build on them, and choiceSummary in
 * turn builds on choiceCell. Headings and rows are separate lists matched by position alone, so a
 * column has to be added, moved or removed in both.
 */
#include "examadmin/grading/AnalysisText.h"

namespace AnalysisText {
namespace {

const QString kRight = QStringLiteral(" √");
const QString kDrawsMore = QStringLiteral(" ！");

QString count(int n)
{
    return QString::number(n);
}

} // namespace

QString figure(std::optional<double> value)
{
    return value ? figure(*value) : QStringLiteral("—");
}

QString figure(double value)
{
    // No "-0.00" for a figure that rounds to nothing.
    const QString text = QString::number(value, 'f', 2);
    // A value such as -0.004 is formatted as "-0.00" and loses its sign here.
    return text == QStringLiteral("-0.00") ? QStringLiteral("0.00") : text;
}

QList<QPair<QString, QString>> paperFigures(const PaperAnalysis::Result& r)
{
    // Mean, median, highest and lowest are plain numbers even without attempts; the dash keeps
    // them from reading as real scores of 0.
    const bool any = r.attempts > 0;
    auto shown = [any](double v) { return any ? figure(v) : QStringLiteral("—"); };
    // The order matters to callers: the workbook treats the first entry as an identifier, and the
    // printed report breaks its lines after every five.
    return {
        {QStringLiteral("试卷号"), r.paper},
        {QStringLiteral("参加人数"), count(r.attempts)},
        {QStringLiteral("满分"), figure(r.fullMarks)},
        {QStringLiteral("平均分"), shown(r.mean)},
        {QStringLiteral("中位数"), shown(r.median)},
        {QStringLiteral("标准差"), figure(r.sd)},
        {QStringLiteral("最高分"), shown(r.highest)},
        {QStringLiteral("最低分"), shown(r.lowest)},
        {PaperAnalysis::alphaCaption(r), figure(r.alpha)},
        {QStringLiteral("测量标准误"), figure(r.sem)},
        {QStringLiteral("其中未评卷"), count(r.ungraded)},
        {QStringLiteral("未交卷（未计入）"), count(r.notHandedIn)},
        {QStringLiteral("手工录入成绩（未计入）"), count(r.handEntered)},
    };
}

QStringList questionHeadings()
{
    return {QStringLiteral("题号"),   QStringLiteral("题型"),           QStringLiteral("满分"),
            QStringLiteral("平均分"), QStringLiteral("得分率"),         QStringLiteral("标准差"),
            QStringLiteral("区分度"), QStringLiteral("高低分组区分度"), QStringLiteral("提示")};
}

QStringList questionRow(const PaperAnalysis::Question& q, int number)
{
    return {count(number),
            q.type.isEmpty() ? QStringLiteral("—") : q.type,
            figure(q.fullMarks),
            figure(q.mean),
            figure(q.facility),
            figure(q.sd),
            figure(q.discrimination),
            figure(q.upperLower),
            q.doubts().join(QStringLiteral("、"))};
}

QStringList choiceHeadings()
{
    QStringList headings{QStringLiteral("题号"), QStringLiteral("题型")};
    for (int c = 0; c < 6; ++c)
        headings << PaperAnalysis::choiceLabel(c);
    headings << QStringLiteral("未作答") << QStringLiteral("正确答案");
    return headings;
}

QString choiceCell(const PaperAnalysis::Question& q, int choice)
{
    // An empty text sets a choice that is not offered apart from one nobody chose, which gives
    // "0".
    if (!q.offered[choice])
        return {};
    QString text = count(q.chosen[choice]);
    if (q.correct[choice])
        text += kRight;
    else if (q.drawsMoreThanRight(choice))
        text += kDrawsMore;
    return text;
}

QString rightChoices(const PaperAnalysis::Question& q)
{
    QStringList right;
    for (int c = 0; c < 6; ++c)
        if (q.correct[c])
            right << PaperAnalysis::choiceLabel(c);
    return right.join(QStringLiteral("、"));
}

QString choiceSummary(const PaperAnalysis::Question& q)
{
    if (!q.isChoice())
        return {};
    QStringList parts;
    // A choice keeps its own number even if an earlier one is not offered. The space before the
    // mark is removed because spaces separate the parts here: "12 √" becomes "1:12√".
    for (int c = 0; c < 6; ++c)
        if (q.offered[c])
            parts << count(c + 1) + QLatin1Char(':') + choiceCell(q, c).remove(QLatin1Char(' '));
    parts << QStringLiteral("未答:") + count(q.unanswered);
    return parts.join(QLatin1Char(' '));
}

} // namespace AnalysisText
