/*
 * Plays a local sound file through QMediaPlayer and keeps a small control bar in step with it.
 * Commands go from the buttons, the slider or the owning window to the player; the player's
 * signals come back through showPosition, showDuration and updateControls, which redraw the bar.
 * Whether a file counts as loaded is decided by m_fileName alone, not by the player's state.
 */
#include "common/ui/MediaPlayerQt.h"

#include <QAudioOutput>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QMediaPlayer>
#include <QSlider>
#include <QStyle>
#include <QToolButton>
#include <QUrl>

namespace {

QString clockText(qint64 milliseconds)
{
    // Part seconds are cut off: 65999 ms gives 65 seconds, shown as "1:05". Minutes run on past
    // 59, as there is no hour part.
    const qint64 seconds = milliseconds / 1000;
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

MediaPlayerQt::MediaPlayerQt(QWidget* parent)
    : MediaPlayer(parent), m_player(new QMediaPlayer(this)), m_output(new QAudioOutput(this))
{
    // Without an audio output QMediaPlayer plays silently.
    m_player->setAudioOutput(m_output);
    m_output->setVolume(linearVolume(m_volume));

    m_playButton = new QToolButton(this);
    m_playButton->setObjectName(QStringLiteral("playButton"));
    m_playButton->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
    m_playButton->setToolTip(QStringLiteral("播放"));

    m_stopButton = new QToolButton(this);
    m_stopButton->setObjectName(QStringLiteral("stopButton"));
    m_stopButton->setIcon(style()->standardIcon(QStyle::SP_MediaStop));
    m_stopButton->setToolTip(QStringLiteral("停止"));

    m_positionSlider = new QSlider(Qt::Horizontal, this);
    m_positionSlider->setObjectName(QStringLiteral("positionSlider"));
    m_positionSlider->setRange(0, 0);

    m_timeLabel = new QLabel(this);
    m_timeLabel->setObjectName(QStringLiteral("timeLabel"));

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_playButton);
    layout->addWidget(m_stopButton);
    layout->addWidget(m_positionSlider, 1);
    layout->addWidget(m_timeLabel);

    // The bar's own buttons do what the windows' play and stop buttons do:
    // stopping rewinds, so the next play starts at the beginning.
    connect(m_playButton, &QToolButton::clicked, this, &MediaPlayerQt::play);
    connect(m_stopButton, &QToolButton::clicked, this, [this] {
        stop();
        setPosition(0);
    });
    // sliderMoved comes from the user's dragging, not from setValue, so the moves made by
    // showPosition do not seek the player again.
    connect(m_positionSlider, &QSlider::sliderMoved, this,
            [this](int value) { setPosition(value); });
    connect(m_player, &QMediaPlayer::positionChanged, this, &MediaPlayerQt::showPosition);
    connect(m_player, &QMediaPlayer::durationChanged, this, &MediaPlayerQt::showDuration);
    connect(m_player, &QMediaPlayer::playbackStateChanged, this, &MediaPlayerQt::updateControls);
    connect(m_player, &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error, const QString& text) {
                qWarning().noquote() << "media player:" << m_fileName << text;
            });

    showDuration(0);
    updateControls();
}

MediaPlayerQt::~MediaPlayerQt() = default;

void MediaPlayerQt::setAutoStart(bool on)
{
    m_autoStart = on;
}

void MediaPlayerQt::setFileName(const QString& path)
{
    // Unload first: the player ignores a source equal to the current one,
    // and a scratch file rewritten with another sound must be read again.
    m_player->stop();
    m_player->setSource(QUrl());
    m_fileName = path;
    if (!path.isEmpty()) {
        m_player->setSource(QUrl::fromLocalFile(path));
        // The source must be set before this, and an empty path never gets here, so unloading
        // starts nothing even with auto start on.
        if (m_autoStart)
            m_player->play();
    }
    updateControls();
}

void MediaPlayerQt::play()
{
    if (m_fileName.isEmpty())
        return;
    m_player->play();
}

void MediaPlayerQt::stop()
{
    m_player->stop();
}

void MediaPlayerQt::setPosition(qint64 milliseconds)
{
    m_player->setPosition(qMax<qint64>(0, milliseconds));
    // Updates the bar at once with the position the player reports, without waiting for its
    // signal.
    showPosition(m_player->position());
}

int MediaPlayerQt::volume() const
{
    return m_volume;
}

void MediaPlayerQt::setVolume(int millibels)
{
    // Stores the clamped value, so setVolume(-12000) makes volume() return -10000.
    m_volume = clampVolume(millibels);
    m_output->setVolume(linearVolume(m_volume));
}

void MediaPlayerQt::updateControls()
{
    const bool loaded = !m_fileName.isEmpty();
    m_playButton->setEnabled(loaded);
    m_stopButton->setEnabled(loaded);
    m_positionSlider->setEnabled(loaded);
    if (!loaded) {
        // showDuration ends by showing the player's own position, so the explicit 0 has to come
        // after it.
        showDuration(0);
        showPosition(0);
    }
}

void MediaPlayerQt::showPosition(qint64 milliseconds)
{
    // While the user holds the handle, playback must not pull it away; the time label still
    // follows the player.
    if (!m_positionSlider->isSliderDown())
        m_positionSlider->setValue(int(qMin<qint64>(milliseconds, INT_MAX)));
    m_timeLabel->setText(clockText(milliseconds) + QLatin1Char('/') +
                         clockText(m_positionSlider->maximum()));
}

void MediaPlayerQt::showDuration(qint64 milliseconds)
{
    // The slider counts in int, so longer durations are capped. Its maximum is also the total time
    // that showPosition prints, which is why the range is set first.
    m_positionSlider->setRange(0, int(qMin<qint64>(milliseconds, INT_MAX)));
    showPosition(m_player->position());
}
