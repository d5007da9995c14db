/*
 * Checks how the pads play their recordings, first through the whole engine and then against the
 * framework's own player. The engine tests build an EngineRig, wake it with a silent note, hit
 * pads and compare rendered samples, so what they compare is a recording over hiss and hum. Where
 * levels must add or subtract, the output is first taken back through the inverse of the
 * saturation. The last test leaves the engine out and drives PadRecordings side by side with
 * TransportSlots on the same random blocks and restarts, comparing them bit for bit.
 */
#include "EngineTestRig.h"

#include "BinaryData.h"
#include "Engine/DenormalFlush.h"
#include "Engine/PadRecordings.h"
#include "Recordings/RecordingDecoding.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cstring>

using namespace enginetest;

namespace
{
    // Wakes the engine with a note whose voice stays silent, fires the given
    // pads and renders: what comes out is the recordings over hiss and hum.
    Samples padsOnly (std::initializer_list<int> pads, double seconds, double rate = 44100.0)
    {
        EngineRig rig (rate);
        // The note has to come before the pads, because a pad hit before the first note is silent.
        rig.silentNote().applyWithoutRendering();
        // An empty list is allowed and gives the bare hiss and hum, which the mixing test
        // subtracts as its baseline.
        for (int pad : pads)
            rig.engine.hitPad (pad);
        return rig.renderSeconds (seconds);
    }

    // What went into the wide-open ladder, sample by sample.
    Samples unshaped (const Samples& y)
    {
        // Signals add up before the saturation but not after it, so two renders must both pass
        // through here before one is subtracted from the other.
        Samples x (y.size());
        std::transform (y.begin(), y.end(), x.begin(), [] (float v) { return (float) inverseSaturate (v); });
        return x;
    }

    Samples difference (const Samples& a, const Samples& b)
    {
        // The result is as long as a, and b must be at least that long, since transform checks
        // only the end of its first range.
        Samples d (a.size());
        std::transform (a.begin(), a.end(), b.begin(), d.begin(), std::minus<>());
        return d;
    }
}

TEST (EngineSamples, PadsAreSilentUntilTheFirstNote)
{
    EngineRig rig;
    rig.engine.hitPad (0);
    rig.engine.hitPad (1);
    // Compared with exactly zero: before the first note not even hiss or hum may come out.
    EXPECT_EQ (peak (rig.renderSeconds (0.3), 0, rig.samples (0.3)), 0.0f);

    // After one note, even a released one, the pad plays.
    rig.silentNote().render (rig.blockSize);
    rig.engine.hitPad (0);
    const auto out = rig.renderSeconds (0.5);
    EXPECT_GT (rms (out, 0, (int) out.size()), 0.05);
}

TEST (EngineSamples, NoteThirtySixPlaysSlotZeroAndItsOwnVoice)
{
    // The silent note's number and the pad hit are varied separately, so note 36 without a pad can
    // be set against note 60 with pad 0. Exact equality also requires that the silent voice leaves
    // no trace of its pitch.
    const auto recordingOnly = [] (int note, bool pad)
    {
        EngineRig rig;
        rig.silentNote (note).applyWithoutRendering();
        if (pad)
            rig.engine.hitPad (0);
        return rig.renderSeconds (0.5);
    };

    const auto fromNote = recordingOnly (36, false);
    EXPECT_EQ (fromNote, recordingOnly (60, true)) << "note 36 fires exactly what pad 0 fires";

    EngineRig rig;
    rig.now (noteOn (36)).applyWithoutRendering();
    const auto withVoice = rig.renderSeconds (0.5);

    // Take the recording away and the note's own pulse is left.
    const auto voice = difference (unshaped (withVoice), unshaped (fromNote));
    // Both measurements skip the first 0.1 s, which keeps the note's onset out of them.
    const int begin = rig.samples (0.1), end = (int) voice.size();
    EXPECT_NEAR (semitonesBetween (frequencyOf (voice, begin, end, rig.sampleRate), noteFrequency (36)), 0.0, 0.2);
    // A pulse that swings between plus and minus a level has that level as its rms, here 100 /
    // 127, or about 0.787.
    EXPECT_NEAR (rms (voice, begin, end), 100.0 / 127.0, 0.05);
}

