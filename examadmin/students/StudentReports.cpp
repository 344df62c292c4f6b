/*
 * Prepares the printed list and the single-student sheet. Each function builds its layout from the
 * school's name and the fields of items(), then attaches its title or photo and its rows. A change
 * to the shared sheet items therefore shows in both reports.
 */
#include "examadmin/students/StudentReports.h"

#include "common/db/Settings.h"
#include "common/ui/ReportLayouts.h"
#include "examadmin/students/StudentFields.h"

namespace StudentReports {
namespace {

QList<ReportLayouts::StudentItem> items()
{
    QList<ReportLayouts::StudentItem> out;
    for (const StudentFields::SheetItem& item : StudentFields::sheetItems())
        out << ReportLayouts::StudentItem{item.label, item.column};
    return out;
}

} // namespace

ReportEngine list(const SqlFilter& query, const QString& title)
{
    ReportEngine report(ReportLayouts::studentReport(Settings::schoolName(), items()));
    report.setLabel(QStringLiteral("title"), title);
    // The query runs here, when the report is built.
    report.setRecordset(query.open());
    return report;
}

ReportEngine oneStudent(const QString& id, const QImage& photo)
{
    ReportEngine report(ReportLayouts::onestudentReport(Settings::schoolName(), items()));
    report.setPicture(QStringLiteral("photo"), photo);
    // A number that no student has gives a set without rows.
    report.setRecordset(OpenRecordset(QStringLiteral("select * from student where id = ?"), {id}));
    return report;
}

} // namespace StudentReports
