// The document of a 100-question paper whose questions each hold a 200 KB
// picture: the time to build it and write the .odt, beside the time
// LibreOffice takes to convert the same file to PDF in the same run (the
// word processor's own cost as the yardstick).
#include "bench/BenchFigures.h"
#include "common/db/Database.h"
#include "common/rtf/RtfImage.h"
#include "common/rtf/RtfWriter.h"
#include "examadmin/grading/ShijuanDocument.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using BenchFigures::median;

constexpr int Questions = 100;
constexpr int PictureBytes = 200 * 1024;

// A JPEG photo-like picture (noise compresses little) of at least 200 KB.
QByteArray picture()
{
    QRandomGenerator random(4711);
    // Widens the picture by 20 pixels a turn, from 280 x 210 to 300 x 225 and on, until the JPEG
    // reaches 204,800 bytes.
    for (int side = 280;; side += 20) {
        QImage image(side, side * 3 / 4, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                line[x] = qRgb(int(random.bounded(256)), (x + y) % 256, int(random.bounded(256)));
        }
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG", 90);
        if (buffer.size() >= PictureBytes)
            return buffer.data();
    }
}

// Builds the RTF of question n: one line of text followed by the picture. addImage gets the
// decoded image together with the JPEG bytes it came from.
QByteArray questionRtf(int n, const QByteArray& jpeg)
{
    QTextDocument doc;
    QTextCursor cursor(&doc);
    cursor.insertText(QStringLiteral("第%1题：根据下图回答问题。").arg(n));
    const QImage shown = QImage::fromData(jpeg);
    cursor.insertImage(RtfImage::addImage(&doc, shown, {}, jpeg, RtfImage::Jpeg));
    return RtfWriter::write(&doc);
}

QByteArray choiceRtf(const QString& text)
{
    QTextDocument doc;
    doc.setPlainText(text);
    return RtfWriter::write(&doc);
}

// Stores one paper with its 100 questions. The picture is made once and shared, so the questions
// differ in number and id but are built from the same bytes.
void fillPaper(const QString& paper)
{
    const QByteArray jpeg = picture();
    std::printf("picture: %lld bytes\n", qlonglong(jpeg.size()));
    // All 201 inserts run between here and the commit: one for the paper and two for each
    // question.
    Db::Transaction transaction;
    Db::exec(QStringLiteral("insert into shitimulu (id, shitimiaoshu) values (?, ?)"),
             {paper, QStringLiteral("百题试卷")});
    for (int n = 1; n <= Questions; ++n) {
        // Padded to four digits, so 7 becomes q0007 and its row in shijuan mq0007; as text the ids
        // then sort like the numbers.
        const QString id = QStringLiteral("q%1").arg(n, 4, 10, QLatin1Char('0'));
        Db::exec(QStringLiteral("insert into shiti (id, shitileixing, timushuoming, shitineirong, "
                                "shitixuanze1, shitixuanze2, shitixuanze3, shitixuanze4) "
                                "values (?, ?, ?, ?, ?, ?, ?, ?)"),
                 {id, QStringLiteral("单选题"), QStringLiteral("选出正确答案"),
                  questionRtf(n, jpeg), choiceRtf(QStringLiteral("A．甲")),
                  choiceRtf(QStringLiteral("B．乙")), choiceRtf(QStringLiteral("C．丙")),
                  choiceRtf(QStringLiteral("D．丁"))});
        Db::exec(QStringLiteral("insert into shijuan (id, shitimuluid, shitiid, paixu) "
                                "values (?, ?, ?, ?)"),
                 QVariantList{QString(QStringLiteral("m") + id), paper, id, n * 10.0});
    }
    transaction.commit();
}

} // namespace

