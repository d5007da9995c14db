// crumbotron-render under node: the native renderer's options, timeline and
// messages, played through the same player the page's worklet plays. Node does the
// file work, so this side hands back the output path and the WAV file's bytes.

#include "WebPlayer.h"
#include "WebPresets.h"

#include "Presets/FactoryPresets.h"

#include "Render/RenderOptions.h"
#include "Render/Timeline.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <emscripten/emscripten.h>

#include <memory>
#include <vector>

namespace
{
    // What one run carries between the separate C calls: parse fills the options and output path,
    // render fills the WAV bytes, and either may leave an error. The accessors at the end hand out
    // pointers into it.
    struct Command
    {
        RenderOptions options;
        juce::String error, outputPath;
        juce::MemoryBlock wav;
    };

    // The one command the exported functions share, built on first use. It lives as long as the
    // module, so the pointers handed out do not dangle when a call returns.
    Command& command()
    {
        static Command current;
        return current;
    }

    // Throws on the first such option it finds, which parse turns into its error text and a 0.
    void refuseWhatOnlyTheNativeRendererDoes (const RenderOptions& options)
    {
        const auto refuse = [] (const char* option) {
            throw RenderError (juce::String (option).toStdString() + " needs files or folders of its own: use the native crumbotron-render");
        };
        if (options.midiFile)     refuse ("--midi");
        if (options.stateIn)      refuse ("--state-in");
        if (options.stateOut)     refuse ("--state-out");
        if (options.savePreset)   refuse ("--save-preset");
        if (options.picture)      refuse ("--png");
        if (options.listParams)   refuse ("--list-params");
        if (options.listPresets)  refuse ("--list-presets");
    }

    // Index i in the values is the parameter index the core takes, so both must keep the same
    // parameter order. Call it outside beginBlock and endBlock.
    void setValues (WebPlayer& player, const ParameterValues& values)
    {
        for (size_t i = 0; i < values.size(); ++i)
            player.core.setValueBetweenBlocks (i, values[i]);
    }

    // The name must match the display name exactly, including case. A matching preset whose text
    // cannot be read does not end the search; running out of presets throws the same error as an
    // unknown name.
    void loadFactoryPreset (WebPlayer& player, const juce::String& name)
    {
        for (const auto& preset : factoryPresets())
        {
            if (name != preset.displayName)
                continue;
            if (const auto values = WebPresets::read (juce::String::fromUTF8 (preset.data, preset.size), player.core.values()))
            {
                setValues (player, *values);
                return;
            }
        }
        throw RenderError (("no preset named \"" + name + "\" could be loaded from the factory presets").toStdString());
    }

    // The preset goes first because it sets every parameter; the single settings then change it.
    // The other way round, the preset would wipe them out. Of two untimed settings for one id, the
    // later one stands.
    void applySettings (WebPlayer& player, const RenderOptions& options)
    {
        if (options.preset)
            loadFactoryPreset (player, *options.preset);

        // Timed settings are automation, played during the render; their ids are checked here all the same.
        for (const auto& setting : options.settings)
        {
            const auto index = requireParameterIndex (setting.id);
            if (! setting.time)
                player.core.setValueBetweenBlocks (index, (float) setting.value);
        }
    }

    // The page's player playing the timeline as the native renderer plays
    // the plug-in: a pad through the editor's queue, an automation point as
    // the host's value at the start of the block that holds its time, each
    // MIDI message at its frame.
    struct TimelineIntoWav : TimelinePlayer
    {
        // Holds references only, so the player and the writer must outlive it. The calls before
        // renderBlock queue events for the coming block, and renderBlock plays and empties the
        // queue.
        TimelineIntoWav (WebPlayer& playerToUse, juce::AudioFormatWriter& output)
            : player (playerToUse), writer (output) {}

        void postPad (int pad) override { player.core.editorEvents.postPad (pad); }

        void applyAutomation (const Timeline::AutomationPoint& point) override
        {
            // Frame 0 places the value at the start of the block, whatever the exact time of the
            // point within it.
            events.push_back (CoreEvent::parameterValue (0, requireParameterIndex (point.parameterId), (float) point.value));
        }

        void addMidi (const juce::MidiMessage& message, int sampleInBlock) override
        {
            events.push_back (CoreEvent::midi (sampleInBlock, message.getRawData(), message.getRawDataSize()));
        }

        void followSong (const SongPlace& place) override
        {
            // Goes in front of whatever is already queued, so events at frame 0 are played with
            // this block's tempo and song position already known.
            events.insert (events.begin(), CoreEvent::transport (0, { place.beatsPerMinute, place.quarters, place.barStartQuarters, true }));
        }

