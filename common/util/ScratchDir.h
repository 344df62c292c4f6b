#pragma once

#include <QString>

#include <stdexcept>

// The private scratch folder of the running process. Long binary values pass
// through files with fixed names ("a.rtf", "1.rtf", "1.wav", "a.pictmp"); they
// live here, in a folder only this process's user can enter (mode 0700), which
// is removed when the process ends. Two programs on one machine never share a
// scratch file.
namespace ScratchDir {

// The folder cannot be made (the temporary folder is missing, full or not
// writable): nothing is written anywhere else instead.
class Unavailable : public std::runtime_error
{
public:
    explicit Unavailable(const QString& message);
    QString message() const { return m_message; }

private:
    QString m_message;
};

// The folder, created on first use; throws Unavailable when it cannot be made.
QString path();

// Makes the folder now; an empty text, or the reason it cannot be made.
QString check();

// A file of the folder: ScratchDir::file("a.rtf").
QString file(const QString& name);

// The ending of a scratch file's name made from a file type taken from the
// database (a question's duomeititype): only a short run of ASCII letters
// and digits of the text after its last ".", "/" or "\\" survives, so the
// name stays inside the folder ("../x" gives "x", "a.mp3" gives "mp3");
// "dat" when nothing is left.
QString cleanExtension(const QString& type);

// Removes the folder and everything in it; the next use makes a new one.
void removeNow();

} // namespace ScratchDir
