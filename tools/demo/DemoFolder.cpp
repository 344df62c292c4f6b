/*
 * Gives the programs a ready demo database and a hint on how to try it. prepare() builds the
 * database through make() when exam.mdb is absent, then prints its path and the hint. make()
 * stores the hint in demo.txt and tryItLine() reads it from there, so later starts can show it
 * without a look into the database.
 */
#include "tools/demo/DemoFolder.h"

#include "tools/demo/DemoSchool.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cstdio>

namespace DemoFolder {
namespace {

QString databasePath(const QString& folder)
{
    return folder + QStringLiteral("/exam.mdb");
}

// The line kept beside the demo database for later starts.
QString notePath(const QString& folder)
{
    return folder + QStringLiteral("/demo.txt");
}

QString make(const QString& folder)
{
    if (!QDir().mkpath(folder))
        return QStringLiteral("无法建立演示数据库的文件夹：") + folder;
    QFile description(QStringLiteral(":/demo/school.txt"));
    if (!description.open(QIODevice::ReadOnly))
        return QStringLiteral("程序中缺少演示学校的描述");
    const DemoSchool::Outcome outcome =
        DemoSchool::make(description.readAll(), databasePath(folder));
    if (!outcome.error.isEmpty())
        return QStringLiteral("无法建立演示数据库：") + outcome.error;
    // The hint is an extra: failing to write it is no error, since the database is already made.
    QSaveFile note(notePath(folder));
    if (note.open(QIODevice::WriteOnly)) {
        note.write(QStringLiteral("试一试考试：学号 %1（%2），试卷号 %3\n")
                       .arg(outcome.freeStudent, outcome.freeStudentName, outcome.firstPaper)
                       .toUtf8());
        note.commit();
    }
    return {};
}

} // namespace

QString prepare(const QString& folder)
{
    // Existence alone decides: a database that has been worked in since is kept as it is.
    if (!QFileInfo::exists(databasePath(folder))) {
        const QString error = make(folder);
        if (!error.isEmpty())
            return error;
    }
    std::printf("演示数据库：%s\n%s", qPrintable(databasePath(folder)),
                qPrintable(tryItLine(folder)));
    std::fflush(stdout);
    return {};
}

QString tryItLine(const QString& folder)
{
    QFile note(notePath(folder));
    return note.open(QIODevice::ReadOnly) ? QString::fromUtf8(note.readAll()) : QString();
}

} // namespace DemoFolder
