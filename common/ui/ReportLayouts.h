#pragma once

#include "common/ui/ReportLayout.h"

#include <QStringList>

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

// The paper analysis fenxiReport, on A4 across: per page the school's name,
// the title (label "title") and the ten headings of the questions' table;
// one line per question, its texts given as the fields "c0" to "c9";
// "第x页共y页" at the foot of every page; after the last question the
// paper's figures in three lines (labels "figures1" to "figures3") and its
// three charts side by side (pictures "histogram", "scatter", "classes").
ReportLayout fenxiReport(const QString& schoolName, const QStringList& headings);

// One item of a student sheet: its printed label and the student column.
struct StudentItem
{
    QString label;
    QString field;
};

// The list of students studentReport: per page the school's name and the
// title (label "title"); per student a block of the items, label beside
// value, in two columns; "第x页共y页" at the foot of every page.
ReportLayout studentReport(const QString& schoolName, const QList<StudentItem>& items);

// The sheet of one student onestudentReport: the school's name, the title
// "学生情况明细表" and the photo (picture "photo") at the top of the page,
// then the same block as studentReport.
ReportLayout onestudentReport(const QString& schoolName, const QList<StudentItem>& items);

} // namespace ReportLayouts
