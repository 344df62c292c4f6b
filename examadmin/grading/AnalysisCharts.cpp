/*
 * Draws a finished paper analysis as charts and turns a chart into an image. The three builders
 * read the result without changing it and return a new chart without a parent, which the caller
 * owns; series, axes and point labels belong to that chart and go with it. The order inside a
 * builder matters: series and axes are added to the chart before they are attached to each other.
 * The picture function borrows a chart, lays it out at the wanted size and gives it back.
 */
#include "examadmin/grading/AnalysisCharts.h"

#include "examadmin/grading/AnalysisText.h"

#include <QCoreApplication>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QPainter>

#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QBoxPlotSeries>
#include <QtCharts/QBoxSet>
#include <QtCharts/QLineSeries>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QValueAxis>

#include <algorithm>
#include <cmath>

namespace AnalysisCharts {
namespace {

QChart* newChart(const QString& title)
{
    auto* chart = new QChart;
    chart->setTitle(title);
    QFont font = chart->titleFont();
    font.setPointSizeF(11);
    font.setBold(true);
    chart->setTitleFont(font);
    // Without this, an image taken right after building could catch the bars or points part of the
    // way through their animation.
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->setMargins(QMargins(4, 4, 4, 4));
    return chart;
}

QValueAxis* valueAxis(const QString& title, double low, double high)
{
    // Has no owner until the caller passes it to addAxis.
    auto* axis = new QValueAxis;
    axis->setTitleText(title);
    axis->setRange(low, high);
    return axis;
}

// A band is labelled by its lowest total; the axis says how wide it is.
QString bandLabel(const AnalysisMath::Bins& bins, int bin)
{
    // With a start of 40 and a width of 10, band 2 is labelled "60".
    return QString::number(bins.start + bin * bins.width);
}

// Ticks every `step` from 0, so that 0 is a tick of its own.
void tickEvery(QValueAxis* axis, double step)
{
    // Dynamic ticks sit at the anchor plus multiples of the step, whereas a fixed count would
    // divide the range and could miss 0. The label format has one decimal, so a finer step such as
    // 0.05 would show rounded labels.
    axis->setTickType(QValueAxis::TicksDynamic);
    axis->setTickAnchor(0);
    axis->setTickInterval(step);
    axis->setLabelFormat(QStringLiteral("%.1f"));
}

// The question numbers beside their points, moved whenever the plot
// area changes.
void labelPoints(QChart* chart, QScatterSeries* series, const QStringList& labels)
{
    // Label i belongs to point i, so callers append to both lists together. The items are children
    // of the chart and are deleted with it, and the connection ends with it too, so the captured
    // pointers do not outlive their objects.
    QList<QGraphicsSimpleTextItem*> items;
    for (const QString& label : labels) {
        auto* item = new QGraphicsSimpleTextItem(label, chart);
        item->setZValue(10);
        items << item;
    }
    // Points have no pixel position before the chart is laid out; until the first signal the
    // labels sit at the chart's origin. The offset puts a label a little to the right of its point
    // and above it.
    QObject::connect(chart, &QChart::plotAreaChanged, chart, [chart, series, items] {
        const QList<QPointF> points = series->points();
        for (int i = 0; i < items.size() && i < points.size(); ++i)
            items[i]->setPos(chart->mapToPosition(points.at(i), series) + QPointF(5, -16));
    });
}

} // namespace

QChart* histogram(const PaperAnalysis::Result& r)
{
    QChart* chart = newChart(QStringLiteral("总分分布"));
    auto* set = new QBarSet(QStringLiteral("人数"));
    QStringList bands;
    // Starting at 1 keeps the count axis from collapsing to 0..0 when there are no bands or all of
    // them are empty.
    int most = 1;
    for (int bin = 0; bin < r.histogram.size(); ++bin) {
        *set << r.histogram.at(bin);
        // One label for each value, in the same order: the category axis matches bars to labels by
        // index.
        bands << bandLabel(r.bins, bin);
        most = std::max(most, r.histogram.at(bin));
    }
    auto* series = new QBarSeries;
    series->append(set);
    series->setBarWidth(0.9);
    series->setLabelsVisible(true);
    series->setLabelsPosition(QAbstractBarSeries::LabelsInsideEnd);
    set->setLabelColor(Qt::white);
    chart->addSeries(series);
    chart->legend()->hide();

    auto* x = new QBarCategoryAxis;
    x->append(bands);
    x->setTitleText(QStringLiteral("总分（每段%1分，标出每段的最低分）").arg(r.bins.width));
    chart->addAxis(x, Qt::AlignBottom);
    series->attachAxis(x);
    // Leaves 15 percent of room above the tallest bar: 20 people give an upper end of 23, which
    // applyNiceNumbers then adjusts to round ticks. The range must therefore be set first.
    QValueAxis* y = valueAxis(QStringLiteral("人数"), 0, most * 1.15);
    y->setLabelFormat(QStringLiteral("%d"));
    y->applyNiceNumbers();
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(y);
    return chart;
}

QChart* facilityAndDiscrimination(const PaperAnalysis::Result& r)
{
    QChart* chart = newChart(QStringLiteral("得分率与区分度"));
    auto* sound = new QScatterSeries;
    sound->setName(QStringLiteral("正常"));
    sound->setMarkerSize(10);
    auto* doubtful = new QScatterSeries;
    doubtful->setName(QStringLiteral("可疑"));
    doubtful->setMarkerSize(10);
    doubtful->setColor(QColor(0xd0, 0x30, 0x30));
    QStringList soundLabels;
    QStringList doubtfulLabels;
    // The axis reaches down to at least -0.2, even if no question has a negative discrimination.
    double lowest = -0.2;
    for (int i = 0; i < r.questions.size(); ++i) {
        const PaperAnalysis::Question& q = r.questions.at(i);
        // A question lacking either figure has no place in the chart. Labels use its index in the
        // full list, so the numbers of the others do not shift: with question 2 left out, 1 and 3
        // remain.
        if (!q.facility || !q.discrimination)
            continue;
        const QPointF point(*q.facility, *q.discrimination);
        lowest = std::min(lowest, *q.discrimination);
        // A question with any doubt goes to the red series; each point and its number are added to
        // the same pair of lists.
        if (q.doubts().isEmpty()) {
            sound->append(point);
            soundLabels << QString::number(i + 1);
        } else {
            doubtful->append(point);
            doubtfulLabels << QString::number(i + 1);
        }
    }
    auto* line = new QLineSeries;
    line->setName(QStringLiteral("区分度 %1").arg(PaperAnalysis::kLowDiscrimination));
    QPen pen(QColor(0x80, 0x80, 0x80));
    pen.setStyle(Qt::DashLine);
    line->setPen(pen);
    // Two points at the ends of the facility range make a level line across the whole plot.
    line->append(0, PaperAnalysis::kLowDiscrimination);
    line->append(1, PaperAnalysis::kLowDiscrimination);

    // Ticks every 0.1 of facility and every 0.2 of discrimination.
    QValueAxis* x = valueAxis(QStringLiteral("得分率"), 0, 1);
    tickEvery(x, 0.1);
    // Rounds the lower end down to a multiple of 0.2 so that it falls on a tick: -0.33 * 5 is
    // -1.65, floored to -2, which gives -0.4.
    QValueAxis* y = valueAxis(QStringLiteral("区分度"), std::floor(lowest * 5) / 5, 1);
    tickEvery(y, 0.2);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    for (QXYSeries* series : std::initializer_list<QXYSeries*>{line, sound, doubtful}) {
        // A series can be attached only to axes of the chart it is already in, so addSeries comes
        // first.
        chart->addSeries(series);
        series->attachAxis(x);
        series->attachAxis(y);
    }
    // Called once the series are in the chart, because mapping a point to a pixel needs the
    // series' axes.
    labelPoints(chart, sound, soundLabels);
    labelPoints(chart, doubtful, doubtfulLabels);
    return chart;
}

QChart* classes(const PaperAnalysis::Result& r)
{
    QChart* chart = newChart(QStringLiteral("各班成绩对比"));
    auto* boxes = new QBoxPlotSeries;
    boxes->setName(QStringLiteral("分布（最低、四分位、中位数、最高）"));
    auto* means = new QScatterSeries;
    means->setName(QStringLiteral("平均分"));
    means->setMarkerSize(9);
    means->setColor(QColor(0xd0, 0x30, 0x30));
    QStringList names;
    for (int i = 0; i < r.classes.size(); ++i) {
        const PaperAnalysis::ClassFigures& c = r.classes.at(i);
        // The category axis drops a repeated label, so names must differ for box i to stay above
        // label i.
        const QString name = (c.banji.isEmpty() ? QStringLiteral("—") : c.banji) +
                             QStringLiteral("（%1人）").arg(c.attempts);
        names << name;
        // QBoxSet takes its values by position, from the lowest to the highest, with the median in
        // the middle.
        boxes->append(
            new QBoxSet(c.lowest, c.lowerQuartile, c.median, c.upperQuartile, c.highest, name));
        // Category i is centred on the value i, which puts the mean on the middle of its box.
        means->append(i, c.mean);
    }
    chart->addSeries(boxes);
    chart->addSeries(means);
    auto* x = new QBarCategoryAxis;
    x->append(names);
    chart->addAxis(x, Qt::AlignBottom);
    // Spans 0 to full marks, so charts of the same paper are comparable, and widens for totals
    // outside that: a lowest total of -3 moves the lower end to -3.
    QValueAxis* y = valueAxis(QStringLiteral("总分"), std::min(0.0, r.lowest),
                              std::max(r.fullMarks, r.highest));
    chart->addAxis(y, Qt::AlignLeft);
    for (QAbstractSeries* series : std::initializer_list<QAbstractSeries*>{boxes, means}) {
        series->attachAxis(x);
        series->attachAxis(y);
    }
    return chart;
}

QImage picture(QChart* chart, const QSize& size)
{
    QGraphicsScene scene;
    // The scene owns the chart from here until removeItem below.
    scene.addItem(chart);
    // The layout that follows changes the plot area, which also moves the question numbers beside
    // their points.
    chart->resize(size);
    // The chart lays itself out on posted events.
    QCoreApplication::sendPostedEvents();
    // Called without a receiver, this delivers pending events for all objects of the thread, so
    // other code may run here.
    QCoreApplication::sendPostedEvents();
    // Drawn at twice the size for a sharp print, with the chart's texts in
    // proportion to the chart.
    QImage image(size * 2, QImage::Format_RGB32);
    // A size of 600 x 400 gives 1200 x 800 pixels, while the painter still works in 600 x 400
    // units. Without the ratio the chart would fill just a quarter of the image.
    image.setDevicePixelRatio(2);
    // A new QImage holds uninitialised pixels.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    scene.render(&painter, QRectF(QPointF(0, 0), size), QRectF(QPointF(0, 0), size));
    painter.end();
    // Hands the chart back to the caller; the scene would otherwise delete it when it goes out of
    // scope.
    scene.removeItem(chart);
    return image;
}

} // namespace AnalysisCharts
