#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>

// The description of a demo school (tools/demo/school.txt), read into plain
// values. The text has sections "[name]" of lines "key = value", the parts of
// a value separated by "|"; blank lines and lines starting with "#" do not
// count. Students are numbered from 1 in the order the description makes them.
namespace DemoDescription {

struct Teacher
{
    QString loginName, name, sex, certificate, rights;
};

struct ClassGroup
{
    QString grade, className;
    int count = 0;
};

// A written answer a demo student may give to an open question, and the score
// a teacher gives it when grading.
struct SampleAnswer
{
    double score = 0;
    QString text;
};

struct Question
{
    QString type; // "单选题", "多选题", "问答题", "填空题"
    double perChoice = 0, deduction = 0, fullScore = 0;
    QString text;
    QStringList choices;
    std::array<int, 6> correct{};
    QString picture;  // name of a drawn figure, or empty
    QString formula;  // a formula shown as a picture, or empty
    QList<int> tones; // the sound: tones in Hz, one after another; empty: none
    QString answer;   // reference answer of an open question
    QList<SampleAnswer> sampleAnswers;
    QString knowledgePoint;
    bool isChoice() const;
};

struct Paper
{
    QString description, grade, subject, examType, level, organiser, executor, author;
    std::array<double, 4> marks{}; // full, pass, good, excellent
    double minutes = 0;
    QDateTime date;
    QString takersGrade; // the first `takers` students of this grade sit it
    int takers = 0;
    int graded = 0; // of the takers, the first ones are graded
    QList<Question> questions;
    int line = 0; // where the paper's section starts
};

struct HandResult
{
    int student = 0;
    QString description, subject, level, examType, organiser, executor;
    double rank = 0, score = 0;
    QDate date;
    QString remark;
    int line = 0;
};

struct Comment
{
    int student = 0;
    QDate date;
    QString text;
    int line = 0;
};

struct Reward
{
    int student = 0;
    QString name, unit, level;
    QDate date;
    QString remark;
    int line = 0;
};

struct School
{
    QString name;
    QStringList grades, classes, subjects, majors, units, places;
    QList<Teacher> teachers;
    QList<ClassGroup> classGroups;
    QStringList surnames, givenNames, ethnicities, statuses;
    int photos = 0; // the first students with a photo
    QList<Paper> papers;
    QList<HandResult> results;
    QList<Comment> comments;
    QList<Reward> rewards;

    int studentCount() const;
};

// Reads a description; on a fault gives an empty School and sets *error to a
// text naming the line.
School parse(const QByteArray& text, QString* error);

} // namespace DemoDescription