TEST (EngineSamples, RetriggerRestartsFromTheBeginning)
{
    const auto firstPass = padsOnly ({ 0 }, 0.6);

    EngineRig rig;
    rig.silentNote().applyWithoutRendering();
    rig.engine.hitPad (0);
    rig.renderSeconds (0.3);
    // Slot 0 lasts 18176 / 22050, about 0.82 s, so this hit lands in the middle of it. Were the
    // hit ignored, the second pass would carry on from 0.3 s and not match the opening.
    rig.engine.hitPad (0);
    const auto secondPass = rig.renderSeconds (0.3);

    const int length = (int) secondPass.size();
    // The first pass is twice as long, so only its first 0.3 s is compared.
    const auto mismatch = difference (secondPass, Samples (firstPass.begin(), firstPass.begin() + length));
    EXPECT_LT (rms (mismatch, 0, length), 0.1 * rms (firstPass, 0, length)) << "only hiss and hum may differ";
}

TEST (EngineSamples, AllNotesOffPausesAndTheNextNoteResumes)
{
    // Idle blocks move nothing and draw nothing, so with the pause cut out the
    // paused run must be the uninterrupted one, sample for sample.
    const int blocks = 40, pauseAfter = 17;
    const auto uninterrupted = padsOnly ({ 0 }, blocks * 512 / 44100.0);

    EngineRig rig;
    rig.silentNote().applyWithoutRendering();
    rig.engine.hitPad (0);
    auto paused = rig.render (pauseAfter * 512);

    // Controller 123 is MIDI's All Notes Off.
    rig.now (controller (123));
    // These three silent blocks are checked but not kept, which is how the pause is cut out of the
    // paused run.
    EXPECT_EQ (peak (rig.render (3 * 512), 0, 3 * 512), 0.0f);

    // The pad is not hit again: the note alone must bring the recording back where it stopped.
    rig.silentNote();
    const auto resumed = rig.render ((blocks - pauseAfter) * 512);
    paused.insert (paused.end(), resumed.begin(), resumed.end());

    // The paused run holds 17 + 23 = 40 blocks, the length asked of the uninterrupted one.
    EXPECT_EQ (paused, Samples (uninterrupted.begin(), uninterrupted.begin() + (long) paused.size()));
}

TEST (EngineSamples, PadsPlayingTogetherAreMixed)
{
    const double seconds = 0.6;
    // Each render below carries this same background, so it is subtracted from all three.
    // Otherwise the residual would be left with one background too many taken away.
    const auto none = unshaped (padsOnly ({}, seconds));
    const auto first = difference (unshaped (padsOnly ({ 0 }, seconds)), none);
    const auto third = difference (unshaped (padsOnly ({ 2 }, seconds)), none);
    const auto both = difference (unshaped (padsOnly ({ 0, 2 }, seconds)), none);

    Samples residual (both.size());
    // Near zero if the pads simply add. If one pad cut the other off, the missing recording would
    // remain here with its sign turned.
    for (size_t i = 0; i < both.size(); ++i)
        residual[i] = both[i] - first[i] - third[i];

    const int end = (int) both.size();
    // The limit below is relative to this level, so it means something only if the first recording
    // is really heard.
    ASSERT_GT (rms (first, 0, end), 0.05);
    EXPECT_LT (rms (residual, 0, end), 0.1 * rms (first, 0, end)) << "both recordings are heard in full";
}

//==============================================================================
namespace
{
    struct LengthCase
    {
        const char* name;
        int pad;
        const char* resource;
        int frames;   // at 22050 Hz
        double sampleRate;
    };

    // Lets GoogleTest print a failing row by its name instead of as raw bytes.
    void PrintTo (const LengthCase& row, std::ostream* os) { *os << row.name; }

    class EngineSampleLength : public ::testing::TestWithParam<LengthCase> {};

    // The last frame of the recording itself louder than a level.
    int lastFrameAbove (const char* resource, float level, int& totalFrames)
    {
        int size = 0;
        const char* data = BinaryData::getNamedResource (resource, size);
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        // The stream reads the embedded bytes in place, without a copy.
        std::unique_ptr<juce::AudioFormatReader> reader (
            formats.createReaderFor (std::make_unique<juce::MemoryInputStream> (data, (size_t) size, false)));

        // totalFrames is left untouched here, so the caller's 0 fails its frame count check. The
        // -1 alone would not tell this from a recording that stays under the level.
        if (reader == nullptr)
            return -1;

        totalFrames = (int) reader->lengthInSamples;
        juce::AudioBuffer<float> frames (1, totalFrames);
        reader->read (&frames, 0, totalFrames, 0, true, false);

        for (int i = totalFrames - 1; i >= 0; --i)
            if (std::abs (frames.getSample (0, i)) > level)
                return i;
        return -1;
    }
}

