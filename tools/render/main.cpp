// crumbotron-render: plays the instrument offline, block by block as a host
// does, and writes what it hears to a 32-bit float WAV file.

#include "RenderPicture.h"
#include "RenderProgress.h"

#include "Files/BoundedRead.h"
#include "Files/WholeFileWriter.h"
#include "Processor/PluginProcessor.h"
#include "Render/RenderOptions.h"
#include "Render/Timeline.h"
#include "State/StateChunk.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <csignal>
#include <filesystem>
#include <iostream>

#ifdef _WIN32
 #include <io.h>
#else
 #include <unistd.h>
#endif

namespace
{
    // The id is turned into an index into parameterSpecs and the table's own id is then looked up
    // in the parameter tree. The result is dereferenced at once, so each spec in the table needs a
    // parameter of that id in the tree.
    juce::RangedAudioParameter& parameterNamed (CrumbotronAudioProcessor& processor, const juce::String& id)
    {
        return *processor.parameters.getParameter (parameterSpecs[requireParameterIndex (id)].id);
    }

    // Takes a value in the parameter's own units; getText wants the normalised 0 to 1 form, hence
    // the conversion.
    juce::String describe (const juce::RangedAudioParameter& parameter, float plainValue)
    {
        return juce::String (plainValue) + " (" + parameter.getText (parameter.convertTo0to1 (plainValue), 0) + ")";
    }

    // Prints one tab-separated line per parameter. run calls it after applySettings, so "current"
    // shows what a state, a preset and untimed settings have left.
    void listParameters (CrumbotronAudioProcessor& processor)
    {
        for (auto* base : processor.getParameters())
        {
            // The processor hands out base-class pointers, and the unchecked cast holds only while
            // each of its parameters is a RangedAudioParameter.
            auto& parameter = *static_cast<juce::RangedAudioParameter*> (base);
            const auto& range = parameter.getNormalisableRange();
            // getDefaultValue and getValue are normalised, so both go through the range before
            // describe sees them.
            std::cout << parameter.getParameterID() << '\t' << parameter.getName (64) << '\t'
                      << range.start << " to " << range.end << '\t'
                      << "default " << describe (parameter, range.convertFrom0to1 (parameter.getDefaultValue())) << '\t'
                      << "current " << describe (parameter, range.convertFrom0to1 (parameter.getValue())) << '\n';
        }
    }

    juce::MemoryBlock readStateFile (const juce::File& file)
    {
        auto contents = BoundedRead::readRegularFile (file, StateDocument::largestFileBytes);
        if (contents.refusal)
            throw RenderError (("cannot read " + file.getFullPathName() + ": it "
                                + BoundedRead::describe (*contents.refusal, StateDocument::largestFileBytes)).toStdString());
        // The bytes are a member of a local, which a plain return would copy; the move avoids
        // that.
        return std::move (contents.bytes);
    }

    // Checked before anything is rendered, so that a long render is not
    // thrown away at the end. A device or a FIFO named as an output is
    // refused: the finished file would be moved over it.
    void requireWritableTarget (const juce::File& file)
    {
        const auto folder = file.getParentDirectory();
        // The file itself may be missing, so it is the folder that is tested. It must already
        // exist, as nothing here creates it.
        if (file.isDirectory() || ! folder.isDirectory() || ! folder.hasWriteAccess())
            throw RenderError (("cannot write " + file.getFullPathName()).toStdString());
        if (! BoundedRead::isRegularFileOrMissing (file))
            throw RenderError (("cannot write " + file.getFullPathName() + ": it is not a regular file").toStdString());
    }

