#pragma once

#include "common/ui/ReportEngine.h"
#include "examadmin/grading/PaperAnalysis.h"

// The paper analysis as the printed report fenxiReport: the questions'
// table with each choice question's counts, then the paper's figures and
// the three charts as pictures.
namespace AnalysisReport {

ReportEngine engine(const PaperAnalysis::Result& result, const QString& title,
                    const QString& schoolName);

} // namespace AnalysisReport
