/*
 * Runs the command-line renderer as a separate program in a temporary folder and judges it by its
 * exit code, its messages and the files it leaves. Most tests write their inputs, call the
 * fixture's run, which goes through a shell, and read the WAV back to measure it; tests that need
 * a file size limit or a signal fork the program directly through RendererProcess. Sound is judged
 * by comparing seeded renders sample by sample, by hashes, or by measured pitch, level and
 * spectrum. Failures are judged by comparing the folder's contents before and after.
 */
#include "EngineTestRig.h"
#include "SweepMeasure.h"
#include "Analysis/FourierTransform.h"
#include "Controllers/ControllerPickup.h"
#include "Parameters/ParameterValues.h"
#include "Presets/PresetManager.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <complex>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <thread>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves this declaration to the program. RendererProcess copies the list to build the
// child's environment.
extern char** environ;

// The renderer is tested from outside, as a user runs it.
namespace
{
    // The division word of an SMPTE-timed file: the frame rate as a negative
    // byte, then the ticks a frame. Made here, as JUCE's setSmpteTimeFormat
    // shifts a negative number left, which is undefined.
    void setSmpteDivision (juce::MidiFile& midi, int framesPerSecond, int ticksPerFrame)
    {
        // For 25 frames of 40 ticks: 256 - 25 = 231 = 0xe7, which gives the word 0xe728. As a
        // signed 16-bit number that is negative, which is how a MIDI file tells SMPTE time from
        // ticks a quarter note.
        const auto word = (juce::uint16) ((((256 - framesPerSecond) & 0xff) << 8) | (ticksPerFrame & 0xff));
        midi.setTicksPerQuarterNote ((juce::int16) word);
    }

    // How a run of the renderer ended. An exitCode of -1 means that no exit code could be had, so
    // it matches neither the 0 nor the 1 that tests expect. RendererProcess leaves out empty, as
    // it sends stdout to /dev/null.
    struct Outcome
    {
        int exitCode;
        juce::String out, err;
    };

    // GoogleTest makes a new fixture for each test, so each has a folder of its own that is
    // deleted with everything in it at the end. A test that leaves environment empty runs with the
    // user's own HOME, and so with the user's own preset folder.
    struct RendererFixture : ::testing::Test
    {
        juce::File folder = juce::File::createTempFile ("render");
        // Set before the command, as VARIABLE=value.
        juce::String environment;
        // A renderer that hangs is killed, and the test fails instead of hanging.
        int killAfterSeconds = 600;

        // createTempFile only picks an unused name, so the folder has to be made here before
        // anything can be written into it.
        RendererFixture() { folder.createDirectory(); }
        ~RendererFixture() override { folder.deleteRecursively(); }

        juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

        // A one-track MIDI file at 960 ticks a beat; true when it was written whole.
        bool writeMidiFile (const juce::String& name, const juce::MidiMessageSequence& track) const
        {
            juce::MidiFile midi;
            midi.setTicksPerQuarterNote (960);
            midi.addTrack (track);
            // A JUCE FileOutputStream adds to the end of a file that exists, so a caller that
            // writes the same name twice must delete the file in between.
            juce::FileOutputStream stream (file (name));
            if (! midi.writeTo (stream, 1))
                return false;
            // Data may still sit in the stream's buffer, so the status tells of a failed write
            // only after the flush.
            stream.flush();
            return stream.getStatus().wasOk();
        }

        Outcome run (const juce::String& arguments) const
        {
            const auto out = file ("stdout.txt"), err = file ("stderr.txt");
            // The command runs inside the folder, so relative names in the arguments land there.
            // The arguments pass through the shell as they are: a caller must quote names with
            // spaces, and can use shell forms such as $(printf ...). Each run overwrites
            // stdout.txt and stderr.txt.
            const auto command = juce::String ("cd ") + folder.getFullPathName().quoted() + " && " + environment
                                 + " timeout -s KILL " + juce::String (killAfterSeconds) + " "
                                 + juce::String (CRUMBOTRON_RENDER_PATH).quoted() + " " + arguments
                                 + " > " + out.getFullPathName().quoted() + " 2> " + err.getFullPathName().quoted();
            const int status = std::system (command.toRawUTF8());
            // std::system gives a wait status and not an exit code, and WEXITSTATUS means
            // something only when WIFEXITED holds.
            return { WIFEXITED (status) ? WEXITSTATUS (status) : -1, out.loadFileAsString(), err.loadFileAsString() };
        }
    };

    std::unique_ptr<juce::AudioFormatReader> openWav (const juce::File& file)
    {
        juce::WavAudioFormat wav;
        // The reader takes over the stream, and the true has the stream deleted as well if the
        // file cannot be read as WAV. The result is null in that case.
        return std::unique_ptr<juce::AudioFormatReader> (wav.createReaderFor (new juce::FileInputStream (file), true));
    }

    juce::AudioBuffer<float> readWav (const juce::File& file)
    {
        // The reader is used without a null check, so callers first make sure that the render
        // succeeded.
        auto reader = openWav (file);
        juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
        return audio;
    }

    // The index in the left channel of the first sample whose size is strictly above the
    // threshold, or -1. A threshold of 0 finds the first sample that is not exact silence.
    int firstSampleAbove (const juce::AudioBuffer<float>& audio, float threshold)
    {
        for (int i = 0; i < audio.getNumSamples(); ++i)
            if (std::abs (audio.getSample (0, i)) > threshold)
                return i;
        return -1;
    }

    // FNV-1a over the bit patterns of every sample, channel after channel.
    juce::String sampleHash (const juce::AudioBuffer<float>& audio)
    {
        uint64_t hash = 14695981039346656037ull;
        for (int channel = 0; channel < audio.getNumChannels(); ++channel)
            for (int i = 0; i < audio.getNumSamples(); ++i)
            {
                uint32_t bits;
                const float sample = audio.getSample (channel, i);
                // The bits are copied out and then taken lowest byte first by shifting, so the
                // hash does not depend on the machine's byte order. Since it works on bits, 0.0
                // and -0.0 count as different.
                std::memcpy (&bits, &sample, sizeof (bits));
                for (int byte = 0; byte < 4; ++byte)
                    hash = (hash ^ ((bits >> (8 * byte)) & 0xffu)) * 1099511628211ull;
            }
        // toHexString drops leading zeros. Padding to 16 digits keeps the text comparable with the
        // hashes written in the tests.
        return juce::String::toHexString ((juce::int64) hash).paddedLeft ('0', 16);
    }

    // Compares the left channels over the length both share and returns -1 when they agree there.
    // A difference in length alone is not reported.
    int firstDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        for (int i = 0; i < std::min (a.getNumSamples(), b.getNumSamples()); ++i)
            if (a.getSample (0, i) != b.getSample (0, i))
                return i;
        return -1;
    }

    double frequencyBetween (const juce::AudioBuffer<float>& audio, double from, double to, double rate)
    {
        const enginetest::Samples left (audio.getReadPointer (0), audio.getReadPointer (0) + audio.getNumSamples());
        // Turns seconds into sample indices for the test rig's measure. The caller picks a stretch
        // in which the pitch is steady.
        return enginetest::frequencyOf (left, (int) (from * rate), (int) (to * rate), rate);
    }

    juce::MemoryBlock bytesOf (const juce::File& file)
    {
        juce::MemoryBlock data;
        // A file that is missing leaves the block empty, and two missing files would compare
        // equal, so the runs that make them are asserted first.
        file.loadFileAsData (data);
        return data;
    }
}

TEST_F (RendererFixture, RendersANoteToA32BitFloatWav)
{
    // The fields are note, velocity, start and length: the note ends at 1.5 s, and two more
    // seconds make the 3.5 s checked below.
    const auto result = run ("out.wav --note 60:100:0.5:1 --rate 44100 --seed 7");
    ASSERT_EQ (result.exitCode, 0) << result.err;

    auto reader = openWav (file ("out.wav"));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->sampleRate, 44100.0);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->bitsPerSample, 32u);
    EXPECT_TRUE (reader->usesFloatingPointData);
    EXPECT_EQ (reader->lengthInSamples, (juce::int64) (3.5 * 44100)) << "the last event plus two seconds";

    const auto audio = readWav (file ("out.wav"));
    EXPECT_EQ (firstSampleAbove (audio, 0.0f), (int) (0.5 * 44100)) << "silent until the note starts, at its sample";
    // From sample 22050 for 22050 samples, that is 0.5 to 1 s, when the key is certainly down.
    EXPECT_GT (audio.getRMSLevel (0, 22050, 22050), 0.1f);
}

TEST_F (RendererFixture, SameSeedRendersTheSameBytes)
{
    ASSERT_EQ (run ("a.wav --note 57:90:0:0.5 --set chaosMode=1 --set glitchAmount=0.8 --seed 42 --block 100").exitCode, 0);
    ASSERT_EQ (run ("b.wav --note 57:90:0:0.5 --set chaosMode=1 --set glitchAmount=0.8 --seed 42 --block 100").exitCode, 0);
    // Only the seed differs here. Without a render that comes out otherwise, the equality of the
    // first two would prove little, as it would also hold if the seed were ignored.
    ASSERT_EQ (run ("c.wav --note 57:90:0:0.5 --set chaosMode=1 --set glitchAmount=0.8 --seed 43 --block 100").exitCode, 0);
    EXPECT_EQ (bytesOf (file ("a.wav")), bytesOf (file ("b.wav")));
    EXPECT_NE (bytesOf (file ("a.wav")), bytesOf (file ("c.wav")));
}

TEST_F (RendererFixture, MonoMatchesTheLeftChannelAndBlockSizeDoesNotMatter)
{
    ASSERT_EQ (run ("stereo.wav --note 64:127:0.01:0.3 --seconds 0.5 --seed 3 --block 512").exitCode, 0);
    // 37 does not divide 512, so the block edges of the two renders hardly ever meet. An event or
    // a modulation tied to a block's start would show as an unequal sample.
    ASSERT_EQ (run ("mono.wav --note 64:127:0.01:0.3 --seconds 0.5 --seed 3 --block 37 --channels 1").exitCode, 0);
    const auto stereo = readWav (file ("stereo.wav")), mono = readWav (file ("mono.wav"));
    ASSERT_EQ (mono.getNumChannels(), 1);
    ASSERT_EQ (mono.getNumSamples(), stereo.getNumSamples());
    for (int i = 0; i < mono.getNumSamples(); ++i)
        ASSERT_EQ (mono.getSample (0, i), stereo.getSample (0, i)) << "sample " << i;
}

TEST_F (RendererFixture, MidiFileTempoMapIsHonoured)
{
    // 960 ticks a beat; two beats at 120 bpm (1 s), then 60 bpm: the note
    // at tick 2880 starts one more second later, at 2 s.
    juce::MidiMessageSequence track;
    // Tempo events hold microseconds a quarter note: 500000 is 120 BPM and 1000000 is 60.
    track.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0);
    track.addEvent (juce::MidiMessage::tempoMetaEvent (1000000), 1920);
    track.addEvent (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100), 2880);
    track.addEvent (juce::MidiMessage::noteOff (1, 69), 3360);
    ASSERT_TRUE (writeMidiFile ("tune.mid", track));

    const auto result = run ("out.wav --midi tune.mid --rate 48000");
    ASSERT_EQ (result.exitCode, 0) << result.err;
    const auto audio = readWav (file ("out.wav"));
    EXPECT_EQ (firstSampleAbove (audio, 0.0f), 2 * 48000);
    // The note lasts 480 ticks, half a beat at 60 BPM, and so ends at 2.5 s. The render goes on
    // for two seconds past that last event.
    EXPECT_EQ (audio.getNumSamples(), (int) (2.5 * 48000 + 2 * 48000));
}

