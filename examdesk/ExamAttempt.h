#pragma once

#include "common/db/Recordset.h"
#include "examdesk/ExamAnswer.h"
#include "examdesk/KeptAnswers.h"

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
    using Answer = ExamAnswer;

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
    // and student() hold the rows found. An attempt at the paper blocks the
    // student, unless it was not handed in and a teacher allowed it to go
    // on: then the student is admitted to that attempt (isResume()).
    Admission admit(const QString& studentNumber, const QString& paperNumber);
    bool isResume() const { return !m_resumeId.isEmpty(); }

    Recordset& paper() const { return *m_paper; }
    Recordset& student() const { return *m_student; }

    // Writes the result row and one answer row per question of the paper, in
    // one transaction, and opens the answer rows in the paper's order on the
    // first question. A second machine that admitted the same student at
    // the same moment meets the database's key on student and paper: it
    // gets AlreadySat and writes nothing.
    // An attempt allowed to go on is taken up instead: the teacher's
    // permission is used (and recorded) in one transaction with marking the
    // attempt as this machine's, and its answer rows are read back in the
    // paper's order; nothing else is written. A permission that another
    // machine used first gives AlreadySat.
    Admission start(const QDateTime& now);

    QString attemptId() const { return m_attemptId; }
    // When the attempt began (the first start's time, also after a resume)
    // and the minutes a teacher added to it.
    QDateTime startedAt() const { return m_startedAt; }
    double extraMinutes() const { return m_extraMinutes; }

    // One look at the attempt's row, made by every tick of the clock: the
    // minutes added since, and whether a teacher ended the attempt. Every
    // `reportEvery` the machine also reports that it is alive, on which
    // question it stands and how many questions hold an answer (unless
    // `report` is false: once time is up there is nothing new to tell).
    // False when the attempt was handed in elsewhere.
    static constexpr int reportEverySeconds = 15;
    bool followRoom(const QDateTime& now, bool reportNow = true);
    // The number of answer rows holding a tick or a written answer.
    int answeredCount() const;

    // The name the room monitor shows for this machine.
    static QString machineName();
    Recordset& AnswerRows() const { return *m_answers; }
    int questionCount() const { return m_answers ? m_answers->RecordCount() : 0; }

    // The stored answer of the current answer row: the one this machine
    // keeps, when the database does not hold it yet, else the row's.
    Answer storedAnswer() const;

    // SaveCurrentData: writes the answer on screen into the current answer
    // row. When the database refuses it, the answer is kept on this
    // machine's disk (the DbError goes to the caller) and the row keeps its
    // old answer in memory; an earlier kept answer of the row is let go of
    // once the database holds a new one.
    void SaveCurrentData(const Answer& onScreen);

    // While the database cannot be reached: keeps the answer on screen on
    // this machine only, when it differs from the stored one.
    void keep(const Answer& onScreen);
    // Stores every answer this machine keeps into its row; each one is let
    // go of as the database takes it. Throws DbError while the database
    // still cannot be reached, keeping the rest.
    void storeKept();
    bool hasKept() const { return !m_kept.isEmpty(); }

    // Writes the answer on screen only when it differs from what the current
    // row holds: the clock's safety copy of work in progress.
    bool saveIfChanged(const Answer& onScreen);

    // Scores every answer row by the choice rule, writes each row's score and
    // gives the total (the rule itself is shared with the exam room's end of
    // an attempt).
    double SumFenShu();

    // The score of one answer row by the choice rule. A Null flag or tick
    // neither earns nor costs; a Null score per choice or deduction counts 0.
    static double score(const std::array<QVariant, 6>& correct,
                        const std::array<QVariant, 6>& ticks, const QVariant& perChoice,
                        const QVariant& deduction);

    // Stores the answer on screen and every answer kept on this machine,
    // scores the attempt and writes the total and the hand-in time into the
    // result row, all in one transaction; runs once, later calls give the
    // same total without writing. When the database cannot be reached the
    // DbError goes to the caller and every answer stays kept.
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
        int text = -1;
        int id = -1;
    };

    bool hasSat() const;
    QString currentRowId() const;
    // The hand-in's one transaction.
    double handInTransaction(const Answer& onScreen);
    // Writes the answer into the current row; a write the database refuses
    // leaves the row as it was.
    void writeCurrent(const Answer& answer);
    // Writes each answer into its row, coming back to the current row.
    void writeRows(const QMap<QString, Answer>& answers);
    Admission writeStart(const QDateTime& now);
    Admission resume(const QDateTime& now);
    void report(const QDateTime& now);

    QString m_studentNumber;
    QString m_paperNumber;
    RecordsetPtr m_paper;
    RecordsetPtr m_student;
    RecordsetPtr m_members; // the paper's questions, in its order
    RecordsetPtr m_result;  // the attempt's result row, written by id
    RecordsetPtr m_answers;
    AnswerColumns m_columns;
    KeptAnswers m_kept;
    QString m_attemptId;
    QString m_resumeId; // the attempt a teacher allowed to go on
    QDateTime m_startedAt;
    QDateTime m_reportedAt;
    double m_extraMinutes = 0;
    bool m_handedIn = false;
    double m_total = 0;
};
