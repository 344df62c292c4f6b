// The component gallery: each window component with sample content, on a
// database made for the run in a temporary folder.
//
//   gallery [--quit-after MS]

#include "GalleryWindow.h"
#include "SampleData.h"

#include "common/db/Database.h"
#include "common/ui/MessageBoxes.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    MessageBoxes::install();

    QTemporaryDir folder;
    if (!folder.isValid()) {
        std::fprintf(stderr, "gallery: no temporary folder\n");
        return 1;
    }
    const QString reason = Db::openShared(folder.filePath(QStringLiteral("exam.mdb")));
    if (!reason.isEmpty()) {
        std::fprintf(stderr, "gallery: %s\n", qPrintable(reason));
        return 1;
    }
    SampleData::fill(60);

    int result = 0;
    {
        GalleryWindow window;
        window.show();
        const QStringList args = app.arguments();
        const qsizetype quit = args.indexOf(QStringLiteral("--quit-after"));
        if (quit >= 0 && quit + 1 < args.size())
            QTimer::singleShot(args.at(quit + 1).toInt(), &app, &QApplication::quit);
        result = app.exec();
    }
    Db::closeShared();
    return result;
}