TEST_F (RendererFixture, ANoteOfNoLengthStartsAndEnds)
{
    // Start and end fall on the same sample, so the note-off has to be played after the note-on.
    // The other way round, the key would stay down and the last half second would be loud.
    const auto result = run ("out.wav --note 60:100:0.25:0 --set release=0 --seconds 1.5 --rate 44100");
    ASSERT_EQ (result.exitCode, 0) << result.err;
    const auto audio = readWav (file ("out.wav"));
    EXPECT_EQ (firstSampleAbove (audio, 0.0f), (int) (0.25 * 44100));
    EXPECT_LT (audio.getRMSLevel (0, 44100, 22050), 0.01f) << "the note must not hang";
}

TEST_F (RendererFixture, PadsFireRecordingsOnceANoteHasWokenTheEngine)
{
    // Release is 0 and the note only 50 ms long, so by 0.75 s its sound is gone and the recording
    // struck at 1.0 s stands out against the quiet.
    const auto result = run ("out.wav --pad 0:0.1 --note 60:100:0.2:0.05 --pad 2:1.0 --set release=0 --seconds 1.5 --rate 44100 --seed 5");
    ASSERT_EQ (result.exitCode, 0) << result.err;
    const auto audio = readWav (file ("out.wav"));
    const auto rms = [&] (double from, double to) {
        return audio.getRMSLevel (0, (int) (from * 44100), (int) ((to - from) * 44100));
    };

    EXPECT_EQ (firstSampleAbove (audio, 0.0f), (int) (0.2 * 44100)) << "a pad before the first note stays silent";
    EXPECT_LT (rms (0.75, 0.99), 0.01f) << "only hiss and hum once the short note has died away";
    EXPECT_GT (rms (1.0, 1.4), 0.05f) << "the recording fired at 1.0 s";
}

// Two pads struck at once both fire, their recordings mixed, as two notes
// 36 to 39 in one block do: the render differs from either pad alone, and
// not before they are struck.
TEST_F (RendererFixture, PadsStruckTogetherBothPlay)
{
    const juce::String common = " --note 60:100:0:0.05 --set release=0 --seed 8 --rate 44100 --seconds 1.5";
    ASSERT_EQ (run ("one.wav --pad 1:1.0" + common).exitCode, 0);
    ASSERT_EQ (run ("three.wav --pad 3:1.0" + common).exitCode, 0);
    const auto result = run ("both.wav --pad 1:1.0 --pad 3:1.0" + common);
    ASSERT_EQ (result.exitCode, 0) << result.err;

    // No difference at all reads as -1.
    const auto both = readWav (file ("both.wav"));
    // If only one of the two pads fired, the mix would equal that pad's own render and
    // firstDifference would return -1, which fails the comparison with 44100 (1.0 s).
    EXPECT_GE (firstDifference (both, readWav (file ("one.wav"))), 44100) << "recording 3 joins recording 1";
    EXPECT_GE (firstDifference (both, readWav (file ("three.wav"))), 44100) << "recording 1 joins recording 3";
}

// A damaged file can hold a status byte where a note's data byte belongs;
// JUCE's reader makes a message of it, and the instrument plays nothing of it.
TEST_F (RendererFixture, MidiFileMessagesThatAreNotWholeArePassedOver)
{
    const uint8_t bytes[] {
        'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96,
        'M', 'T', 'r', 'k', 0, 0, 0, 8,
        0x00, 0x90, 0x90, 0x40,          // a note-on whose note is a status byte
        0x60, 0xff, 0x2f, 0x00,          // end of track
    };
    // The chunks and lengths around the bad message are in order, so the file loads and the exit
    // code is 0. Only the message itself is passed over.
    ASSERT_TRUE (file ("damaged.mid").replaceWithData (bytes, sizeof bytes));

    const auto result = run ("out.wav --midi damaged.mid --seconds 1 --rate 44100");
    ASSERT_EQ (result.exitCode, 0) << result.err;
    EXPECT_EQ (firstSampleAbove (readWav (file ("out.wav")), 0.0f), -1) << "no voice wakes";
}

TEST_F (RendererFixture, BadInputFailsWithOneLineAndNoOutput)
{
    file ("garbage.mid").replaceWithText ("this is not MIDI at all");
    const auto emptyPreset = PresetManager::defaultFolder().getChildFile ("Nothing yet.xml");
    // This empty file lies in the preset folder of the user who runs the tests and not in the
    // fixture's folder, so the fixture does not remove it. The loop below uses only EXPECT, which
    // does not leave the test, so the delete at the end is reached when a row fails.
    ASSERT_TRUE (emptyPreset.create().wasOk());
    struct Row { const char* name; juce::String arguments; };
    const Row rows[] {
        { "unknown parameter", "out.wav --note 60 --set wobble=0.5" },
        { "value not a number", "out.wav --note 60 --set resonance=loud" },
        { "note not a number", "out.wav --note sixty" },
        { "missing MIDI file", "out.wav --midi nowhere.mid" },
        { "malformed MIDI file", "out.wav --midi garbage.mid" },
        { "unwritable output", "no/such/folder/out.wav --note 60" },
        { "rate too low", "out.wav --note 60 --rate 100" },
        { "rate too high", "out.wav --note 60 --rate 400000" },
        { "block size zero", "out.wav --note 60 --block 0" },
        { "block size huge", "out.wav --note 60 --block 100000" },
        { "three channels", "out.wav --note 60 --channels 3" },
        { "unknown option", "out.wav --note 60 --loud" },
        { "unknown preset", "out.wav --note 60 --preset \"No such preset\"" },
        { "empty preset file", "out.wav --note 60 --preset \"Nothing yet\"" },
        { "pad out of range", "out.wav --note 60 --pad 4:0.5" },
        { "notes without an output", "--note 60" },
        { "bend beyond full", "out.wav --note 60 --bend 1.5:0.5" },
        { "bend not a number", "out.wav --note 60 --bend up:0.5" },
        { "bend without a time", "out.wav --note 60 --bend 0.5" },
        { "bend at a negative time", "out.wav --note 60 --bend 0.5:-1" },
        { "automation time not a number", "out.wav --note 60 --set resonance=0.5@later" },
        { "automation at a negative time", "out.wav --note 60 --set resonance=0.5@-2" },
        { "automation of an unknown parameter", "out.wav --note 60 --set wobble=0.5@1" },
        { "automation value not a number", "out.wav --note 60 --set resonance=high@1" },
    };
    for (const auto& row : rows)
    {
        const auto result = run (row.arguments);
        EXPECT_NE (result.exitCode, 0) << row.name;
        // The message must be exactly one line: a program that fails without a word counts no
        // lines and does not pass either.
        EXPECT_EQ (juce::StringArray::fromLines (result.err.trimEnd()).size(), 1) << row.name << ": " << result.err;
        EXPECT_FALSE (file ("out.wav").exists()) << row.name;
    }
    emptyPreset.deleteFile();
}

TEST_F (RendererFixture, ListsParametersWithTheirTexts)
{
    const auto result = run ("--list-params --set masterTune=0.5");
    ASSERT_EQ (result.exitCode, 0) << result.err;
    const auto lines = juce::StringArray::fromLines (result.out.trimEnd());
    // One line for each entry of parameterSpecs and in its order, which is why the checks below
    // can pick lines by index.
    ASSERT_EQ (lines.size(), (int) parameterSpecs.size());
    // --set shows in the current value while the default stays as it is. Half of the way from 0 to
    // 1 reads as 12.0 semitones.
    EXPECT_TRUE (lines[0].startsWith ("masterTune\tMaster Tune\t-1 to 1\tdefault 0 (0.0 st)\tcurrent 0.5 (12.0 st)")) << lines[0];
    EXPECT_TRUE (lines[2].contains ("default 0.8 (6.37 kHz)")) << lines[2];
    EXPECT_TRUE (lines[8].startsWith ("chaosMode\tChaos Mode")) << lines[8];
}

TEST_F (RendererFixture, PresetsAndStateChunksTravelThroughTheRenderer)
{
    // The chain runs through separate processes: a factory preset with one change is saved by
    // name, loaded by name into a state file, and the state listed. The 0.25 can reach the last
    // step only through the files.
    const auto save = run ("--preset \"Killer lead\" --set resonance=0.25 --save-preset \"My lead\"");
    ASSERT_EQ (save.exitCode, 0) << save.err;

    const auto list = run ("--list-presets");
    ASSERT_EQ (list.exitCode, 0) << list.err;
    EXPECT_TRUE (juce::StringArray::fromLines (list.out).contains ("My lead")) << list.out;

    ASSERT_EQ (run ("--preset \"My lead\" --state-out lead.state").exitCode, 0);
    const auto listed = run ("--state-in lead.state --list-params");
    ASSERT_EQ (listed.exitCode, 0) << listed.err;
    EXPECT_TRUE (listed.out.contains ("resonance\tResonance\t0 to 1\tdefault 0 (0%)\tcurrent 0.25 (25%)")) << listed.out;
    // Resonance was set on the command line, but this value comes from the factory preset itself,
    // so the rest of the preset travels along with the change.
    EXPECT_TRUE (listed.out.contains ("current 1 (18.0 kHz)")) << listed.out;

    file ("bad.state").replaceWithText ("VC2!nonsense");
    const auto refused = run ("--state-in bad.state --state-out again.state");
    EXPECT_NE (refused.exitCode, 0);
    EXPECT_TRUE (refused.err.contains ("refused")) << refused.err;
    // The refusal comes before the output is made: a state that could not be read must not lead to
    // a new state file.
    EXPECT_FALSE (file ("again.state").exists());

    // Loads and saves under one name in the same run, so the file read is also the file replaced.
    ASSERT_EQ (run ("--preset \"My lead\" --save-preset \"My lead\"").exitCode, 0);
}

TEST_F (RendererFixture, BendsMoveThePitchFromTheirOwnSample)
{
    // 960 ticks a beat at 120 bpm: the wheel goes full down at 0.5 s.
    juce::MidiMessageSequence track;
    // There is no note-off in this track, so the key stays down until --seconds ends the render.
    // The wheel position 0 is its lowest.
    track.addEvent (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100), 0);
    track.addEvent (juce::MidiMessage::pitchWheel (1, 0), 960);
    ASSERT_TRUE (writeMidiFile ("bend.mid", track));

    const juce::String common = " --seed 3 --rate 44100 --seconds 1.5";
    ASSERT_EQ (run ("plain.wav --note 69:100:0:2" + common).exitCode, 0);
    const auto plain = readWav (file ("plain.wav"));

    struct Row { const char* name; juce::String arguments; double semitones; };
    // The expected shifts follow from a range of two semitones: 1 gives 2.0 and 0.25 gives 0.5.
    // The row with a centred wheel at 0.2 s also shows that a wheel at rest changes no sample,
    // since the first difference must still come at 0.5 s.
    const Row rows[] {
        { "full up", "--note 69:100:0:2 --bend 1:0.5", 2.0 },
        { "full down", "--note 69:100:0:2 --bend -1:0.5", -2.0 },
        { "a quarter up, after a centred wheel", "--note 69:100:0:2 --bend 0:0.2 --bend 0.25:0.5", 0.5 },
        { "from a MIDI file", "--midi bend.mid", -2.0 },
    };
    for (const auto& row : rows)
    {
        const auto result = run ("bent.wav " + row.arguments + common);
        ASSERT_EQ (result.exitCode, 0) << row.name << ": " << result.err;
        const auto bent = readWav (file ("bent.wav"));

        // Nothing changes before the wheel moves; the pulse (100 samples a
        // cycle) shows it within two cycles.
        const int changed = firstDifference (bent, plain);
        EXPECT_GE (changed, 22050) << row.name;
        EXPECT_LT (changed, 22050 + 200) << row.name;
        // Both pitches are measured from 0.6 to 1.4 s, after the wheel has moved, and compared
        // with each other, so an offset in the instrument's own tuning cancels out.
        EXPECT_NEAR (enginetest::semitonesBetween (frequencyBetween (bent, 0.6, 1.4, 44100.0), frequencyBetween (plain, 0.6, 1.4, 44100.0)),
                     row.semitones, 0.005) << row.name;
    }
}

