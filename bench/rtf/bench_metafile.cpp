// The metafile player on every picture of its test fixtures and on the
// inputs that once kept it busy: the slowest single play, read as both
// kinds of metafile, at the preview size and at the picture's own size. A
// picture in a question must never keep the exam window busy.
#include "common/rtf/MetafilePlayer.h"
#include "tests/metafile/MetafileBuilder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>

#include <cstdio>
#include <functional>

namespace {

// Decides only the word printed at the end; a missed goal does not change the exit code.
constexpr double GoalMs = 100;
// Serves twice: larger fixture files are skipped, and the made pictures are filled up to this
// size.
constexpr qsizetype SmallFile = 64 * 1024;

// The worst play so far and the text that describes it in the summary line.
struct Slowest
{
    double ms = 0;
    QString what;
};

// Wall-clock milliseconds for one render, whose result is dropped. An invalid size stands for the
// picture's own size.
double play(const QByteArray& bytes, MetafilePlayer::Format format, QSize size)
{
    QElapsedTimer timer;
    timer.start();
    MetafilePlayer::render(bytes, format, size);
    return timer.nsecsElapsed() / 1e6;
}

// Pictures made to keep the player busy, each just under 64 KB: as many
// records as fit of one costly kind, every one covering the whole picture.
QByteArray filled(const std::function<void(EmfBuilder&)>& setup,
                  const std::function<void(EmfBuilder&, int)>& add)
{
    // Each record is tried on a copy, and the last builder that still fitted is returned, so no
    // record is ever cut short. add must make the picture larger on each call, or the loop would
    // not end. If not even one record fits, the result holds the setup alone.
    EmfBuilder builder;
    setup(builder);
    for (int i = 0;; ++i) {
        EmfBuilder next = builder;
        add(next, i);
        if (next.bytes().size() > SmallFile)
            return builder.bytes();
        builder = next;
    }
}

// Payload for the font record of the text picture: six numbers, the second being the height, then
// 72 zero bytes.
QByteArray fontRecord(int height)
{
    QByteArray p;
    for (qint64 v : {1, height, 0, 0, 0, 700})
        MetafileBuilderDetail::put32(p, v);
    p += QByteArray(8, '\0');
    p += QByteArray(64, '\0');
    return p;
}

// Six named pictures, each repeating one kind of drawing. The running number i shifts a coordinate
// or a colour, so a record is not the same as the one just before it.
QList<QPair<QString, QByteArray>> costlyPictures()
{
    const auto none = [](EmfBuilder&) {};
    // style is captured by value because the returned lambda runs after widePen has returned.
    const auto widePen = [](int style) {
        return [style](EmfBuilder& b) { b.record(38, {1, style, 400, 0, 0xFF}).record(37, {1}); };
    };
    return {
        {QStringLiteral("fills"),
         filled(none,
                [](EmfBuilder& b, int i) {
                    // Runs from 4000 to 4006 and starts again, giving a square whose corners lie
                    // far outside the picture.
                    const int far = 4000 + i % 7;
                    b.record(3, {0, 0, 0, 0, 4, -far, -far, far, -far, far, far, -far, far});
                })},
        {QStringLiteral("ellipses"), filled(none,
                                            [](EmfBuilder& b, int i) {
                                                // The minus binds before the remainder, so the left
                                                // edge goes 0, -1, -2, -3, -4 and back to 0.
                                                b.record(42, {-i % 5, 0, 96, 96});
                                            })},
        {QStringLiteral("wide strokes"),
         filled(widePen(0),
                [](EmfBuilder& b, int i) {
                    // The line crosses the whole width while its slant changes: i = 10 goes from y
                    // = 10 to y = 86. The pattern repeats after 96 records.
                    b.record(4, {0, 0, 0, 0, 2, -4000, i % 96, 4000, 96 - i % 96});
                })},
        {QStringLiteral("dashed strokes"),
         filled(
             [](EmfBuilder& b) {
                 b.record(38, {1, 2, 0, 0, 0xFF}).record(37, {1});
             },
             [](EmfBuilder& b, int i) {
                 b.record(4, {0, 0, 0, 0, 2, -8000, i % 96, 8000, 96 - i % 96});
             })},
        {QStringLiteral("text"),
         filled([](EmfBuilder& b) { b.raw(82, fontRecord(-400)).record(37, {1}); },
                [](EmfBuilder& b, int i) {
                    b.textOutW(QPoint(-i % 50, 0), QStringLiteral("题目图片题目图片"));
                })},
        {QStringLiteral("bitmaps"), filled(none,
                                           [](EmfBuilder& b, int i) {
                                               // Every record carries a bitmap of its own, four
                                               // pixels stretched over 96 by 96, with the hue
                                               // moving one degree at a time.
                                               QImage dot(2, 2, QImage::Format_RGB32);
                                               dot.fill(QColor::fromHsv(i % 360, 200, 200));
                                               b.stretchDiBits(QRect(0, 0, 96, 96),
                                                               buildDib(dot, 24), QSize(2, 2));
                                           })},
    };
}

} // namespace

