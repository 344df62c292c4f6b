#pragma once

#include <QByteArray>
#include <QString>

#include <array>

// The paper the exam-client benchmarks sit: questions whose texts are RTF
// documents with a large picture each, as teachers paste screenshots and
// scanned figures into questions, and the students who sit it.
namespace DeskBenchPaper {

// A PNG of noise of about `bytes` bytes (noise does not compress, so the
// size is what a photograph of that size would take); each seed differs.
QByteArray noisePng(int seed, int bytes = 200 * 1024);

// A question text: a line of Chinese text and the picture under it, written
// by the RTF writer the question editor saves with. Needs a QGuiApplication.
QByteArray questionRtf(int number, const QByteArray& png);

// Adds the paper and its questions to the database of SharedConnection:
// every tenth question an open one ("问答题"), the others single-choice
// questions with four offered choices, one membership row each, in one
// transaction; each question's picture takes about `pictureBytes`. Gives
// the average size of a question text in bytes.
qint64 addPaper(const QString& paper, int questions, double minutes, int pictureBytes = 200 * 1024);

// Adds students 0 .. count-1.
void addStudents(int count);
QString studentNumber(int n);

// The answer student n gives to question k (0-based) of the load run: a
// pattern of ticks and a line of text that both depend on n and k, so that
// every answer can be checked afterwards.
struct Answer
{
    std::array<int, 6> ticks{};
    QString text;
};
Answer answerOf(int student, int question);

} // namespace DeskBenchPaper
