/*
 * Plays the part of a mixer from a fixed Setup and notes open(), findVolumeControl() and
 * setVolume() in a shared Log, even when they fail or find no control. FakeMixers keeps the logs,
 * not the mixers, whose owner may delete them at will.
 */
#include "tests/fakes/MixerFake.h"

namespace {

QString lineName(Mixer::Line line)
{
    return line == Mixer::Line::Speaker ? QStringLiteral("Speaker") : QStringLiteral("Microphone");
}

} // namespace

MixerFake::MixerFake() : MixerFake(Setup()) {}

MixerFake::MixerFake(const Setup& setup) : m_setup(setup), m_log(std::make_shared<Log>()) {}

MixerFake::~MixerFake() = default;

int MixerFake::open()
{
    m_log->calls << QStringLiteral("open()");
    // Until open() has succeeded with 0, has() denies both controls and setVolume() stores
    // nothing.
    m_open = m_setup.openResult == 0;
    return m_setup.openResult;
}

bool MixerFake::has(Line line) const
{
    return m_open && (line == Line::Speaker ? m_setup.hasSpeaker : m_setup.hasMicrophone);
}

bool MixerFake::findVolumeControl(Line line, Range* range)
{
    m_log->calls << QStringLiteral("findVolumeControl(%1)").arg(lineName(line));
    if (!has(line))
        return false;
    if (range)
        *range = line == Line::Speaker ? m_setup.speaker : m_setup.microphone;
    return true;
}

void MixerFake::setVolume(Line line, int value)
{
    m_log->calls << QStringLiteral("setVolume(%1,%2)").arg(lineName(line)).arg(value);
    if (has(line))
        m_log->volumes[line] = value;
}

FakeMixers::FakeMixers(const MixerFake::Setup& setup) : m_setup(setup)
{
    Mixer::setFactory([this] {
        // The setup is read when a mixer is made, so setSetup() affects later mixers only.
        auto fake = std::make_unique<MixerFake>(m_setup);
        m_logs << fake->log();
        return fake;
    });
}

FakeMixers::~FakeMixers()
{
    Mixer::setFactory({});
}

std::shared_ptr<const MixerFake::Log> FakeMixers::last() const
{
    return m_logs.isEmpty() ? nullptr : m_logs.last();
}
