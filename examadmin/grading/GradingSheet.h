#pragma once

#include "common/db/Recordset.h"

#include <QString>

// One handed-in exam as the grading window walks it: its answer rows in
// paper order (ascending paixu), the paper, the student and the result row.
// Scores are never recomputed here: the teacher's typed score replaces a
// question's stored one, and the exam's result is the plain sum of the
// stored question scores.
class GradingSheet
{
public:
    enum class Load { Ok, NoAnswers, NoPaper };

    // Opens the answer rows of the exam, its paper and its result row; the
    // student row when it still exists.
    Load load(const QString& kaoshiID, const QString& shitimuluid, const QString& studentId);

    Recordset& answers() { return *m_answers; }
    bool hasAnswers() const { return m_answers && m_answers->RecordCount() > 0; }
    // The paper row (found after a successful load).
    Recordset& paper() { return *m_paper; }
    // The student row; empty when the student was deleted since the exam.
    Recordset& student() { return *m_student; }
    bool hasStudent() const { return m_student && m_student->RecordCount() > 0; }

    // The question row of the current answer row; an empty set when the
    // question was deleted from the bank since the exam.
    RecordsetPtr openQuestion() const;

    // Stores the typed score (its leading number; 0 when it has none) as the
    // current question's score and writes the row at once. A row changed by
    // someone else since it was read throws DbError; nothing is overwritten.
    void SaveCurrentData(const QString& typedScore);

    // The sum of the stored question scores; a row without a score adds 0.
    double SumFenShu() const;

    // Ends the grading in one transaction: stores the typed score of the
    // question on screen, sums the scores and writes the total (and "是"
    // when markGraded) into the result row. Gives the total. When another
    // teacher changed a score or the result row of this exam since it was
    // read, throws DbError and nothing of this step is stored.
    double finish(const QString& typedScore, bool markGraded);

    // The message shown after finishing with that total.
    static QString finishedText(double total);

private:
    void checkScoresUnchanged() const;

    QString m_kaoshiID;
    RecordsetPtr m_answers;
    RecordsetPtr m_paper;
    RecordsetPtr m_student;
    RecordsetPtr m_result;
};
