#pragma once

#include "examdesk/ExamAnswer.h"

#include <QMap>
#include <QString>

#include <optional>

// The answers of one attempt that this machine holds and the database does
// not hold yet: each answer the database could not take is written to a
// file on the machine's disk (flushed to it) and let go of once the
// database holds it. A machine that loses its server, or is switched off
// while the server is away, still has every answer typed. The file
// survives the program; a resume of the attempt on the same machine reads
// it back and stores what it holds.
//
// The files live in a folder only the user may enter (the exam program
// sets it: "kept-answers" in the user's data folder), one per attempt,
// named by the attempt's id. Without a folder, answers are kept in memory.
class KeptAnswers
{
public:
    static void setFolder(const QString& folder);

    // Reads what an earlier run on this machine kept for the attempt.
    void open(const QString& attemptId);

    bool isEmpty() const { return m_answers.isEmpty(); }
    const QMap<QString, ExamAnswer>& answers() const { return m_answers; }
    std::optional<ExamAnswer> answerOf(const QString& rowId) const;

    // Keeps the answer of an answer row on disk. False when the disk
    // refused (full, not writable): the answer is then held in memory only,
    // and the reason goes to the program's log.
    bool keep(const QString& rowId, const ExamAnswer& answer);
    // The database now holds that answer of the row: it is let go of,
    // unless the row was given another answer since.
    void stored(const QString& rowId, const ExamAnswer& answer);

    // The folder (empty when none is set) and the file of an attempt.
    static QString folder();
    static QString fileOf(const QString& attemptId);

private:
    bool write();

    QString m_attemptId;
    QMap<QString, ExamAnswer> m_answers;
};
