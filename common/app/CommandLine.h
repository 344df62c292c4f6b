#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// A program's own command-line options. Qt's options (-platform, -display,
// -style, ...) are left to Qt; anything else that begins with "--" is
// refused, so a mistyped option never starts the windows by surprise.
namespace CommandLine {

struct Option
{
    Option(const QString& name, const QString& description, const QString& value = QString())
        : name(name), description(description), value(value)
    {
    }
    QString name;        // with its dashes: "--demo"
    QString description; // one line for the usage text and the manual page
    QString value;       // the name of the value it takes ("文件夹"); empty: none
};

struct Program
{
    QString name;    // "examadmin"
    QString purpose; // the line under the usage
    QList<Option> options;
};

struct Request
{
    enum class Kind { Windows, Option, Help, Version, Wrong };
    Kind kind = Kind::Windows;
    QString option; // Kind::Option: the option given
    QString value;  // Kind::Option: the value given after it, when it takes one
    QString wrong;  // Kind::Wrong: the argument not understood
};

QStringList arguments(int argc, char** argv);

// What the arguments (without the program's own name) ask for.
Request parse(const QStringList& arguments, const Program& program);

// The usage text of --help: every option, --help and --version included.
QString usage(const Program& program);

// Answers --help, --version and a wrong argument on the terminal and gives
// the exit code; -1 when the program goes on.
int answer(const Request& request, const Program& program);

} // namespace CommandLine
