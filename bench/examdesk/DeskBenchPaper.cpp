/*
 * Fills the shared database with a paper and students that come out the same on every run. For
 * each question addPaper draws a noise picture, sets it into an RTF text and hands that to
 * ExamFixture, all in one transaction. The answers and student numbers are worked out from their
 * arguments alone, so a later check can compute them again without keeping a list.
 */
#include "DeskBenchPaper.h"

#include "common/db/Database.h"
#include "common/rtf/RtfWriter.h"
#include "tests/examdesk/ExamFixture.h"

#include <QBuffer>
#include <QImage>
#include <QRandomGenerator>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QUrl>

#include <cmath>

namespace DeskBenchPaper {

// The default of 204,800 bytes gives a side of 261 pixels, and 261 * 261 * 3 is 204,363 bytes of
// colour.
QByteArray noisePng(int seed, int bytes)
{
    // A noise pixel costs its three colour bytes in a PNG.
    const int side = int(std::sqrt(double(bytes) / 3.0));
    QImage image(side, side, QImage::Format_RGB32);
    QRandomGenerator random(quint32(seed) + 1);
    for (int y = 0; y < side; ++y) {
        auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < side; ++x)
            line[x] = 0xff000000u | (random.generate() & 0x00ffffffu);
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

QByteArray questionRtf(int number, const QByteArray& png)
{
    QTextDocument doc;
    QTextCursor cursor(&doc);
    cursor.insertText(
        QStringLiteral("第%1题：下图所示的电路中，闭合开关后哪一盏灯会亮？").arg(number));
    cursor.insertBlock();
    const QImage image = QImage::fromData(png, "PNG");
    const QUrl name(QStringLiteral("picture%1.png").arg(number));
    doc.addResource(QTextDocument::ImageResource, name, image);
    QTextImageFormat format;
    // The name must equal the URL of the resource added above, or the document cannot find its
    // picture.
    format.setName(name.toString());
    format.setWidth(image.width());
    format.setHeight(image.height());
    cursor.insertImage(format);
    return RtfWriter::write(&doc);
}

qint64 addPaper(const QString& paper, int questions, double minutes, int pictureBytes)
{
    Db::Transaction transaction;
    ExamFixture::addPaper(paper, minutes);
    qint64 bytes = 0;
    for (int n = 1; n <= questions; ++n) {
        ExamFixture::Question q;
        if (n % 10 == 0) {
            q.type = QStringLiteral("问答题");
            q.offered = 0;
            q.correct = {0, 0, 0, 0, 0, 0};
            q.instructions = QStringLiteral("在下面写出答案");
        } else {
            q.correct = {0, 0, 0, 0, 0, 0};
            // The place goes round the four offered choices: question 7 gets index 3, question 8
            // index 0. Indexes 4 and 5 stay 0.
            q.correct[size_t(n % 4)] = 1;
        }
        q.text = questionRtf(n, noisePng(n, pictureBytes));
        bytes += q.text.size();
        ExamFixture::addQuestion(paper, n, q);
    }
    transaction.commit();
    return questions > 0 ? bytes / questions : 0;
}

QString studentNumber(int n)
{
    return QStringLiteral("2026%1").arg(n, 4, 10, QLatin1Char('0'));
}

void addStudents(int count)
{
    Db::Transaction transaction;
    for (int n = 0; n < count; ++n)
        ExamFixture::addStudent(studentNumber(n), QStringLiteral("学生%1").arg(n));
    transaction.commit();
}

Answer answerOf(int student, int question)
{
    Answer answer;
    // The remainder lies in 0 to 63, one bit for each tick. Student 0, question 0 gives 5, so
    // ticks 0 and 2 are set; student 1 gives 42, ticks 1, 3 and 5.
    const int pattern = (student * 37 + question * 11 + 5) % 64;
    for (int i = 0; i < 6; ++i)
        answer.ticks[size_t(i)] = (pattern >> i) & 1;
    answer.text = QStringLiteral("学生%1对第%2题的回答").arg(student).arg(question + 1);
    return answer;
}

} // namespace DeskBenchPaper