// The playing parameters set on the command line, and a MIDI file's RPN 0,
// play as the plug-ins play them: the wheel bends by the range set, and the
// voice returns to a key still held.
TEST_F (RendererFixture, TheBendRangeAndNoteMemoryPlayAsSet)
{
    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100), 0);
    // Controllers 101 and 100 at zero select RPN 0, the pitch bend range, and controller 6 then
    // sets it to 12 semitones. The selection has to come before the value, and all three at tick
    // 480 come before the wheel moves at tick 960.
    for (const auto& [number, value] : { std::pair { 101, 0 }, { 100, 0 }, { 6, 12 } })
        track.addEvent (juce::MidiMessage::controllerEvent (1, number, value), 480);
    track.addEvent (juce::MidiMessage::pitchWheel (1, 16383), 960);
    ASSERT_TRUE (writeMidiFile ("rpn.mid", track));

    const juce::String common = " --seed 3 --rate 44100 --seconds 1.5";
    ASSERT_EQ (run ("plain.wav --note 69:100:0:2" + common).exitCode, 0);
    const auto plain = readWav (file ("plain.wav"));

    struct Row { const char* name; juce::String arguments; double semitones; };
    // The shifts are measured against a held 69. With noteMemory=1 the 76 is let go at 0.5 s and
    // the voice is back on 69 in the measured stretch, so 0. With noteMemory=3 the lower 69 does
    // not take over from 76, and 76 - 69 = 7.
    const Row rows[] {
        { "a range of 7", "--set bendRange=7 --note 69:100:0:2 --bend 1:0.5", 7.0 },
        { "a range of 12 from RPN 0", "--midi rpn.mid", 12.0 },
        { "back to the held key", "--set noteMemory=1 --note 69:100:0:2 --note 76:100:0.2:0.3", 0.0 },
        { "a held key below under Highest waits", "--set noteMemory=3 --note 76:100:0:2 --note 69:100:0.2:0.3", 7.0 },
    };
    for (const auto& row : rows)
    {
        const auto result = run ("played.wav " + row.arguments + common);
        ASSERT_EQ (result.exitCode, 0) << row.name << ": " << result.err;
        const auto played = readWav (file ("played.wav"));
        EXPECT_NEAR (enginetest::semitonesBetween (frequencyBetween (played, 0.6, 1.4, 44100.0), frequencyBetween (plain, 0.6, 1.4, 44100.0)),
                     row.semitones, 0.005) << row.name;
    }
}

TEST_F (RendererFixture, AutomationActsFromTheStartOfTheBlockHoldingItsTime)
{
    // 0.3 s is sample 13230; the block of 512 holding it starts at 12800.
    struct Row { const char* name; juce::String automation; int block, firstChanged; };
    // Start samples are rounded down to a block: 13230 lies in the block of 100 that begins at
    // 13200. 0.29025 s is sample 12800, exactly 25 blocks of 512. With points out of order the
    // earliest acts first: 0.1 s is sample 4410, in the block that begins at 8 * 512 = 4096.
    const Row rows[] {
        { "blocks of 512", "--set filterCutoff=0.2@0.3", 512, 12800 },
        { "blocks of 100", "--set filterCutoff=0.2@0.3", 100, 13200 },
        { "exactly on a block start", "--set filterCutoff=0.2@0.29025", 512, 12800 },
        { "points given out of order", "--set filterCutoff=0.2@0.3 --set filterCutoff=0.5@0.1", 512, 4096 },
        { "no time: from the start, as ever", "--set filterCutoff=0.2", 512, 0 },
    };
    for (const auto& row : rows)
    {
        const juce::String common = " --note 60:100:0:1 --seed 4 --rate 44100 --seconds 1 --block " + juce::String (row.block);
        // The reference is rendered again for each row with that row's block size, so the
        // automation is the only difference.
        ASSERT_EQ (run ("plain.wav" + common).exitCode, 0);
        const auto result = run ("swept.wav " + row.automation + common);
        ASSERT_EQ (result.exitCode, 0) << row.name << ": " << result.err;
        EXPECT_EQ (firstDifference (readWav (file ("swept.wav")), readWav (file ("plain.wav"))), row.firstChanged) << row.name;
    }
}

// A controller plays as in the plug-ins, with their default table, whatever
// the player taught an instrument on this machine: 74 moves the cutoff only
// once it has come to the cutoff's value, and then from its own sample, to
// the value a parameter set at that time would have.
TEST_F (RendererFixture, TheCutoffsControllerMovesItFromItsOwnSampleOnceCaught)
{
    // This file assigns controller 20 to the cutoff under the HOME the renderer will see. The
    // second row sends controller 20 and expects no change, which shows that the renderer does not
    // go by the assignment.
    const auto settings = folder.getChildFile (".config/TALLOWMERE LABS/Crumbotron/Settings.xml");
    ASSERT_TRUE (settings.getParentDirectory().createDirectory());
    ASSERT_TRUE (settings.replaceWithText (R"(<CrumbotronSettings midiControllers="20:filterCutoff"/>)"));
    environment = "HOME=" + folder.getFullPathName().quoted();

    // Blocks of 480 at 48 kHz begin every 10 ms; 0.5052 s is sample 24250, inside a block.
    const juce::String common = " --note 45:110:0:1 --seed 16 --rate 48000 --block 480 --seconds 1";
    // The cutoff that a controller position stands for, written as text for --set, so that a
    // render by parameter can be compared with one by controller.
    const auto cutoffAt = [] (int controllerValue) {
        return juce::String (controllerTarget (parameterSpecs[parameterIndex (ParameterIDs::filterCutoff)], controllerValue), 3);
    };
    struct Row { const char* name; juce::String performance, sameAs; int firstDifference; };
    // 102 of 127 is close to the cutoff's starting value and catches it, while 0 is far away and
    // does not. The times 0.2 and 0.5 s are samples 9600 and 24000, both starts of blocks of 480,
    // where automation and a controller act on the same sample and the renders must be equal.
    const Row rows[] {
        { "far from the cutoff's value, nothing moves", "--cc 74:0:0.3", "", -1 },
        { "the player's own controller for the cutoff is not this renderer's", "--cc 20:101:0.2 --cc 20:10:0.5", "", -1 },
        { "caught, then moved on a block's start: as the parameter set there",
          "--cc 74:102:0.2 --cc 74:20:0.5", "--set filterCutoff=" + cutoffAt (102) + "@0.2 --set filterCutoff=" + cutoffAt (20) + "@0.5", -1 },
        { "moved inside a block: from its own sample", "--cc 74:102:0.2 --cc 74:20:0.5052", "--cc 74:102:0.2", 24250 },
    };
    ASSERT_EQ (run ("untouched.wav" + common).exitCode, 0);
    for (const auto& row : rows)
    {
        const auto played = run ("played.wav " + row.performance + common);
        ASSERT_EQ (played.exitCode, 0) << row.name << ": " << played.err;
        // A row with no sameAs is compared with the render in which no controller was sent at all.
        const auto sameAs = row.sameAs.isEmpty() ? juce::String ("untouched.wav") : juce::String ("reference.wav");
        if (row.sameAs.isNotEmpty())
        {
            ASSERT_EQ (run ("reference.wav " + row.sameAs + common).exitCode, 0) << row.name;
        }
        EXPECT_EQ (firstDifference (readWav (file ("played.wav")), readWav (file (sameAs))), row.firstDifference) << row.name;
    }
}

// Seeded renders of the instrument's main paths, kept as hashes of their
// samples. A change here means the sound changed: if that was meant, paste
// the hash from the failure message over the old one.
TEST_F (RendererFixture, SeededRendersKeepTheirSoundBitForBit)
{
    struct Row { const char* name; juce::String arguments; const char* hash; };
    // Each row fixes the seed and the length, and a row that names no rate or block size rests on
    // the renderer's defaults, so a change of those defaults also changes its hash.
    const Row rows[] {
        { "pulse lead, vibrato, resonance, wheel at rest",
          "--note 57:90:0:0.6 --note 64:127:0.5:0.8 --cc 1:0:0.1 --set lfoRate=0.6 --set resonance=0.7 --set filterCutoff=0.55"
          " --set pulseWidth=0.3 --set release=0.2 --seed 11 --rate 44100 --seconds 1.5 --block 256", "bc0754c46f9f4089" },
        { "crushed noise", "--note 60:100:0:1 --set waveSelect=1 --set glitchAmount=0.9 --set resonance=1 --seed 12 --seconds 1.2", "f15e0c677c0ea531" },
        { "chaos at extreme tune", "--note 48:110:0:2.2 --set chaosMode=1 --set masterTune=0.9 --set glitchAmount=0.7 --set lfoRate=0.2"
          " --seed 13 --rate 44100 --seconds 2.5 --block 100", "60720799a9d8718d" },
        { "pads over a sample note", "--note 38:100:0:0.3 --pad 1:0.4 --pad 3:0.9 --set release=0 --seed 14 --rate 44100 --seconds 1.6 --channels 1", "fda6e88c7cd2f860" },
    };
    for (const auto& row : rows)
    {
        const auto result = run ("out.wav " + row.arguments);
        ASSERT_EQ (result.exitCode, 0) << row.name << ": " << result.err;
        EXPECT_EQ (sampleHash (readWav (file ("out.wav"))), row.hash) << row.name;
    }
}

