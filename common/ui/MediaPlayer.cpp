/*
 * Chooses which player the windows get and converts volumes from hundredths of a decibel to linear
 * factors.
 */
#include "common/ui/MediaPlayer.h"

#include "common/ui/MediaPlayerQt.h"

#include <cmath>

namespace {

MediaPlayer::Factory& factory()
{
    // Built on first use, so setFactory works even during static initialisation.
    static MediaPlayer::Factory f;
    return f;
}

} // namespace

MediaPlayer::MediaPlayer(QWidget* parent) : QWidget(parent) {}

MediaPlayer::~MediaPlayer() = default;

int MediaPlayer::clampVolume(int millibels)
{
    return qBound(MinimumVolume, millibels, MaximumVolume);
}

float MediaPlayer::linearVolume(int millibels)
{
    // For example, -600 gives 10^-0.3, about 0.5.
    return float(std::pow(10.0, clampVolume(millibels) / 2000.0));
}

MediaPlayer* MediaPlayer::create(QWidget* parent)
{
    if (factory())
        return factory()(parent);
    return new MediaPlayerQt(parent);
}

void MediaPlayer::setFactory(Factory f)
{
    factory() = std::move(f);
}
