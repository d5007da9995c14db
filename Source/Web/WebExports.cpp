// The functions the page's audio worklet and the node renderer call. Texts
// cross as UTF-8 in memory the caller allocates with crumbotron_alloc.

#include "WebInstrument.h"
#include "WebPresets.h"

#include "Presets/FactoryPresets.h"
#include "Parameters/ParameterText.h"

#include <emscripten/emscripten.h>

#include <cstdlib>

namespace
{
    // The last text handed out, kept until the next one.
    juce::String& lastText()
    {
        static juce::String text;
        return text;
    }

    const char* handOut (const juce::String& text)
    {
        lastText() = text;
        return lastText().toRawUTF8();
    }

    bool validIndex (int index) { return juce::isPositiveAndBelow (index, (int) parameterSpecs.size()); }

    // A channel message as long as its status byte says (two bytes for a
    // program change or channel pressure, three for the rest).
    juce::MidiMessage channelMessage (int status, int data1, int data2)
    {
        const juce::uint8 bytes[] { (juce::uint8) status, (juce::uint8) data1, (juce::uint8) data2 };
        return juce::MidiMessage (bytes, juce::MidiMessage::getMessageLengthFromFirstByte (bytes[0]));
    }
}

extern "C"
{
    EMSCRIPTEN_KEEPALIVE void* crumbotron_alloc (int numBytes) { return std::malloc ((size_t) numBytes); }
    EMSCRIPTEN_KEEPALIVE void crumbotron_free (void* pointer) { std::free (pointer); }

    EMSCRIPTEN_KEEPALIVE WebInstrument* crumbotron_create (uint32_t seed) { return new WebInstrument (seed); }
    EMSCRIPTEN_KEEPALIVE void crumbotron_destroy (WebInstrument* instrument) { delete instrument; }

    EMSCRIPTEN_KEEPALIVE void crumbotron_prepare (WebInstrument* instrument, double sampleRate, int maxBlockSize, int numChannels)
    {
        instrument->prepare (sampleRate, maxBlockSize, numChannels);
    }

    // Renders a block; its channels are then read through crumbotron_channel.
    EMSCRIPTEN_KEEPALIVE void crumbotron_render (WebInstrument* instrument, int numSamples)
    {
        instrument->renderBlock (numSamples);
    }

    EMSCRIPTEN_KEEPALIVE const float* crumbotron_channel (WebInstrument* instrument, int channel)
    {
        return instrument->lastBlock().getReadPointer (channel);
    }

    // A MIDI message of up to three bytes at its sample in the coming block.
    EMSCRIPTEN_KEEPALIVE void crumbotron_midi (WebInstrument* instrument, int status, int data1, int data2, int samplePosition)
    {
        instrument->addMidi (channelMessage (status, data1, data2), samplePosition);
    }

    // The on-screen keyboard and pads: taken at the start of the next block, as the editor's are.
    EMSCRIPTEN_KEEPALIVE void crumbotron_post_midi (WebInstrument* instrument, int status, int data1, int data2)
    {
        instrument->postMidi (channelMessage (status, data1, data2));
    }

    EMSCRIPTEN_KEEPALIVE void crumbotron_post_pad (WebInstrument* instrument, int slot)
    {
        instrument->postPad (slot);
    }

    EMSCRIPTEN_KEEPALIVE void crumbotron_touch_release_slider (WebInstrument* instrument)
    {
        instrument->engine.touchReleaseSlider();
    }

    EMSCRIPTEN_KEEPALIVE int crumbotron_current_note (WebInstrument* instrument) { return instrument->engine.getCurrentNote(); }
    EMSCRIPTEN_KEEPALIVE int crumbotron_voice_active (WebInstrument* instrument) { return instrument->engine.voiceActive.load() ? 1 : 0; }
    EMSCRIPTEN_KEEPALIVE int crumbotron_note_sounding (WebInstrument* instrument) { return instrument->engine.isNoteSounding() ? 1 : 0; }

    EMSCRIPTEN_KEEPALIVE void crumbotron_set_parameter (WebInstrument* instrument, int index, double plainValue)
    {
        instrument->setParameter (index, plainValue);
    }

    EMSCRIPTEN_KEEPALIVE float crumbotron_get_parameter (WebInstrument* instrument, int index)
    {
        return validIndex (index) ? instrument->getParameter (index) : 0.0f;
    }

    // The parameter table, for the page's controls.
    EMSCRIPTEN_KEEPALIVE int crumbotron_parameter_count() { return (int) parameterSpecs.size(); }
    EMSCRIPTEN_KEEPALIVE const char* crumbotron_parameter_id (int index) { return validIndex (index) ? parameterSpecs[(size_t) index].id : ""; }
    EMSCRIPTEN_KEEPALIVE const char* crumbotron_parameter_name (int index) { return validIndex (index) ? parameterSpecs[(size_t) index].name : ""; }
    EMSCRIPTEN_KEEPALIVE float crumbotron_parameter_minimum (int index) { return validIndex (index) ? parameterSpecs[(size_t) index].minimum : 0.0f; }
    EMSCRIPTEN_KEEPALIVE float crumbotron_parameter_maximum (int index) { return validIndex (index) ? parameterSpecs[(size_t) index].maximum : 0.0f; }
    EMSCRIPTEN_KEEPALIVE float crumbotron_parameter_default (int index) { return validIndex (index) ? parameterSpecs[(size_t) index].defaultValue : 0.0f; }
    EMSCRIPTEN_KEEPALIVE int crumbotron_parameter_is_switch (int index) { return validIndex (index) && parameterSpecs[(size_t) index].isSwitch() ? 1 : 0; }

    // What the plug-in shows for a value: "4.6 kHz", "50%", "On".
    EMSCRIPTEN_KEEPALIVE const char* crumbotron_parameter_text (int index, float value)
    {
        return handOut (validIndex (index) ? ParameterText::of (parameterSpecs[(size_t) index], value) : juce::String());
    }

    // The MIDI controllers. Answering one allocates nothing (the audio
    // worklet calls it); the map's text is read and written away from it.
    EMSCRIPTEN_KEEPALIVE int crumbotron_respond_to_controller (WebInstrument* instrument, int controller, int value)
    {
        return instrument->respondToController (controller, value);
    }

    EMSCRIPTEN_KEEPALIVE void crumbotron_learn_controller (WebInstrument* instrument, int index)
    {
        if (validIndex (index))
            instrument->controllers.armLearning ((size_t) index);
    }

    EMSCRIPTEN_KEEPALIVE uint32_t crumbotron_controller_map_changes (WebInstrument* instrument)
    {
        return instrument->controllers.mapChangeCount();
    }

    EMSCRIPTEN_KEEPALIVE int crumbotron_controller_of (WebInstrument* instrument, int index)
    {
        return validIndex (index) ? instrument->controllers.map().controllerOf ((size_t) index) : ControllerNumbers::none;
    }

    // change: 0 forgets the parameter's controller, 1 gives it its default one.
    EMSCRIPTEN_KEEPALIVE void crumbotron_change_controller (WebInstrument* instrument, int index, int change)
    {
        if (! validIndex (index))
            return;
        instrument->controllers.cancelLearning();
        auto map = instrument->controllers.map();
        if (change == 0)
            map.forget ((size_t) index);
        else
            map.restoreDefault ((size_t) index);
        instrument->controllers.useMap (map);
    }

    EMSCRIPTEN_KEEPALIVE void crumbotron_use_controller_map (WebInstrument* instrument, const char* text)
    {
        instrument->controllers.cancelLearning();
        instrument->controllers.useMap (ControllerMap::fromText (juce::String::fromUTF8 (text)));
    }

    EMSCRIPTEN_KEEPALIVE const char* crumbotron_controller_map_text (WebInstrument* instrument)
    {
        return handOut (instrument->controllers.map().toText());
    }

    EMSCRIPTEN_KEEPALIVE int crumbotron_factory_preset_count() { return (int) factoryPresets().size(); }

    EMSCRIPTEN_KEEPALIVE const char* crumbotron_factory_preset_name (int index)
    {
        return juce::isPositiveAndBelow (index, (int) factoryPresets().size()) ? factoryPresets()[(size_t) index].displayName : "";
    }

    EMSCRIPTEN_KEEPALIVE const char* crumbotron_factory_preset_text (int index)
    {
        if (! juce::isPositiveAndBelow (index, (int) factoryPresets().size()))
            return handOut ({});
        const auto& preset = factoryPresets()[(size_t) index];
        return handOut (juce::String::fromUTF8 (preset.data, preset.size));
    }

    // Loads a preset document; 0 when it is not one, and then nothing changes.
    EMSCRIPTEN_KEEPALIVE int crumbotron_load_preset (WebInstrument* instrument, const char* text)
    {
        const auto values = WebPresets::read (juce::String::fromUTF8 (text), instrument->getValues());
        if (! values)
            return 0;
        instrument->setValues (*values);
        return 1;
    }

    EMSCRIPTEN_KEEPALIVE const char* crumbotron_preset_text (WebInstrument* instrument)
    {
        return handOut (WebPresets::write (instrument->getValues()));
    }
}
