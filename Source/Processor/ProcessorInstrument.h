#pragma once

#include "Core/Instrument.h"
#include "Parameters/ParameterTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

class CrumbotronAudioProcessor;

// The processor as its editor plays it: keys and pads go through the
// processor's queue to its engine, the values are the host's parameters.
class ProcessorInstrument final : public Instrument
{
public:
    explicit ProcessorInstrument (CrumbotronAudioProcessor& processor);

    void playKey (int note, uint8_t velocity) override;
    void releaseKey (int note) override;
    void hitPad (int pad) override;
    void touchReleaseSlider() override;
    Voice voice() const override;

    float value (size_t parameter) const override;
    void beginGesture (size_t parameter) override;
    void setValue (size_t parameter, float plainValue) override;
    void endGesture (size_t parameter) override;

    bool answersControllers() const override;
    int controllerOf (size_t parameter) const override;
    void learnController (size_t parameter) override;
    bool isLearningController (size_t parameter) const override;
    void forgetController (size_t parameter) override;
    void restoreDefaultController (size_t parameter) override;

private:
    CrumbotronAudioProcessor& processor;
    std::array<juce::RangedAudioParameter*, parameterSpecs.size()> parameters {};
};
