#pragma once

#include "common/volume/Mixer.h"

#include <QString>

struct _snd_mixer;
struct _snd_mixer_elem;

// The mixer of an ALSA control device ("default" unless told otherwise):
// its master playback volume is the speaker control and its capture volume
// the microphone control. Where the device has no element of that name, the
// first element with a playback (capture) volume stands in for it.
class AlsaMixer : public Mixer
{
public:
    explicit AlsaMixer(const QString& device = QStringLiteral("default"));
    ~AlsaMixer() override;
    AlsaMixer(const AlsaMixer&) = delete;
    AlsaMixer& operator=(const AlsaMixer&) = delete;

    // 0, or ALSA's negative error code (-ENOENT where there is no sound card).
    int open() override;
    bool findVolumeControl(Line line, Range* range) override;
    // Values outside the control's range are clamped to it.
    void setVolume(Line line, int value) override;

    // The name of the mixer element found for the line, empty before.
    QString elementName(Line line) const;
    // The line's volume as the mixer holds it (its first channel); 0 when
    // the line has no control.
    int currentVolume(Line line) const;

private:
    _snd_mixer_elem* element(Line line) const;

    QString m_device;
    _snd_mixer* m_handle = nullptr;
    _snd_mixer_elem* m_speaker = nullptr;
    _snd_mixer_elem* m_microphone = nullptr;
};
