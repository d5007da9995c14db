#pragma once

#include "Editor/ZoomedPanel.h"
#include "NoAudioDeviceNotice.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// The editor window the VST3 and the stand-alone app open: the panel, over
// the processor, at the player's zoom. The host's own scale reaches it as
// JUCE's transform on the whole editor (AudioProcessorEditor::setScaleFactor),
// so the zoom alone sets its size here. A host may resize it; it settles on
// the step nearest the size asked for.
class CrumbotronAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    CrumbotronAudioProcessorEditor (juce::AudioProcessor& owner, Instrument& instrument, const PresetManager* presets);

    void resized() override;

    InstrumentPanel& getPanel() { return zoomedPanel.getPanel(); }
    ZoomedPanel& getZoomedPanel() { return zoomedPanel; }

private:
    // Sizes between the smallest and the largest step, at the panel's
    // proportions, each held to the nearest step's size.
    struct StepConstrainer : juce::ComponentBoundsConstrainer
    {
        StepConstrainer();
        void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                          const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                          bool isStretchingBottom, bool isStretchingRight) override;
    };

    void followZoom();
    void settleOnAStep();

    ZoomedPanel zoomedPanel;
    std::unique_ptr<NoAudioDeviceNotice> noAudioNotice;
    StepConstrainer constrainer;
    bool settlingOnAStep = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CrumbotronAudioProcessorEditor)
};
