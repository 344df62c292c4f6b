#pragma once

#include <QString>
#include <QStringList>

// Opens a document with the desktop's default application for its type (the
// word processor for a text document). Windows call this instead of
// QDesktopServices, so that tests read which file would have been opened.
namespace DocumentOpener {

// False when no application could be started for the file.
bool open(const QString& path);

// Test hooks: while recording, nothing is started; each path is recorded
// and open() answers true.
void startRecording();
void stopRecording();
QStringList recorded();
void clearRecorded();

} // namespace DocumentOpener