//==============================================================================
// Files that are not what they seem, outputs that cannot be written whole,
// and interruptions: each ends with one line, a non-zero exit, and the folder
// as it was, with no partial or temporary file.
namespace
{
    // Every name below the folder with its size, but the renderer's own stdout and stderr.
    std::map<juce::String, juce::int64> contentsOf (const juce::File& folder)
    {
        std::map<juce::String, juce::int64> contents;
        for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories))
        {
            const auto name = entry.getFile().getRelativePathFrom (folder);
            // A folder is entered with size -1, so that one left behind, even an empty one, shows
            // as a difference. Comparing two of these maps finds files added, removed or resized,
            // but not new content of the same length.
            if (name != "stdout.txt" && name != "stderr.txt")
                contents[name] = entry.isDirectory() ? -1 : entry.getFileSize();
        }
        return contents;
    }

    bool isOneLine (const juce::String& text)
    {
        return juce::StringArray::fromLines (text.trimEnd()).size() == 1;
    }

    // The renderer run directly, so that a limit or a signal reaches it and
    // not a shell. Its stderr comes through a pipe: a limit on the size of
    // files would cut a file short.
    struct RendererProcess
    {
        // Both stay -1 when the pipe cannot be made, and finish then returns -1 without reading or
        // waiting.
        pid_t pid = -1;
        int errorPipe = -1;

        RendererProcess (const juce::File& folder, const std::vector<std::string>& arguments,
                         const juce::String& home, rlim_t largestFileBytes = RLIM_INFINITY)
        {
            std::vector<std::string> words { CRUMBOTRON_RENDER_PATH };
            words.insert (words.end(), arguments.begin(), arguments.end());
            // argv points into the strings of words, so it is filled only after the last word is
            // in place: a vector that grows moves its strings and would leave the pointers
            // dangling. The list ends with the null that execve needs.
            std::vector<char*> argv;
            for (auto& word : words)
                argv.push_back (word.data());
            argv.push_back (nullptr);

            // The presets live under $HOME/.config.
            std::vector<std::string> variables { "HOME=" + home.toStdString() };
            // An inherited HOME is left out, so the list holds only the one given and the renderer
            // reads and installs presets there.
            for (char** variable = environ; *variable != nullptr; ++variable)
                if (std::strncmp (*variable, "HOME=", 5) != 0)
                    variables.emplace_back (*variable);
            std::vector<char*> envp;
            for (auto& variable : variables)
                envp.push_back (variable.data());
            envp.push_back (nullptr);

            // Built before the fork, since making a string may allocate memory, which the child
            // must not do before it starts the new program.
            const auto directory = folder.getFullPathName().toStdString();
            int pipeEnds[2];
            if (::pipe (pipeEnds) != 0)
                return;
            pid = ::fork();
            if (pid == 0)
            {
                // Only async-signal-safe calls between fork and exec.
                const int nothing = ::open ("/dev/null", O_WRONLY);
                ::dup2 (nothing, 1);
                ::dup2 (pipeEnds[1], 2);
                ::close (pipeEnds[0]);
                // Soft and hard limit are the same, so the renderer cannot raise it again. The
                // default of RLIM_INFINITY sets no limit.
                const rlimit limit { largestFileBytes, largestFileBytes };
                ::setrlimit (RLIMIT_FSIZE, &limit);
                // A full disk fails a write; a file size limit would otherwise also end the program.
                ::signal (SIGXFSZ, SIG_IGN);
                ::signal (SIGINT, SIG_DFL);
                ::signal (SIGTERM, SIG_DFL);
                // Relative output names land in the test's folder. If the folder cannot be entered
                // or the program cannot be started, the child ends with 127, a code no test
                // expects.
                if (::chdir (directory.c_str()) == 0)
                    ::execve (argv[0], argv.data(), envp.data());
                ::_exit (127);
            }
            ::close (pipeEnds[1]);
            // The parent keeps only the reading end. With its writing end closed, the read in
            // finish sees the end of the stream once the renderer is gone, and would otherwise
            // wait without end.
            errorPipe = pipeEnds[0];
        }

        // Waits for the end: the exit code, or 128 and the signal that ended it.
        Outcome finish()
        {
            // Reads the messages to their end before it waits for the process. In the other order
            // a renderer with more to say than the pipe holds would block on its write while the
            // parent waited for it. Meant to be called once, as it closes the pipe and collects
            // the process.
            juce::MemoryOutputStream error;
            char chunk[4096];
            for (ssize_t got; errorPipe >= 0 && (got = ::read (errorPipe, chunk, sizeof chunk)) > 0;)
                error.write (chunk, (size_t) got);
            if (errorPipe >= 0)
                ::close (errorPipe);
            int status = 0;
            if (pid <= 0 || ::waitpid (pid, &status, 0) != pid)
                return { -1, {}, error.toString() };
            return { WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status), {}, error.toString() };
        }
    };

    // A preset that sets resonance to 0.25, padded with spaces to the given size.
    bool writePresetOfSize (const juce::File& file, size_t size)
    {
        const std::string head = R"(<GrittleState><PARAM id="resonance" value="0.25"/>)", tail = "</GrittleState>";
        // The padding goes between the last element and the closing tag, where XML allows white
        // space, so the result is still a valid preset. The size must be at least that of head and
        // tail together, or the subtraction wraps round.
        const auto text = head + std::string (size - head.size() - tail.size(), ' ') + tail;
        return file.replaceWithData (text.data(), text.size());
    }

    // A type 1 file at 960 ticks a beat with one note from 0.5 s, padded to
    // the given size by a chunk of a kind readers pass over.
    bool writeMidiOfSize (const juce::File& file, size_t size)
    {
        const uint8_t head[] {
            'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 2, 0x03, 0xc0,
            'M', 'T', 'r', 'k', 0, 0, 0, 14,
            0x87, 0x40, 0x90, 69, 100,      // 960 ticks on: note on
            0x83, 0x60, 0x80, 69, 0,        // 480 ticks on: note off
            0x00, 0xff, 0x2f, 0x00,         // end of track
        };
        // What remains after the 36 bytes of head and the 8 of the extra chunk's own type and
        // length. For a file of 16 MiB: 16777216 - 44 = 16777172. The size asked for must be at
        // least 44.
        const auto padding = (juce::uint32) (size - sizeof head - 8);
        juce::MemoryOutputStream bytes;
        bytes.write (head, sizeof head);
        bytes.write ("XPAD", 4);
        bytes.writeIntBigEndian ((int) padding);
        bytes.writeRepeatedByte (0, padding);
        return file.replaceWithData (bytes.getData(), bytes.getDataSize());
    }

    bool linkTo (const char* target, const juce::File& link)
    {
        std::error_code error;
        // The link is made whatever the target is, and the error code form reports a failure to
        // the caller instead of throwing.
        std::filesystem::create_symlink (target, link.getFullPathName().toStdString(), error);
        return ! error;
    }

    bool padWithZeros (const juce::File& file, size_t size)
    {
        std::error_code error;
        // Growing a file this way fills the new part with zeros. The size is read back, so the
        // caller knows that the file really has the length under test.
        std::filesystem::resize_file (file.getFullPathName().toStdString(), (std::uintmax_t) size, error);
        return ! error && file.getSize() == (juce::int64) size;
    }
}

TEST_F (RendererFixture, InputsThatAreNotRegularFilesOrTooLargeAreRefusedUnread)
{
    environment = "HOME=" + file ("home").getFullPathName().quoted();
    // A renderer that tried to read /dev/zero to its end, or opened a FIFO nobody writes to, would
    // hang, so the time limit is much shorter here than the usual ten minutes.
    killAfterSeconds = 60;
    // The first run fills the new HOME with the factory presets. Done now, it does not show up
    // later as a change to the folder.
    ASSERT_EQ (run ("--list-presets").exitCode, 0) << "installs the factory presets";
    const auto presets = file ("home/.config/TALLOWMERE LABS/Crumbotron/Presets");
    ASSERT_TRUE (presets.isDirectory());

    // Each kind of input: the file the renderer reads, its limit, how a valid
    // one of a given size is made, and how a render shows that it was used.
    struct Kind { const char* name; juce::File odd; size_t limit; juce::String arguments; std::function<bool (size_t)> makeValid; };
    // makeValid makes an input that is correct but for its size, so a refusal one byte past the
    // limit can only be for the size. The state is written by the renderer itself and then padded,
    // and the other two are built by the helpers above.
    const Kind kinds[] {
        { "preset", presets.getChildFile ("odd.xml"), 1 << 20, "--preset odd --list-params",
          [&] (size_t size) { return writePresetOfSize (presets.getChildFile ("odd.xml"), size); } },
        { "state", file ("odd.state"), 1 << 20, "--state-in odd.state --list-params",
          [&] (size_t size) { return run ("--set resonance=0.25 --state-out odd.state").exitCode == 0 && padWithZeros (file ("odd.state"), size); } },
        { "MIDI file", file ("odd.mid"), 16 << 20, "out.wav --midi odd.mid --seconds 1",
          [&] (size_t size) { return writeMidiOfSize (file ("odd.mid"), size); } },
    };

    struct Case { const char* name; std::function<bool (const Kind&)> make; };
    const Case cases[] {
        { "link to /dev/zero", [] (const Kind& kind) { return linkTo ("/dev/zero", kind.odd); } },
        { "FIFO", [] (const Kind& kind) { return ::mkfifo (kind.odd.getFullPathName().toRawUTF8(), 0600) == 0; } },
        { "folder", [] (const Kind& kind) { return kind.odd.createDirectory().wasOk(); } },
        { "one byte past the limit", [] (const Kind& kind) { return kind.makeValid (kind.limit + 1); } },
    };

    for (const auto& kind : kinds)
    {
        for (const auto& refused : cases)
        {
            const auto name = juce::String (kind.name) + ", " + refused.name;
            ASSERT_TRUE (refused.make (kind)) << name;
            // Taken after the odd input is in place, so the comparison after the run covers only
            // what the renderer did.
            const auto before = contentsOf (folder);
            const auto result = run (kind.arguments);
            EXPECT_EQ (result.exitCode, 1) << name << ": " << result.err;
            EXPECT_TRUE (isOneLine (result.err)) << name << ": " << result.err;
            EXPECT_TRUE (contentsOf (folder) == before) << name;
            // Removes a link itself and not its target, and takes an empty folder as well as a
            // file, so one call clears up after all the cases and the next can use the same name.
            std::filesystem::remove (kind.odd.getFullPathName().toStdString());
        }

        // The limit itself must still be accepted. Together with the refusal of one byte more,
        // this fixes where it lies.
        ASSERT_TRUE (kind.makeValid (kind.limit)) << kind.name;
        const auto result = run (kind.arguments);
        ASSERT_EQ (result.exitCode, 0) << kind.name << " exactly at the limit: " << result.err;
        // An accepted input must also have been used: the MIDI note at 0.5 s starts at sample
        // 24000, and the preset and the state both carry a resonance of 0.25.
        if (kind.odd.hasFileExtension ("mid"))
            EXPECT_EQ (firstSampleAbove (readWav (file ("out.wav")), 0.0f), 24000) << "the note at 0.5 s";
        else
            EXPECT_TRUE (result.out.contains ("resonance\tResonance\t0 to 1\tdefault 0 (0%)\tcurrent 0.25 (25%)")) << kind.name << ": " << result.out;
        kind.odd.deleteFile();
    }
}

TEST_F (RendererFixture, OutputsAndNamesThatCannotBeUsedAreRefusedBeforeRendering)
{
    environment = "HOME=" + file ("home").getFullPathName().quoted();
    killAfterSeconds = 60;
    ASSERT_EQ (run ("--list-presets").exitCode, 0) << "installs the factory presets";

    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100), 96);
    // frames 0: ticks a quarter note; otherwise frames a second (as JUCE
    // codes them: 29 for 29.97) and ticks a frame.
    const auto writeTimedMidi = [&] (const char* name, int frames, int ticks) {
        juce::MidiFile midi;
        midi.addTrack (track);
        if (frames == 0)
            midi.setTicksPerQuarterNote (ticks);
        else
            setSmpteDivision (midi, frames, ticks);
        juce::FileOutputStream stream (file (name));
        return midi.writeTo (stream, 1);
    };
    // Divisions that give no usable length for a tick or a frame rate that is not accepted: 0
    // ticks a quarter note, one frame a second, and 25 frames a second of 0 ticks.
    ASSERT_TRUE (writeTimedMidi ("untimed.mid", 0, 0));
    ASSERT_TRUE (writeTimedMidi ("one-frame.mid", 1, 40));
    ASSERT_TRUE (writeTimedMidi ("no-ticks.mid", 25, 0));
    ASSERT_TRUE (linkTo ("/dev/full", file ("full.png")));
    // Nobody reads from this FIFO, so a renderer that opened it for writing would block until the
    // time limit ends it.
    ASSERT_EQ (::mkfifo (file ("pipe.state").getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_TRUE (file ("earlier.state").replaceWithText ("kept"));

    struct Row { const char* name; juce::String arguments; };
    // The same file is named in different ways, as ./out.wav and sub/../out.wav, so comparing the
    // names as text would miss the clash. In the preset names, the shell's printf turns \n and \t
    // into a real line break and tab before the renderer sees them.
    const Row rows[] {
        { "--png naming the WAV", "out.wav --note 60 --seconds 0.5 --png ./out.wav" },
        { "--state-out naming the WAV", "out.wav --note 60 --seconds 0.5 --state-out sub/../out.wav" },
        { "--png naming --state-out", "out.wav --note 60 --seconds 0.5 --png earlier.state --state-out ./earlier.state" },
        { "--png naming a device", "out.wav --note 60 --seconds 0.5 --png full.png" },
        { "--state-out naming a FIFO", "--state-out pipe.state" },
        { "a preset name with a line break", "--save-preset \"$(printf 'two\\nlines')\"" },
        { "a preset name with a tab", "--save-preset \"$(printf 'a\\tb')\"" },
        { "a preset name with a slash", "--save-preset sub/name" },
        { "a preset name with a backslash", "--save-preset 'back\\slash'" },
        { "loading a name with a line break", "out.wav --note 60 --seconds 0.5 --preset \"$(printf 'two\\nlines')\"" },
        { "MIDI file with a time division of 0", "out.wav --midi untimed.mid --seconds 1" },
        { "MIDI file at one SMPTE frame a second", "out.wav --midi one-frame.mid --seconds 1" },
        { "MIDI file with no ticks in an SMPTE frame", "out.wav --midi no-ticks.mid --seconds 1" },
    };
    // sub has to exist for sub/../out.wav to lead anywhere. Without it that row could be refused
    // for a missing folder and not for naming the WAV.
    file ("sub").createDirectory();
    for (const auto& row : rows)
    {
        const auto before = contentsOf (folder);
        const auto result = run (row.arguments);
        EXPECT_EQ (result.exitCode, 1) << row.name << ": " << result.err;
        EXPECT_TRUE (isOneLine (result.err)) << row.name << ": " << result.err;
        EXPECT_TRUE (contentsOf (folder) == before) << row.name;
        EXPECT_FALSE (file ("out.wav").exists()) << row.name;
    }
    // The folder comparison sees only names and sizes. These two checks add that the device behind
    // the link is still a device and that the earlier state file still has its content.
    EXPECT_TRUE (std::filesystem::is_character_file ("/dev/full"));
    EXPECT_EQ (file ("earlier.state").loadFileAsString(), "kept");
}

// 29.97 frames a second (coded as 29) is not 29: a note 2997 ticks of a
// hundred a frame in starts at one second.
TEST_F (RendererFixture, MidiFilesInSmpteTimeKeepTheirFrameRate)
{
    struct Row { const char* name; int frames, ticksPerFrame, tick; int firstSample; };
    // The first sample is tick / (frames * ticks) seconds at 48 kHz: 1500 / (25 * 40) = 1.5 s is
    // 72000, and 1200 / (30 * 80) = 0.5 s is 24000. For the 29 row 2997 / (29.97 * 100) = 1 s is
    // 48000; taken as exactly 29 frames it would come about 1600 samples late.
    const Row rows[] {
        { "25 frames a second", 25, 40, 1500, 72000 },
        { "29.97 frames a second, drop-frame", 29, 100, 2997, 48000 },
        { "30 frames a second", 30, 80, 1200, 24000 },
    };
    for (const auto& row : rows)
    {
        juce::MidiMessageSequence track;
        track.addEvent (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100), row.tick);
        juce::MidiFile midi;
        setSmpteDivision (midi, row.frames, row.ticksPerFrame);
        midi.addTrack (track);
        {
            // The old file is deleted because the stream would add to it. The inner scope closes
            // the stream, so the whole file is on disk before the renderer opens it.
            file ("smpte.mid").deleteFile();
            juce::FileOutputStream stream (file ("smpte.mid"));
            ASSERT_TRUE (midi.writeTo (stream, 1)) << row.name;
        }
        const auto result = run ("out.wav --midi smpte.mid --seconds 2 --rate 48000");
        ASSERT_EQ (result.exitCode, 0) << row.name << ": " << result.err;
        EXPECT_EQ (firstSampleAbove (readWav (file ("out.wav")), 0.0f), row.firstSample) << row.name;
    }
}

