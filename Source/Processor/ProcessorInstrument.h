#pragma once

#include "Core/CoreInstrument.h"
#include "Parameters/ParameterTable.h"
#include "Settings/UserSettings.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

// The processor as its editor plays it: the core's keys, pads and
// controllers, and the values as the host's parameters. A player's instance
// keeps every change to the controllers' map as the per-user default.
class ProcessorInstrument final : public CoreInstrument
{
public:
    // Without settings, no player teaches the instrument: the editor offers no controllers.
    ProcessorInstrument (InstrumentCore& core, SoundState& sessionState, juce::AudioProcessorValueTreeState& parameters, const UserSettings* playersSettings);

    float value (size_t parameter) const override;
    void setValue (size_t parameter, float plainValue) override;

    bool answersControllers() const override { return playersSettings != nullptr; }

private:
    void controllersChanged (const ControllerMap& map) override;
    void gestureBegins (size_t parameter) override;
    void gestureEnds (size_t parameter) override;

    std::array<juce::RangedAudioParameter*, parameterSpecs.size()> parameters {};
    const UserSettings* playersSettings;
};
