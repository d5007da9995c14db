#include "EngineTestRig.h"
#include "Presets/PresetManager.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

// The renderer is tested from outside, as a user runs it.
namespace
{
    struct Outcome
    {
        int exitCode;
        juce::String out, err;
    };

    struct RendererFixture : ::testing::Test
    {
        juce::File folder = juce::File::createTempFile ("render");

        RendererFixture() { folder.createDirectory(); }
        ~RendererFixture() override { folder.deleteRecursively(); }

        juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

        // A one-track MIDI file at 960 ticks a beat; true when it was written whole.
        bool writeMidiFile (const juce::String& name, const juce::MidiMessageSequence& track) const
        {
            juce::MidiFile midi;
            midi.setTicksPerQuarterNote (960);
            midi.addTrack (track);
            juce::FileOutputStream stream (file (name));
            if (! midi.writeTo (stream, 1))
                return false;
            stream.flush();
            return stream.getStatus().wasOk();
        }

        Outcome run (const juce::String& arguments) const
        {
            const auto out = file ("stdout.txt"), err = file ("stderr.txt");
            const auto command = juce::String ("cd ") + folder.getFullPathName().quoted() + " && "
                                 + juce::String (CRUMBOTRON_RENDER_PATH).quoted() + " " + arguments
                                 + " > " + out.getFullPathName().quoted() + " 2> " + err.getFullPathName().quoted();
            const int status = std::system (command.toRawUTF8());
            return { WIFEXITED (status) ? WEXITSTATUS (status) : -1, out.loadFileAsString(), err.loadFileAsString() };
        }
    };

    std::unique_ptr<juce::AudioFormatReader> openWav (const juce::File& file)
    {
        juce::WavAudioFormat wav;
        return std::unique_ptr<juce::AudioFormatReader> (wav.createReaderFor (new juce::FileInputStream (file), true));
    }

    juce::AudioBuffer<float> readWav (const juce::File& file)
    {
        auto reader = openWav (file);
        juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
        return audio;
    }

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
                std::memcpy (&bits, &sample, sizeof (bits));
                for (int byte = 0; byte < 4; ++byte)
                    hash = (hash ^ ((bits >> (8 * byte)) & 0xffu)) * 1099511628211ull;
            }
        return juce::String::toHexString ((juce::int64) hash).paddedLeft ('0', 16);
    }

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
        return enginetest::frequencyOf (left, (int) (from * rate), (int) (to * rate), rate);
    }

    juce::MemoryBlock bytesOf (const juce::File& file)
    {
        juce::MemoryBlock data;
        file.loadFileAsData (data);
        return data;
    }
}

TEST_F (RendererFixture, RendersANoteToA32BitFloatWav)
{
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
    EXPECT_GT (audio.getRMSLevel (0, 22050, 22050), 0.1f);
}

TEST_F (RendererFixture, SameSeedRendersTheSameBytes)
{
    ASSERT_EQ (run ("a.wav --note 57:90:0:0.5 --set chaosMode=1 --set glitchAmount=0.8 --seed 42 --block 100").exitCode, 0);
    ASSERT_EQ (run ("b.wav --note 57:90:0:0.5 --set chaosMode=1 --set glitchAmount=0.8 --seed 42 --block 100").exitCode, 0);
    ASSERT_EQ (run ("c.wav --note 57:90:0:0.5 --set chaosMode=1 --set glitchAmount=0.8 --seed 43 --block 100").exitCode, 0);
    EXPECT_EQ (bytesOf (file ("a.wav")), bytesOf (file ("b.wav")));
    EXPECT_NE (bytesOf (file ("a.wav")), bytesOf (file ("c.wav")));
}

TEST_F (RendererFixture, MonoMatchesTheLeftChannelAndBlockSizeDoesNotMatter)
{
    ASSERT_EQ (run ("stereo.wav --note 64:127:0.01:0.3 --seconds 0.5 --seed 3 --block 512").exitCode, 0);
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
    track.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0);
    track.addEvent (juce::MidiMessage::tempoMetaEvent (1000000), 1920);
    track.addEvent (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100), 2880);
    track.addEvent (juce::MidiMessage::noteOff (1, 69), 3360);
    ASSERT_TRUE (writeMidiFile ("tune.mid", track));

    const auto result = run ("out.wav --midi tune.mid --rate 48000");
    ASSERT_EQ (result.exitCode, 0) << result.err;
    const auto audio = readWav (file ("out.wav"));
    EXPECT_EQ (firstSampleAbove (audio, 0.0f), 2 * 48000);
    EXPECT_EQ (audio.getNumSamples(), (int) (2.5 * 48000 + 2 * 48000));
}

TEST_F (RendererFixture, ANoteOfNoLengthStartsAndEnds)
{
    const auto result = run ("out.wav --note 60:100:0.25:0 --set release=0 --seconds 1.5 --rate 44100");
    ASSERT_EQ (result.exitCode, 0) << result.err;
    const auto audio = readWav (file ("out.wav"));
    EXPECT_EQ (firstSampleAbove (audio, 0.0f), (int) (0.25 * 44100));
    EXPECT_LT (audio.getRMSLevel (0, 44100, 22050), 0.01f) << "the note must not hang";
}

