#pragma once

#include "examadmin/grading/AnalysisMath.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>

#include <array>
#include <optional>

// How each question of a paper worked, over the handed-in attempts of a
// set of results. The answer rows of those attempts are read once, one row
// at a time (the same statement on the embedded file and on the server),
// and kept in a compact form: an attempt's total is known only after all
// its rows, and each question's sums weigh its scores by the totals. A
// year's million rows take a few tens of megabytes.
//
// An attempt the exam machine never handed in still holds the result 0,
// is not marked graded, and its questions hold the full scores it began
// with, which do not add up to 0; such attempts are left out and counted
// apart, as are results entered by hand (no paper). A question score that
// is empty counts as 0, as in the attempt's total.
namespace PaperAnalysis {

// Questions whose figures look doubtful.
constexpr double kLowDiscrimination = 0.2; // below: tells stronger students from weaker ones badly
constexpr double kTooHard = 0.1;           // facility at or below
constexpr double kTooEasy = 0.9;           // facility at or above

struct Question
{
    QString shitiid;
    double paixu = 0;
    QString type;                    // shitileixing; empty when the question is gone from the bank
    std::optional<double> fullMarks; // the paper's full score (the bank's when no longer in it)
    int attempts = 0;
    double mean = 0;
    std::optional<double> sd;
    std::optional<double> facility;       // mean / full marks
    std::optional<double> discrimination; // correlation with the total of the other questions
    std::optional<double> upperLower;     // (upper 27% mean - lower 27% mean) / full marks

    bool isChoice() const;
    // For choice questions: which choices the question offers, which are
    // right (in the paper, or in the bank for a question no longer in the
    // paper), how many attempts ticked each, and how many ticked none.
    std::array<bool, 6> offered{};
    std::array<bool, 6> correct{};
    std::array<int, 6> chosen{};
    int unanswered = 0;
    // A wrong choice ticked by more attempts than one of the right ones.
    bool drawsMoreThanRight(int choice) const;

    // What looks doubtful about the question, as the table shows it
    // ("负区分度", "区分度低", "太难", "太易"); empty when nothing does.
    QStringList doubts() const;
};

struct ClassFigures
{
    QString banji;
    int attempts = 0;
    double mean = 0;
    std::optional<double> sd;
    double lowest = 0;
    double lowerQuartile = 0;
    double median = 0;
    double upperQuartile = 0;
    double highest = 0;
};

struct Result
{
    QString paper;
    int attempts = 0;    // handed in, analysed
    int ungraded = 0;    // of those, not yet marked graded
    int notHandedIn = 0; // attempts at the paper left out
    int handEntered = 0; // results entered by hand, left out
    double fullMarks = 0;
    double mean = 0;
    double median = 0;
    std::optional<double> sd;
    double highest = 0;
    double lowest = 0;
    std::optional<double> alpha;
    bool kr20 = false; // every question is scored right or wrong: alpha is KR-20
    std::optional<double> sem;

    QVector<double> totals; // sorted, one per analysed attempt
    QVector<Question> questions;
    QVector<ClassFigures> classes; // by class name
    AnalysisMath::Bins bins;
    QVector<int> histogram; // attempts per bin
};

// The analysis of the paper over the results that the statement `results`
// selects with its bound values; it must give the columns id, shitimuluid,
// kaoshirenbanji, kaoshichengji and shifoupingjuan of kaoshichengji (the
// results window's list with its filters). Throws DbError.
Result analyse(const QString& paper, const QString& results, const QVariantList& values);

// The label of a choice ("选择1" .. "选择6") and the caption of alpha.
QString choiceLabel(int choice);
QString alphaCaption(const Result& result);

} // namespace PaperAnalysis
