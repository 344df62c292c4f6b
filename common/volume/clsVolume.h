#pragma once

#include "common/volume/Mixer.h"

#include <QObject>

#include <memory>

// The speaker volume of the machine, for the windows that play question
// sounds. A window creates one object when it opens, calls meOpenMixer once,
// and uses the rest only when prMixerErr is 0: the speaker range sets up its
// coarse volume slider, and each move of that slider writes prSpeakerVolume.
// The microphone control is found and its range reported as well.
//
// The mixer comes from Mixer::create() (ALSA, or a fake in tests). It stays
// open as long as the object lives.
class clsVolume : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int prMixerErr READ prMixerErr)
    Q_PROPERTY(int prSpeakerMinVolume READ prSpeakerMinVolume)
    Q_PROPERTY(int prSpeakerMaxVolume READ prSpeakerMaxVolume)
    Q_PROPERTY(int prSpeakerVolume READ prSpeakerVolume WRITE setPrSpeakerVolume)
    Q_PROPERTY(int prMicMinVolume READ prMicMinVolume)
    Q_PROPERTY(int prMicMaxVolume READ prMicMaxVolume)
    Q_PROPERTY(int prMicVolume READ prMicVolume WRITE setPrMicVolume)

public:
    explicit clsVolume(QObject* parent = nullptr);
    // With a mixer of the caller's choosing instead of Mixer::create()'s.
    explicit clsVolume(std::unique_ptr<Mixer> mixer, QObject* parent = nullptr);
    ~clsVolume() override;

    // Opens the mixer and finds the speaker and microphone volume controls
    // with their ranges. When the mixer cannot be opened it says so in a
    // message box ("Could not open the mixer.", titled "Volume Control") and
    // the ranges stay 0.
    void meOpenMixer();

    // The result of opening the mixer: 0 for success.
    int prMixerErr() const { return m_mixerErr; }

    // The speaker control's range, 0 and 0 until found.
    int prSpeakerMinVolume() const { return m_speakerRange.minimum; }
    int prSpeakerMaxVolume() const { return m_speakerRange.maximum; }

    // The last value written (0 at first). Writing remembers the value and
    // sets the speaker control to it; without a control only the value is
    // remembered.
    int prSpeakerVolume() const { return m_speakerVolume; }
    void setPrSpeakerVolume(int value);

    // The same for the microphone.
    int prMicMinVolume() const { return m_micRange.minimum; }
    int prMicMaxVolume() const { return m_micRange.maximum; }
    int prMicVolume() const { return m_micVolume; }
    void setPrMicVolume(int value);

private:
    void setLineVolume(Mixer::Line line, bool found, int value);

    std::unique_ptr<Mixer> m_mixer;
    int m_mixerErr = 0;
    bool m_speakerFound = false;
    bool m_micFound = false;
    Mixer::Range m_speakerRange;
    Mixer::Range m_micRange;
    int m_speakerVolume = 0;
    int m_micVolume = 0;
};
