#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

// The attempts at one paper as the room monitor lists them, read with one
// statement: every attempt (of one class, when a class is chosen) and the
// class's students who have not signed in yet.
namespace RoomAttempts {

enum class State {
    NotStarted, // of the chosen class, not signed in yet
    Running,    // its machine reported within the last minute
    Silent,     // no report for more than a minute: the machine may be down
    TimeUp,     // its end has passed and it is not handed in yet
    Resumable,  // a teacher allowed it to go on; not taken up yet
    HandedIn,
};

// A machine that has not reported for this long counts as silent.
constexpr int silentAfterSeconds = 60;

struct Attempt
{
    QString attemptId; // empty: not started
    QString studentId;
    QString name;
    QString banji;
    QString machine;
    QDateTime started;
    QDateTime lastHeard;
    int position = 0;
    int answered = -1; // -1: not known (an attempt from before the monitor)
    double extraMinutes = 0;
    double minutesLeft = 0;
    QVariant total; // once handed in
    State state = State::NotStarted;
};

// `banji` empty: every attempt at the paper, and no students who have not
// started. `paperMinutes` is the paper's length.
QList<Attempt> read(const QString& paper, const QString& banji, double paperMinutes,
                    const QDateTime& now);

QString stateText(State state);

} // namespace RoomAttempts
