#pragma once

#include "XvfbSession.h"

#include <QFile>
#include <QProcess>
#include <QString>

// The real examdesk program for end-to-end tests: a copy in a folder of its
// own, where it finds its database, started on a private X display.
namespace DeskProgram {

// Copies the built program into the folder.
inline bool install(const QString& folder)
{
    return QFile::copy(QStringLiteral(EXAMDESK_BIN), folder + QStringLiteral("/examdesk"));
}

// Starts the folder's copy on the display; the caller owns the process.
inline QProcess* start(const QString& display, const QString& folder)
{
    auto* p = new QProcess;
    p->setProcessEnvironment(XvfbSession::programEnvironment(display, folder));
    p->setProcessChannelMode(QProcess::MergedChannels);
    p->start(folder + QStringLiteral("/examdesk"), {});
    return p;
}

// Types the student number and the paper number into the sign-in dialog and
// presses Enter in the paper field, which moves the focus on to "确认".
inline void typeNumbers(XvfbSession& x, const QString& dialog, const QString& student,
                        const QString& paper)
{
    x.type(dialog, student);
    x.key(dialog, QStringLiteral("Tab"));
    x.type(dialog, paper);
    x.key(dialog, QStringLiteral("Return"));
}

// A machine without a sound mixer says so when the exam loads; the exam goes
// on once the box is closed. True when there was such a box.
inline bool dismissMixerMessage(XvfbSession& x, int waitMs = 200)
{
    const QString box = x.waitForWindow(QStringLiteral("Volume Control"), waitMs);
    if (box.isEmpty())
        return false;
    x.key(box, QStringLiteral("Return"));
    return true;
}

} // namespace DeskProgram
