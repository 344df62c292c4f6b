#pragma once

#include <QString>

// The private scratch folder of the running process. Long binary values pass
// through files with fixed names ("a.rtf", "1.rtf", "1.wav", "a.pictmp"); they
// live here, in a folder only this process's user can enter (mode 0700), which
// is removed when the process ends. Two programs on one machine never share a
// scratch file.
namespace ScratchDir {

// The folder, created on first use.
QString path();

// A file of the folder: ScratchDir::file("a.rtf").
QString file(const QString& name);

// Removes the folder and everything in it; the next use makes a new one.
void removeNow();

} // namespace ScratchDir
