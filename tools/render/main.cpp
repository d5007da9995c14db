// crumbotron-render: plays the instrument offline, block by block as a host
// does, and writes what it hears to a 32-bit float WAV file.

#include "RenderOptions.h"
#include "RenderPicture.h"
#include "RenderProgress.h"
#include "Timeline.h"

#include "Processor/PluginProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <iostream>

namespace
{
    juce::RangedAudioParameter& parameterNamed (GrittleAudioProcessor& processor, const juce::String& id)
    {
        return *processor.parameters.getParameter (parameterSpecs[requireParameterIndex (id)].id);
    }

    juce::String describe (const juce::RangedAudioParameter& parameter, float plainValue)
    {
        return juce::String (plainValue) + " (" + parameter.getText (parameter.convertTo0to1 (plainValue), 0) + ")";
    }

    void listParameters (GrittleAudioProcessor& processor)
    {
        for (auto* base : processor.getParameters())
        {
            auto& parameter = *static_cast<juce::RangedAudioParameter*> (base);
            const auto& range = parameter.getNormalisableRange();
            std::cout << parameter.getParameterID() << '\t' << parameter.getName (64) << '\t'
                      << range.start << " to " << range.end << '\t'
                      << "default " << describe (parameter, range.convertFrom0to1 (parameter.getDefaultValue())) << '\t'
                      << "current " << describe (parameter, range.convertFrom0to1 (parameter.getValue())) << '\n';
        }
    }

    juce::MemoryBlock readFile (const juce::File& file)
    {
        juce::MemoryBlock data;
        if (! file.existsAsFile() || ! file.loadFileAsData (data))
            throw RenderError (("cannot read " + file.getFullPathName()).toStdString());
        return data;
    }

    void requireWritableFolder (const juce::File& file)
    {
        const auto folder = file.getParentDirectory();
        if (file.isDirectory() || ! folder.isDirectory() || ! folder.hasWriteAccess())
            throw RenderError (("cannot write " + file.getFullPathName()).toStdString());
    }

    void applySettings (GrittleAudioProcessor& processor, const RenderOptions& options)
    {
        if (options.stateIn)
        {
            const auto chunk = readFile (*options.stateIn);
            if (! processor.restoreState (chunk.getData(), (int) chunk.getSize()))
                throw RenderError (("the state chunk in " + options.stateIn->getFullPathName()
                                    + " was refused; it is not a Crumbotron state").toStdString());
        }

        if (options.preset && ! processor.loadPreset (*options.preset))
            throw RenderError (("no preset named \"" + *options.preset + "\" could be loaded from "
                                + processor.presetManager->getFolder().getFullPathName()).toStdString());

        // Timed settings are automation, played during the render; their ids are checked here all the same.
        for (const auto& setting : options.settings)
        {
            auto& parameter = parameterNamed (processor, setting.id);
            if (! setting.time)
                parameter.setValueNotifyingHost (parameter.convertTo0to1 ((float) setting.value));
        }
    }

    void writeStateChunk (GrittleAudioProcessor& processor, const juce::File& file)
    {
        juce::MemoryBlock chunk;
        processor.getStateInformation (chunk);
        if (! file.replaceWithData (chunk.getData(), chunk.getSize()))
            throw RenderError (("cannot write " + file.getFullPathName()).toStdString());
    }

    void useChannels (GrittleAudioProcessor& processor, int channels)
    {
        auto layout = processor.getBusesLayout();
        layout.outputBuses.getReference (0) = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        processor.setBusesLayout (layout);
    }

    // The plug-in played as a host plays it, into the WAV file (and, for the
    // picture, a copy of the first channel).
    struct ProcessorPlayer : TimelinePlayer
    {
        ProcessorPlayer (GrittleAudioProcessor& processorToPlay, const RenderOptions& renderOptions,
                         juce::AudioFormatWriter& output, std::vector<float>& firstChannelCopy, juce::int64 totalSamples)
            : processor (processorToPlay), options (renderOptions), writer (output), firstChannel (firstChannelCopy),
              buffer (options.channels, options.blockSize), progress (totalSamples)
        {
            if (options.picture)
                firstChannel.reserve ((size_t) totalSamples);
        }

        void postPad (int slot) override { processor.postSampleTrigger (slot); }

        void applyAutomation (const Timeline::AutomationPoint& point) override
        {
            auto& parameter = parameterNamed (processor, point.parameterId);
            parameter.setValueNotifyingHost (parameter.convertTo0to1 ((float) point.value));
        }

        void addMidi (const juce::MidiMessage& message, int sampleInBlock) override { midi.addEvent (message, sampleInBlock); }

