#pragma once

#include "common/ui/MediaPlayer.h"

#include <QList>
#include <QPointer>
#include <QStringList>

// A media player that plays nothing: it records every call with its
// arguments and keeps the state a real player would have, for the tests of
// the windows that play question sounds.
//
// Calls are recorded as texts: "setAutoStart(false)", "setFileName(/tmp/1.wav)",
// "play()", "stop()", "setPosition(0)", "setVolume(-500)". Showing and hiding
// are the widget's own state: read them with isHidden() or isVisibleTo().
class MediaPlayerFake : public MediaPlayer
{
    Q_OBJECT

public:
    explicit MediaPlayerFake(QWidget* parent = nullptr);
    ~MediaPlayerFake() override;

    void setAutoStart(bool on) override;
    void setFileName(const QString& path) override;
    void play() override;
    void stop() override;
    void setPosition(qint64 milliseconds) override;
    int volume() const override;
    void setVolume(int millibels) override;

    // What was called, oldest first, and forgetting it.
    QStringList calls() const { return m_calls; }
    void clearCalls() { m_calls.clear(); }

    // State. Like the media control the windows were written for, stop()
    // leaves the position where it was: only setPosition(0) rewinds.
    bool autoStart() const { return m_autoStart; }
    QString fileName() const { return m_fileName; }
    bool isPlaying() const { return m_playing; }
    qint64 position() const { return m_position; }

    // Moves the position on as if the sound had played this long (only while
    // it plays), so tests can tell a rewound sound from a stopped one.
    void advance(qint64 milliseconds);

private:
    void record(const QString& call);

    QStringList m_calls;
    bool m_autoStart = true;
    QString m_fileName;
    bool m_playing = false;
    qint64 m_position = 0;
    int m_volume = 0;
};

// While an object of this class lives, MediaPlayer::create() makes fakes;
// it keeps track of them for the test. Its end puts the real player back.
class FakeMediaPlayers
{
public:
    FakeMediaPlayers();
    ~FakeMediaPlayers();
    FakeMediaPlayers(const FakeMediaPlayers&) = delete;
    FakeMediaPlayers& operator=(const FakeMediaPlayers&) = delete;

    // The fakes made so far that still exist, oldest first.
    QList<MediaPlayerFake*> created() const;
    // The newest of them, or null.
    MediaPlayerFake* last() const;

private:
    QList<QPointer<MediaPlayerFake>> m_created;
};
