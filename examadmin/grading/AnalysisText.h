#pragma once

#include "examadmin/grading/PaperAnalysis.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// The paper analysis as the teacher reads it: the same captions and texts
// on screen, in the printed report and in the workbook.
namespace AnalysisText {

// A figure with two decimals; "—" when it cannot be had.
QString figure(std::optional<double> value);
QString figure(double value);

// The paper's figures: caption and value, in the order they are shown.
QList<QPair<QString, QString>> paperFigures(const PaperAnalysis::Result& result);

// The headings of the questions' table and one question's row (number is
// its place in the paper, from 1).
QStringList questionHeadings();
QStringList questionRow(const PaperAnalysis::Question& question, int number);

// The headings of the choices' table ("题号", "题型", "选择1".."选择6",
// "未作答", "正确答案") and its cells for a choice question: a right choice's
// count followed by " √", a wrong choice drawn by more than a right one by
// " ！", a choice the question does not offer empty.
QStringList choiceHeadings();
QString choiceCell(const PaperAnalysis::Question& question, int choice);
QString rightChoices(const PaperAnalysis::Question& question);
// The counts in one line, for the printed report: "1:12√ 2:3 3:15！ 未答:2".
QString choiceSummary(const PaperAnalysis::Question& question);

} // namespace AnalysisText
