// Reading and writing RTF in MB/s, beside unrtf --text on the same files.
// Our reader is timed twice: inside this process, and as a process of its
// own started for each run, the way unrtf is timed.
#include "RtfBenchDocuments.h"

#include "common/rtf/RtfReader.h"
#include "common/rtf/RtfWriter.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextDocument>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Both minimums must be reached before the timing stops, unless the cap of 1000 runs comes first.
constexpr int MinRuns = 5;
constexpr qint64 MinNanoseconds = 1'000'000'000;

// The median time of one run in seconds, over enough runs to fill a second.
double medianSeconds(const std::function<bool()>& run)
{
    // A run of 400 ms is made five times, 2 s in all; a run of 0.3 ms ends at the cap of 1000
    // after about 0.3 s. The first failing run gives up with -1, which callers get in place of a
    // time.
    std::vector<qint64> times;
    qint64 total = 0;
    while (int(times.size()) < MinRuns || total < MinNanoseconds) {
        QElapsedTimer timer;
        timer.start();
        if (!run())
            return -1;
        times.push_back(timer.nsecsElapsed());
        total += times.back();
        if (times.size() >= 1000)
            break;
    }
    std::sort(times.begin(), times.end());
    // With an even count this is the upper of the two middle values: index 500 of 1000.
    return times[times.size() / 2] / 1e9;
}

// A megabyte is 1,000,000 bytes here, so that many bytes in 0.05 s give 20. A failed timing of -1
// comes out as 0.
double mbPerSecond(qint64 bytes, double seconds)
{
    return seconds > 0 ? bytes / 1e6 / seconds : 0;
}

bool runProcess(const QString& program, const QStringList& args, const QString& folder)
{
    // In the scratch folder: unrtf saves the pictures it meets there.
    QProcess process;
    process.setWorkingDirectory(folder);
    // Output is discarded so that handling it in this process does not enter the time.
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, args);
    // False when the program does not start, takes over 60 seconds, crashes or returns a code
    // other than 0.
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void report(const char* name, const QByteArray& rtf, const QString& path, const QString& self,
            const QString& unrtf)
{
    const QString folder = QFileInfo(path).absolutePath();
    QTextDocument doc;
    // Reading comes first because the writer below is timed on the document that the last read
    // left in doc.
    const double read = medianSeconds([&] { return RtfReader::read(rtf, &doc); });
    QByteArray written;
    const double write = medianSeconds([&] {
        written = RtfWriter::write(&doc);
        return !written.isEmpty();
    });
    // Starts this same program in its --read mode, so the time includes process start, application
    // set-up and loading the file.
    const double readProcess = medianSeconds([&] {
        return runProcess(self, {QStringLiteral("--read"), path}, folder);
    });

    // A QTextDocument counts its final paragraph separator as a character, hence the 1 taken off.
    std::printf("%s (%.1f KB, %d characters, written back as %.1f KB)\n", name, rtf.size() / 1e3,
                doc.characterCount() - 1, written.size() / 1e3);
    std::printf("  ours, read in process           %8.2f MB/s  (%.3f ms)\n",
                mbPerSecond(rtf.size(), read), read * 1e3);
    // The writing speed is based on the bytes produced, not on the size of the input.
    std::printf("  ours, write in process          %8.2f MB/s  (%.3f ms)\n",
                mbPerSecond(written.size(), write), write * 1e3);
    std::printf("  ours, read as a process         %8.2f MB/s  (%.3f ms)\n",
                mbPerSecond(rtf.size(), readProcess), readProcess * 1e3);
    if (unrtf.isEmpty()) {
        std::printf("  unrtf --text                    not installed\n");
        return;
    }
    const double other = medianSeconds([&] {
        return runProcess(unrtf, {QStringLiteral("--text"), path}, folder);
    });
    std::printf("  unrtf --text, as a process      %8.2f MB/s  (%.3f ms)\n",
                mbPerSecond(rtf.size(), other), other * 1e3);
    // Ratios of times, so above 1 means our reader is faster: 20 ms against 5 ms prints 4.00. Only
    // the second compares like with like, as the first sets unrtf's process start against a plain
    // call.
    std::printf("  reading speed, ours / unrtf:    %.2f in process, %.2f process against process\n",
                other / read, other / readProcess);
}

} // namespace

int main(int argc, char** argv)
{
    // Must be set before the application object, which picks its platform when constructed. A
    // value from the caller is kept, and child processes inherit the result.
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args[1] == QLatin1String("--read")) {
        // One read of a file, for timing as a process of its own.
        QTextDocument doc;
        // The exit code is what runProcess checks in the parent.
        return RtfReader::read(readAll(args[2]), &doc) ? 0 : 1;
    }

    QTemporaryDir dir;
    const QString unrtf = QStandardPaths::findExecutable(QStringLiteral("unrtf"));
    struct Case
    {
        const char* name;
        QByteArray rtf;
        QString file;
    };
    const Case cases[] = {
        {"typical question", RtfBenchDocuments::question(),
         dir.filePath(QStringLiteral("question.rtf"))},
        {"large document with two pictures", RtfBenchDocuments::large(),
         dir.filePath(QStringLiteral("large.rtf"))},
    };
    std::printf("RTF reading and writing\n");
    for (const Case& c : cases) {
        QFile file(c.file);
        if (!file.open(QIODevice::WriteOnly) || file.write(c.rtf) != c.rtf.size())
            return 1;
        // Buffered data has to reach the disk before the child processes open the file by its
        // path.
        file.close();
        report(c.name, c.rtf, c.file, app.applicationFilePath(), unrtf);
    }
    return 0;
}
