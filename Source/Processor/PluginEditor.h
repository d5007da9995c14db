#pragma once

#include "Editor/InstrumentPanel.h"
#include "NoAudioDeviceNotice.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// The editor window the VST3 and the stand-alone app open: the panel, over
// the processor, at its fixed size.
class CrumbotronAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    CrumbotronAudioProcessorEditor (juce::AudioProcessor& owner, Instrument& instrument, const PresetManager* presets);

    void resized() override;

    InstrumentPanel& getPanel() { return panel; }

private:
    InstrumentPanel panel;
    std::unique_ptr<NoAudioDeviceNotice> noAudioNotice;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CrumbotronAudioProcessorEditor)
};
