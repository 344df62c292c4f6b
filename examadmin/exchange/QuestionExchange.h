#pragma once

#include "examadmin/questionbank/ShitiEditing.h"

#include <QDateTime>
#include <QList>
#include <QString>

class QIODevice;

// Questions of a paper going out to, and coming in from, the files other
// exam systems read and write: Moodle XML (pictures inside) and GIFT (plain
// text). A question travels as the editor's QuestionContent: type, RTF of
// the text and of the six choices, right and offered marks, marks, the
// reference answer of an open question and the knowledge point.
namespace QuestionExchange {

enum class Format { MoodleXml, Gift };

// Moodle XML for a name ending in .xml, GIFT otherwise.
Format formatOf(const QString& path);

// The largest picture a file may bring in (bytes once decoded); the base64
// text of a larger one is refused while it is read, without decoding it.
constexpr qint64 kPictureLimit = 10 * 1024 * 1024;
// The largest text a single element or question may have.
constexpr qint64 kTextLimit = 4 * 1024 * 1024;
// The marks a question gets when the file gives none (the editor's own
// starting value).
constexpr double kDefaultMarks = 5;

// A question of the file that will not be added, and why.
struct Refused
{
    int number = 0; // the question's place in the file, from 1
    QString title;  // its name or the beginning of its text
    QString reason;
};

// What reading a file found. With a problem (a broken file) nothing at all
// is to be added.
struct Preview
{
    QList<QuestionContent> accepted;
    QList<Refused> refused;
    QString problem;
};

// The paper's questions in position order, as the editor shows them; a
// membership row whose question was deleted from the bank is left out.
QList<QuestionContent> readPaper(const QString& paperId);

// The paper the questions go into: its id and what its questions copy.
struct Paper
{
    QString id;
    QString shitimiaoshu;
    QString nianji;
    QString kebie;
};

// Adds the questions at the end of the paper (positions 10 apart after its
// last one) as new bank questions with their membership rows, all in one
// transaction: on any failure DbError is thrown and nothing is written.
void addToPaper(const Paper& paper, QList<QuestionContent> questions, const QString& author,
                const QDateTime& now);

// What an export wrote.
struct Exported
{
    int questions = 0;
    int picturesLeftOut = 0; // GIFT carries no pictures
    QString problem;         // the file could not be written
};

Exported exportPaper(const QString& paperId, const QString& path, Format format);

// Reads a file and sorts its questions into those to add and those refused.
Preview readFile(const QString& path, Format format);

// Whether the type asks for choices ("单选题", "多选题").
bool isChoice(const QString& shitileixing);

// The choices a question shows: the offered ones and any right one.
QList<int> shownChoices(const QuestionContent& q);

// Marks as fractions of the question's total, in percent, the way the
// exchange formats weigh choices: what a right choice earns and what a
// wrong one costs (negative or 0).
struct Fractions
{
    double right = 100;
    double wrong = 0;
};
Fractions fractionsOf(const QuestionContent& q);

// Sets the question's marks from the total and the fractions read from a
// file: the average fraction of its right choices and of its penalised
// wrong ones.
void setMarks(QuestionContent& q, double total, double rightFraction, double wrongFraction);

// A short title for a question: its first line, at most 40 characters.
QString titleOf(const QByteArray& rtf);

} // namespace QuestionExchange