TEST_P (EngineSampleLength, PlaysForTheRecordingsLengthAtAnyRate)
{
    const auto& row = GetParam();
    int totalFrames = 0;
    // The output is measured against 0.1, so levels just above and below it bracket the frame
    // where the fade should fall. The louder level is last passed no later than the quieter one.
    const int lastLouder = lastFrameAbove (row.resource, 0.11f, totalFrames);
    const int lastQuieter = lastFrameAbove (row.resource, 0.09f, totalFrames);
    ASSERT_EQ (totalFrames, row.frames);
    ASSERT_GT (lastLouder, 0);

    // Short blocks, because the end is only noticed at a block boundary.
    EngineRig rig (row.sampleRate, 1, 64);
    rig.silentNote().applyWithoutRendering();
    rig.engine.hitPad (row.pad);

    Samples out;
    int endedAt = -1;
    // The longest recording lasts about 2.02 s. If the voice never ends, the loop gives up at 3 s
    // and endedAt stays -1, which fails the check below.
    while (endedAt < 0 && out.size() < (size_t) rig.samples (3.0))
    {
        const auto block = rig.render (rig.blockSize);
        out.insert (out.end(), block.begin(), block.end());
        if (! rig.engine.voiceActive.load())
            endedAt = (int) out.size();
    }

    // At 44100 Hz the ratio is 2, so 18176 frames should end near sample 36352, give or take 128 +
    // 88.2 samples.
    const double ratio = row.sampleRate / 22050.0;
    const double toleranceSamples = 2 * rig.blockSize + 0.002 * row.sampleRate;
    EXPECT_NEAR (endedAt, row.frames * ratio, toleranceSamples) << "the pad stops playing when its recording ends";

    // And what is heard fades under 0.1 where the recording itself does, so it
    // plays at its own speed; the bracket leaves room for hiss and interpolation.
    int lastHeard = (int) out.size() - 1;
    while (lastHeard > 0 && std::abs (out[(size_t) lastHeard]) < 0.1f)
        --lastHeard;
    const double slack = 0.002 * row.sampleRate;
    EXPECT_GE (lastHeard, lastLouder * ratio - slack);
    EXPECT_LE (lastHeard, lastQuieter * ratio + slack);
}

// Each pad runs at 44100 Hz, exactly twice the recorded rate, and at 48000 Hz, where the ratio is
// fractional.
INSTANTIATE_TEST_SUITE_P (
    Engine, EngineSampleLength,
    ::testing::Values (LengthCase { "Ehyeh44k", 0, "ehyeh_wav", 18176, 44100.0 },
                       LengthCase { "Yawhe44k", 1, "yawhe_wav", 24786, 44100.0 },
                       LengthCase { "Ahdonai44k", 2, "ahdonai_wav", 44614, 44100.0 },
                       LengthCase { "Shadai44k", 3, "shadai_wav", 36852, 44100.0 },
                       LengthCase { "Ehyeh48k", 0, "ehyeh_wav", 18176, 48000.0 },
                       LengthCase { "Yawhe48k", 1, "yawhe_wav", 24786, 48000.0 },
                       LengthCase { "Ahdonai48k", 2, "ahdonai_wav", 44614, 48000.0 },
                       LengthCase { "Shadai48k", 3, "shadai_wav", 36852, 48000.0 }),
    RowName());

//==============================================================================
namespace
{
    // The framework's player the recordings once went through on the audio
    // thread: a transport per pad that resamples block by block. Kept here
    // as the oracle: the pads must play exactly what it plays.
    class TransportSlots
    {
    public:
        TransportSlots (double rate, int maxBlockSize)
        {
            formats.registerBasicFormats();
            for (size_t pad = 0; pad < transports.size(); ++pad)
            {
                const auto& bytes = embeddedRecordings()[pad];
                auto* reader = formats.createReaderFor (std::make_unique<juce::MemoryInputStream> (bytes.data, bytes.size, false));
                const double recordedRate = reader->sampleRate;
                // The true hands the reader over to the source, which deletes it.
                sources[pad] = std::make_unique<juce::AudioFormatReaderSource> (reader, true);
                // With no read-ahead buffer and no thread, the audio is read inside the render
                // call, so the result does not depend on timing. Passing the recorded rate is what
                // makes the transport resample.
                transports[pad].setSource (sources[pad].get(), 0, nullptr, recordedRate, 2);
                transports[pad].prepareToPlay (maxBlockSize, rate);
                transports[pad].prepareToPlay (maxBlockSize, rate);
            }
            region.setSize (1, maxBlockSize);
        }

        ~TransportSlots()
        {
            // Each transport lets go of its source while the sources still exist.
            for (auto& transport : transports)
                transport.setSource (nullptr);
        }

        void restart (size_t pad)
        {
            // Rewinding is what restarts a pad that is already playing, since start changes
            // nothing on a running transport.
            transports[pad].setPosition (0.0);
            transports[pad].start();
        }

        bool isPlaying (size_t pad) const { return transports[pad].isPlaying(); }

