#pragma once

#include "common/db/Recordset.h"

#include <QDateTime>
#include <QString>

#include <array>

// One student taking one paper: the admission checks, the rows written when
// the attempt starts, storing the answer on screen, the scoring and the
// hand-in. The exam window drives it; tests drive it without a window.
class ExamAttempt
{
public:
    enum class Admission {
        Admitted,
        AlreadySat,   // a result row for this student and paper exists
        PaperDeleted, // no paper with this number
        NoStudent,    // no student with this number
        NoQuestions,  // the paper holds no question
    };

    // The answer on screen: the six ticks (1 ticked, 0 not) and the written answer.
    struct Answer
    {
        std::array<int, 6> ticks{};
        QString text;
        bool operator==(const Answer& other) const
        {
            return ticks == other.ticks && text == other.text;
        }
        bool operator!=(const Answer& other) const { return !(*this == other); }
    };

    // The refusal texts the exam window shows.
    static QString messageFor(Admission admission);

    // Readies the database connection for an exam's first minute, when a
    // whole room starts at once: the statements of the admission and of
    // showing a question are prepared and the server has looked up their
    // tables before anyone signs in. Reads rows that cannot exist; a
    // failure is left for the admission to meet and report.
    static void prepareConnection();

    // The question of an answer row, every column read at once, as the
    // exam window shows it.
    static RecordsetPtr openQuestion(const QVariant& questionId);

    // The checks, in their order; nothing is written. After Admitted, paper()
    // and student() hold the rows found.
    Admission admit(const QString& studentNumber, const QString& paperNumber);

    Recordset& paper() const { return *m_paper; }
    Recordset& student() const { return *m_student; }

    // Writes the result row and one answer row per question of the paper, in
    // one transaction, and opens the answer rows in the paper's order on the
    // first question. A second machine that admitted the same student at
    // the same moment meets the database's key on student and paper: it
    // gets AlreadySat and writes nothing.
    Admission start(const QDateTime& now);

    QString attemptId() const { return m_attemptId; }
    Recordset& AnswerRows() const { return *m_answers; }
    int questionCount() const { return m_answers ? m_answers->RecordCount() : 0; }

    // The stored answer of the current answer row.
    Answer storedAnswer() const;

    // SaveCurrentData: writes the answer on screen into the current answer row.
    void SaveCurrentData(const Answer& onScreen);

    // Writes the answer on screen only when it differs from what the current
    // row holds: the clock's safety copy of work in progress.
    bool saveIfChanged(const Answer& onScreen);

    // Scores every answer row by the choice rule, writes each row's score and
    // gives the total.
    double SumFenShu();

    // The score of one answer row by the choice rule. A Null flag or tick
    // neither earns nor costs; a Null score per choice or deduction counts 0.
    static double score(const std::array<QVariant, 6>& correct,
                        const std::array<QVariant, 6>& ticks, const QVariant& perChoice,
                        const QVariant& deduction);

    // Stores the answer on screen, scores the attempt and writes the total
    // into the result row, all in one transaction; runs once, later calls
    // give the same total without writing.
    double handIn(const Answer& onScreen);
    bool isHandedIn() const { return m_handedIn; }

    // The line of the result window.
    static QString resultText(double total);

private:
    // The answer rows' columns by index, found once per attempt.
    struct AnswerColumns
    {
        AnswerColumns() = default;
        explicit AnswerColumns(const Recordset& rows);
        std::array<int, 6> ticks{};
        std::array<int, 6> flags{};
        int text = -1;
        int score = -1;
        int perChoice = -1;
        int deduction = -1;
    };

    bool hasSat() const;
    Admission writeStart(const QDateTime& now);

    QString m_studentNumber;
    QString m_paperNumber;
    RecordsetPtr m_paper;
    RecordsetPtr m_student;
    RecordsetPtr m_members; // the paper's questions, in its order
    RecordsetPtr m_result;  // the attempt's result row, written by id
    RecordsetPtr m_answers;
    AnswerColumns m_columns;
    QString m_attemptId;
    bool m_handedIn = false;
    double m_total = 0;
};