        // One block from queue to file: the player renders the queued events, then its buffer is
        // written before the next beginBlock reuses it. The queue is cleared so that no event
        // plays again in the following block.
        void renderBlock (int numSamples) override
        {
            player.beginBlock (numSamples);
            for (const auto& event : events)
                player.play (event);
            player.endBlock();
            events.clear();
            if (! writer.writeFromAudioSampleBuffer (player.lastBlock(), 0, numSamples))
                throw RenderError ("writing the WAV file failed");
        }

        WebPlayer& player;
        juce::AudioFormatWriter& writer;
        std::vector<CoreEvent> events;   // the coming block's, in time order
    };

    // Prepares the player with the block size that playInBlocks is given too, so the output buffer
    // is sized for the blocks to come. The settings have been applied by then.
    void render (WebPlayer& player, const Timeline& timeline, const RenderOptions& options,
                 juce::AudioFormatWriter& writer)
    {
        player.prepare (options.sampleRate, options.blockSize, options.channels);
        TimelineIntoWav timelinePlayer (player, writer);
        playInBlocks (timeline, renderLength (timeline, options), options.blockSize, timelinePlayer);
    }

    // Walks the packed arguments: for "a", zero, "bc", zero and a count of 2, it reads "a", steps
    // 2 bytes, reads "bc" and steps 3. The step is in bytes, not characters, so UTF-8 names of
    // several bytes come through whole. An empty argument is a lone zero byte and still counts.
    juce::StringArray argumentsFrom (const char* joined, int count)
    {
        juce::StringArray args;
        for (int i = 0; i < count; ++i)
        {
            args.add (juce::String::fromUTF8 (joined));
            joined += std::strlen (joined) + 1;
        }
        return args;
    }
}

extern "C"
{
    // Reads the command line (arguments one after another, each ending in a
    // zero byte); 0 with crumbotron_command_error on bad input, else 1 and
    // crumbotron_command_output names the file to write.
    EMSCRIPTEN_KEEPALIVE int crumbotron_command_parse (const char* joinedArguments, int count)
    {
        auto& current = command();
        // Drops the error, path and WAV bytes of an earlier run, so pointers taken from that run
        // must not be used after this.
        current = {};
        try
        {
            current.options = parseRenderOptions (argumentsFrom (joinedArguments, count));
            refuseWhatOnlyTheNativeRendererDoes (current.options);
            // Comes after the refusals, so that an option such as --list-params gets its own
            // message rather than this one.
            if (current.options.output == juce::File())
                throw RenderError (current.options.rendersAudio()
                                       ? "an output file OUT.wav is needed to render notes"
                                       : "nothing to do: give OUT.wav, or one of --list-params, --list-presets, --save-preset, --state-out");
            current.outputPath = current.options.output.getFullPathName();
            return 1;
        }
        catch (const RenderError& error)
        {
            current.error = error.what();
            return 0;
        }
    }

    // Renders what was parsed into a WAV file's bytes; 0 with crumbotron_command_error on bad input.
    EMSCRIPTEN_KEEPALIVE int crumbotron_command_render()
    {
        auto& current = command();
        try
        {
            const auto timeline = buildTimeline (current.options);
            // A given seed is used as it is; without one, each run draws its own.
            WebPlayer player (current.options.seed ? *current.options.seed : juce::Random::getSystemRandom().nextInt());
            applySettings (player, current.options);

            // False makes the stream replace what the block holds instead of appending to it.
            auto* stream = new juce::MemoryOutputStream (current.wav, false);
            // At 32 bits JUCE writes the samples as floats. A writer that is made takes over the
            // stream and deletes it.
            std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (
                stream, current.options.sampleRate, (unsigned int) current.options.channels, 32, {}, 0));
            if (writer == nullptr)
            {
                // With no writer made, the stream still belongs to this function.
                delete stream;
                throw RenderError ("cannot make a WAV file at this rate and channel count");
            }
            // The writer is destroyed on leaving this scope, which finishes the file and trims the
            // block to its length. The bytes and their size are therefore to be read only after
            // this function has returned.
            render (player, timeline, current.options, *writer);
            return 1;
        }
        catch (const RenderError& error)
        {
            current.error = error.what();
            return 0;
        }
    }

    // These pointers belong to the shared command: copy what they point to before the next parse
    // replaces it.
    EMSCRIPTEN_KEEPALIVE const char* crumbotron_command_error() { return command().error.toRawUTF8(); }
    EMSCRIPTEN_KEEPALIVE const char* crumbotron_command_output() { return command().outputPath.toRawUTF8(); }
    EMSCRIPTEN_KEEPALIVE const void* crumbotron_command_wav() { return command().wav.getData(); }
    EMSCRIPTEN_KEEPALIVE int crumbotron_command_wav_size() { return (int) command().wav.getSize(); }
    EMSCRIPTEN_KEEPALIVE const char* crumbotron_usage()
    {
        // Kept static so that the returned pointer stays valid after the call.
        static const auto usage = renderUsage();
        return usage.toRawUTF8();
    }
}
