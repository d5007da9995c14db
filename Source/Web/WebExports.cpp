// The functions the page, its audio worklet and the node renderer call.
// Texts cross as UTF-8 in memory the caller allocates with crumbotron_alloc.
// The free functions need no instance: the page's main thread holds the
// sound's values in JavaScript and asks these for what the instrument knows
// of them (the parameter table, legal values, texts, presets, the map of
// controllers); only the worklet makes a WebPlayer.

#include "WebPlayer.h"
#include "WebPresets.h"

#include "Presets/FactoryPresets.h"
#include "Parameters/ParameterText.h"
#include "Parameters/SoundDice.h"

#include <emscripten/emscripten.h>

#include <cstdlib>
#include <limits>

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

    ControllerMap mapFrom (const char* text) { return ControllerMap::fromText (juce::String::fromUTF8 (text)); }

    ParameterValues valuesFrom (const float* values)
    {
        ParameterValues read;
        std::copy (values, values + read.size(), read.begin());
        return read;
    }
}

extern "C"
{
    EMSCRIPTEN_KEEPALIVE void* crumbotron_alloc (int numBytes) { return std::malloc ((size_t) numBytes); }
    EMSCRIPTEN_KEEPALIVE void crumbotron_free (void* pointer) { std::free (pointer); }

    // ---- the worklet's player ------------------------------------------------

    EMSCRIPTEN_KEEPALIVE WebPlayer* crumbotron_create (uint32_t seed) { return new WebPlayer (seed); }
    EMSCRIPTEN_KEEPALIVE void crumbotron_destroy (WebPlayer* player) { delete player; }

    EMSCRIPTEN_KEEPALIVE void crumbotron_prepare (WebPlayer* player, double sampleRate, int maxBlockSize, int numChannels)
    {
        player->prepare (sampleRate, maxBlockSize, numChannels);
    }

    // A block: begun, its events played in time order, ended; its channels
    // are then read through crumbotron_channel, its controllers' moves through
    // crumbotron_moves_count.
    EMSCRIPTEN_KEEPALIVE void crumbotron_begin_block (WebPlayer* player, int numFrames) { player->beginBlock (numFrames); }
    EMSCRIPTEN_KEEPALIVE void crumbotron_end_block (WebPlayer* player) { player->endBlock(); }

    // A MIDI message of up to three bytes (as many as its status needs) at its frame.
    EMSCRIPTEN_KEEPALIVE void crumbotron_midi (WebPlayer* player, int status, int data1, int data2, int frame)
    {
        player->play (CoreEvent::midi (frame, (uint8_t) status, (uint8_t) data1, (uint8_t) data2));
    }

    // Where the page's song stands from this frame on: its tempo, its place
    // and its bar's start in quarter notes, and whether it plays.
    EMSCRIPTEN_KEEPALIVE void crumbotron_song (WebPlayer* player, double beatsPerMinute, double quarters, double barStartQuarters,
                                               int playing, int frame)
    {
        player->play (CoreEvent::transport (frame, { beatsPerMinute, quarters, barStartQuarters, playing != 0 }));
    }

    // A plain value for a parameter, from its frame on; kept legal.
    EMSCRIPTEN_KEEPALIVE void crumbotron_parameter (WebPlayer* player, int index, double plainValue, int frame)
    {
        if (validIndex (index))
            player->play (CoreEvent::parameterValue (frame, (size_t) index, plainValue));
    }

    EMSCRIPTEN_KEEPALIVE const float* crumbotron_channel (WebPlayer* player, int channel)
    {
        return player->lastBlock().getReadPointer (channel);
    }

    // The parameters a MIDI controller moved in the last block, with the value each was left at.
    EMSCRIPTEN_KEEPALIVE int crumbotron_moves_count (WebPlayer* player) { return player->numMoves(); }
    EMSCRIPTEN_KEEPALIVE int crumbotron_move_parameter (WebPlayer* player, int move)
    {
        return juce::isPositiveAndBelow (move, player->numMoves()) ? (int) player->move (move).parameter : -1;
    }

    EMSCRIPTEN_KEEPALIVE float crumbotron_move_value (WebPlayer* player, int move)
    {
        return juce::isPositiveAndBelow (move, player->numMoves()) ? player->move (move).value : 0.0f;
    }
    EMSCRIPTEN_KEEPALIVE int crumbotron_controllers_learnt (WebPlayer* player) { return player->learntInLastBlock() ? 1 : 0; }

    // The on-screen keyboard and pads: taken at the start of the next block, as the editor's are.
    EMSCRIPTEN_KEEPALIVE void crumbotron_post_midi (WebPlayer* player, int status, int data1, int data2)
    {
        const juce::uint8 bytes[] { (juce::uint8) status, (juce::uint8) data1, (juce::uint8) data2 };
        player->core.editorEvents.postMidi (juce::MidiMessage (bytes, juce::MidiMessage::getMessageLengthFromFirstByte (bytes[0])));
    }

    EMSCRIPTEN_KEEPALIVE void crumbotron_post_pad (WebPlayer* player, int pad) { player->core.editorEvents.postPad (pad); }
    EMSCRIPTEN_KEEPALIVE void crumbotron_touch_release_slider (WebPlayer* player) { player->core.engine.touchReleaseSlider(); }

    EMSCRIPTEN_KEEPALIVE int crumbotron_current_note (WebPlayer* player) { return player->core.engine.getCurrentNote(); }
    EMSCRIPTEN_KEEPALIVE int crumbotron_voice_active (WebPlayer* player) { return player->core.engine.voiceActive.load() ? 1 : 0; }
    EMSCRIPTEN_KEEPALIVE int crumbotron_note_sounding (WebPlayer* player) { return player->core.engine.isNoteSounding() ? 1 : 0; }

    // The player's MIDI controllers, learnt, forgotten and restored between blocks.
    EMSCRIPTEN_KEEPALIVE void crumbotron_learn_controller (WebPlayer* player, int index)
    {
        if (validIndex (index))
            player->core.controllers.armLearning ((size_t) index);
    }

    EMSCRIPTEN_KEEPALIVE int crumbotron_controller_of (WebPlayer* player, int index)
    {
        return validIndex (index) ? player->core.controllers.map().controllerOf ((size_t) index) : ControllerNumbers::none;
    }

    // change: 0 forgets the parameter's controller, 1 gives it its default one.
    EMSCRIPTEN_KEEPALIVE void crumbotron_change_controller (WebPlayer* player, int index, int change)
    {
        if (! validIndex (index))
            return;
        if (change == 0)
            player->core.controllers.forget ((size_t) index);
        else
            player->core.controllers.restoreDefault ((size_t) index);
    }

    EMSCRIPTEN_KEEPALIVE void crumbotron_use_controller_map (WebPlayer* player, const char* text)
    {
        player->core.controllers.cancelLearning();
        player->core.controllers.useMap (mapFrom (text));
    }

    // ---- what the page knows without an instance ----------------------------

    // The parameter table, for the page's controls.
    EMSCRIPTEN_KEEPALIVE int crumbotron_parameter_count() { return (int) parameterSpecs.size(); }
    EMSCRIPTEN_KEEPALIVE const char* crumbotron_parameter_id (int index) { return validIndex (index) ? parameterSpecs[(size_t) index].id : ""; }
    EMSCRIPTEN_KEEPALIVE const char* crumbotron_parameter_name (int index) { return validIndex (index) ? parameterSpecs[(size_t) index].name : ""; }
    EMSCRIPTEN_KEEPALIVE float crumbotron_parameter_minimum (int index) { return validIndex (index) ? parameterSpecs[(size_t) index].minimum : 0.0f; }
    EMSCRIPTEN_KEEPALIVE float crumbotron_parameter_maximum (int index) { return validIndex (index) ? parameterSpecs[(size_t) index].maximum : 0.0f; }
    EMSCRIPTEN_KEEPALIVE float crumbotron_parameter_default (int index) { return validIndex (index) ? parameterSpecs[(size_t) index].defaultValue : 0.0f; }
    EMSCRIPTEN_KEEPALIVE int crumbotron_parameter_is_switch (int index) { return validIndex (index) && parameterSpecs[(size_t) index].isSwitch() ? 1 : 0; }
    // How many whole values a stepped parameter takes (a switch two, a choice one per name); 0 for a continuous one.
    EMSCRIPTEN_KEEPALIVE int crumbotron_parameter_steps (int index) { return validIndex (index) ? parameterSpecs[(size_t) index].stepCount() : 0; }

    // A plain value as the plug-in's parameter takes it (in range, on its
    // step); NaN for a NaN, which leaves the value as it was.
    EMSCRIPTEN_KEEPALIVE float crumbotron_legal_value (int index, double plainValue)
    {
        const auto legal = validIndex (index) ? legalValue (parameterSpecs[(size_t) index], plainValue) : std::nullopt;
        return legal ? *legal : std::numeric_limits<float>::quiet_NaN();
    }

    // What the plug-in shows for a value: "6.37 kHz", "50%", "On".
    EMSCRIPTEN_KEEPALIVE const char* crumbotron_parameter_text (int index, float value)
    {
        return handOut (validIndex (index) ? ParameterText::of (parameterSpecs[(size_t) index], value) : juce::String());
    }

    EMSCRIPTEN_KEEPALIVE int crumbotron_factory_preset_count() { return (int) factoryPresets().size(); }

    EMSCRIPTEN_KEEPALIVE const char* crumbotron_factory_preset_name (int index)
    {
        return juce::isPositiveAndBelow (index, (int) factoryPresets().size()) ? factoryPresets()[(size_t) index].displayName : "";
    }

    EMSCRIPTEN_KEEPALIVE const char* crumbotron_factory_preset_category (int index)
    {
        return juce::isPositiveAndBelow (index, (int) factoryPresets().size()) ? factoryPresets()[(size_t) index].category : "";
    }

    EMSCRIPTEN_KEEPALIVE const char* crumbotron_factory_preset_text (int index)
    {
        if (! juce::isPositiveAndBelow (index, (int) factoryPresets().size()))
            return handOut ({});
        const auto& preset = factoryPresets()[(size_t) index];
        return handOut (juce::String::fromUTF8 (preset.data, preset.size));
    }

    // A preset document read over the values (in and out); 0 when it is
    // not one, and then the values stay as they were.
    EMSCRIPTEN_KEEPALIVE int crumbotron_read_preset (const char* text, float* values)
    {
        const auto read = WebPresets::read (juce::String::fromUTF8 (text), valuesFrom (values));
        if (! read)
            return 0;
        std::copy (read->begin(), read->end(), values);
        return 1;
    }

    EMSCRIPTEN_KEEPALIVE const char* crumbotron_preset_text (const float* values)
    {
        return handOut (WebPresets::write (valuesFrom (values)));
    }

    // The editor's crumble over the values (in and out): a nudge, or with
    // big a new sound, from the seed, as the plug-ins' editors throw it.
    EMSCRIPTEN_KEEPALIVE void crumbotron_crumble (float* values, int big, uint32_t seed)
    {
        const auto sound = valuesFrom (values);
        const auto crumbled = big != 0 ? SoundDice::drawn (sound, seed) : SoundDice::nudged (sound, seed);
        std::copy (crumbled.begin(), crumbled.end(), values);
    }

    // The map of controllers as text ("74:filterCutoff ..."), read and changed
    // as the plug-ins change theirs.
    EMSCRIPTEN_KEEPALIVE const char* crumbotron_controller_map_defaults() { return handOut (ControllerMap::defaults().toText()); }
    EMSCRIPTEN_KEEPALIVE const char* crumbotron_controller_map_read (const char* text) { return handOut (mapFrom (text).toText()); }

    EMSCRIPTEN_KEEPALIVE int crumbotron_controller_map_controller_of (const char* text, int index)
    {
        return validIndex (index) ? mapFrom (text).controllerOf ((size_t) index) : ControllerNumbers::none;
    }

    // change: 0 forgets the parameter's controller, 1 gives it its default one.
    EMSCRIPTEN_KEEPALIVE const char* crumbotron_controller_map_changed (const char* text, int index, int change)
    {
        auto map = mapFrom (text);
        if (validIndex (index))
        {
            if (change == 0)
                map.forget ((size_t) index);
            else
                map.restoreDefault ((size_t) index);
        }
        return handOut (map.toText());
    }
}