// A full disk shows as a failed write part of the way through; a limit on
// the size of a file makes the same failure without filling a disk.
TEST_F (RendererFixture, OutputsThatCannotBeWrittenWholeFailAndLeaveNothing)
{
    const auto home = file ("home").getFullPathName();
    // Run without a limit, so that the factory presets are in place before the first comparison
    // and their installation cannot be what fails under a limit.
    ASSERT_EQ (RendererProcess (folder, { "--list-presets" }, home).finish().exitCode, 0) << "installs the factory presets";

    struct Row { const char* name; std::vector<std::string> arguments; rlim_t largestFileBytes; };
    // In the picture row the WAV is only 0.2 * 8000 * 4 = 6400 bytes of samples, well under 32
    // KiB, so it is the picture that fails, and the WAV already rendered must go too. In the WAV
    // row two seconds at the default rate need 768000 bytes.
    const Row rows[] {
        { "picture", { "out.wav", "--note", "60", "--seconds", "0.2", "--rate", "8000", "--channels", "1", "--png", "out.png" }, 32 * 1024 },
        { "WAV", { "out.wav", "--note", "60", "--seconds", "2" }, 32 * 1024 },
        { "state", { "--set", "resonance=0.5", "--state-out", "out.state" }, 64 },
        { "preset", { "--set", "resonance=0.5", "--save-preset", "Mine" }, 64 },
    };
    for (const auto& row : rows)
    {
        const auto before = contentsOf (folder);
        const auto result = RendererProcess (folder, row.arguments, home, row.largestFileBytes).finish();
        EXPECT_EQ (result.exitCode, 1) << row.name << ": " << result.err;
        EXPECT_TRUE (isOneLine (result.err)) << row.name << ": " << result.err;
        EXPECT_TRUE (contentsOf (folder) == before) << row.name;
    }
}

// Interrupted part of the way through a long render, the renderer removes
// the file it was writing and ends as the signal ends a program.
TEST_F (RendererFixture, AnInterruptedRenderLeavesNoFileBehind)
{
    const auto home = file ("home").getFullPathName();
    ASSERT_EQ (RendererProcess (folder, { "--list-presets" }, home).finish().exitCode, 0) << "installs the factory presets";

    for (const int signalNumber : { SIGINT, SIGTERM })
    {
        const auto before = contentsOf (folder);
        // An hour at 96 kHz takes long enough to render that the signal arrives while the file is
        // still being written.
        RendererProcess renderer (folder, { "out.wav", "--note", "60", "--seconds", "3600", "--rate", "96000", "--channels", "1" }, home);
        // Must hold before the kill below: a pid of -1 given to kill sends the signal to every
        // process the user may signal.
        ASSERT_GT (renderer.pid, 0);

        // Waits (for at most a minute) until the render has begun writing.
        const auto writing = [&] {
            // Any new name with bytes in it counts, so the test does not depend on whether the
            // renderer writes under the final name or a temporary one.
            const auto now = contentsOf (folder);
            return std::any_of (now.begin(), now.end(), [&] (const auto& entry) { return before.count (entry.first) == 0 && entry.second > 0; });
        };
        for (int tries = 0; tries < 6000 && ! writing(); ++tries)
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        EXPECT_TRUE (writing()) << "signal " << signalNumber;

        ::kill (renderer.pid, signalNumber);
        // finish turns an end by signal into 128 plus its number, so SIGINT (2) gives 130 and
        // SIGTERM (15) gives 143.
        const auto result = renderer.finish();
        EXPECT_EQ (result.exitCode, 128 + signalNumber) << result.err;
        EXPECT_TRUE (result.err.contains ("interrupted")) << result.err;
        EXPECT_TRUE (contentsOf (folder) == before) << "signal " << signalNumber;
    }
}

//==============================================================================
// Renders too long to be meant, and renders the disk cannot hold: refused in
// one line before anything is written.
namespace
{
    // One note-on at the given time, on the tempo the file leaves to its reader (120 bpm).
    juce::MidiMessageSequence noteOnAtSecond (double seconds)
    {
        juce::MidiMessageSequence track;
        // 120 BPM is two beats a second at 960 ticks a beat: 3600.5 s is tick 6912960.
        track.addEvent (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100), seconds * 2 * 960);
        return track;
    }
}

// Run under a limit on the size of a file, so that a renderer which let such
// a render begin would fail at a megabyte rather than fill the disk.
TEST_F (RendererFixture, TimesAndLengthsPastAnHourAreRefusedBeforeAnythingIsWritten)
{
    const auto home = file ("home").getFullPathName();
    ASSERT_EQ (RendererProcess (folder, { "--list-presets" }, home).finish().exitCode, 0) << "installs the factory presets";
    ASSERT_TRUE (writeMidiFile ("late.mid", noteOnAtSecond (3600.5)));

    struct Row { const char* name; std::vector<std::string> arguments; const char* error; };
    // A note from 3000 s for 700 s ends at 3700, and the two seconds after it make the 3702
    // reported. 3598.000125 s plus two is one sample past the hour at 8000 samples a second.
    // late.mid is refused although --seconds 1 would have ended the render long before its note.
    const Row rows[] {
        { "--seconds", { "--note", "60", "--seconds", "1e7" }, "the length in seconds must be at most an hour (3600 s), not \"1e7\"" },
        { "--seconds just past", { "--note", "60", "--seconds", "3600.001" }, "the length in seconds must be at most an hour (3600 s), not \"3600.001\"" },
        { "a note's start", { "--note", "60:100:3600.5" }, "note start must be at most an hour (3600 s), not \"3600.5\"" },
        { "a note's length", { "--note", "60:100:0:1e9" }, "note length must be at most an hour (3600 s), not \"1e9\"" },
        { "a controller's time", { "--cc", "1:64:3601" }, "controller time must be at most an hour (3600 s), not \"3601\"" },
        { "a pad's time", { "--pad", "0:5000" }, "pad time must be at most an hour (3600 s), not \"5000\"" },
        { "a bend's time", { "--bend", "0.5:1e300" }, "bend time must be at most an hour (3600 s), not \"1e300\"" },
        { "an automation time", { "--note", "60", "--set", "resonance=0.5@3601" }, "the time for resonance must be at most an hour (3600 s), not \"3601\"" },
        { "the MIDI file's end", { "--midi", "late.mid", "--seconds", "1" }, "late.mid plays for longer than an hour (3600 s), the longest a render may last" },
        { "a note ending past the hour", { "--note", "60:100:3000:700" },
          "the render would last 3702 s, to 2 s past its last event, which is longer than an hour (3600 s); --seconds can end it sooner" },
        { "the last event's two seconds a sample past the hour", { "--pad", "0:3598.000125", "--rate", "8000" },
          "the render would last 3600.000125 s, to 2 s past its last event" },
    };
    for (const auto& row : rows)
    {
        auto arguments = row.arguments;
        arguments.insert (arguments.begin(), "out.wav");
        // Each run also asks for a state file, which takes next to no time to write. If the times
        // were checked only after the outputs were begun, it would show up in the folder.
        arguments.insert (arguments.end(), { "--state-out", "out.state" });
        const auto before = contentsOf (folder);
        const auto result = RendererProcess (folder, arguments, home, 1 << 20).finish();
        EXPECT_EQ (result.exitCode, 1) << row.name << ": " << result.err;
        EXPECT_TRUE (isOneLine (result.err)) << row.name << ": " << result.err;
        EXPECT_TRUE (result.err.contains (row.error)) << row.name << ": " << result.err;
        EXPECT_TRUE (contentsOf (folder) == before) << row.name << ": nothing written, not even the state";
    }
}

TEST_F (RendererFixture, TimesOfAnHourAreAccepted)
{
    ASSERT_TRUE (writeMidiFile ("on-the-hour.mid", noteOnAtSecond (3600)));
    // Each time is exactly 3600, the largest allowed, so the limit is inclusive. --seconds 1 keeps
    // the render itself short, and the event at the hour is not reached.
    const juce::String times[] {
        "--note 60:100:3600:0", "--note 60:100:0:3600", "--cc 1:64:3600", "--pad 0:3600", "--bend 0.5:3600",
        "--note 60 --set resonance=0.5@3600", "--midi on-the-hour.mid",
    };
    for (const auto& time : times)
    {
        const auto result = run ("out.wav " + time + " --seconds 1");
        ASSERT_EQ (result.exitCode, 0) << time << ": " << result.err;
        EXPECT_EQ (openWav (file ("out.wav"))->lengthInSamples, 48000) << time;
    }
}

