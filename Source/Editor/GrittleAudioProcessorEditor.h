#pragma once

#include "CustomKnob.h"
#include "CustomSlider.h"
#include "CustomSwitch.h"
#include "OnScreenKeyboard.h"
#include "PresetBar.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

class GrittleAudioProcessor;

// The instrument's one window: the panel picture with live knobs, slider and
// switches laid over the ones it shows, the pictured keys and voice pads made
// playable, the "SIGNAL" lamp lit while the voice sounds, and the preset bar.
class GrittleAudioProcessorEditor : public juce::AudioProcessorEditor,
                                    private juce::Timer
{
public:
    explicit GrittleAudioProcessorEditor (GrittleAudioProcessor& processor);
    ~GrittleAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;

    static constexpr int numKnobs = 6;
    static const std::array<const char*, numKnobs> knobParamIDs;

    CustomKnob& getKnob (int index)        { return *knobs[(size_t) index]; }
    CustomSwitch& getWaveSwitch()          { return *waveSwitch; }
    CustomSwitch& getChaosSwitch()         { return *chaosSwitch; }
    CustomSlider& getReleaseSlider()       { return *releaseSlider; }
    PresetBar& getPresetBar()              { return presetBar; }
    const OnScreenKeyboard& getKeyboard() const { return keyboard; }

    // What the timer does every 33 ms: follows the engine's voice.
    void timerCallback() override;

private:
    void layoutControls();
    void attachKnobs();
    void attachSwitches();
    void attachReleaseSlider();
    void describeForScreenReaders (juce::Component& control, const juce::String& parameterID);

    GrittleAudioProcessor& audioProcessor;

    ScaledImage backgroundImage;
    std::array<ScaledImage, numKnobs> knobImages;
    ScaledImage waveSwitchImage, chaosSwitchImage;
    ScaledImage releaseImage;
    ScaledImage litLampImage;

    std::array<std::unique_ptr<CustomKnob>, numKnobs> knobs;
    std::unique_ptr<CustomSwitch> waveSwitch, chaosSwitch;
    std::unique_ptr<CustomSlider> releaseSlider;

    // Declared after the controls, so they go first.
    std::array<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>, numKnobs> knobAttachments;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> releaseAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> waveAttachment, chaosAttachment;

    bool lastVoiceActive = false;
    PresetBar presetBar;
    OnScreenKeyboard keyboard;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GrittleAudioProcessorEditor)
};
