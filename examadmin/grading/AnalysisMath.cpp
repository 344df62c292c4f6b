/*
 * Works out the statistics of a paper from lists of totals or from running sums, without touching
 * questions or attempts themselves. Quantiles, groups and the median index straight into their
 * list, so it has to be sorted ascending beforehand. Variance and correlation work from n, sums
 * and sums of squares, which lets a caller gather them in one pass over its rows. binOf is meant
 * for the bins that binsFor returns.
 */
#include "examadmin/grading/AnalysisMath.h"

#include <QtMath>

#include <algorithm>
#include <cmath>

namespace AnalysisMath {
namespace {

// A variance this small against the squares it comes from is rounding, not
// spread.
bool varies(double variance, double sumOfSquares)
{
    // The + 1 keeps the limit above zero for tiny sums: when everyone scored 0, the test is 0 >
    // 1e-12, which is false.
    return variance > 1e-12 * (std::abs(sumOfSquares) + 1);
}

} // namespace

double mean(const QVector<double>& values)
{
    if (values.isEmpty())
        return 0;
    double sum = 0;
    for (double v : values)
        sum += v;
    return sum / values.size();
}

double median(const QVector<double>& sorted)
{
    return quantile(sorted, 0.5);
}

double quantile(const QVector<double>& sorted, double q)
{
    if (sorted.isEmpty())
        return 0;
    // For 1, 2, 3, 4 and q = 0.25 the position is 0.75, so the result is 1 + 0.75 · (2 - 1) =
    // 1.75. At q = 1 the upper neighbour is held to the last index.
    const double position = q * (sorted.size() - 1);
    const int below = int(std::floor(position));
    const int above = std::min(below + 1, int(sorted.size()) - 1);
    const double part = position - below;
    return sorted.at(below) + part * (sorted.at(above) - sorted.at(below));
}

std::optional<double> standardDeviation(const QVector<double>& values)
{
    if (values.size() < 2)
        return std::nullopt;
    const double m = mean(values);
    double squares = 0;
    for (double v : values)
        squares += (v - m) * (v - m);
    return std::sqrt(squares / (values.size() - 1));
}

std::optional<double> variance(double n, double sum, double sumOfSquares)
{
    if (n < 2)
        return std::nullopt;
    // Rounding can leave the difference slightly below zero, and standardDeviation takes its root.
    return std::max(0.0, (sumOfSquares - sum * sum / n) / (n - 1));
}

std::optional<double> standardDeviation(double n, double sum, double sumOfSquares)
{
    const std::optional<double> v = variance(n, sum, sumOfSquares);
    if (!v)
        return std::nullopt;
    return std::sqrt(*v);
}

std::optional<double> correlation(double n, double sx, double sxx, double sy, double syy,
                                  double sxy)
{
    if (n < 2)
        return std::nullopt;
    // These are n times the variances; the factor cancels in r, so it is never divided out.
    const double varX = sxx - sx * sx / n;
    const double varY = syy - sy * sy / n;
    if (!varies(varX, sxx) || !varies(varY, syy))
        return std::nullopt;
    const double r = (sxy - sx * sy / n) / std::sqrt(varX * varY);
    return std::clamp(r, -1.0, 1.0);
}

std::optional<double> restCorrelation(double n, double sx, double sxx, double st, double stt,
                                      double sxt)
{
    // The rest r = t - x: Σr = Σt - Σx, Σr² = Σt² - 2Σxt + Σx², Σxr = Σxt - Σx².
    return correlation(n, sx, sxx, st - sx, stt - 2 * sxt + sxx, sxt - sxx);
}

std::optional<double> cronbachAlpha(int k, double sumOfQuestionVariances, double totalVariance)
{
    if (k < 2 || totalVariance <= 0)
        return std::nullopt;
    return double(k) / (k - 1) * (1 - sumOfQuestionVariances / totalVariance);
}

std::optional<double> measurementError(std::optional<double> totalSd, std::optional<double> alpha)
{
    if (!totalSd || !alpha)
        return std::nullopt;
    return *totalSd * std::sqrt(std::max(0.0, 1 - *alpha));
}

int groupSize(int attempts)
{
    return std::max(1, int(std::lround(0.27 * attempts)));
}

namespace {

// The group of `size` attempts taken from the end `upper` chooses.
std::optional<Group> groupOf(const QVector<double>& sorted, bool upper)
{
    const int n = int(sorted.size());
    if (n < 2)
        return std::nullopt;
    Group group;
    const int size = groupSize(n);
    group.size = size;
    // With ten totals 1, 2, 3, 4, 5, 6, 8, 8, 8, 9 the size is 3 and the upper cut is 8.
    group.cut = upper ? sorted.at(n - size) : sorted.at(size - 1);
    int beyond = 0;
    int at = 0;
    for (double t : sorted) {
        if (std::abs(t - group.cut) <= kSameTotal)
            ++at;
        else if (upper ? t > group.cut : t < group.cut)
            ++beyond;
    }
    // In that example one total lies beyond the cut and three on it, so each gets (3 - 1) / 3 of a
    // place. The cut is itself one of the totals, so the divisor is at least 1.
    group.weightAtCut = double(size - beyond) / at;
    return group;
}

} // namespace

std::optional<Group> upperGroup(const QVector<double>& sortedTotals)
{
    return groupOf(sortedTotals, true);
}

std::optional<Group> lowerGroup(const QVector<double>& sortedTotals)
{
    return groupOf(sortedTotals, false);
}

std::optional<double> weightedMean(double weightedSum, double weights)
{
    if (weights <= 0)
        return std::nullopt;
    return weightedSum / weights;
}

Bins binsFor(double lowest, double highest)
{
    Bins bins;
    const double range = highest - lowest;
    if (!(range > 0)) {
        bins.start = std::floor(lowest);
        return bins;
    }
    // From 37 to 92 the raw width is 5.5 and the power 1; steps 1, 2 and 5 are too narrow, so the
    // width stays 10. The bins then start at 30 and number 7.
    const double raw = range / 10;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    double width = 10 * power;
    for (double step : {1.0, 2.0, 5.0}) {
        if (step * power >= raw - 1e-12) {
            width = step * power;
            break;
        }
    }
    bins.width = std::max(1.0, width);
    bins.start = std::floor(lowest / bins.width) * bins.width;
    // The 1e-9 stops rounding from adding an empty bin when the range ends exactly on a bin's
    // edge.
    bins.count = std::max(1, int(std::ceil((highest - bins.start) / bins.width - 1e-9)));
    return bins;
}

int binOf(const Bins& bins, double total)
{
    const int bin = int(std::floor((total - bins.start) / bins.width));
    return std::clamp(bin, 0, bins.count - 1);
}

} // namespace AnalysisMath
