#pragma once

#include <functional>
#include <memory>

// The machine's audio mixer as clsVolume sees it: open it, find the volume
// control of the speaker output or of the microphone input with its range,
// and set one of them to a value for all its channels.
//
// clsVolume gets its mixer from create(): ALSA's mixer on the machines, a
// fake (MixerFake) in tests and wherever a test puts one instead.
class Mixer
{
public:
    enum class Line { Speaker, Microphone };

    // The range of a volume control.
    struct Range
    {
        int minimum = 0;
        int maximum = 0;
    };

    virtual ~Mixer();

    // Opens the default mixer; 0 on success, else the mixer's error code.
    virtual int open() = 0;

    // Finds the volume control of the line; false when the mixer has none.
    virtual bool findVolumeControl(Line line, Range* range) = 0;

    // Sets every channel of the line's volume control to the value. Whether
    // the mixer took it is not reported.
    virtual void setVolume(Line line, int value) = 0;

    // A new mixer of the kind the factory makes (ALSA unless replaced).
    static std::unique_ptr<Mixer> create();

    // Test hook: the function create() uses from now on; an empty function
    // goes back to ALSA.
    using Factory = std::function<std::unique_ptr<Mixer>()>;
    static void setFactory(Factory factory);
};
