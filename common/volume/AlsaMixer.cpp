/*
 * Controls speaker and microphone volume through ALSA's simple mixer interface. open() attaches to
 * the device and loads its elements, findVolumeControl() picks and remembers one element for a
 * line, and the volume and name calls then work on that element. Without one they do nothing or
 * return zero or an empty text. The remembered elements belong to the open handle, so after
 * reopening, findVolumeControl() must be called again for each line.
 */
#include "common/volume/AlsaMixer.h"

#include <QLoggingCategory>

#include <alsa/asoundlib.h>

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdio>

Q_LOGGING_CATEGORY(lcAlsaMixer, "exam.volume", QtWarningMsg)

namespace {

// ALSA prints its errors to stderr; a machine without a sound card would
// print a screenful each time a window opens the mixer. They go to the
// debug log instead, where they can still be switched on.
void logAlsaError(const char* file, int line, const char* function, int err, const char* fmt, ...)
{
    // Longer messages are cut to 511 characters plus the terminating zero.
    char text[512];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    qCDebug(lcAlsaMixer, "ALSA %s:%d %s: %s (%d)", file, line, function, text, err);
}

void quietAlsaErrors()
{
    // The handler applies to the whole ALSA library, so the static sets it once per process, at
    // the first open().
    static const bool installed = [] {
        snd_lib_error_set_handler(&logAlsaError);
        return true;
    }();
    Q_UNUSED(installed);
}

int toInt(long value)
{
    // A long can be wider than an int; values outside the int range stick at its ends instead of
    // wrapping.
    return int(std::clamp<long>(value, INT_MIN, INT_MAX));
}

bool hasVolume(snd_mixer_elem_t* elem, Mixer::Line line)
{
    return line == Mixer::Line::Speaker ? snd_mixer_selem_has_playback_volume(elem)
                                        : snd_mixer_selem_has_capture_volume(elem);
}

// The element named preferred with a volume for the line, else the first
// element that has one.
snd_mixer_elem_t* findElement(snd_mixer_t* handle, Mixer::Line line, const char* preferred)
{
    snd_mixer_elem_t* first = nullptr;
    for (snd_mixer_elem_t* elem = snd_mixer_first_elem(handle); elem;
         elem = snd_mixer_elem_next(elem)) {
        if (!snd_mixer_selem_is_active(elem) || !hasVolume(elem, line))
            continue;
        // Elements may share a name and differ by index, so only index 0 counts as the preferred
        // one; a "Master" with index 1 can still be returned as the first usable element.
        if (qstrcmp(snd_mixer_selem_get_name(elem), preferred) == 0 &&
            snd_mixer_selem_get_index(elem) == 0)
            return elem;
        if (!first)
            first = elem;
    }
    return first;
}

Mixer::Range rangeOf(snd_mixer_elem_t* elem, Mixer::Line line)
{
    long minimum = 0;
    long maximum = 0;
    if (line == Mixer::Line::Speaker)
        snd_mixer_selem_get_playback_volume_range(elem, &minimum, &maximum);
    else
        snd_mixer_selem_get_capture_volume_range(elem, &minimum, &maximum);
    return {toInt(minimum), toInt(maximum)};
}

} // namespace

AlsaMixer::AlsaMixer(const QString& device) : m_device(device) {}

AlsaMixer::~AlsaMixer()
{
    if (m_handle)
        snd_mixer_close(m_handle);
}

int AlsaMixer::open()
{
    quietAlsaErrors();
    // Closing the handle frees its elements, so both pointers are cleared with it. If the new
    // attempt fails, the mixer stays closed with no stale pointers.
    if (m_handle) {
        snd_mixer_close(m_handle);
        m_handle = nullptr;
        m_speaker = m_microphone = nullptr;
    }
    // Kept local until loading succeeds, so m_handle never refers to a half-prepared mixer.
    snd_mixer_t* handle = nullptr;
    int result = snd_mixer_open(&handle, 0);
    if (result < 0)
        return result;
    const QByteArray device = m_device.toLocal8Bit();
    result = snd_mixer_attach(handle, device.constData());
    // Each step runs only if the one before succeeded, leaving the first error code in result. The
    // simple element class must be registered before loading, or no simple elements would be
    // created.
    if (result >= 0)
        result = snd_mixer_selem_register(handle, nullptr, nullptr);
    if (result >= 0)
        result = snd_mixer_load(handle);
    if (result < 0) {
        qCDebug(lcAlsaMixer) << "cannot open the mixer of" << m_device << snd_strerror(result);
        snd_mixer_close(handle);
        return result;
    }
    m_handle = handle;
    return 0;
}

bool AlsaMixer::findVolumeControl(Line line, Range* range)
{
    if (!m_handle)
        return false;
    // The result is stored even when null, so a failed search also forgets the element found
    // earlier for that line.
    snd_mixer_elem_t* elem =
        findElement(m_handle, line, line == Line::Speaker ? "Master" : "Capture");
    (line == Line::Speaker ? m_speaker : m_microphone) = elem;
    if (!elem)
        return false;
    if (range)
        *range = rangeOf(elem, line);
    return true;
}

void AlsaMixer::setVolume(Line line, int value)
{
    snd_mixer_elem_t* elem = element(line);
    if (!elem)
        return;
    // Values are in the element's own units, not percent: with a range of 0 to 87, a request for
    // 100 sets 87.
    const Range range = rangeOf(elem, line);
    const long clamped = std::clamp<long>(value, range.minimum, range.maximum);
    // Sets all channels to the same value, so a left/right balance set elsewhere is lost.
    const int result = line == Line::Speaker
                           ? snd_mixer_selem_set_playback_volume_all(elem, clamped)
                           : snd_mixer_selem_set_capture_volume_all(elem, clamped);
    if (result < 0)
        qCDebug(lcAlsaMixer) << "cannot set the volume:" << snd_strerror(result);
}

QString AlsaMixer::elementName(Line line) const
{
    snd_mixer_elem_t* elem = element(line);
    return elem ? QString::fromLocal8Bit(snd_mixer_selem_get_name(elem)) : QString();
}

int AlsaMixer::currentVolume(Line line) const
{
    snd_mixer_elem_t* elem = element(line);
    // Stays 0 without an element or when the reading fails, so 0 alone does not prove that the
    // line is turned down.
    long value = 0;
    if (elem) {
        // One channel stands for the line, which matches setVolume() writing the same value to
        // all; if another program set the channels apart, only the left one is reported.
        const auto channel = SND_MIXER_SCHN_FRONT_LEFT;
        if (line == Line::Speaker)
            snd_mixer_selem_get_playback_volume(elem, channel, &value);
        else
            snd_mixer_selem_get_capture_volume(elem, channel, &value);
    }
    return toInt(value);
}

_snd_mixer_elem* AlsaMixer::element(Line line) const
{
    // Null until findVolumeControl() has found an element for the line, which is why callers test
    // the result.
    return line == Line::Speaker ? m_speaker : m_microphone;
}