        // Adds to the destination, so the caller clears it first. numSamples must not exceed the
        // maxBlockSize that region was sized for. The result is true even for the block in which
        // the last recording ends, because playing is checked before rendering.
        bool renderAdding (float* destination, int numSamples)
        {
            bool anyPlayed = false;
            for (auto& transport : transports)
            {
                if (! transport.isPlaying())
                    continue;
                transport.getNextAudioBlock (juce::AudioSourceChannelInfo (&region, 0, numSamples));
                juce::FloatVectorOperations::add (destination, region.getReadPointer (0), numSamples);
                anyPlayed = true;
            }
            return anyPlayed;
        }

    private:
        juce::AudioFormatManager formats;
        std::array<std::unique_ptr<juce::AudioFormatReaderSource>, PadRecordings::numPads> sources;
        std::array<juce::AudioTransportSource, PadRecordings::numPads> transports;
        juce::AudioBuffer<float> region;
    };
}

// Every sample, and the block after which each recording has ended, whatever
// the rate, the longest block and how the blocks and restarts fall.
TEST (EngineSamples, RecordingsPlayExactlyAsTheFrameworksTransportPlayedThem)
{
    struct Row { double rate; int maxBlockSize; uint32_t seed; };
    // The rates cover recordings played at their own 22050 Hz, stretched to more samples and
    // squeezed to fewer. A fixed seed per row makes a failure repeatable.
    const Row rows[] { { 44100.0, 512, 1 }, { 48000.0, 512, 2 },   { 22050.0, 1024, 3 },
                       { 8000.0, 512, 4 },  { 96000.0, 2048, 5 }, { 37000.0, 700, 6 } };
    for (const auto& row : rows)
    {
        TransportSlots reference (row.rate, row.maxBlockSize);
        PadRecordings pads;
        for (size_t pad = 0; pad < (size_t) PadRecordings::numPads; ++pad)
            pads.load ((int) pad, decodeRecording (embeddedRecordings()[pad].data, embeddedRecordings()[pad].size));
        pads.prepare (row.rate, row.maxBlockSize);

        // The engine renders with denormals flushed, and so did the transport.
        const ScopedDenormalFlush flushDenormals;
        // Each draw is made once and used for both players, so they get the same restarts and
        // block lengths.
        juce::Random random (row.seed);
        std::vector<float> expected ((size_t) row.maxBlockSize), played ((size_t) row.maxBlockSize);
        int differentSamples = 0, differentEnds = 0, endsHeard = 0;

        for (int block = 0; block < 8000; ++block)
        {
            // Now and then, so most recordings play to their end.
            if (random.nextInt (150) == 0)
            {
                const auto pad = (size_t) random.nextInt (PadRecordings::numPads);
                reference.restart (pad);
                pads.restart ((int) pad);
            }

            // Lengths run from 1 to the longest block, never 0. About half the blocks are at most
            // 40 samples, so the resampling position is often carried across very short ones.
            const int length = 1 + random.nextInt (random.nextBool() ? row.maxBlockSize : 40);
            std::fill (expected.begin(), expected.end(), 0.0f);
            std::fill (played.begin(), played.end(), 0.0f);
            std::array<bool, PadRecordings::numPads> wasPlaying {};
            // Taken before rendering, so that a recording ending within this block can be counted
            // afterwards.
            for (int pad = 0; pad < PadRecordings::numPads; ++pad)
                wasPlaying[(size_t) pad] = reference.isPlaying ((size_t) pad);

            const bool referencePlayed = reference.renderAdding (expected.data(), length);
            differentEnds += referencePlayed != pads.renderAdding (played.data(), length) ? 1 : 0;

            for (int pad = 0; pad < PadRecordings::numPads; ++pad)
            {
                differentEnds += reference.isPlaying ((size_t) pad) != pads.isPlaying (pad) ? 1 : 0;
                endsHeard += wasPlaying[(size_t) pad] && ! reference.isPlaying ((size_t) pad) ? 1 : 0;
            }
            // Comparing bytes is stricter than ==, which would let 0.0 pass for -0.0.
            for (size_t i = 0; i < (size_t) length; ++i)
                differentSamples += std::memcmp (&expected[i], &played[i], sizeof (float)) != 0 ? 1 : 0;
        }

        // Guards against an empty success: with a restart in about one block of 150, some 53 are
        // expected, and more than 20 recordings must have reached their end for the comparison of
        // ends to count.
        EXPECT_GT (endsHeard, 20) << row.rate;
        EXPECT_EQ (differentSamples, 0) << row.rate << " Hz, blocks up to " << row.maxBlockSize;
        EXPECT_EQ (differentEnds, 0) << row.rate << " Hz, blocks up to " << row.maxBlockSize;
    }
}
