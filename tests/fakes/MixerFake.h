#pragma once

#include "common/volume/Mixer.h"

#include <QList>
#include <QMap>
#include <QStringList>

#include <memory>

// A mixer that touches no sound hardware: it answers as configured and
// records every call, for the tests and benchmarks of the windows that set
// the speaker volume.
class MixerFake : public Mixer
{
public:
    // What the fake mixer offers. The default is a working mixer with both
    // controls, 0 to 65535 each.
    struct Setup
    {
        int openResult = 0;
        bool hasSpeaker = true;
        Range speaker{0, 65535};
        bool hasMicrophone = true;
        Range microphone{0, 65535};
    };

    // What happened to a fake. It outlives the fake, so a test can read it
    // after the window that owned the fake has gone.
    struct Log
    {
        // "open()", "findVolumeControl(Speaker)", "setVolume(Speaker,32767)".
        QStringList calls;
        // The value each control holds now (the last one set, 0 at first).
        QMap<Line, int> volumes;
    };

    MixerFake();
    explicit MixerFake(const Setup& setup);
    ~MixerFake() override;

    int open() override;
    bool findVolumeControl(Line line, Range* range) override;
    void setVolume(Line line, int value) override;

    std::shared_ptr<const Log> log() const { return m_log; }

private:
    bool has(Line line) const;

    Setup m_setup;
    std::shared_ptr<Log> m_log;
    bool m_open = false;
};

// While an object of this class lives, Mixer::create() makes fakes of its
// setup (which may change between windows) and keeps their logs. Its end
// puts ALSA back.
class FakeMixers
{
public:
    explicit FakeMixers(const MixerFake::Setup& setup = MixerFake::Setup());
    ~FakeMixers();
    FakeMixers(const FakeMixers&) = delete;
    FakeMixers& operator=(const FakeMixers&) = delete;

    void setSetup(const MixerFake::Setup& setup) { m_setup = setup; }

    // The logs of the fakes made so far, oldest first; last() is null before
    // the first.
    QList<std::shared_ptr<const MixerFake::Log>> created() const { return m_logs; }
    std::shared_ptr<const MixerFake::Log> last() const;

private:
    MixerFake::Setup m_setup;
    QList<std::shared_ptr<const MixerFake::Log>> m_logs;
};
