#pragma once

// Papers and handed-in attempts with chosen scores and ticks, for the tests
// of the paper analysis: the question rows and paper rows as the editor
// writes them, the result and answer rows as the exam client and grading
// leave them.
#include "GradingFixture.h"
#include "examdesk/ExamFixture.h"

#include "common/db/Database.h"
#include "examadmin/grading/ResultsQuery.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace AnalysisFixture {

// A question of the paper: its type, full score and right choices.
inline ExamFixture::Question question(const QString& type, double fullScore,
                                      const QList<int>& right = {}, int offered = 4)
{
    ExamFixture::Question q;
    q.type = type;
    q.fullScore = fullScore;
    q.offered = offered;
    for (int i = 0; i < 6; ++i)
        q.correct[i] = right.contains(i + 1) ? 1 : 0;
    return q;
}

struct Paper
{
    QString id;
    QList<ExamFixture::Question> questions;
    QStringList questionIds;
};

inline Paper addPaper(const QString& id, const QList<ExamFixture::Question>& questions)
{
    ExamFixture::addPaper(id);
    Paper paper{id, questions, {}};
    for (int i = 0; i < questions.size(); ++i)
        paper.questionIds << ExamFixture::addQuestion(id, i + 1, questions.at(i));
    return paper;
}

// One student's attempt: a score and the ticked choices (1..6) per question.
struct Sitting
{
    QString id;
    QString banji = QStringLiteral("1班");
    QList<double> scores;
    QList<QList<int>> ticks; // may be shorter than scores: no ticks
    QString graded = QStringLiteral("是");
    std::optional<double> result; // default: the sum of the scores
};

inline Sitting sitting(const QString& id, const QString& banji, const QList<double>& scores,
                       const QList<QList<int>>& ticks = {},
                       const QString& graded = QStringLiteral("是"),
                       std::optional<double> result = std::nullopt)
{
    Sitting s;
    s.id = id;
    s.banji = banji;
    s.scores = scores;
    s.ticks = ticks;
    s.graded = graded;
    s.result = result;
    return s;
}

inline void addSitting(const Paper& paper, const Sitting& s)
{
    const QString student = QStringLiteral("s-") + s.id;
    GradingFixture::addStudent(student, QStringLiteral("学生") + s.id, QStringLiteral("初二"),
                               s.banji);
    double sum = 0;
    for (double score : s.scores)
        sum += score;
    GradingFixture::Result r;
    r.id = s.id;
    r.studentid = student;
    r.shitimuluid = paper.id;
    r.banji = s.banji;
    r.score = s.result.value_or(sum);
    r.graded = s.graded;
    GradingFixture::addResult(r);
    for (int q = 0; q < s.scores.size(); ++q) {
        const ExamFixture::Question& question = paper.questions.at(q);
        QVariantList values{QString(s.id + QStringLiteral("-") + QString::number(q + 1)),
                            s.id,
                            student,
                            paper.id,
                            paper.questionIds.at(q),
                            (q + 1) * 10.0,
                            question.perChoice,
                            question.deduction,
                            s.scores.at(q)};
        for (const QVariant& flag : question.correct)
            values << flag;
        const QList<int> ticked = q < s.ticks.size() ? s.ticks.at(q) : QList<int>{};
        for (int i = 1; i <= 6; ++i)
            values << (ticked.contains(i) ? 1 : 0);
        Db::exec(QStringLiteral("insert into kaoshijilu (id, kaoshiID, studentid, shitimuluid, "
                                "shitiid, paixu, meigexuanzedefen, meigecuowujianfen, zongdefen, "
                                "shifouzhengque1, shifouzhengque2, shifouzhengque3, "
                                "shifouzhengque4, shifouzhengque5, shifouzhengque6, xuanze1, "
                                "xuanze2, xuanze3, xuanze4, xuanze5, xuanze6, wendatidaan) "
                                "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                                "?, ?, ?, '')"),
                 values);
    }
}

// Every result in the database, as the results window lists them with no
// filter but its join to the students.
inline ResultsFilters everyResult()
{
    ResultsFilters f;
    f.riqiOn = false;
    f.kaoshimiaoshuOn = false;
    return f;
}

} // namespace AnalysisFixture