    // A render that cannot end whole is refused before it begins, rather than
    // fill the disk and be thrown away. The WAV file is written beside its
    // place, so it is the output's folder that must hold it; a disk that cannot
    // say how much room it has is left to the writes to find out.
    void requireRoomFor (const juce::File& output, juce::int64 totalSamples, int channels)
    {
        // With an error_code the filesystem call reports failure here instead of throwing.
        std::error_code error;
        const auto space = std::filesystem::space (std::filesystem::u8path (output.getParentDirectory().getFullPathName().toStdString()), error);
        if (error)
            return;
        // totalSamples counts samples per channel and, being 64 bits wide, keeps the whole product
        // in 64 bits. A minute of stereo at 48000 Hz is 2880000 * 2 * 4 = 23040000 bytes, plus the
        // spare.
        const auto needed = totalSamples * channels * (juce::int64) sizeof (float) + spareDiskBytes;
        if ((std::uintmax_t) needed > space.available)
        {
            // A megabyte is 1048576 bytes here, so 23040000 bytes read as "22.0 MB".
            const auto megabytes = [] (double bytes) { return juce::String (bytes / (1 << 20), 1) + " MB"; };
            throw RenderError (("not enough room for " + output.getFullPathName() + " on its disk: " + megabytes ((double) needed)
                                + " must be free (the WAV file and " + megabytes ((double) spareDiskBytes)
                                + " to spare), and " + megabytes ((double) space.available) + " are").toStdString());
        }
    }

    // Through links, "." and "..": the file a path leads to, as far as it exists.
    juce::File resolved (const juce::File& file)
    {
        namespace fs = std::filesystem;
        std::error_code error;
        // The part of the path that exists is resolved on disk and the rest only tidied as text,
        // so an output not yet written still gets a comparable path. On an error the file comes
        // back as it was given.
        const auto path = fs::weakly_canonical (fs::u8path (file.getFullPathName().toStdString()), error);
        return error ? file : juce::File (juce::String::fromUTF8 (path.u8string().c_str()));
    }

    // Tells whether two paths lead to one file, first by asking the file system and then by
    // comparing resolved paths.
    bool sameFile (const juce::File& a, const juce::File& b)
    {
        namespace fs = std::filesystem;
        std::error_code error;
        // This catches two hard links to one file, whose paths differ even when resolved. It can
        // only say yes to files that exist.
        if (fs::equivalent (fs::u8path (a.getFullPathName().toStdString()), fs::u8path (b.getFullPathName().toStdString()), error))
            return true;
        // Outputs that do not exist yet are told apart by path alone: "x/../a.wav" and "a.wav"
        // match when x is a plain folder.
        return resolved (a) == resolved (b);
    }

    // Each output written over another would silently replace it.
    void requireDistinctOutputs (const RenderOptions& options)
    {
        struct Output { const char* role; std::optional<juce::File> file; };
        const bool wantsAudio = options.output != juce::File();
        // A default-constructed File means no WAV file was asked for. It becomes an empty
        // optional, so that the comparison below passes over it like the other absent outputs.
        const Output outputs[] { { "the WAV output", wantsAudio ? std::optional<juce::File> (options.output) : std::nullopt },
                                 { "--png", options.picture },
                                 { "--state-out", options.stateOut } };
        // Starting j after i compares each pair once and no output with itself: 0 with 1, 0 with
        // 2, 1 with 2.
        for (size_t i = 0; i < std::size (outputs); ++i)
            for (size_t j = i + 1; j < std::size (outputs); ++j)
                if (outputs[i].file && outputs[j].file && sameFile (*outputs[i].file, *outputs[j].file))
                    throw RenderError ((juce::String (outputs[j].role) + " names the same file as " + outputs[i].role
                                        + ": " + outputs[j].file->getFullPathName()).toStdString());
    }

    // Covers the name to load and the name to save under. run calls it before the processor is
    // made, so a bad name fails early.
    void requireUsablePresetNames (const RenderOptions& options)
    {
        for (const auto& name : { options.preset, options.savePreset })
            if (name && ! PresetManager::isUsableName (*name))
                throw RenderError ("a preset name must not be empty nor hold a control character, \"/\" or \"\\\"");
    }

    // The order decides what wins: the state chunk goes in first, the preset over it, and single
    // settings last. A parameter set both by the preset and by an untimed setting ends at the
    // setting's value.
    void applySettings (CrumbotronAudioProcessor& processor, const RenderOptions& options)
    {
        if (options.stateIn)
        {
            const auto chunk = readStateFile (*options.stateIn);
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
            // setting.value is in the parameter's own units, while setValueNotifyingHost takes 0
            // to 1.
            if (! setting.time)
                parameter.setValueNotifyingHost (parameter.convertTo0to1 ((float) setting.value));
        }
    }

