/*
 * Remembers the volumes written to it and passes them on to the mixer once meOpenMixer has opened
 * it and found the line's control.
 */
#include "common/volume/clsVolume.h"

#include "common/util/Messages.h"

clsVolume::clsVolume(QObject* parent) : clsVolume(Mixer::create(), parent) {}

clsVolume::clsVolume(std::unique_ptr<Mixer> mixer, QObject* parent)
    : QObject(parent), m_mixer(std::move(mixer))
{
}

clsVolume::~clsVolume() = default;

void clsVolume::meOpenMixer()
{
    // A repeated call starts from nothing found, so after a failed opening the ranges are 0 and
    // writes are merely remembered.
    m_speakerFound = m_micFound = false;
    m_speakerRange = m_micRange = Mixer::Range();

    m_mixerErr = m_mixer ? m_mixer->open() : -1;
    if (m_mixerErr != 0) {
        Messages::show(QStringLiteral("Could not open the mixer."),
                       QStringLiteral("Volume Control"), Messages::Icon::Critical);
        return;
    }

    Mixer::Range range;
    m_speakerFound = m_mixer->findVolumeControl(Mixer::Line::Speaker, &range);
    if (m_speakerFound)
        m_speakerRange = range;
    range = Mixer::Range();
    m_micFound = m_mixer->findVolumeControl(Mixer::Line::Microphone, &range);
    if (m_micFound)
        m_micRange = range;
}

void clsVolume::setPrSpeakerVolume(int value)
{
    m_speakerVolume = value;
    setLineVolume(Mixer::Line::Speaker, m_speakerFound, value);
}

void clsVolume::setPrMicVolume(int value)
{
    m_micVolume = value;
    setLineVolume(Mixer::Line::Microphone, m_micFound, value);
}

void clsVolume::setLineVolume(Mixer::Line line, bool found, int value)
{
    // m_mixerErr is 0 even before meOpenMixer runs; the found flag, false until then, keeps early
    // writes away from the mixer.
    if (m_mixerErr == 0 && found)
        m_mixer->setVolume(line, value);
}
