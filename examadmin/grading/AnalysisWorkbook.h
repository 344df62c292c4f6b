#pragma once

#include "examadmin/grading/PaperAnalysis.h"

#include <QString>

// The paper analysis as an Excel workbook (.xlsx): the sheet "试卷统计" with
// the paper's figures, "试题分析" with one row per question and "选项分布"
// with the counts of each choice question's choices (the right ones in
// bold on green, a wrong one drawn by more than a right one on red). Figures
// are numbers; one that cannot be had is an empty cell.
namespace AnalysisWorkbook {

// An empty text on success, else the reason to show.
QString write(const QString& path, const PaperAnalysis::Result& result);

} // namespace AnalysisWorkbook