int main(int argc, char** argv)
{
    // QTextDocument works with fonts, which need the application object to exist first.
    QApplication app(argc, argv);
    // Holds the database, the .odt files and the PDF, and is removed with its contents when main
    // returns, early returns included.
    QTemporaryDir dir;
    const QString reason = Db::openShared(dir.filePath(QStringLiteral("exam.mdb")));
    if (!reason.isEmpty()) {
        std::fprintf(stderr, "cannot open the database: %s\n", qPrintable(reason));
        return 1;
    }
    const QString paper = QStringLiteral("202612130100");
    fillPaper(paper);

    // Building and writing, five times.
    std::vector<double> build, write;
    QString last;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer timer;
        timer.start();
        // A fresh document for each run, destroyed after both times are taken, so neither includes
        // freeing it.
        QTextDocument doc;
        // The result is compared with 100 so that an incomplete document stops the benchmark
        // instead of yielding a time that is too good.
        if (ShijuanDocument::build(&doc, paper, QStringLiteral("百题试卷"),
                                   ShijuanDocument::defaultInstructions()) != Questions) {
            std::fprintf(stderr, "the document does not hold %d questions\n", Questions);
            return 1;
        }
        build.push_back(timer.nsecsElapsed() / 1e9);
        // Starts again from zero, so the write time excludes the build; choosing the file name
        // counts as writing.
        timer.restart();
        last = ShijuanDocument::newDocumentPath(dir.path(), QStringLiteral("百题试卷"));
        const QString failure = ShijuanDocument::writeOdt(doc, last);
        if (!failure.isEmpty()) {
            std::fprintf(stderr, "cannot write the document: %s\n", qPrintable(failure));
            return 1;
        }
        write.push_back(timer.nsecsElapsed() / 1e9);
    }
    // A sum of two medians, which may come from different runs.
    const double ours = median(build) + median(write);
    std::printf("paper document, %d questions with a 200 KB picture each (%.1f MB .odt)\n",
                Questions, QFileInfo(last).size() / 1e6);
    std::printf("  build the document       %8.3f s (median of 5)\n", median(build));
    std::printf("  write the .odt           %8.3f s\n", median(write));
    std::printf("  together                 %8.3f s\n", ours);

    // LibreOffice converting the same file to PDF, twice (the first run
    // also makes its profile).
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty()) {
        std::fprintf(stderr, "soffice (LibreOffice) is needed for the yardstick\n");
        return 1;
    }
    // A profile apart from the user's own. It outlives both runs, so the second finds it already
    // made.
    QTemporaryDir profile;
    std::vector<double> convert;
    for (int run = 0; run < 2; ++run) {
        QElapsedTimer timer;
        timer.start();
        QProcess p;
        p.start(soffice, {QStringLiteral("-env:UserInstallation=") +
                              QUrl::fromLocalFile(profile.path()).toString(),
                          QStringLiteral("--headless"), QStringLiteral("--norestore"),
                          QStringLiteral("--convert-to"), QStringLiteral("pdf"),
                          QStringLiteral("--outdir"), dir.path(), last});
        // Waits up to 600,000 ms, which is ten minutes. The time taken afterwards includes the
        // start of the program.
        if (!p.waitForFinished(600000) || p.exitCode() != 0) {
            std::fprintf(stderr, "LibreOffice failed: %s\n", p.readAllStandardError().constData());
            return 1;
        }
        convert.push_back(timer.nsecsElapsed() / 1e9);
    }
    // LibreOffice names the PDF after its input. completeBaseName drops just the last suffix, so
    // dots earlier in the name survive.
    const QString pdf =
        QDir(dir.path()).filePath(QFileInfo(last).completeBaseName() + QStringLiteral(".pdf"));
    std::printf("  LibreOffice .odt to PDF  %8.3f s (second run; first %.3f s; %.1f MB PDF)\n",
                convert[1], convert[0], QFileInfo(pdf).size() / 1e6);
    // Below 1 the build and write together beat the conversion: 1.5 s against 3 s gives 0.50.
    std::printf("  ours / LibreOffice       %8.2f\n", ours / convert[1]);
    return 0;
}