int main(int argc, char** argv)
{
    // Qt needs the application object before fonts can be used, so it comes before the first play.
    QGuiApplication app(argc, argv);
    // What every picture's first play would otherwise pay once: the font
    // database and a first text.
    play(EmfBuilder().textOutW(QPoint(10, 10), QStringLiteral("题目")).bytes(),
         MetafilePlayer::Format::Emf, QSize(160, 120));
    QStringList files;
    for (const QString& folder :
         {QStringLiteral(METAFILE_FIXTURES), QStringLiteral(METAFILE_FIXTURES "/regressions")})
        for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::Files, QDir::Name))
            if (info.suffix() == QLatin1String("emf") || info.suffix() == QLatin1String("wmf"))
                files << info.filePath();
    Slowest slowest;
    int plays = 0;
    for (const QString& path : files) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly) || file.size() > SmallFile)
            continue;
        const QByteArray bytes = file.readAll();
        // Each file is read as both formats whatever its suffix says, at three sizes, which makes
        // six plays a file.
        for (const auto format : {MetafilePlayer::Format::Wmf, MetafilePlayer::Format::Emf}) {
            for (const QSize size : {QSize(160, 120), QSize(800, 600), QSize()}) {
                // The first play, as the exam window meets the picture:
                // fonts the text asks for are looked up then, and kept.
                const double best = play(bytes, format, size);
                ++plays;
                // On a tie the earlier play stays. The text reads like "a.emf as wmf at 160x120";
                // the size is left out when the picture's own size was used.
                if (best > slowest.ms)
                    slowest = {best, QStringLiteral("%1 as %2%3")
                                         .arg(QFileInfo(path).fileName(),
                                              format == MetafilePlayer::Format::Wmf
                                                  ? QStringLiteral("wmf")
                                                  : QStringLiteral("emf"),
                                              size.isValid() ? QStringLiteral(" at %1x%2")
                                                                   .arg(size.width())
                                                                   .arg(size.height())
                                                             : QString())};
            }
        }
    }
    // `--write FOLDER` keeps the made pictures there, to look at or profile.
    const QStringList args = app.arguments();
    // Index 0 is the program itself and -1 means the option is absent, so only a position above 0
    // with an argument after it counts.
    const qsizetype writeAt = args.indexOf(QStringLiteral("--write"));
    for (const auto& [name, bytes] : costlyPictures()) {
        if (writeAt > 0 && writeAt + 1 < args.size()) {
            // "wide strokes" is written as wide-strokes.emf. The name is copied first because
            // replace changes the string in place. The folder has to exist already; a file that
            // cannot be opened is passed over silently.
            QFile out(args.at(writeAt + 1) + QLatin1Char('/') +
                      QString(name).replace(QLatin1Char(' '), QLatin1Char('-')) +
                      QStringLiteral(".emf"));
            if (out.open(QIODevice::WriteOnly))
                out.write(bytes);
        }
        for (const QSize size : {QSize(160, 120), QSize(800, 600)}) {
            // The fastest of three plays, which damps disturbance from other processes, whereas a
            // fixture file is judged by its single first play. The three count as one in plays.
            double best = play(bytes, MetafilePlayer::Format::Emf, size);
            for (int i = 0; i < 2; ++i)
                best = std::min(best, play(bytes, MetafilePlayer::Format::Emf, size));
            ++plays;
            std::printf("  %s (%lld bytes) at %dx%d: %.1f ms\n", qPrintable(name),
                        qlonglong(bytes.size()), size.width(), size.height(), best);
            if (best > slowest.ms)
                slowest = {
                    best,
                    QStringLiteral("%1 at %2x%3").arg(name).arg(size.width()).arg(size.height())};
        }
    }
    std::printf("metafile player: %d plays of %lld files under 64 KB, slowest %.1f ms (%s); "
                "goal under %.0f ms: %s\n",
                plays, qlonglong(files.size()), slowest.ms, qPrintable(slowest.what), GoalMs,
                slowest.ms < GoalMs ? "met" : "MISSED");
    return 0;
}