    // The chunk is the processor's state at the moment of the call, so where run calls this
    // decides what the file holds.
    void writeStateChunk (CrumbotronAudioProcessor& processor, const juce::File& file)
    {
        juce::MemoryBlock chunk;
        processor.getStateInformation (chunk);
        if (! WholeFileWriter::replace (file, chunk.getData(), chunk.getSize()))
            throw RenderError (("cannot write " + file.getFullPathName()).toStdString());
    }

    // Starts from the current layout and changes the first output bus alone. One channel gives
    // mono, any other count stereo. It has to run before render prepares the processor for
    // playing.
    void useChannels (CrumbotronAudioProcessor& processor, int channels)
    {
        auto layout = processor.getBusesLayout();
        layout.outputBuses.getReference (0) = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        processor.setBusesLayout (layout);
    }

    // The song the render plays, told the processor as a host's play head tells it.
    struct SongPlayHead final : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override { return position; }

        // Positions count quarter notes: quarters at 9.5 with a bar start of 8 lies 1.5 quarters
        // into the third bar of 4/4. The whole position is replaced each time, so nothing stale is
        // left from the last call.
        void follow (const SongPlace& place)
        {
            PositionInfo info;
            info.setBpm (place.beatsPerMinute);
            info.setPpqPosition (place.quarters);
            info.setPpqPositionOfLastBarStart (place.barStartQuarters);
            info.setTimeSignature (TimeSignature { 4, 4 });
            info.setIsPlaying (true);
            position = info;
        }

