#pragma once

#include "examadmin/grading/PaperAnalysis.h"

#include <QImage>
#include <QSize>

#include <QtCharts/QChart>

// The three charts of the paper analysis, made from its figures: the
// totals' histogram, each question's facility against its discrimination,
// and the classes side by side. The caller owns the chart it is given.
namespace AnalysisCharts {

// Attempts per band of totals.
QChart* histogram(const PaperAnalysis::Result& result);
// One point per question (its number beside it); doubtful questions in a
// series of their own, and the line below which discrimination is low.
QChart* facilityAndDiscrimination(const PaperAnalysis::Result& result);
// Per class a box from the lowest to the highest total with the quartiles
// and the median, and the class's mean as a point.
QChart* classes(const PaperAnalysis::Result& result);

// The chart drawn as a picture (for printing): laid out at `size` and drawn
// at twice as many pixels.
QImage picture(QChart* chart, const QSize& size);

} // namespace AnalysisCharts
