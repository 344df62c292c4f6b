/*
 * Turns a program's arguments into one request and answers those requests that end the program at
 * once. parse() only reads the list and returns a Request; answer() prints what it calls for and
 * gives the exit code, 0 for help and version, 2 for a wrong argument. Both look options up in the
 * Program passed in, and usage() lays out the same list, adding --help and --version, which
 * parse() handles by itself.
 */
#include "common/app/CommandLine.h"

#include <cstdio>

namespace CommandLine {
namespace {

const QString helpOption = QStringLiteral("--help");
const QString versionOption = QStringLiteral("--version");

void print(std::FILE* to, const QString& text)
{
    std::fputs(text.toUtf8().constData(), to);
    std::fflush(to);
}

// The result points into program.options, so it is valid only while that list lives unchanged;
// null means the name is unknown.
const Option* optionNamed(const Program& program, const QString& argument)
{
    for (const Option& option : program.options)
        if (option.name == argument)
            return &option;
    return nullptr;
}

} // namespace

QStringList arguments(int argc, char** argv)
{
    QStringList list;
    for (int i = 1; i < argc; ++i)
        list << QString::fromLocal8Bit(argv[i]);
    return list;
}

Request parse(const QStringList& arguments, const Program& program)
{
    Request request;
    // Help is looked for in the whole list first, so it wins even after a mistake: "--bogus
    // --help" gives Help. --version counts only when the second loop reaches it, so "--bogus
    // --version" gives Wrong.
    for (const QString& argument : arguments)
        if (argument == helpOption || argument == QLatin1String("-h"))
            return {Request::Kind::Help, {}, {}, {}};
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument == versionOption)
            return {Request::Kind::Version, {}, {}, {}};
        if (!argument.startsWith(QLatin1String("--")))
            continue; // Qt's own options and their values
        // One option at a time: each is a way of starting of its own.
        const Option* option = optionNamed(program, argument);
        // Leaves the request's option empty, while a missing value below fills both option and
        // wrong. answer() tells the two cases apart by that.
        if (!option || request.kind == Request::Kind::Option)
            return {Request::Kind::Wrong, {}, {}, argument};
        request = {Request::Kind::Option, argument, {}, {}};
        if (!option->value.isEmpty()) {
            // Its value follows it; an option in its place is none.
            if (i + 1 >= arguments.size() || arguments.at(i + 1).startsWith(QLatin1String("--")))
                return {Request::Kind::Wrong, argument, {}, argument};
            // Steps past the value, so the loop does not look at it as an argument.
            request.value = arguments.at(++i);
        }
    }
    return request;
}

QString usage(const Program& program)
{
    QList<Option> all = program.options;
    all << Option{helpOption, QStringLiteral("显示本说明后结束")}
        << Option{versionOption, QStringLiteral("显示版本后结束")};
    const auto shown = [](const Option& option) {
        return option.value.isEmpty() ? option.name : option.name + QLatin1Char(' ') + option.value;
    };
    // Chinese characters take two columns of a terminal.
    const auto columns = [](const QString& text) {
        // "--demo 文件夹" counts as 6 + 1 + 3 × 2 = 13 columns, though it has only 10 characters.
        int n = 0;
        for (const QChar c : text)
            n += c.unicode() >= 0x2E80 ? 2 : 1;
        return n;
    };
    int width = 0;
    for (const Option& option : all)
        width = qMax(width, columns(shown(option)));
    QString text = QStringLiteral("用法：") + program.name + QStringLiteral(" [选项]\n") +
                   program.purpose + QStringLiteral("\n\n选项：\n");
    // The widest entry is followed by two spaces and the others by more: with a width of 13,
    // --help takes 6 columns and gets 9 spaces.
    for (const Option& option : all)
        text += QStringLiteral("  ") + shown(option) +
                QString(width + 2 - columns(shown(option)), QLatin1Char(' ')) + option.description +
                QLatin1Char('\n');
    text += QStringLiteral("\n详见 man ") + program.name + QLatin1Char('\n');
    return text;
}

int answer(const Request& request, const Program& program)
{
    switch (request.kind) {
    case Request::Kind::Help:
        print(stdout, usage(program));
        return 0;
    case Request::Kind::Version:
        print(stdout, program.name + QStringLiteral(" " EXAM_PACKAGE_VERSION "\n"));
        return 0;
    case Request::Kind::Wrong: {
        // Three cases: a name not in the list; a known option without its value, where option
        // equals wrong; and a known option given after another, where option is empty. Giving
        // "--demo" twice is the third case.
        const Option* option = optionNamed(program, request.wrong);
        QString problem;
        if (!option)
            problem = QStringLiteral("：不认识的选项 ") + request.wrong;
        else if (request.option == request.wrong)
            problem =
                QStringLiteral("：") + request.wrong + QStringLiteral(" 后面缺少") + option->value;
        else
            problem = QStringLiteral("：一次只能用一个选项，多了 ") + request.wrong;
        print(stderr, program.name + problem + QStringLiteral("\n用 ") + program.name +
                          QStringLiteral(" --help 查看可用的选项。\n"));
        return 2;
    }
    case Request::Kind::Windows:
    case Request::Kind::Option:
        break;
    }
    return -1;
}

} // namespace CommandLine
