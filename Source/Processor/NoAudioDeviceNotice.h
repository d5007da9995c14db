#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The stand-alone app's word when no audio device is open: the keys light and
// the lamp glows, yet nothing can be heard, so the window says so and offers
// the way to the audio settings. It shows itself only while that is true.
class NoAudioDeviceNotice : public juce::Component,
                            private juce::Timer
{
public:
    NoAudioDeviceNotice();
    ~NoAudioDeviceNotice() override;

    // Only the stand-alone app opens a device of its own; in a plug-in host
    // the host's device is none of the editor's business.
    static bool isWantedFor (const juce::AudioProcessor& processor);

    void paint (juce::Graphics& g) override;
    void resized() override;

    static constexpr const char* message = "No audio device is open: nothing will sound.";
    static constexpr const char* buttonText = "Audio settings...";

private:
    void timerCallback() override;

    juce::Label text;
    juce::TextButton openSettings { buttonText };
    juce::Component::SafePointer<juce::Component> settingsWindow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NoAudioDeviceNotice)
};
