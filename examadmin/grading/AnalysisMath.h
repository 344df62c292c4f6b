#pragma once

#include <QVector>

#include <optional>

// The arithmetic of the paper analysis, on plain numbers: the figures of a
// list of totals, the upper and lower groups, and the formulas that turn the
// sums over the answer rows into a question's figures. A figure that cannot
// be had from the numbers (a spread of one attempt, a correlation with a
// question everyone scored alike) is std::nullopt, shown as "—".
namespace AnalysisMath {

// Two totals closer than this are the same total: sums of typed scores
// added in another order may differ in their last bits.
constexpr double kSameTotal = 1e-7;

double mean(const QVector<double>& values);
// The middle value of the sorted values (the mean of the two middle ones).
double median(const QVector<double>& sorted);
// The quantile q (0..1) of the sorted values, interpolated between the two
// neighbouring values (as a spreadsheet's QUARTILE.INC).
double quantile(const QVector<double>& sorted, double q);
// The standard deviation with n - 1 in the divisor; none for fewer than two.
std::optional<double> standardDeviation(const QVector<double>& values);

// The same from sums: n values, their sum and the sum of their squares.
std::optional<double> standardDeviation(double n, double sum, double sumOfSquares);
// The sample variance from sums; none for fewer than two values.
std::optional<double> variance(double n, double sum, double sumOfSquares);

// Pearson's correlation of x with y from the sums over n pairs; none when
// either varies not at all.
std::optional<double> correlation(double n, double sx, double sxx, double sy, double syy,
                                  double sxy);

// The correlation of a question's score x with the total of the other
// questions (t - x), from the sums over the attempts: n, Σx, Σx², Σt, Σt²
// and Σx·t.
std::optional<double> restCorrelation(double n, double sx, double sxx, double st, double stt,
                                      double sxt);

// Cronbach's alpha of k questions: k/(k-1) · (1 - Σ question variances /
// variance of the totals); none for one question or totals that do not vary.
std::optional<double> cronbachAlpha(int k, double sumOfQuestionVariances, double totalVariance);

// The standard error of measurement: the totals' spread times √(1 - alpha).
std::optional<double> measurementError(std::optional<double> totalSd, std::optional<double> alpha);

// One of the two 27% groups of the attempts ranked by total. The group
// holds `size` attempts: every attempt whose total lies beyond `cut` and,
// when several attempts share the total at the cut, each of those with the
// same share `weightAtCut` of the places left, so that no tie is broken by
// chance.
struct Group
{
    double size = 0;
    double cut = 0;
    double weightAtCut = 1;
};

// The number of attempts in each group: 27% of them, rounded, at least one.
int groupSize(int attempts);
// The upper group (highest totals) or the lower group of the sorted totals;
// none for fewer than two attempts.
std::optional<Group> upperGroup(const QVector<double>& sortedTotals);
std::optional<Group> lowerGroup(const QVector<double>& sortedTotals);

// A question's mean score within a group: the sum of its scores, each
// weighed by its attempt's share of the group, over the sum of the shares;
// none when the group holds none of them.
std::optional<double> weightedMean(double weightedSum, double weights);

// The bins of a histogram of totals: `count` bins of `width` from `start`.
struct Bins
{
    double start = 0;
    double width = 1;
    int count = 1;
};
// About ten bins of a round width (1, 2 or 5 times a power of ten) from
// `lowest` to `highest`.
Bins binsFor(double lowest, double highest);
// The bin a total falls in; the upper end of the last bin belongs to it.
int binOf(const Bins& bins, double total);

} // namespace AnalysisMath
