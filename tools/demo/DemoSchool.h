#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>

// Makes the demo database of a school from its description
// (DemoDescription): the reference lists, teachers, students with photos,
// papers whose questions carry pictures, formulas and sounds, attempts
// sat through ExamAttempt as the exam client sits them (part of them graded),
// results entered by hand, comments and rewards.
namespace DemoSchool {

struct Outcome
{
    QString error; // empty when the database was made
    int students = 0;
    int papers = 0;
    int attempts = 0;
    int graded = 0;
    // A student who has not sat the first paper, and that paper's number:
    // what to type into the exam client to try it.
    QString freeStudent;
    QString freeStudentName;
    QString firstPaper;
};

// Makes a new database file at databasePath. Refuses, touching nothing there,
// when a file of that name exists. The file appears only when it is whole:
// it is made under another name and renamed at the end. Needs a
// QGuiApplication (for drawing) and no open shared connection.
//
// The description's calendar is laid on `today`: every day it names moves
// by as many days as put its last exam on `today`, so the results of that
// exam are today's results.
Outcome make(const QByteArray& description, const QString& databasePath,
             const QDate& today = QDate::currentDate());

} // namespace DemoSchool
