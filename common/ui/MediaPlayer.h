#pragma once

#include <QString>
#include <QWidget>

#include <functional>

// The sound player of a question (the exam window, the question editor and
// the grading window). It is a visible control with its own play, stop and
// position controls; the windows show it only while the question on screen
// has a sound, and hide it otherwise (QWidget::show / hide / setVisible).
//
// Windows create their player through create(), never by naming a class, so
// that tests replace every player with a recording fake (MediaPlayerFake).
class MediaPlayer : public QWidget
{
    Q_OBJECT

public:
    // The quietest and the loudest volume, in hundredths of a decibel.
    static constexpr int MinimumVolume = -10000;
    static constexpr int MaximumVolume = 0;

    explicit MediaPlayer(QWidget* parent = nullptr);
    ~MediaPlayer() override;

    // When on, setting a file name starts playing it at once. A new player
    // starts with it on; the windows turn it off before they give it a file.
    virtual void setAutoStart(bool on) = 0;

    // Loads the file at this path, stopping what played before; the next
    // play starts at its beginning. Giving the same path again loads the
    // file again, so a scratch file rewritten with another sound plays the
    // new sound. The empty name unloads the file and stops any sound.
    virtual void setFileName(const QString& path) = 0;

    // Plays the loaded file from the current position; nothing without a file.
    virtual void play() = 0;

    // Stops playing. The windows then set the position to 0.
    virtual void stop() = 0;

    // Moves the play position, in milliseconds from the start.
    virtual void setPosition(qint64 milliseconds) = 0;

    // The volume as an attenuation in hundredths of a decibel: 0 is the
    // loudest, -10000 the quietest. Values outside that range are clamped,
    // and volume() gives back the clamped value.
    virtual int volume() const = 0;
    virtual void setVolume(int millibels) = 0;

    // The attenuation clamped to MinimumVolume..MaximumVolume.
    static int clampVolume(int millibels);

    // The linear output factor of an attenuation: 10^(mB / 2000), so 0 gives
    // 1.0, -2000 (-20 dB) gives 0.1 and -10000 (-100 dB) gives 1e-5.
    static float linearVolume(int millibels);

    // A new player of the kind the factory makes (the Qt Multimedia player
    // unless a test replaced it), as a child of parent.
    static MediaPlayer* create(QWidget* parent = nullptr);

    // Test hook: the function create() uses from now on; an empty function
    // goes back to the Qt Multimedia player.
    using Factory = std::function<MediaPlayer*(QWidget* parent)>;
    static void setFactory(Factory factory);
};