        // Empty until the first follow. ProcessorPlayer hands over the play head only after
        // filling it, so the processor is not given an empty one.
        juce::Optional<PositionInfo> position;
    };

    // The plug-in played as a host plays it, into the WAV file (and, for the
    // picture, a copy of the first channel).
    struct ProcessorPlayer : TimelinePlayer
    {
        ProcessorPlayer (CrumbotronAudioProcessor& processorToPlay, const RenderOptions& renderOptions,
                         juce::AudioFormatWriter& output, std::vector<float>& firstChannelCopy, juce::int64 totalSamples)
            : processor (processorToPlay), options (renderOptions), writer (output), firstChannel (firstChannelCopy),
              buffer (options.channels, options.blockSize), progress (totalSamples)
        {
            // Room for the whole render is taken once, so that the copying in renderBlock need not
            // grow the vector.
            if (options.picture)
                firstChannel.reserve ((size_t) totalSamples);
        }

        // The processor outlives this player, and the play head is a member of it; without this
        // the processor would keep a dangling pointer. It also runs when a failed write throws out
        // of the render.
        ~ProcessorPlayer() override { processor.setPlayHead (nullptr); }

        // Pads go through the core's editorEvents and not as MIDI, so they carry no position
        // within the block.
        void postPad (int pad) override { processor.core.editorEvents.postPad (pad); }

        // Like an untimed setting, the value comes in plain units. The point's sample is not
        // passed on, so its timing rests on when the caller makes this call between blocks.
        void applyAutomation (const Timeline::AutomationPoint& point) override
        {
            auto& parameter = parameterNamed (processor, point.parameterId);
            parameter.setValueNotifyingHost (parameter.convertTo0to1 ((float) point.value));
        }

        // sampleInBlock counts from the start of the block about to be rendered; messages gather
        // here until renderBlock uses them.
        void addMidi (const juce::MidiMessage& message, int sampleInBlock) override { midi.addEvent (message, sampleInBlock); }

        void followSong (const SongPlace& place) override
        {
            playHead.follow (place);
            processor.setPlayHead (&playHead);
        }

        void renderBlock (int numSamples) override
        {
            // The last argument keeps the memory already allocated when a block is shorter than
            // the one before. Old samples are neither kept on purpose nor cleared, so the
            // processor has to fill the buffer itself.
            buffer.setSize (options.channels, numSamples, false, false, true);
            processor.processBlock (buffer, midi);
            // Without this the same messages would be played again in the next block.
            midi.clear();
            // A failed write throws, which ends the render at this block instead of playing on to
            // the end.
            if (! writer.writeFromAudioSampleBuffer (buffer, 0, numSamples))
                throw RenderError (("cannot write " + options.output.getFullPathName()).toStdString());
            // Taken after processBlock, so the picture shows the same samples as the WAV file's
            // first channel.
            if (options.picture)
                firstChannel.insert (firstChannel.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + numSamples);
            position += numSamples;
            progress.update (position);
        }

        CrumbotronAudioProcessor& processor;
        const RenderOptions& options;
        juce::AudioFormatWriter& writer;
        std::vector<float>& firstChannel;
        // Sized in the constructor through the options member, so options must stay declared
        // before it.
        juce::AudioBuffer<float> buffer;
        juce::MidiBuffer midi;
        SongPlayHead playHead;
        RenderProgress progress;
        // Samples rendered so far, per channel.
        juce::int64 position = 0;
    };

    // prepareToPlay tells the processor the rate and block size and so must come before the first
    // block. The player lives until the end of this function, which keeps its play head valid
    // throughout.
    void render (CrumbotronAudioProcessor& processor, const Timeline& timeline, juce::int64 totalSamples,
                 const RenderOptions& options, juce::AudioFormatWriter& writer, std::vector<float>& firstChannel)
    {
        ProcessorPlayer player (processor, options, writer, firstChannel, totalSamples);
        processor.prepareToPlay (options.sampleRate, options.blockSize);
        playInBlocks (timeline, totalSamples, options.blockSize, player);
        processor.releaseResources();
    }

    // The WAV writer owns the stream it is given and would close the file
    // before it could be checked; this one leaves the file to its writer.
    struct BorrowedStream final : juce::OutputStream
    {
        // Deleting this object leaves the target alone, so the target has to outlive it.
        explicit BorrowedStream (juce::OutputStream& streamToUse) : target (streamToUse) {}

        void flush() override { target.flush(); }
        // Needed as well as write: the WAV writer goes back to the start to fill in the header
        // once the length is known.
        bool setPosition (juce::int64 position) override { return target.setPosition (position); }
        juce::int64 getPosition() override { return target.getPosition(); }
        bool write (const void* data, size_t size) override { return target.write (data, size); }

        juce::OutputStream& target;
    };

    // The WAV file is rendered, then the picture is written, and only then is the WAV file
    // finished. A failure before that last step throws with the WAV file still unfinished.
    void renderToFile (CrumbotronAudioProcessor& processor, const Timeline& timeline, juce::int64 totalSamples,
                       const RenderOptions& options, const juce::String& caption)
    {
        std::vector<float> firstChannel;
        WholeFileWriter wavFile (options.output);
        if (! wavFile.openedOk())
            throw RenderError (("cannot write " + options.output.getFullPathName()).toStdString());
        {
            // The writer lives in a scope of its own because its destructor completes the header.
            // That has to reach the stream before finish is called below.
            std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (
                new BorrowedStream (wavFile.stream()), options.sampleRate, (unsigned int) options.channels, 32, {}, 0));
            if (writer == nullptr)
                throw RenderError ("cannot make a WAV file at this rate and channel count");

            render (processor, timeline, totalSamples, options, *writer, firstChannel);
        }
        if (options.picture
            && ! RenderPicture::write (RenderPicture::draw (firstChannel, options.sampleRate, caption), *options.picture))
            throw RenderError (("cannot write " + options.picture->getFullPathName()).toStdString());
        if (! wavFile.finish())
            throw RenderError (("cannot write " + options.output.getFullPathName()).toStdString());
    }

    // Does the cheap checks first, then builds the timeline, and only then makes the processor.
    // Failures leave as RenderError, so a return always means success.
    int run (const RenderOptions& options, const juce::String& caption)
    {
        const bool wantsAudio = options.output != juce::File();
        // Listing and saving a preset play nothing, so they may come with notes and no output.
        // --state-out is not among them: with notes and no OUT.wav it still ends here.
        if (options.rendersAudio() && ! wantsAudio && ! options.listParams && ! options.listPresets && ! options.savePreset)
            throw RenderError ("an output file OUT.wav is needed to render notes");
        if (wantsAudio)
            requireWritableTarget (options.output);
        if (options.stateOut)
            requireWritableTarget (*options.stateOut);
        if (options.picture)
            requireWritableTarget (*options.picture);
        requireDistinctOutputs (options);
        requireUsablePresetNames (options);

        // Built even when no audio is wanted, so an unreadable MIDI file is reported in every
        // mode.
        const auto timeline = buildTimeline (options);
        const auto totalSamples = wantsAudio ? renderLength (timeline, options) : 0;
        if (wantsAudio)
            requireRoomFor (options.output, totalSamples, options.channels);

        CrumbotronAudioProcessor processor;
        if (options.seed)
            processor.core.engine.setSeed (*options.seed);
        applySettings (processor, options);

        // Listing ends the run: neither a state chunk nor a WAV file is written, even if one was
        // named. Both lists may be asked for together.
        if (options.listParams || options.listPresets)
        {
            if (options.listParams)
                listParameters (processor);
            if (options.listPresets)
                for (const auto& name : processor.presetManager->getPresetList())
                    std::cout << name << '\n';
            return 0;
        }

        // Comes after applySettings, so the preset holds the loaded state or preset with the
        // untimed settings on top. This too ends the run before any other output.
        if (options.savePreset)
        {
            if (! processor.savePreset (*options.savePreset))
                throw RenderError (("cannot save a preset named \"" + *options.savePreset + "\" in "
                                    + processor.presetManager->getFolder().getFullPathName()).toStdString());
            return 0;
        }

        // Written before the render, so automation and playing cannot change what the chunk holds.
        if (options.stateOut)
            writeStateChunk (processor, *options.stateOut);

        if (wantsAudio)
        {
            useChannels (processor, options.channels);
            renderToFile (processor, timeline, totalSamples, options, caption);
        }
        else if (! options.stateOut)
        {
            throw RenderError ("nothing to do: give OUT.wav, or one of --list-params, --list-presets, --save-preset, --state-out");
        }
        return 0;
    }
}

