/*
 * Hands a document to the desktop or, while recording, only notes its path; one State lasting for
 * the whole program decides which.
 */
#include "common/ui/DocumentOpener.h"

#include <QDesktopServices>
#include <QUrl>

namespace DocumentOpener {
namespace {

struct State
{
    bool recording = false;
    QStringList paths;
};

State& state()
{
    static State s;
    return s;
}

} // namespace

bool open(const QString& path)
{
    if (state().recording) {
        state().paths << path;
        return true;
    }
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void startRecording()
{
    state().recording = true;
}

void stopRecording()
{
    // The recorded paths stay readable until clearRecorded() drops them.
    state().recording = false;
}

QStringList recorded()
{
    return state().paths;
}

void clearRecorded()
{
    state().paths.clear();
}

} // namespace DocumentOpener
