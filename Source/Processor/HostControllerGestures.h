#pragma once

#include "Controllers/ControllerResponder.h"
#include "Core/Instrument.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>

// Tells the host, from the message thread, of the moves the audio thread
// made for the MIDI controllers: a gesture opens with the first move, the
// host hears each new value, and the gesture ends after a short quiet. JUCE's
// VST3 wrapper drops a gesture begun or ended on any other thread, so the
// audio thread changes the sound at once and leaves the telling to this.
// The gestures go through the Instrument the editor plays, so a controller
// moving a knob the player holds adds no gesture to the player's.
// Each change a learn made to the map is handed on, to be kept.
class HostControllerGestures : private juce::Timer
{
public:
    using Parameters = std::array<juce::RangedAudioParameter*, parameterSpecs.size()>;

    HostControllerGestures (ControllerResponder& responder, const Parameters& parameters, Instrument& gestures,
                            std::function<void()> mapLearnt);
    ~HostControllerGestures() override;

    // A gesture ends once its controller has been still this long.
    static constexpr int quietMilliseconds = 250;

    // What the timer does: public so tests can step it without waiting.
    void timerCallback() override;

private:
    void tellHost (size_t parameter);
    void endQuietGestures();

    ControllerResponder& responder;
    Parameters parameters;
    Instrument& gestures;
    std::function<void()> mapLearnt;
    uint32_t learntSeen;

    std::array<bool, parameterSpecs.size()> inGesture {};
    std::array<juce::uint32, parameterSpecs.size()> lastMoveTime {};
};
