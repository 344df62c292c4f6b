#pragma once

#include "common/ui/MediaPlayer.h"

class QAudioOutput;
class QLabel;
class QMediaPlayer;
class QSlider;
class QToolButton;

// The media player of the programs, on Qt Multimedia (GStreamer): a small bar
// with a play button, a stop button, a position slider and the time played.
// It plays what GStreamer's installed plugins decode: wav, mp3, wma, midi.
class MediaPlayerQt : public MediaPlayer
{
    Q_OBJECT

public:
    explicit MediaPlayerQt(QWidget* parent = nullptr);
    ~MediaPlayerQt() override;

    void setAutoStart(bool on) override;
    void setFileName(const QString& path) override;
    void play() override;
    void stop() override;
    void setPosition(qint64 milliseconds) override;
    int volume() const override;
    void setVolume(int millibels) override;

    QString fileName() const { return m_fileName; }

    // The Qt Multimedia objects behind the bar, for reading their state.
    QMediaPlayer* mediaPlayer() const { return m_player; }
    QAudioOutput* audioOutput() const { return m_output; }

private:
    void updateControls();
    void showPosition(qint64 milliseconds);
    void showDuration(qint64 milliseconds);

    QMediaPlayer* m_player = nullptr;
    QAudioOutput* m_output = nullptr;
    QToolButton* m_playButton = nullptr;
    QToolButton* m_stopButton = nullptr;
    QSlider* m_positionSlider = nullptr;
    QLabel* m_timeLabel = nullptr;
    QString m_fileName;
    bool m_autoStart = true;
    int m_volume = 0;
};
