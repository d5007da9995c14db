#include "NoAudioDeviceNotice.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

namespace
{
    constexpr int checksPerSecond = 2;

    bool audioIsRunning (juce::StandalonePluginHolder& app)
    {
        auto* device = app.deviceManager.getCurrentAudioDevice();
        return device != nullptr && device->isPlaying();
    }
}

NoAudioDeviceNotice::NoAudioDeviceNotice()
{
    setTitle ("No audio device");
    setDescription (message);
    text.setText (message, juce::dontSendNotification);
    text.setColour (juce::Label::textColourId, juce::Colour (0xffffc766));
    text.setFont (juce::Font (15.0f, juce::Font::bold));
    addAndMakeVisible (text);

    openSettings.onClick = [this] {
        if (auto* app = juce::StandalonePluginHolder::getInstance())
        {
            app->showAudioSettingsDialog();
            settingsWindow = juce::ModalComponentManager::getInstance()->getModalComponent (0);
        }
    };
    addAndMakeVisible (openSettings);

    setVisible (false);
    timerCallback();
    startTimerHz (checksPerSecond);
}

// The audio settings refer to the app's device manager, which goes soon after
// the window's editor. Left open, they would be deleted after it at the app's
// end, and their device selector would reach into the manager's freed memory.
NoAudioDeviceNotice::~NoAudioDeviceNotice()
{
    delete settingsWindow.getComponent();
}

bool NoAudioDeviceNotice::isWantedFor (const juce::AudioProcessor& processor)
{
    return processor.wrapperType == juce::AudioProcessor::wrapperType_Standalone;
}

// The app's window and its device manager come and go on their own time (a
// device may also be chosen or lost while the app runs), so they are asked
// again and again rather than once.
void NoAudioDeviceNotice::timerCallback()
{
    auto* app = juce::StandalonePluginHolder::getInstance();
    setVisible (app != nullptr && ! audioIsRunning (*app));
}

void NoAudioDeviceNotice::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xe0181410));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 6.0f);
}

void NoAudioDeviceNotice::resized()
{
    auto area = getLocalBounds().reduced (8, 6);
    openSettings.setBounds (area.removeFromRight (140));
    text.setBounds (area);
}