        void renderBlock (int numSamples) override
        {
            buffer.setSize (options.channels, numSamples, false, false, true);
            processor.processBlock (buffer, midi);
            midi.clear();
            if (! writer.writeFromAudioSampleBuffer (buffer, 0, numSamples))
                throw RenderError ("writing the WAV file failed");
            if (options.picture)
                firstChannel.insert (firstChannel.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + numSamples);
            position += numSamples;
            progress.update (position);
        }

        GrittleAudioProcessor& processor;
        const RenderOptions& options;
        juce::AudioFormatWriter& writer;
        std::vector<float>& firstChannel;
        juce::AudioBuffer<float> buffer;
        juce::MidiBuffer midi;
        RenderProgress progress;
        juce::int64 position = 0;
    };

    void render (GrittleAudioProcessor& processor, const Timeline& timeline, const RenderOptions& options,
                 juce::AudioFormatWriter& writer, std::vector<float>& firstChannel)
    {
        const auto totalSamples = renderLength (timeline, options);
        ProcessorPlayer player (processor, options, writer, firstChannel, totalSamples);
        processor.prepareToPlay (options.sampleRate, options.blockSize);
        playInBlocks (timeline, totalSamples, options.blockSize, player);
        processor.releaseResources();
    }

    void renderToFile (GrittleAudioProcessor& processor, const Timeline& timeline, const RenderOptions& options,
                       const juce::String& caption)
    {
        std::vector<float> firstChannel;
        // Written beside the target and moved over it at the end, so a failed
        // render leaves no half-written file behind.
        juce::TemporaryFile temporary (options.output);
        {
            auto stream = std::make_unique<juce::FileOutputStream> (temporary.getFile());
            if (! stream->openedOk())
                throw RenderError (("cannot write " + options.output.getFullPathName()).toStdString());

            std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (
                stream.get(), options.sampleRate, (unsigned int) options.channels, 32, {}, 0));
            if (writer == nullptr)
                throw RenderError ("cannot make a WAV file at this rate and channel count");
            stream.release();

            render (processor, timeline, options, *writer, firstChannel);
        }
        if (options.picture
            && ! RenderPicture::write (RenderPicture::draw (firstChannel, options.sampleRate, caption), *options.picture))
            throw RenderError (("cannot write " + options.picture->getFullPathName()).toStdString());
        if (! temporary.overwriteTargetFileWithTemporary())
            throw RenderError (("cannot write " + options.output.getFullPathName()).toStdString());
    }

    int run (const RenderOptions& options, const juce::String& caption)
    {
        const bool wantsAudio = options.output != juce::File();
        if (options.rendersAudio() && ! wantsAudio && ! options.listParams && ! options.listPresets && ! options.savePreset)
            throw RenderError ("an output file OUT.wav is needed to render notes");
        if (wantsAudio)
            requireWritableFolder (options.output);
        if (options.stateOut)
            requireWritableFolder (*options.stateOut);
        if (options.picture)
            requireWritableFolder (*options.picture);

        const auto timeline = buildTimeline (options);

        GrittleAudioProcessor processor;
        if (options.seed)
            processor.engine.setSeed (*options.seed);
        applySettings (processor, options);

        if (options.listParams || options.listPresets)
        {
            if (options.listParams)
                listParameters (processor);
            if (options.listPresets)
                for (const auto& name : processor.presetManager->getPresetList())
                    std::cout << name << '\n';
            return 0;
        }

        if (options.savePreset)
        {
            if (! processor.savePreset (*options.savePreset))
                throw RenderError (("cannot save a preset named \"" + *options.savePreset + "\" in "
                                    + processor.presetManager->getFolder().getFullPathName()).toStdString());
            return 0;
        }

        if (options.stateOut)
            writeStateChunk (processor, *options.stateOut);

        if (wantsAudio)
        {
            useChannels (processor, options.channels);
            renderToFile (processor, timeline, options, caption);
        }
        else if (! options.stateOut)
        {
            throw RenderError ("nothing to do: give OUT.wav, or one of --list-params, --list-presets, --save-preset, --state-out");
        }
        return 0;
    }
}

int main (int argc, char* argv[])
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    if (args.isEmpty() || args.contains ("--help") || args.contains ("-h"))
    {
        std::cout << renderUsage();
        return args.isEmpty() ? 2 : 0;
    }

    // The parameter tree runs a timer, which needs the message machinery; no window is opened.
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    try
    {
        return run (parseRenderOptions (args), "crumbotron-render " + args.joinIntoString (" "));
    }
    catch (const RenderError& error)
    {
        std::cerr << "crumbotron-render: " << error.what() << '\n';
        return 1;
    }
}
