#pragma once

#include <QSqlDatabase>
#include <QString>

// On the server, what an exam machine may do, as functions of the database
// owned by the teachers' role: the exam machines connect as a role of their
// own that may run these functions and nothing else (ExamRole). Each
// function checks what its caller gives: an attempt's functions take the
// attempt's token, a random text the start hands to the one machine that
// sits it and the database keeps only as a hash.
//
//   zelbrin_exam_version()              the schema's version
//   zelbrin_exam_setting(name)          a setting an exam machine reads (full screen)
//   zelbrin_exam_student(number)        the student's number, name, grade, class
//   zelbrin_exam_paper(number)          the paper's header and its number of questions
//   zelbrin_exam_question(id)           a paper's question, without what is right
//   zelbrin_exam_start(student, paper, machine, ids)
//                                       admits and starts (or takes up an attempt
//                                       a teacher allowed to go on): status, attempt,
//                                       token, start time, extra minutes, question
//   zelbrin_exam_answers(attempt, token)
//                                       the attempt's answer rows in the paper's
//                                       order, without what is right
//   zelbrin_exam_store(attempt, token, row, tick1..tick6, text)
//                                       stores one answer while not handed in
//   zelbrin_exam_follow(attempt, token, question, answered)
//                                       reports the machine alive (a null question
//                                       reports nothing): extra minutes, hand-in
//                                       time, total
//   zelbrin_exam_hand_in(attempt, token, answered)
//                                       scores and hands in once; the total
namespace ExamFunctions {

// Creates (or replaces) the functions and the table of tokens; the server only.
void create(const QSqlDatabase& db);

// The names of the functions an exam machine may run, with their argument
// types, as GRANT takes them.
QStringList signatures();

// The status texts of zelbrin_exam_start.
inline constexpr const char* kAdmitted = "admitted";
inline constexpr const char* kResumed = "resumed";
inline constexpr const char* kAlreadySat = "already_sat";
inline constexpr const char* kNoPaper = "no_paper";
inline constexpr const char* kNoStudent = "no_student";
inline constexpr const char* kNoQuestions = "no_questions";
// An id given was written already (by a machine that held the range before):
// nothing was written, and the start is tried again with new ids.
inline constexpr const char* kIdsTaken = "ids_taken";

} // namespace ExamFunctions