namespace
{
    // Whatever was finished stays; the file being written goes. Only
    // async-signal-safe calls, and then the signal's own ending, so that a
    // shell sees the program was interrupted.
    extern "C" void endOnInterruption (int signalNumber)
    {
        WholeFileWriter::removeUnfinishedFiles();
        static const char message[] = "crumbotron-render: interrupted; the file being written was removed\n";
       #ifdef _WIN32
        _write (2, message, (unsigned int) sizeof message - 1);
       #else
        // sizeof counts the closing zero byte, which is left out. If the write fails there is
        // nothing more to do, hence the unused result.
        [[maybe_unused]] const auto written = ::write (2, message, sizeof message - 1);
       #endif
        // The default action must be back before the raise; otherwise the signal would come to
        // this handler again instead of ending the program.
        std::signal (signalNumber, SIG_DFL);
        std::raise (signalNumber);
    }

    // A signal ignored by whoever started the program stays ignored.
    void removeUnfinishedFilesWhenInterrupted()
    {
        for (const int signalNumber : { SIGINT, SIGTERM })
            if (std::signal (signalNumber, endOnInterruption) == SIG_IGN)
                std::signal (signalNumber, SIG_IGN);
    }

    // A name or path given on the command line may hold a line break; the
    // error stays one line.
    std::string oneLine (const std::string& text)
    {
        std::string line;
        for (const char character : text)
        {
            // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative,
            // count as below 0x20 and be escaped. A line break comes out as \x0a.
            if ((unsigned char) character < 0x20 || character == 0x7f)
                line += juce::String::formatted ("\\x%02x", (unsigned char) character).toStdString();
            else
                line += character;
        }
        return line;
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
        // No arguments at all is a usage error and gives 2; asking for help gives 0. A RenderError
        // further down gives 1.
        return args.isEmpty() ? 2 : 0;
    }

    // Installed before run can open an output, so an interruption finds the handler in place.
    removeUnfinishedFilesWhenInterrupted();

    // The parameter tree runs a timer, which needs the message machinery; no window is opened.
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    try
    {
        // Parsing happens inside the try, so a bad option is reported on one line like any other
        // RenderError. The command line itself becomes the picture's caption. The processor is
        // local to run and is gone before juceRuntime is.
        return run (parseRenderOptions (args), "crumbotron-render " + args.joinIntoString (" "));
    }
    catch (const RenderError& error)
    {
        std::cerr << "crumbotron-render: " << oneLine (error.what()) << '\n';
        return 1;
    }
}
