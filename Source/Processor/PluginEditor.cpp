#include "PluginEditor.h"

#include "Editor/EditorLayout.h"

CrumbotronAudioProcessorEditor::CrumbotronAudioProcessorEditor (juce::AudioProcessor& owner, Instrument& instrument,
                                                          const PresetManager* presets)
    : juce::AudioProcessorEditor (owner), panel (instrument, presets)
{
    addAndMakeVisible (panel);
    if (NoAudioDeviceNotice::isWantedFor (owner))
    {
        noAudioNotice = std::make_unique<NoAudioDeviceNotice>();
        addChildComponent (*noAudioNotice);
    }
    setSize (panel.getWidth(), panel.getHeight());
    setResizable (false, false);
}

void CrumbotronAudioProcessorEditor::resized()
{
    panel.setBounds (getLocalBounds());
    if (noAudioNotice != nullptr)
        noAudioNotice->setBounds (EditorLayout::noAudioNotice);
}
