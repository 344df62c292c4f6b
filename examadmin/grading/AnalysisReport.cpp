/*
 * Fills the printed report in one pass: the table's rows, the title and figures as labels, and the
 * charts as pictures. Wording and number formats come from AnalysisText, and drawing from
 * AnalysisCharts. The finished engine is returned by value and holds images, not the charts, which
 * are gone by then.
 */
#include "examadmin/grading/AnalysisReport.h"

#include "common/ui/ReportLayouts.h"
#include "examadmin/grading/AnalysisCharts.h"
#include "examadmin/grading/AnalysisText.h"

#include <memory>

namespace AnalysisReport {
namespace {

// The charts laid out at about 150 dots per inch of their 86 by 80
// millimetres, so that their texts print at about the size of the table's.
const QSize kChartPixels(510, 470);

QImage pictureOf(QChart* chart)
{
    // Takes ownership so that the chart is deleted once its picture has been drawn.
    const std::unique_ptr<QChart> owned(chart);
    return AnalysisCharts::picture(chart, kChartPixels);
}

} // namespace

ReportEngine engine(const PaperAnalysis::Result& result, const QString& title,
                    const QString& schoolName)
{
    const QStringList headings = AnalysisText::questionHeadings() << QStringLiteral("选项分布");
    ReportEngine report(ReportLayouts::fenxiReport(schoolName, headings));
    report.setLabel(QStringLiteral("title"), title);

    QStringList fields;
    // The fields c0, c1 and so on follow the headings, so each row needs one cell per heading; a
    // question without choices still gets an empty last cell.
    for (int c = 0; c < headings.size(); ++c)
        fields << QStringLiteral("c%1").arg(c);
    QVector<QStringList> rows;
    for (int i = 0; i < result.questions.size(); ++i) {
        const PaperAnalysis::Question& q = result.questions.at(i);
        rows << (AnalysisText::questionRow(q, i + 1) << AnalysisText::choiceSummary(q));
    }
    report.setTextRows(fields, rows);

    // The figures in three lines of about five each.
    const auto figures = AnalysisText::paperFigures(result);
    QStringList lines[3];
    // Thirteen figures split into 5, 5 and 3; the limit of 2 sends any from the sixteenth on to
    // the third line instead of past the array.
    for (int i = 0; i < figures.size(); ++i)
        lines[std::min(2, i / 5)] << figures.at(i).first + QStringLiteral("：") +
                                         figures.at(i).second;
    for (int line = 0; line < 3; ++line)
        report.setLabel(QStringLiteral("figures%1").arg(line + 1),
                        lines[line].join(QStringLiteral("    ")));

    report.setPicture(QStringLiteral("histogram"), pictureOf(AnalysisCharts::histogram(result)));
    report.setPicture(QStringLiteral("scatter"),
                      pictureOf(AnalysisCharts::facilityAndDiscrimination(result)));
    report.setPicture(QStringLiteral("classes"), pictureOf(AnalysisCharts::classes(result)));
    return report;
}

} // namespace AnalysisReport