// A render of a whole hour, whether --seconds or the last event sets it, gets
// past every check and begins to write; a limit on the size of a file then
// stops it early, so that no hour is rendered.
TEST_F (RendererFixture, ARenderOfAnHourBegins)
{
    const auto home = file ("home").getFullPathName();
    ASSERT_EQ (RendererProcess (folder, { "--list-presets" }, home).finish().exitCode, 0) << "installs the factory presets";

    // The two ways to a length of exactly an hour: stated outright, and from a last event at 3598
    // s plus the two seconds that follow it.
    const std::vector<std::string> lengths[] { { "--note", "60", "--seconds", "3600" }, { "--pad", "0:3598" } };
    for (const auto& length : lengths)
    {
        auto arguments = length;
        arguments.insert (arguments.begin(), "out.wav");
        // 8000 mono samples a second are 32000 bytes, so the limit of 1 MiB stops the render after
        // about 33 seconds of sound.
        arguments.insert (arguments.end(), { "--rate", "8000", "--channels", "1" });
        const auto result = RendererProcess (folder, arguments, home, 1 << 20).finish();
        EXPECT_EQ (result.exitCode, 1) << length[0] << ": " << result.err;
        // The message tells the two failures apart: one about the length would mean that the hour
        // was refused, while a failed write means that rendering had begun.
        EXPECT_TRUE (result.err.startsWith ("crumbotron-render: cannot write ")) << length[0] << ": " << result.err;
        EXPECT_FALSE (file ("out.wav").exists());
    }
}

// A filesystem of its own, 32 MB of memory, seen only by the renderer run on
// it (in a mount namespace, which ends with it). What the renderer leaves on
// it is listed on stdout.
namespace
{
    // The mount point's name, relative to the fixture's folder. The arguments of the tests put
    // their outputs below it.
    constexpr const char* smallDisk = "small";

    bool canMountASmallDisk()
    {
        // Tries the real thing with a tiny disk, since user namespaces or mounting may be
        // forbidden where the tests run. The mount on /mnt exists only in the namespace of that
        // one command.
        return std::system ("unshare --user --map-root-user --mount sh -c 'mount -t tmpfs -o size=1m tmpfs /mnt' >/dev/null 2>&1") == 0;
    }

    Outcome runOnASmallDisk (const RendererFixture& fixture, const juce::String& arguments)
    {
        const auto out = fixture.file ("stdout.txt"), err = fixture.file ("stderr.txt");
        fixture.file (smallDisk).createDirectory();
        // The exit code is saved before ls runs, as ls would replace it, and is handed on at the
        // end. The listing has to happen inside the script, because the disk is gone once the
        // namespace ends.
        const auto script = juce::String ("mount -t tmpfs -o size=32m tmpfs ") + smallDisk + " && "
                            + juce::String (CRUMBOTRON_RENDER_PATH).quoted() + " " + arguments
                            + "; status=$?; ls -A " + smallDisk + "; exit $status";
        // The script is wrapped in single quotes for the outer shell, which leaves $? and the
        // double quotes for the inner one. The arguments must therefore hold no single quote.
        const auto command = "cd " + fixture.folder.getFullPathName().quoted() + " && unshare --user --map-root-user --mount sh -c "
                             + script.quoted ('\'') + " > " + out.getFullPathName().quoted() + " 2> " + err.getFullPathName().quoted();
        const int status = std::system (command.toRawUTF8());
        return { WIFEXITED (status) ? WEXITSTATUS (status) : -1, out.loadFileAsString(), err.loadFileAsString() };
    }
}

TEST_F (RendererFixture, ARenderItsDiskCannotHoldIsRefusedBeforeItBegins)
{
    if (! canMountASmallDisk())
        GTEST_SKIP() << "no filesystem of its own can be mounted here (unshare and mount)";

    // 384,000 bytes a second: 48 kHz, two channels of 32-bit floats.
    const auto fits = runOnASmallDisk (*this, "small/out.wav --note 60 --seconds 10");
    EXPECT_EQ (fits.exitCode, 0) << fits.err;
    // The listing holds the WAV alone, so no temporary file is left beside it after a successful
    // render either.
    EXPECT_EQ (fits.out, "out.wav\n") << "3.8 MB and 16 MB to spare fit in 32 MB";

    struct Row { const char* name; juce::String seconds; const char* needed; };
    // The figures count a MB as 1048576 bytes: 120 s are 46080000 bytes or 43.9 MB, and with 16 to
    // spare 59.9. 60 s are 22.0 MB, which the disk could hold, but not with the 16 MB on top.
    const Row rows[] {
        { "the WAV file larger than the disk", "120", "59.9 MB" },
        { "the WAV file with less than 16 MB to spare", "60", "38.0 MB" },
    };
    for (const auto& row : rows)
    {
        const auto result = runOnASmallDisk (*this, "small/out.wav --note 60 --state-out small/out.state --seconds " + row.seconds);
        EXPECT_EQ (result.exitCode, 1) << row.name << ": " << result.err;
        EXPECT_EQ (result.err, "crumbotron-render: not enough room for " + file ("small/out.wav").getFullPathName()
                                   + " on its disk: " + row.needed + " must be free (the WAV file and 16.0 MB to spare), and 32.0 MB are\n")
            << row.name;
        EXPECT_EQ (result.out, "") << row.name << ": nothing written, not even the state";
    }
}

//==============================================================================
// MIDI files cut short.
namespace
{
    // A chunk as MIDI files have it: four letters, the length of the body as a big-endian 32-bit
    // number, then the body. The length is taken from the body, so a chunk made here is consistent
    // until it is cut.
    juce::MemoryBlock midiChunk (const char* type, std::initializer_list<uint8_t> body)
    {
        juce::MemoryOutputStream chunk;
        chunk.write (type, 4);
        chunk.writeIntBigEndian ((int) body.size());
        for (const auto byte : body)
            chunk.writeByte ((char) byte);
        return chunk.getMemoryBlock();
    }

    juce::MemoryBlock firstBytes (const juce::MemoryBlock& bytes, size_t count)
    {
        // Copies the first count bytes, so count must not be larger than the block.
        return { bytes.getData(), count };
    }

    juce::MemoryBlock joined (const juce::MemoryBlock& a, const juce::MemoryBlock& b)
    {
        auto both = a;
        both.append (b.getData(), b.getSize());
        return both;
    }

    // Type 1 at 960 ticks a beat: a tempo track (120 bpm), then a note from 0.5 s.
    juce::MemoryBlock wholeMidiFile()
    {
        // The header's fields are type 1, two tracks and 0x03c0 = 960 ticks. In the tempo track
        // 0x07a120 is 500000 microseconds a quarter note, and in the note track the time 0x87 0x40
        // is 7 * 128 + 64 = 960 ticks, one beat or 0.5 s.
        const auto header = midiChunk ("MThd", { 0, 1, 0, 2, 0x03, 0xc0 });
        const auto tempo = midiChunk ("MTrk", { 0x00, 0xff, 0x51, 3, 0x07, 0xa1, 0x20, 0x00, 0xff, 0x2f, 0x00 });
        const auto notes = midiChunk ("MTrk", { 0x87, 0x40, 0x90, 69, 100, 0x83, 0x60, 0x80, 69, 0, 0x00, 0xff, 0x2f, 0x00 });
        return joined (joined (header, tempo), notes);
    }

    // Even no bytes at all, which JUCE's replaceWithData takes as "remove the file".
    bool writeBytes (const juce::File& file, const juce::MemoryBlock& bytes)
    {
        // The file is deleted and created anew, so nothing is left of a longer one written before,
        // and an empty block leaves an empty file.
        return file.deleteFile() && file.create().wasOk() && (bytes.isEmpty() || file.appendData (bytes.getData(), bytes.getSize()));
    }

    // The SMF as a RIFF file's data chunk (an .rmi file).
    juce::MemoryBlock inRiff (const juce::MemoryBlock& smf)
    {
        juce::MemoryOutputStream riff;
        riff.write ("RIFF", 4);
        // RIFF lengths are little-endian, unlike those of the MIDI chunks. The outer one counts
        // what follows it: RMID, data and the inner length are 12 bytes, then the MIDI file
        // itself.
        riff.writeInt ((int) smf.getSize() + 12);
        riff.write ("RMIDdata", 8);
        riff.writeInt ((int) smf.getSize());
        riff.write (smf.getData(), smf.getSize());
        return riff.getMemoryBlock();
    }
}

// Refused in the same sentence wherever a file is cut, and read on the way
// only from bytes that are there (the checked build's sanitizers watch).
TEST_F (RendererFixture, MidiFilesCutShortOrWithAnEmptyTrackAreRefused)
{
    const auto whole = wholeMidiFile();
    // The sizes of the first two chunks with their 8 bytes of type and length: 8 + 6 and 8 + 11.
    // The cuts below are placed from them: header + 2 = 16 falls in the first track's type, and
    // header + tempoTrack + 5 = 38 in the second track's length.
    const size_t header = 14, tempoTrack = 19;
    const auto header0 = midiChunk ("MThd", { 0, 0, 0, 1, 0x03, 0xc0 });
    struct Row { const char* name; juce::MemoryBlock bytes; };
    // The last three rows are not cut at all: their chunks have correct lengths, but a track is
    // empty or lacks its end, or the header has two bytes more than its fields.
    const Row rows[] {
        { "no bytes at all", {} },
        { "cut inside the header's type and length", firstBytes (whole, 6) },
        { "cut inside the header's fields", firstBytes (whole, 10) },
        { "cut inside a track chunk's type", firstBytes (whole, header + 2) },
        { "cut inside a track chunk's length", firstBytes (whole, header + 6) },
        { "cut inside the second track's chunk header", firstBytes (whole, header + tempoTrack + 5) },
        { "cut inside a track's events", firstBytes (whole, whole.getSize() - 5) },
        { "one byte short", firstBytes (whole, whole.getSize() - 1) },
        { "a track chunk of length 0", joined (header0, midiChunk ("MTrk", {})) },
        { "a track without its End of Track", joined (header0, midiChunk ("MTrk", { 0x87, 0x40, 0x90, 69, 100 })) },
        { "a header longer than its three fields", joined (midiChunk ("MThd", { 0, 0, 0, 1, 0x03, 0xc0, 0, 0 }),
                                                           midiChunk ("MTrk", { 0x00, 0xff, 0x2f, 0x00 })) },
    };
    for (const auto& row : rows)
    {
        ASSERT_TRUE (writeBytes (file ("cut.mid"), row.bytes)) << row.name;
        const auto before = contentsOf (folder);
        const auto result = run ("out.wav --midi cut.mid --seconds 1");
        EXPECT_EQ (result.exitCode, 1) << row.name << ": " << result.err;
        EXPECT_EQ (result.err, "crumbotron-render: " + file ("cut.mid").getFullPathName() + " is not a readable Standard MIDI File\n")
            << row.name;
        EXPECT_TRUE (contentsOf (folder) == before) << row.name;
    }

    // The same bytes uncut must play, on their own and inside a RIFF file. Otherwise a renderer
    // that refused all MIDI files would pass the rows above.
    const Row played[] { { "the whole file", whole }, { "the whole file in a RIFF file", inRiff (whole) } };
    for (const auto& kind : played)
    {
        ASSERT_TRUE (writeBytes (file ("whole.mid"), kind.bytes)) << kind.name;
        const auto result = run ("out.wav --midi whole.mid --seconds 1");
        ASSERT_EQ (result.exitCode, 0) << kind.name << ": " << result.err;
        EXPECT_EQ (firstSampleAbove (readWav (file ("out.wav")), 0.0f), 24000) << kind.name << ": the note at 0.5 s";
    }
}

//==============================================================================
// In time with the song --tempo gives the render.
namespace
{
    // A3 held through a low cutoff the LFO, in time at a quarter note, sweeps its deepest.
    const juce::String sweptInTime = " --set filterCutoff=0.25 --set lfoRate=1 --set lfoSync=1 --seed 5";

    // The mean time in seconds between the sweep's rises in a stretch of the left channel. The
    // rate is fixed at 48 kHz, the renderer's default, and the end is held to the audio's length.
    // The expected period is needed to find the rises, so a caller passes the one it is about to
    // check.
    double sweepPeriod (const juce::AudioBuffer<float>& audio, double from, double to, double expected)
    {
        const auto* left = audio.getReadPointer (0);
        const std::vector<float> part (left + (int) (from * 48000.0), left + std::min (audio.getNumSamples(), (int) (to * 48000.0)));
        return sweepmeasure::meanPeriod (sweepmeasure::risingMoments (part, 48000.0, 0.5 * expected));
    }
}

