#pragma once

#include "common/ui/ReportLayout.h"

// The layouts of the system's printed reports. The opener fills each
// layout's labels (ReportEngine::setLabel) and gives it its record set.
namespace ReportLayouts {

// The results report chengjiReport: per page the school's name, the title
// (label "title"), the column heads and "考试时间：" with the date (label
// "date"); one line per result (name, student number, score) between rules;
// "第x页共y页" at the foot of every page; after the last row the number of
// results and the highest, lowest and average score. Its record set has the
// columns name, studentid and kaoshichengji.
ReportLayout chengjiReport(const QString& schoolName);

} // namespace ReportLayouts
