#include "PluginEditor.h"

GrittleAudioProcessorEditor::GrittleAudioProcessorEditor (juce::AudioProcessor& owner, Instrument& instrument,
                                                          const PresetManager* presets)
    : juce::AudioProcessorEditor (owner), panel (instrument, presets)
{
    addAndMakeVisible (panel);
    setSize (panel.getWidth(), panel.getHeight());
    setResizable (false, false);
}

void GrittleAudioProcessorEditor::resized()
{
    panel.setBounds (getLocalBounds());
}
