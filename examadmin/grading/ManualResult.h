#pragma once

#include "common/db/Recordset.h"

#include <QDate>
#include <QString>
#include <QStringList>

// A result of an exam held on paper, as the teacher types it.
struct ManualResultInput
{
    QString studentid;
    QString shitimiaoshu; // the exam's name
    QString kaoshikemu;
    QString kaoshijibie;
    QString kaoshileixing;
    QString kaoshifaqidanwei;
    QString kaoshizhixingdanwei;
    QDate kaoshishijian;
    QString kaoshichengji;        // as typed: its leading number is stored
    QString kaoshichengjipaiming; // as typed: its leading number is stored
    QString kaoshishuoming;
    QString kaoshirennianji;
    QString kaoshirenbanji;
};

// The rules of typing in results of exams held on paper: the row written,
// the units added to the unit list, the subject guessed from the exam name.
namespace ManualResult {

// The subject list's entry to select for an exam name: the last entry (in
// list order) that occurs in the name, or `current` when none does.
int subjectFor(const QString& examName, const QStringList& subjects, int current);

// The grade and class of a student number: the student row's, found by the
// number with blanks trimmed; both empty when there is no such student.
struct GradeAndClass
{
    QString name;
    QString nianji;
    QString banji;
    bool found = false;
};
GradeAndClass lookUpStudent(const QString& studentid);

// Adds the result as a new row of `list` and the units it names that the
// unit list lacks, in one transaction. A unit is looked up by its name with
// blanks trimmed and added as typed; an empty name adds nothing.
void save(Recordset& list, const ManualResultInput& input);

} // namespace ManualResult
