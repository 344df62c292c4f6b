/*
 * Stands in for a sound player by writing each setter or transport call to one log before changing
 * plain members, so a test can check the order of calls as well as the resulting state. No time
 * passes by itself: a test moves the position with advance(). FakeMediaPlayers installs a factory
 * that hands out these fakes and remembers them, and its destructor clears that factory again.
 */
#include "tests/fakes/MediaPlayerFake.h"

MediaPlayerFake::MediaPlayerFake(QWidget* parent) : MediaPlayer(parent) {}

MediaPlayerFake::~MediaPlayerFake() = default;

void MediaPlayerFake::record(const QString& call)
{
    m_calls << call;
}

void MediaPlayerFake::setAutoStart(bool on)
{
    record(QStringLiteral("setAutoStart(%1)")
               .arg(on ? QStringLiteral("true") : QStringLiteral("false")));
    m_autoStart = on;
}

void MediaPlayerFake::setFileName(const QString& path)
{
    record(QStringLiteral("setFileName(%1)").arg(path));
    m_fileName = path;
    // With auto start on, a non-empty path plays at once; an empty path ends playing in either
    // case.
    m_playing = !path.isEmpty() && m_autoStart;
    m_position = 0;
}

void MediaPlayerFake::play()
{
    record(QStringLiteral("play()"));
    if (!m_fileName.isEmpty())
        m_playing = true;
}

void MediaPlayerFake::stop()
{
    record(QStringLiteral("stop()"));
    m_playing = false;
}

void MediaPlayerFake::setPosition(qint64 milliseconds)
{
    record(QStringLiteral("setPosition(%1)").arg(milliseconds));
    m_position = qMax<qint64>(0, milliseconds);
}

int MediaPlayerFake::volume() const
{
    return m_volume;
}

void MediaPlayerFake::setVolume(int millibels)
{
    record(QStringLiteral("setVolume(%1)").arg(millibels));
    // The log keeps the value as passed, the member the clamped one.
    m_volume = clampVolume(millibels);
}

void MediaPlayerFake::advance(qint64 milliseconds)
{
    if (m_playing)
        m_position += qMax<qint64>(0, milliseconds);
}

FakeMediaPlayers::FakeMediaPlayers()
{
    MediaPlayer::setFactory([this](QWidget* parent) {
        auto* player = new MediaPlayerFake(parent);
        m_created << player;
        return player;
    });
}

FakeMediaPlayers::~FakeMediaPlayers()
{
    MediaPlayer::setFactory({});
}

QList<MediaPlayerFake*> FakeMediaPlayers::created() const
{
    QList<MediaPlayerFake*> alive;
    for (const auto& player : m_created) {
        // A QPointer turns null when its widget is deleted, so dead fakes drop out here.
        if (player)
            alive << player.data();
    }
    return alive;
}

MediaPlayerFake* FakeMediaPlayers::last() const
{
    const QList<MediaPlayerFake*> alive = created();
    return alive.isEmpty() ? nullptr : alive.last();
}
