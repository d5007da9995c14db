#pragma once

#include "JackMidiInput.h"
#include "JackTransport.h"

#include <juce_audio_devices/juce_audio_devices.h>

// The stand-alone app's JACK: JUCE's own JACK device has no MIDI, so this
// one takes its place, under the same name and with the same outputs, and
// gives the app's client a MIDI input ("midi_in") beside them. Each message
// reaches the processor through the JackMidiInput, at its frame in the cycle,
// from inside the same process callback that plays the cycle; so does the
// JACK transport's song, through the JackTransport, where a timebase master
// tells one.
//
// The devices are the JACK clients the app's outputs may be connected to
// (typically "system"), as JUCE names them, so a saved audio setup opens the
// same connections.
class JackDeviceType : public juce::AudioIODeviceType
{
public:
    JackDeviceType (JackMidiInput& midiInput, JackTransport& transport);

    void scanForDevices() override;
    juce::StringArray getDeviceNames (bool wantInputNames) const override;
    int getDefaultDeviceIndex (bool forInput) const override;
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override;
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice (const juce::String& outputDeviceName, const juce::String& inputDeviceName) override;

private:
    JackMidiInput& midiInput;
    JackTransport& transport;
    juce::StringArray outputNames;

    JUCE_DECLARE_NON_COPYABLE (JackDeviceType)
};