TEST_F (RendererFixture, InTimeTheSweepRepeatsOnceAQuarterAndChangesWithTheTempo)
{
    // A quarter note lasts 60 / tempo seconds: 0.5 at 120, 2/3 at 90 and 0.75 at 80. The measured
    // stretches leave out the note's first half second and, in the third render, the moment of the
    // change at 2.5 s. Each tolerance is about one per cent of its period.
    ASSERT_EQ (run ("a.wav --note 57:127:0:5 --tempo 120" + sweptInTime).exitCode, 0);
    ASSERT_EQ (run ("b.wav --note 57:127:0:5 --tempo 90" + sweptInTime).exitCode, 0);
    ASSERT_EQ (run ("c.wav --note 57:127:0:6 --tempo 120 --tempo 80@2.5" + sweptInTime).exitCode, 0);
    EXPECT_NEAR (sweepPeriod (readWav (file ("a.wav")), 0.5, 5.0, 0.5), 0.5, 0.005);
    EXPECT_NEAR (sweepPeriod (readWav (file ("b.wav")), 0.5, 5.0, 2.0 / 3.0), 2.0 / 3.0, 0.0067);
    const auto changed = readWav (file ("c.wav"));
    EXPECT_NEAR (sweepPeriod (changed, 0.5, 2.5, 0.5), 0.5, 0.005);
    EXPECT_NEAR (sweepPeriod (changed, 2.6, 6.0, 0.75), 0.75, 0.0075);
}

// Bar one a whole number of blocks into the render, and the note on it: the
// bars sound sample for sample as they do from the render's start, a tempo
// change and chaos's sixteenths with them.
TEST_F (RendererFixture, TheSameBarsRenderTheSameSamplesWhereverTheyStart)
{
    const juce::String song = " --set chaosMode=1" + sweptInTime;
    ASSERT_EQ (run ("first.wav --note 57:127:0:3 --tempo 120 --tempo 80@1.5 --seconds 3" + song).exitCode, 0);
    // Everything is moved by 1.536 s: the note, bar one, the tempo change (1.5 to 3.036) and the
    // end (3 to 4.536). The seed is the same, so what sounds before the note must not use up
    // random numbers that the bars need.
    ASSERT_EQ (run ("later.wav --note 57:127:1.536:3 --bar-one-at 1.536 --tempo 120 --tempo 80@3.036 --seconds 4.536" + song).exitCode, 0);
    const auto first = readWav (file ("first.wav")), later = readWav (file ("later.wav"));
    constexpr int offset = 73728;   // 1.536 s, 144 blocks of 512
    ASSERT_EQ (later.getNumSamples(), first.getNumSamples() + offset);
    for (int i = 0; i < first.getNumSamples(); ++i)
        ASSERT_EQ (later.getSample (0, i + offset), first.getSample (0, i)) << "sample " << i;
}

// With bar one a tenth of a second in at 90 BPM, chaos's first event is half
// a second (three quarters of a beat) on from the start, rounded to the grid:
// at 0.5 quarters, sample 20800, where it draws; the hiss differs from the next.
TEST_F (RendererFixture, ChaosInTimeDrawsItsFirstEventOnTheSixteenth)
{
    // At 90 BPM a second holds 1.5 quarters, so the render starts at -0.15 quarters and half a
    // second later stands at 0.6. The nearest sixteenth is 0.5, which is 0.1 + 0.5 / 1.5 = 0.4333
    // s, sample 20800.
    const juce::String song = " --note 69:100:0:2 --set lfoSync=1 --tempo 90 --bar-one-at 0.1 --seed 8";
    ASSERT_EQ (run ("chaos.wav --set chaosMode=1" + song).exitCode, 0);
    ASSERT_EQ (run ("plain.wav" + song).exitCode, 0);
    EXPECT_EQ (firstDifference (readWav (file ("chaos.wav")), readWav (file ("plain.wav"))), 20801);
}

TEST_F (RendererFixture, WithoutATempoTheRenderIsWhatItWas)
{
    ASSERT_EQ (run ("free.wav --note 57:127:0:2 --set lfoRate=0.6 --set chaosMode=1 --seed 4").exitCode, 0);
    // Neither render sets lfoSync, so the tempo and bar one are known to the second but must not
    // reach the LFO or chaos. Whole files are compared, header and both channels.
    ASSERT_EQ (run ("song.wav --note 57:127:0:2 --set lfoRate=0.6 --set chaosMode=1 --seed 4 --tempo 133 --bar-one-at 0.3").exitCode, 0);
    EXPECT_EQ (bytesOf (file ("free.wav")), bytesOf (file ("song.wav"))) << "with the sync off the song changes nothing";
}

namespace
{
    using enginetest::Samples;

    Samples leftOf (const juce::AudioBuffer<float>& audio, double from, double to, double rate)
    {
        // Both ends are held to the audio, and the end to the beginning, so a stretch past the
        // audio's end comes out shorter or empty and does not read beyond it.
        const auto begin = std::clamp ((int) (from * rate), 0, audio.getNumSamples());
        const auto end = std::clamp ((int) (to * rate), begin, audio.getNumSamples());
        return { audio.getReadPointer (0) + begin, audio.getReadPointer (0) + end };
    }

    // How alike the sound is to itself one period later, at the period where
    // it is most alike (1 for a steady tone, near 0 for noise), and that
    // period's frequency. The first lag within a whisker of the best wins, so
    // a tone is not heard an octave down.
    struct Periodicity
    {
        double likeness = 0.0, frequency = 0.0;
    };

    Periodicity periodicityOf (const Samples& y, double rate, double lowest = 30.0, double highest = 2000.0)
    {
        const auto shortest = (size_t) (rate / highest), longest = (size_t) (rate / lowest);
        // The longest lag has to fit and leave a window longer than itself. At 48 kHz the default
        // 30 Hz gives a lag of 1600 samples, so 3200 samples or fewer (about 67 ms) return zeros.
        if (y.size() <= 2 * longest)
            return {};
        // The same number of products is summed for each lag, so long lags are not rated lower for
        // having fewer samples to compare.
        const auto window = y.size() - longest;
        std::vector<double> likeness (longest + 1, 0.0);
        for (auto lag = shortest; lag <= longest; ++lag)
        {
            double product = 0.0, early = 0.0, late = 0.0;
            for (size_t i = 0; i < window; ++i)
            {
                product += (double) y[i] * y[i + lag];
                early += (double) y[i] * y[i];
                late += (double) y[i + lag] * y[i + lag];
            }
            // Dividing by the energy of both stretches makes the figure independent of loudness,
            // also when the sound fades between them. Silence counts as 0 and avoids a division by
            // zero.
            likeness[lag] = early > 0.0 && late > 0.0 ? product / std::sqrt (early * late) : 0.0;
        }
        const auto best = *std::max_element (likeness.begin(), likeness.end());
        // The search runs from short lags to long and stops at the first peak within 5 per cent of
        // the best. A steady tone is just as alike after two periods, so taking the very best
        // could give half its frequency. The ends are left out because a peak needs a neighbour on
        // each side.
        for (auto lag = shortest + 1; lag < longest; ++lag)
            if (likeness[lag] >= 0.95 * best && likeness[lag] >= likeness[lag - 1] && likeness[lag] >= likeness[lag + 1])
            {
                // The peak between samples, from the parabola through its neighbours.
                const auto before = likeness[lag - 1], at = likeness[lag], after = likeness[lag + 1];
                const auto denominator = before - 2.0 * at + after;
                // With neighbours of 0.90 and 0.95 around 1.0 the denominator is -0.15 and the
                // offset 0.17, towards the higher neighbour. At a lag of 100 and 48 kHz that moves
                // 480 Hz to about 479.2.
                const auto offset = denominator != 0.0 ? 0.5 * (before - after) / denominator : 0.0;
                return { at, rate / ((double) lag + offset) };
            }
        // No peak lies inside the range: the likeness is still reported, and a frequency of 0 says
        // that no pitch was found.
        return { best, 0.0 };
    }

    // The power-weighted mean frequency of the spectrum.
    double spectralCentroid (const Samples& y, double rate)
    {
        // The transform gets the largest power of two that fits, so the end of the sound may be
        // left out: of 43200 samples the first 32768 are used.
        size_t size = 1;
        while (size * 2 <= y.size())
            size *= 2;
        std::vector<std::complex<double>> bins (size);
        // A Hann window fades both ends to zero. Without it the cut edges would spread power over
        // the whole spectrum and pull the mean upwards.
        for (size_t i = 0; i < size; ++i)
            bins[i] = y[i] * (0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * (double) i / (double) size));
        fourierTransform (bins);
        double weighted = 0.0, total = 0.0;
        // Bin 0 is left out, as a constant offset is no sound, and so is the upper half, which
        // mirrors the lower for real samples. Bin k stands for k * rate / size hertz.
        for (size_t k = 1; k < size / 2; ++k)
        {
            const auto power = std::norm (bins[k]);
            weighted += power * (double) k * rate / (double) size;
            total += power;
        }
        return total > 0.0 ? weighted / total : 0.0;
    }

    bool allFinite (const juce::AudioBuffer<float>& audio)
    {
        for (int channel = 0; channel < audio.getNumChannels(); ++channel)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                if (! std::isfinite (audio.getSample (channel, i)))
                    return false;
        return true;
    }

    const juce::String bassPhrase = "--note 48:100:0:1.5";
    const juce::String leadPhrase = "--note 60:100:0:1.5";
    const juce::String heldPhrase = "--note 57:100:0:3";
    const juce::String hitsPhrase = "--note 48:120:0:0.05 --note 48:120:0.5:0.05 --note 48:120:1:0.05";

    // A sound effect is only asked to sound: its pitch may jump and slide.
    enum class Heard { pitched, noise, hits, effect };

    // What a factory preset is expected to sound like and the phrase that shows it. The phrase is
    // a reference to one of the strings above, which last as long as the program.
    struct FactorySound
    {
        const char* name;
        const juce::String& phrase;
        Heard heard;
        double pitch;       // Hz, for a pitched sound: the phrase's note moved by the preset's tune
        bool inTimeWithTheSong;
    };

    // The pitches include the preset's own tune: note 48 is 130.81 Hz, so 65.41 is an octave below
    // it and 32.70 two, and note 60 is 261.63 Hz, so 523.25 is an octave above.
    const FactorySound factorySounds[] {
        { "Overdraft bass", bassPhrase, Heard::pitched, 65.41, false },
        { "Landlord bass", bassPhrase, Heard::pitched, 32.70, false },
        { "Last cigarette lead", leadPhrase, Heard::pitched, 523.25, false },
        { "Whining neighbour", leadPhrase, Heard::pitched, 523.25, false },
        { "Static in the hallway", heldPhrase, Heard::noise, 0.0, false },
        { "Dial tone funeral", heldPhrase, Heard::noise, 0.0, false },
        { "Waiting room", heldPhrase, Heard::pitched, 110.0, false },
        { "Fridge at three", heldPhrase, Heard::pitched, 55.0, true },
        { "Knocking upstairs", hitsPhrase, Heard::hits, 0.0, false },
        { "Broken metronome", hitsPhrase, Heard::hits, 0.0, true },
        { "Aunt on the phone", leadPhrase, Heard::pitched, 523.25, false },
        { "Seance hotline", heldPhrase, Heard::pitched, 220.0, true },
        { "Tuesday forever", heldPhrase, Heard::pitched, 220.0, true },
        { "Lukewarm heaven", heldPhrase, Heard::pitched, 440.0, false },
        { "Falling down the stairs", leadPhrase, Heard::effect, 0.0, false },
        { "Unpaid siren", leadPhrase, Heard::pitched, 523.25, true },
    };
}

