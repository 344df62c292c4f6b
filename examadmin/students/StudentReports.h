#pragma once

#include "common/db/SqlFilter.h"
#include "common/ui/ReportEngine.h"

#include <QImage>
#include <QString>

// The two printed student reports, filled and ready for the preview.
namespace StudentReports {

// studentReport: the students the query finds, read afresh, under the title.
ReportEngine list(const SqlFilter& query, const QString& title);

// onestudentReport: the student of that number with the photo shown.
ReportEngine oneStudent(const QString& id, const QImage& photo);

} // namespace StudentReports
