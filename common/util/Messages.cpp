/*
 * Sends boxes and questions to the installed backend, or, while recording or without a backend,
 * into lists held in one shared state. Scripted replies are taken from the front of a list, and
 * the two kinds of question have separate lists. Recording takes precedence over an installed
 * backend.
 */
#include "common/util/Messages.h"

#include <QDebug>

namespace Messages {
namespace {

struct State
{
    std::unique_ptr<Backend> backend;
    QString programTitle;
    bool recording = false;
    QList<bool> answers;
    QList<Answer> choices;
    QStringList texts;
    QStringList titles;
};

State& state()
{
    static State s;
    return s;
}

QString titleOr(const QString& title)
{
    // Resolved at the time of the call, so recorded titles keep the program title of that moment.
    return title.isEmpty() ? state().programTitle : title;
}

} // namespace

void show(const QString& text, const QString& title, Icon icon)
{
    State& s = state();
    if (s.recording || !s.backend) {
        s.texts << text;
        s.titles << titleOr(title);
        // With neither a backend nor a recording test, the log is where the text can still be
        // noticed.
        if (!s.recording)
            qWarning().noquote() << titleOr(title) << text;
        return;
    }
    s.backend->show(text, titleOr(title), icon);
}

bool ask(const QString& text, const QString& title)
{
    State& s = state();
    if (s.recording || !s.backend) {
        s.texts << text;
        s.titles << titleOr(title);
        // Each reply is used once: after a script of one true, a second question gets false.
        return s.answers.isEmpty() ? false : s.answers.takeFirst();
    }
    return s.backend->ask(text, titleOr(title));
}

Answer askYesNoCancel(const QString& text, const QString& title)
{
    State& s = state();
    if (s.recording || !s.backend) {
        s.texts << text;
        s.titles << titleOr(title);
        return s.choices.isEmpty() ? Answer::No : s.choices.takeFirst();
    }
    return s.backend->askYesNoCancel(text, titleOr(title));
}

QString programTitle()
{
    return state().programTitle;
}
void setProgramTitle(const QString& title)
{
    state().programTitle = title;
}

void setBackend(std::unique_ptr<Backend> backend)
{
    // The previous backend is destroyed here; a null one sends later boxes to the lists.
    state().backend = std::move(backend);
}

bool hasBackend()
{
    return bool(state().backend);
}

void startRecording()
{
    state().recording = true;
    // This empties both scripts as well, so answers must be set after recording starts.
    clearRecorded();
}

void stopRecording()
{
    state().recording = false;
}

void setNextAnswers(const QList<bool>& answers)
{
    state().answers = answers;
}

void setNextChoices(const QList<Answer>& answers)
{
    state().choices = answers;
}

QStringList recorded()
{
    return state().texts;
}
QStringList recordedTitles()
{
    return state().titles;
}

void clearRecorded()
{
    state().texts.clear();
    state().titles.clear();
    state().answers.clear();
    state().choices.clear();
}

} // namespace Messages