TEST_F (RendererFixture, PadsFireRecordingsOnceANoteHasWokenTheEngine)
{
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
    ASSERT_TRUE (file ("damaged.mid").replaceWithData (bytes, sizeof bytes));

    const auto result = run ("out.wav --midi damaged.mid --seconds 1 --rate 44100");
    ASSERT_EQ (result.exitCode, 0) << result.err;
    EXPECT_EQ (firstSampleAbove (readWav (file ("out.wav")), 0.0f), -1) << "no voice wakes";
}

TEST_F (RendererFixture, BadInputFailsWithOneLineAndNoOutput)
{
    file ("garbage.mid").replaceWithText ("this is not MIDI at all");
    const auto emptyPreset = PresetManager::defaultFolder().getChildFile ("Nothing yet.xml");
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
        { "pad slot out of range", "out.wav --note 60 --pad 4:0.5" },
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
    ASSERT_EQ (lines.size(), 9);
    EXPECT_TRUE (lines[0].startsWith ("masterTune\tMaster Tune\t-1 to 1\tdefault 0 (0.0 st)\tcurrent 0.5 (12.0 st)")) << lines[0];
    EXPECT_TRUE (lines[2].contains ("default 0.8 (6.4 kHz)")) << lines[2];
    EXPECT_TRUE (lines[8].startsWith ("chaosMode\tChaos Mode")) << lines[8];
}

TEST_F (RendererFixture, PresetsAndStateChunksTravelThroughTheRenderer)
{
    const auto save = run ("--preset \"Killer lead\" --set resonance=0.25 --save-preset \"My lead\"");
    ASSERT_EQ (save.exitCode, 0) << save.err;

    const auto list = run ("--list-presets");
    ASSERT_EQ (list.exitCode, 0) << list.err;
    EXPECT_TRUE (juce::StringArray::fromLines (list.out).contains ("My lead")) << list.out;

    ASSERT_EQ (run ("--preset \"My lead\" --state-out lead.state").exitCode, 0);
    const auto listed = run ("--state-in lead.state --list-params");
    ASSERT_EQ (listed.exitCode, 0) << listed.err;
    EXPECT_TRUE (listed.out.contains ("resonance\tResonance\t0 to 1\tdefault 0 (0%)\tcurrent 0.25 (25%)")) << listed.out;
    EXPECT_TRUE (listed.out.contains ("current 1 (18.0 kHz)")) << listed.out;

    file ("bad.state").replaceWithText ("VC2!nonsense");
    const auto refused = run ("--state-in bad.state --state-out again.state");
    EXPECT_NE (refused.exitCode, 0);
    EXPECT_TRUE (refused.err.contains ("refused")) << refused.err;
    EXPECT_FALSE (file ("again.state").exists());

    ASSERT_EQ (run ("--preset \"My lead\" --save-preset \"My lead\"").exitCode, 0);
}

TEST_F (RendererFixture, BendsMoveThePitchFromTheirOwnSample)
{
    // 960 ticks a beat at 120 bpm: the wheel goes full down at 0.5 s.
    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100), 0);
    track.addEvent (juce::MidiMessage::pitchWheel (1, 0), 960);
    ASSERT_TRUE (writeMidiFile ("bend.mid", track));

    const juce::String common = " --seed 3 --rate 44100 --seconds 1.5";
    ASSERT_EQ (run ("plain.wav --note 69:100:0:2" + common).exitCode, 0);
    const auto plain = readWav (file ("plain.wav"));

    struct Row { const char* name; juce::String arguments; double semitones; };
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
        EXPECT_NEAR (enginetest::semitonesBetween (frequencyBetween (bent, 0.6, 1.4, 44100.0), frequencyBetween (plain, 0.6, 1.4, 44100.0)),
                     row.semitones, 0.005) << row.name;
    }
}

TEST_F (RendererFixture, AutomationActsFromTheStartOfTheBlockHoldingItsTime)
{
    // 0.3 s is sample 13230; the block of 512 holding it starts at 12800.
    struct Row { const char* name; juce::String automation; int block, firstChanged; };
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
        ASSERT_EQ (run ("plain.wav" + common).exitCode, 0);
        const auto result = run ("swept.wav " + row.automation + common);
        ASSERT_EQ (result.exitCode, 0) << row.name << ": " << result.err;
        EXPECT_EQ (firstDifference (readWav (file ("swept.wav")), readWav (file ("plain.wav"))), row.firstChanged) << row.name;
    }
}

// Seeded renders of the instrument's main paths, kept as hashes of their
// samples. A change here means the sound changed: if that was meant, paste
// the hash from the failure message over the old one.
TEST_F (RendererFixture, SeededRendersKeepTheirSoundBitForBit)
{
    struct Row { const char* name; juce::String arguments; const char* hash; };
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
