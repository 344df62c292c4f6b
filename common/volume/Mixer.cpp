/*
 * Picks the mixer when one is asked for: a factory set earlier wins, otherwise create() makes an
 * AlsaMixer.
 */
#include "common/volume/Mixer.h"

#include "common/volume/AlsaMixer.h"

namespace {

Mixer::Factory& factory()
{
    static Mixer::Factory f;
    return f;
}

} // namespace

Mixer::~Mixer() = default;

std::unique_ptr<Mixer> Mixer::create()
{
    if (factory())
        return factory()();
    return std::make_unique<AlsaMixer>();
}

void Mixer::setFactory(Factory f)
{
    factory() = std::move(f);
}