// Each new factory preset, called by name as a user would, sounds: finite,
// below full scale, well above silence; a pitched one at its note's pitch,
// a noise broad and not a tone, a hit dying away before the next.
TEST_F (RendererFixture, EachNewFactoryPresetSoundsAsItsKindShould)
{
    // A HOME of the test's own gets the presets the program installs, so presets that a user has
    // changed under the same name play no part.
    environment = "HOME=" + folder.getFullPathName().quoted();
    constexpr double rate = 48000.0;
    for (const auto& sound : factorySounds)
    {
        const auto result = run ("out.wav --channels 1 --seed 5 --preset \"" + juce::String (sound.name) + "\" " + sound.phrase);
        ASSERT_EQ (result.exitCode, 0) << sound.name << ": " << result.err;
        const auto audio = readWav (file ("out.wav"));
        ASSERT_TRUE (allFinite (audio)) << sound.name;
        EXPECT_LT (audio.getMagnitude (0, 0, audio.getNumSamples()), 1.0f) << sound.name << " clips";

        // From 0.3 to 1.2 s the start of the sound is past and the keys of the bass, lead and held
        // phrases are still down. In the hits phrase this is mostly the quiet between strikes,
        // which is why the level is not asked of hits.
        const auto playing = leftOf (audio, 0.3, 1.2, rate);
        const auto level = enginetest::rms (playing, 0, (int) playing.size());
        const auto centroid = spectralCentroid (playing, rate);
        if (sound.heard != Heard::hits)
        {
            EXPECT_GT (level, 0.02) << sound.name << " is all but silent";
        }

        if (sound.heard == Heard::pitched)
        {
            // Likeness and pitch are checked apart: noise can have a best lag at the right
            // frequency by chance, and a steady tone can be at the wrong one.
            const auto tone = periodicityOf (playing, rate);
            EXPECT_GT (tone.likeness, 0.8) << sound.name << " is no steady tone";
            EXPECT_NEAR (enginetest::semitonesBetween (tone.frequency, sound.pitch), 0.0, 0.6) << sound.name << " at " << tone.frequency << " Hz";
        }
        else if (sound.heard == Heard::noise)
        {
            EXPECT_LT (periodicityOf (playing, rate).likeness, 0.7) << sound.name << " is a steady tone";
            EXPECT_GT (centroid, 500.0) << sound.name << " is dull for a noise";
        }
        else if (sound.heard == Heard::hits)
        {
            // The second strike comes at 0.5 s and the third at 1.0 s, so the tail up to 0.99 s is
            // the last that can be heard of the second alone.
            const auto hit = leftOf (audio, 0.5, 0.56, rate), tail = leftOf (audio, 0.85, 0.99, rate);
            const auto hitLevel = enginetest::rms (hit, 0, (int) hit.size()), tailLevel = enginetest::rms (tail, 0, (int) tail.size());
            EXPECT_GT (hitLevel, 0.05) << sound.name;
            EXPECT_LT (tailLevel, 0.1 * hitLevel) << sound.name << " rings on into the next hit";
        }
        if (sound.heard != Heard::pitched)
        {
            EXPECT_GT (centroid, 50.0) << sound.name << " is all rumble";
            EXPECT_LT (centroid, 12000.0) << sound.name << " is all hiss";
        }
    }
}

namespace
{
    double pitchBetween (const juce::AudioBuffer<float>& audio, double from, double to, double rate)
    {
        // The lowest pitch looked for is 50 Hz and not 30, so that short stretches are enough: the
        // longest lag is then 960 samples at 48 kHz, and 50 ms give 2400, more than the 1920
        // needed.
        return periodicityOf (leftOf (audio, from, to, rate), rate, 50.0).frequency;
    }
}

// The gliding presets slide between their notes: partway there just after
// the second note begins, there a little later; with their glide switched
// off the same phrase jumps. One that glides only between joined notes
// jumps between notes apart.
TEST_F (RendererFixture, TheGlidingFactoryPresetsSlideAsTheirModeSays)
{
    environment = "HOME=" + folder.getFullPathName().quoted();
    constexpr double rate = 48000.0, secondNoteAt = 0.6;
    struct Glide
    {
        const char* name;
        const char* phrase;
        double from, to;   // Hz
        bool glides;
    };
    // In the first row the notes overlap, as the first lasts until 1 s and the second starts at
    // 0.6. In the second row the first ends at 0.5 and leaves a gap, so this preset jumps. The
    // third has the same gap and slides all the same.
    const Glide glides[] {
        { "Overdraft bass", "--note 48:100:0:1 --note 55:100:0.6:1", 65.41, 98.0, true },
        { "Overdraft bass", "--note 48:100:0:0.5 --note 55:100:0.6:1", 65.41, 98.0, false },
        { "Last cigarette lead", "--note 60:100:0:0.5 --note 67:100:0.6:1", 523.25, 783.99, true },
    };
    for (const auto& glide : glides)
        for (const juce::String setting : { "", "--set glide=0" })
        {
            // A phrase that does not glide is played only as the preset has it, since switching
            // the glide off would test nothing more.
            if (! glide.glides && setting.isNotEmpty())
                continue;
            const auto what = juce::String (glide.name) + " " + glide.phrase + " " + setting;
            const auto result = run ("out.wav --channels 1 --seed 5 --preset \"" + juce::String (glide.name) + "\" "
                                     + glide.phrase + " " + setting);
            ASSERT_EQ (result.exitCode, 0) << what << ": " << result.err;
            const auto audio = readWav (file ("out.wav"));
            // Early is 30 to 90 ms after the second note begins, while a glide is under way. Late
            // is more than half a second after, when the second pitch must be reached in each
            // case.
            const auto early = pitchBetween (audio, secondNoteAt + 0.03, secondNoteAt + 0.09, rate);
            const auto late = pitchBetween (audio, secondNoteAt + 0.6, secondNoteAt + 0.9, rate);
            EXPECT_NEAR (enginetest::semitonesBetween (late, glide.to), 0.0, 0.5) << what;
            if (glide.glides && setting.isEmpty())
            {
                EXPECT_GT (std::abs (enginetest::semitonesBetween (early, glide.from)), 1.0) << what << ": still on the first note";
                EXPECT_GT (std::abs (enginetest::semitonesBetween (early, glide.to)), 1.0) << what << ": there already";
                // The product is negative exactly when the pitch lies between the two notes: at 80
                // Hz between 65.41 and 98.0 it is 14.59 * -18. The two checks above leave room for
                // a pitch beyond either note, and this one rules it out.
                EXPECT_LT ((early - glide.from) * (early - glide.to), 0.0) << what << ": at " << early << " Hz, not between";
            }
            else
                EXPECT_NEAR (enginetest::semitonesBetween (early, glide.to), 0.0, 0.5) << what;
        }
}

namespace
{
    // How far the pitch strays, in semitones, from its lowest to its highest
    // over short windows through the given stretch.
    double pitchSpread (const juce::AudioBuffer<float>& audio, double from, double to, double rate)
    {
        double lowest = 1.0e9, highest = 0.0;
        // Windows of 50 ms that start 20 ms apart overlap, so the turning points of a vibrato are
        // not lost between them. The last window ends within the stretch.
        for (double at = from; at + 0.05 <= to; at += 0.02)
        {
            const auto pitch = pitchBetween (audio, at, at + 0.05, rate);
            lowest = std::min (lowest, pitch);
            highest = std::max (highest, pitch);
        }
        return enginetest::semitonesBetween (highest, lowest);
    }
}

// The presets that answer pressure: a note pressed hard after its start is
// brighter (cutoff) or wavers further (vibrato) than the same note unpressed.
TEST_F (RendererFixture, TheFactoryPresetsThatAnswerPressureMoveWithIt)
{
    environment = "HOME=" + folder.getFullPathName().quoted();
    constexpr double rate = 48000.0;
    struct Pressed
    {
        const char* name;
        int note;
        bool brightens, wavers;
    };
    const Pressed presses[] {
        { "Overdraft bass", 48, true, false },
        { "Landlord bass", 60, true, false },
        { "Whining neighbour", 60, false, true },
        { "Aunt on the phone", 60, true, true },
        { "Lukewarm heaven", 57, true, false },
    };
    for (const auto& press : presses)
    {
        // Both renders are kept by their pressure, 0 and 127. They share note, velocity and seed,
        // so the pressure message is all that sets them apart.
        std::map<int, juce::AudioBuffer<float>> heard;
        for (const int pressure : { 0, 127 })
        {
            // 960 ticks a beat at 120 bpm: pressed from 0.25 s, let go at 2 s.
            juce::MidiMessageSequence track;
            track.addEvent (juce::MidiMessage::noteOn (1, press.note, (juce::uint8) 100), 0);
            track.addEvent (juce::MidiMessage::channelPressureChange (1, pressure), 480);
            track.addEvent (juce::MidiMessage::noteOff (1, press.note), 3840);
            // writeMidiFile would add to the file of the run before, so that one is removed first.
            file ("pressed.mid").deleteFile();
            ASSERT_TRUE (writeMidiFile ("pressed.mid", track));
            const auto result = run ("out.wav --channels 1 --seed 5 --midi pressed.mid --seconds 2 --preset \"" + juce::String (press.name) + "\"");
            ASSERT_EQ (result.exitCode, 0) << press.name << ": " << result.err;
            heard[pressure] = readWav (file ("out.wav"));
        }
        // Measured from 0.4 to 1.9 s, between the press at 0.25 s and the release at 2 s.
        const auto centroid = [&] (int pressure) { return spectralCentroid (leftOf (heard[pressure], 0.4, 1.9, rate), rate); };
        const auto spread = [&] (int pressure) { return pitchSpread (heard[pressure], 0.4, 1.9, rate); };
        if (press.brightens)
        {
            // A fifth higher is asked for, so that a small drift of the spectrum does not count as
            // an answer to pressure.
            EXPECT_GT (centroid (127), 1.2 * centroid (0)) << press.name << " is no brighter pressed";
        }
        if (press.wavers)
        {
            EXPECT_GT (spread (127), spread (0) + 0.5) << press.name << " wavers no further pressed";
        }
        // The press falls on sample 12000. Two equal renders give -1 and fail here too.
        EXPECT_GE (firstDifference (heard[0], heard[127]), (int) (0.25 * rate)) << press.name << ": changed before the press";
    }
}

// The presets whose LFO keeps time with the song sound otherwise at another
// tempo; with the sync off, the tempo changes nothing.
TEST_F (RendererFixture, TheFactoryPresetsInTimeWithTheSongFollowItsTempo)
{
    environment = "HOME=" + folder.getFullPathName().quoted();
    const auto render = [&] (const FactorySound& sound, int tempo, const juce::String& setting)
    {
        const auto result = run ("out.wav --channels 1 --seed 5 --tempo " + juce::String (tempo) + " --preset \""
                                 + juce::String (sound.name) + "\" " + sound.phrase + " " + setting);
        // An EXPECT and not an ASSERT, because GoogleTest's ASSERT returns without a value and
        // cannot be used in a function that has to return one.
        EXPECT_EQ (result.exitCode, 0) << sound.name << ": " << result.err;
        return sampleHash (readWav (file ("out.wav")));
    };
    int inTime = 0;
    for (const auto& sound : factorySounds)
        if (sound.inTimeWithTheSong)
        {
            ++inTime;
            // Hashes are enough, as only equal or different is asked. The seed is fixed, so a
            // difference can come only from the tempo.
            EXPECT_NE (render (sound, 90, {}), render (sound, 180, {})) << sound.name;
            if (juce::String (sound.name) == "Unpaid siren")
            {
                EXPECT_EQ (render (sound, 90, "--set lfoSync=0"), render (sound, 180, "--set lfoSync=0")) << sound.name;
            }
        }
    // Guards against a table in which too few presets are marked as in time: with none marked, the
    // loop would check nothing and the test would still pass.
    EXPECT_GE (inTime, 4);
}
