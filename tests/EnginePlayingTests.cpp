// Playing it like a monosynth: the held keys the voice returns to, legato,
// glide, the pitch wheel's range, pressure and MPE, as heard in the sound.
#include "EngineTestRig.h"
#include "EngineInspector.h"
#include "Parameters/KnobFrequencies.h"

#include <functional>

namespace
{
    using namespace enginetest;

    constexpr double rate = 48000.0;
    // Pitches are compared in semitones, and a cent is a hundredth of one, so 0.005 is half a
    // cent.
    constexpr double halfCent = 0.005;

    // The tests write these numbers straight into `params.noteMemory`, so they have to stay equal
    // to the engine's own numbering.
    enum Memory { off = 0, last = 1, lowest = 2, highest = 3 };

    juce::MidiMessage channelPressure (int value, int channel = 1)
    {
        return juce::MidiMessage::channelPressureChange (channel, value);
    }

    juce::MidiMessage keyPressure (int note, int value, int channel = 1)
    {
        return juce::MidiMessage::aftertouchChange (channel, note, value);
    }

    // Registered parameter `number` set to `coarse` by data entry, on a channel.
    void setRegisteredParameter (EngineRig& rig, int position, int number, int coarse, int channel = 1)
    {
        // The two selecting controllers carry the parameter number in halves of seven bits, so 6
        // goes out as 0 and 6. Data entry acts on whichever parameter is selected, so it has to
        // come last.
        rig.at (position, controllerValue (101, number / 128, channel))
           .at (position, controllerValue (100, number % 128, channel))
           .at (position, controllerValue (6, coarse, channel));
    }

    // The pitch heard in a stretch, in semitones above a reference rig that
    // plays `note` from the start with the same seed: drift, LFO and hiss run
    // identically in both, so only the notes' difference remains.
    struct Heard
    {
        Samples played, reference;

        // Both rigs are read over the same stretch, so whatever drift and vibrato do to the pitch
        // there cancels in the difference.
        double semitonesAbove (double from, double to) const
        {
            const int begin = (int) (from * rate), end = (int) (to * rate);
            return semitonesBetween (frequencyOf (played, begin, end, rate), frequencyOf (reference, begin, end, rate));
        }
    };

    using Performance = std::function<void (EngineRig&)>;

    // `setUp` runs on both rigs, `perform` on the played one alone. A setting that should shape
    // both voices belongs in `setUp`; one made inside `perform`, as the glide and bend tests do,
    // leaves the reference a plain held note.
    Heard hear (const Performance& perform, int referenceNote, double seconds,
                const Performance& setUp = [] (EngineRig&) {})
    {
        // The equal seeds make the comparison work: with different ones the drift alone could
        // exceed half a cent.
        EngineRig played (rate, 7), reference (rate, 7);
        played.openFilter();
        reference.openFilter();
        setUp (played);
        setUp (reference);
        perform (played);
        reference.now (noteOn (referenceNote));
        return { played.renderSeconds (seconds), reference.renderSeconds (seconds) };
    }

    // The pitch of each cycle, in semitones from A4, at the cycle's middle (seconds).
    std::vector<std::pair<double, double>> pitchTrack (const Samples& y, int from)
    {
        // Each pair of neighbouring upward zero crossings gives one entry, so the track has one
        // point fewer than the sound has crossings, and is empty for silence.
        std::vector<std::pair<double, double>> track;
        // Negative until a first crossing is found, since one crossing alone gives no period.
        double lastCrossing = -1.0;
        for (size_t i = (size_t) from + 1; i < y.size(); ++i)
        {
            // Zero counts as below, so a sample of exactly 0 followed by a positive one makes one
            // crossing, not two.
            if (! (y[i - 1] <= 0.0f && y[i] > 0.0f))
                continue;
            // A straight line between the two samples places the crossing: from -0.25 to 0.75 it
            // lies a quarter of a sample after the first. The condition above keeps the divisor
            // above zero.
            const double at = (double) (i - 1) + (double) -y[i - 1] / (double) (y[i] - y[i - 1]);
            // A period of 109.09 samples at 48 kHz is 440 Hz and gives 0; one twice as long gives
            // -12.
            if (lastCrossing >= 0.0)
                track.emplace_back (0.5 * (at + lastCrossing) / rate, 12.0 * std::log2 (rate / (at - lastCrossing) / 440.0));
            lastCrossing = at;
        }
        return track;
    }

    // When a rising or falling track first passes a pitch after a moment
    // (past the odd cycle a restarted phase leaves).
    double timeThrough (const std::vector<std::pair<double, double>>& track, double semitones, bool rising, double after = 0.0)
    {
        // Looks for the first pair of neighbouring points that straddles the pitch and draws a
        // straight line between them: -9 at 0.40 s and -7 at 0.42 s put -8 at 0.41 s.
        for (size_t i = 1; i < track.size(); ++i)
        {
            const auto [t0, p0] = track[i - 1];
            const auto [t1, p1] = track[i];
            // The earlier point must lie strictly short of the pitch, so the two pitches differ
            // and the division below is sound. It must also lie after `after`, which leaves out a
            // pair that spans that moment.
            if (t0 > after && (rising ? (p0 < semitones && p1 >= semitones) : (p0 > semitones && p1 <= semitones)))
                return t0 + (t1 - t0) * (semitones - p0) / (p1 - p0);
        }
        // No real passing time is negative, so callers can check for a result above zero.
        return -1.0;
    }
}

//==============================================================================
// Keys 64, 60, 72 and 67 go down in turn; then the one sounding is let go.
TEST (EngineNoteMemory, TheVoiceReturnsToTheHeldKeyThePriorityChooses)
{
    // `sounding` is the key the priority picks from all four, `returnsTo` its pick from the three
    // left. For "last", 67 came last, and without it 72 did; for "lowest", 60 goes and 64 is the
    // lowest of 64, 72 and 67.
    struct Row { const char* name; Memory memory; int sounding, returnsTo; };
    const Row rows[] {
        { "last", last, 67, 72 },
        { "lowest", lowest, 60, 64 },
        { "highest", highest, 72, 67 },
    };
    for (const auto& row : rows)
    {
        const int up = (int) (0.5 * rate);
        // Set on the reference as well, though its single key gives the priority nothing to
        // choose.
        const auto setUp = [&] (EngineRig& rig) { rig.engine.params.noteMemory = row.memory; };
        // The last key goes down at sample 3000, 0.0625 s in, well before the first window opens
        // at 0.2 s.
        const auto perform = [&] (EngineRig& rig) {
            rig.now (noteOn (64)).at (1000, noteOn (60)).at (2000, noteOn (72)).at (3000, noteOn (67))
               .at (up, noteOff (row.sounding));
        };
        // The same performance is rendered twice against different references: first the key that
        // sounds before the release at 0.5 s, then the key that sounds after it.
        EXPECT_NEAR (hear (perform, row.sounding, 1.0, setUp).semitonesAbove (0.2, 0.45), 0.0, halfCent) << row.name;
        EXPECT_NEAR (hear (perform, row.returnsTo, 1.0, setUp).semitonesAbove (0.6, 0.95), 0.0, halfCent) << row.name;
    }
}

// `noteMemory` stays at its default here. Key 60 is let go while 67 sounds, which must neither
// close the gate nor change the note.
TEST (EngineNoteMemory, OffLetsGoWithTheLastNoteAndAnEarlierKeyUpChangesNothing)
{
    EngineRig rig (rate);
    rig.openFilter();
    rig.now (noteOn (60)).at (1000, noteOn (67)).at (2000, noteOff (60)).renderSeconds (0.1);
    EXPECT_TRUE (EngineInspector::isGateOpen (rig.engine)) << "60 was not playing";
    EXPECT_EQ (rig.engine.getCurrentNote(), 67);
    rig.now (noteOff (67)).renderSeconds (0.01);
    EXPECT_FALSE (EngineInspector::isGateOpen (rig.engine));
}

TEST (EngineNoteMemory, TheVoiceLetsGoOnlyWhenTheLastHeldKeyIsUp)
{
    for (const Memory memory : { last, lowest, highest })
    {
        EngineRig rig (rate);
        rig.engine.params.noteMemory = memory;
        // All three priorities end on 60 by different ways. With `lowest` it sounds throughout;
        // with `last` and `highest` it takes over when 67 goes up, as 64 was let go before and
        // must not come back.
        rig.now (noteOn (60)).now (noteOn (64)).now (noteOn (67)).now (noteOff (64)).now (noteOff (67));
        rig.renderSeconds (0.1);
        EXPECT_TRUE (EngineInspector::isGateOpen (rig.engine)) << memory;
        EXPECT_EQ (rig.engine.getCurrentNote(), 60) << memory;
        rig.now (noteOff (60)).renderSeconds (0.01);
        EXPECT_FALSE (EngineInspector::isGateOpen (rig.engine)) << memory;
    }
}

TEST (EngineNoteMemory, AllNotesOffForgetsTheHeldKeys)
{
    EngineRig rig (rate);
    rig.engine.params.noteMemory = last;
    // Had controller 123 left the earlier keys in the list, letting go of 67 would return the
    // voice to 64 and the gate would stay open.
    rig.now (noteOn (60)).now (noteOn (64)).now (controller (123)).now (noteOn (67)).now (noteOff (67));
    rig.renderSeconds (0.05);
    EXPECT_FALSE (EngineInspector::isGateOpen (rig.engine)) << "60 and 64 went with all notes off";
}

//==============================================================================
namespace
{
    using Sequence = std::function<void (EngineRig&)>;

    // The fixed seed makes runs with the same events match sample for sample, so a position found
    // in one run can be used in another. `length` is in samples.
    Samples play (bool legato, int length, const Sequence& sequence)
    {
        EngineRig rig (rate, 3);
        rig.openFilter();
        rig.engine.params.legato = legato;
        rig.engine.params.noteMemory = last;
        sequence (rig);
        return rig.render (length);
    }

    // A moment after `from` when the pulse lies in its low half: a phase
    // restarted there at zero jumps to the high half, a continued one stays low.
    int lowHalfAfter (const Samples& y, int from)
    {
        // Four samples in a row must be low, so that the one checked two samples after the event
        // still belongs to the low half if the phase goes on. The search has no end of its own:
        // the sound must hold such a stretch after `from`.
        int i = from;
        while (! (y[(size_t) i] < -0.3f && y[(size_t) i + 1] < -0.3f && y[(size_t) i + 2] < -0.3f && y[(size_t) i + 3] < -0.3f))
            ++i;
        return i;
    }
}

// The level the first note's velocity gave carries on under legato.
TEST (EngineLegato, AJoinedNoteKeepsThePhaseAndTheLevelRetriggerRestartsBoth)
{
    const auto held60 = [] (EngineRig& rig) { rig.now (noteOn (60, 127)); };
    const auto reference = play (false, 14000, held60);
    // The place is found in a run without the second note. Up to there the joined runs have the
    // same seed and the same held key, so their wave stands at the same point.
    const int joinAt = lowHalfAfter (reference, 9000);
    const auto joined = [&] (EngineRig& rig) { held60 (rig); rig.at (joinAt, noteOn (67, 100)); };

    const auto legato = play (true, 14000, joined), retrigger = play (false, 14000, joined);
    // Two samples after the join a restarted cycle is already in its high half, while a continued
    // one still has to be low.
    EXPECT_LT (legato[(size_t) joinAt + 2], -0.3f) << "legato went on where the phase stood";
    EXPECT_GT (retrigger[(size_t) joinAt + 2], 0.3f) << "retrigger started the cycle again";

    const double before = voiceLevelAt (reference, joinAt - 500, 200);
    // The levels are taken 500 samples before the join and 3000 after it, away from the change
    // itself. Under legato the ratio stays 1; a retriggered note takes its own velocity, 100 of
    // 127, or about 0.79.
    EXPECT_NEAR (voiceLevelAt (legato, joinAt + 3000, 200) / before, 1.0, 0.02);
    EXPECT_NEAR (voiceLevelAt (retrigger, joinAt + 3000, 200) / before, 100.0 / 127.0, 0.02);
}

TEST (EngineLegato, ANoteReturnedToFromMemoryKeepsThePhase)
{
    for (const bool legato : { true, false })
    {
        // `play` sets the memory to `last`, so 60 sounds over the held 67, and letting it go
        // brings 67 back.
        const auto bothHeld = [] (EngineRig& rig) { rig.now (noteOn (67, 127)).at (2000, noteOn (60, 127)); };
        // Searched anew for each mode, because the join at sample 2000 has already left the two
        // with different phases.
        const int returnAt = lowHalfAfter (play (legato, 14000, bothHeld), 9000);
        const auto returned = play (legato, 14000, [&] (EngineRig& rig) { bothHeld (rig); rig.at (returnAt, noteOff (60)); });
        if (legato)
        {
            EXPECT_LT (returned[(size_t) returnAt + 2], -0.3f) << "back on 67 where the phase stood";
        }
        else
        {
            EXPECT_GT (returned[(size_t) returnAt + 2], 0.3f) << "back on 67 from the cycle's start";
        }
    }
}

//==============================================================================
namespace
{
    struct GlideRun
    {
        std::vector<std::pair<double, double>> track;
        double changeAt;   // seconds
    };

    // 60 then `to`, joined (60 still held) or detached (60 let go just before).
    GlideRun glideFrom60 (int to, bool joined, bool always, float glideTime)
    {
        EngineRig rig (rate, 11);
        rig.openFilter();
        rig.engine.params.glide = true;
        rig.engine.params.glideAlways = always;
        rig.engine.params.glideTime = glideTime;
        const int changeAt = (int) (0.3 * rate);
        rig.now (noteOn (60));
        // The key goes up 10 samples, about 0.2 ms, before the next goes down: enough to count as
        // detached, while the first note is still sounding in its release.
        if (! joined)
            rig.at (changeAt - 10, noteOff (60));
        rig.at (changeAt, noteOn (to));
        // The track is read from sample 0, so its times are on the same clock as `changeAt`.
        return { pitchTrack (rig.renderSeconds (2.0), 0), 0.3 };
    }
}

// The glide is a straight line in semitones that takes the set time whatever
// the interval: timed between a twelfth and eleven twelfths of the way.
TEST (EngineGlide, TakesTheSetTimeWhateverTheIntervalInEitherMode)
{
    const float value = 0.794f;
    // The expected time comes from the same mapping the knob uses, so the test holds the engine to
    // `GlideTimes` and not to a copied number.
    const double seconds = GlideTimes::seconds (value);
    struct Row { const char* name; int to; bool joined, always; };
    const Row rows[] {
        { "an octave up, joined, always", 72, true, true },
        { "an octave up, joined, only joined", 72, true, false },
        { "a fifth down, detached, always", 53, false, true },
        { "three semitones up, joined, only joined", 63, true, false },
    };
    for (const auto& row : rows)
    {
        const auto run = glideFrom60 (row.to, row.joined, row.always, value);
        // The track counts from A4, key 69, so 60 is -9. For the octave the two timing points are
        // -8 and +2, for the fifth down about -9.58 and -15.42.
        const double interval = row.to - 60, from = 60 - 69;
        const bool rising = interval > 0;
        // The extra 0.01 s passes over the odd cycle that the new note's restarted phase can leave
        // in the track.
        const double t1 = timeThrough (run.track, from + interval / 12.0, rising, run.changeAt + 0.01);
        const double t11 = timeThrough (run.track, from + interval * 11.0 / 12.0, rising, run.changeAt + 0.01);
        ASSERT_GT (t1, 0.0) << row.name;
        ASSERT_GT (t11, 0.0) << row.name;
        // Ten twelfths of the way must take ten twelfths of the time. This checks the speed; the
        // next check pins the start, since a late glide of the right speed would pass here.
        EXPECT_NEAR ((t11 - t1) / (seconds * 10.0 / 12.0), 1.0, 0.05) << row.name;
        EXPECT_NEAR (t1 - run.changeAt, seconds / 12.0, 0.05 * seconds) << row.name << ": the glide starts with the note";
    }
}

TEST (EngineGlide, OnlyJoinedNotesGlideInJoinedModeAndOffOrNoTimeJumps)
{
    struct Row { const char* name; bool glide, joined, always; float time; };
    const Row rows[] {
        { "detached in joined mode", true, false, false, 0.794f },
        { "glide off", false, true, true, 0.794f },
        { "no time", true, true, true, 0.0f },
    };
    for (const auto& row : rows)
    {
        // The glide settings are made on the played rig only, so it is compared with a 72 that
        // sounds from the start.
        const auto heard = hear ([&] (EngineRig& rig) {
            rig.engine.params.glide = row.glide;
            rig.engine.params.glideAlways = row.always;
            rig.engine.params.glideTime = row.time;
            rig.now (noteOn (60));
            if (! row.joined)
                rig.at (4790, noteOff (60));
            rig.at (4800, noteOn (72));
        }, 72, 0.5);
        // The change comes at 0.1 s and the window opens 10 ms later, early enough for a pitch
        // still on its way to pull the result off 72.
        EXPECT_NEAR (heard.semitonesAbove (0.11, 0.3), 0.0, halfCent) << row.name;
    }
}

TEST (EngineGlide, ANoteChangedMidGlideGlidesOnFromWhereThePitchStands)
{
    const float value = 0.794f;
    const double seconds = GlideTimes::seconds (value);
    EngineRig rig (rate, 11);
    rig.openFilter();
    rig.engine.params.glide = true;
    // Legato keeps the phase through both changes, so no restarted cycle shows up as a false pitch
    // at the turn.
    rig.engine.params.legato = true;
    rig.engine.params.glideTime = value;
    const int half = (int) (0.5 * seconds * rate);
    // No key is let go, so both changes are joined. The second comes half way through the first
    // glide, when the pitch stands at 66.
    rig.now (noteOn (60)).at (4800, noteOn (72)).at (4800 + half, noteOn (60));
    const auto track = pitchTrack (rig.renderSeconds (0.1 + 2.0 * seconds), 0);

    double highest = -100.0;
    for (const auto& [t, p] : track)
        if (t > 0.11)
            highest = std::max (highest, p);
    // 66 is -3 from A4. The tolerance is wide because each point of the track is the mean over a
    // whole cycle, which blunts the peak.
    EXPECT_NEAR (highest, 66.0 - 69.0, 0.3) << "it turned half way, at 66";
    const double back = timeThrough (track, 60.5 - 69.0, false, 0.11);
    // The way back runs from 66 to 60, and 60.5 lies 5.5 of those 6 semitones along, so it is due
    // after 5.5/6 of a whole glide time.
    EXPECT_NEAR (back - (0.1 + 0.5 * seconds), seconds * 5.5 / 6.0, 0.05 * seconds) << "the turn took the whole time again";
}

//==============================================================================
TEST (EngineBendRange, TheWheelBendsByTheRangeSet)
{
    struct Row { float range; int wheel; double semitones; };
    // The wheel rests at 8192, with 8192 steps below and 8191 above. So 0 and 16383 give the full
    // range, and 12288 gives 4096/8191 of 24, about 12.0015 semitones, still inside half a cent.
    for (const auto& row : { Row { 1.0f, 16383, 1.0 }, Row { 7.0f, 0, -7.0 }, Row { 24.0f, 12288, 12.0 }, Row { 12.0f, 16383, 12.0 } })
    {
        const auto heard = hear ([&] (EngineRig& rig) {
            rig.engine.params.bendRange = row.range;
            rig.now (noteOn (57)).now (pitchWheel (row.wheel));
        }, 57, 0.6);
        EXPECT_NEAR (heard.semitonesAbove (0.1, 0.55), row.semitones, halfCent) << row.range << " st";
    }
}

TEST (EngineBendRange, AChangedRangeMovesAWheelAlreadyBent)
{
    const auto heard = hear ([] (EngineRig& rig) {
        // The wheel has to be taken in under the old range before the range changes. Otherwise the
        // test would only show a wheel moved under the new one.
        rig.now (noteOn (57)).now (pitchWheel (16383)).applyWithoutRendering();
        rig.engine.params.bendRange = 5.0f;
    }, 57, 0.6);
    EXPECT_NEAR (heard.semitonesAbove (0.1, 0.55), 5.0, halfCent);
}

//==============================================================================
namespace
{
    struct Measures
    {
        double pitchSpread;   // semitones, the standard deviation of each cycle's pitch
        double brightness;    // the level of the sound's sample-to-sample change
    };

    // A low note through a half-closed filter with a lively LFO, held under
    // full channel pressure or none.
    Measures pressedNote (int target, bool pressed, const std::function<void (EngineRig&)>& press = {})
    {
        EngineRig rig (rate, 9);
        rig.engine.params.filterCutoff = 0.3f;
        rig.engine.params.lfoRate = 0.45f;
        rig.engine.params.pressureTarget = target;
        rig.engine.params.pressureAmount = 1.0f;
        rig.now (noteOn (48));
        if (pressed)
        {
            if (press)
                press (rig);
            else
                rig.now (channelPressure (127));
        }
        const auto y = rig.renderSeconds (2.0);
        // The first 0.2 s are left out, so the attack counts neither towards the spread nor
        // towards the brightness.
        const int from = (int) (0.2 * rate);

        const auto track = pitchTrack (y, from);
        double mean = 0.0, square = 0.0;
        for (const auto& [t, p] : track)
            mean += p / (double) track.size();
        for (const auto& [t, p] : track)
            square += (p - mean) * (p - mean) / (double) track.size();

        // The root mean square of the steps between samples grows with the high frequencies. It
        // grows with the level too, so it only means something as a ratio between runs of the same
        // note.
        double change = 0.0;
        for (size_t i = (size_t) from + 1; i < y.size(); ++i)
            change += (double) (y[i] - y[i - 1]) * (y[i] - y[i - 1]);
        return { std::sqrt (square), std::sqrt (change / (double) (y.size() - (size_t) from)) };
    }
}

TEST (EnginePressure, MovesOnlyTheDestinationChosen)
{
    struct Row { const char* name; int target; bool vibrato, cutoff; };
    // `target` goes into `pressureTarget` as it stands, so these numbers must follow the engine's
    // order of destinations.
    const Row rows[] {
        { "off", 0, false, false },
        { "vibrato", 1, true, false },
        { "cutoff", 2, false, true },
        { "both", 3, true, true },
    };
    for (const auto& row : rows)
    {
        const auto loose = pressedNote (row.target, false), pressed = pressedNote (row.target, true);
        // Both values are ratios of a pressed to an unpressed run with the same seed; 1 means the
        // pressure changed nothing.
        const double spread = pressed.pitchSpread / loose.pitchSpread, brighter = pressed.brightness / loose.brightness;
        if (row.vibrato)
        {
            EXPECT_GT (spread, 3.0) << row.name;
        }
        else
        {
            // Not exact, because a moving cutoff also shifts the zero crossings the pitch is read
            // from.
            EXPECT_NEAR (spread, 1.0, 0.25) << row.name;
        }
        if (row.cutoff)
        {
            // With vibrato alone the brightness is not checked at all, since a wobbling pitch
            // changes the sample steps too.
            EXPECT_GT (brighter, 1.5) << row.name;
        }
        else if (! row.vibrato)
        {
            // With the same seed and no destination the two runs are the same samples, and a
            // number divided by itself is exactly 1.
            EXPECT_EQ (brighter, 1.0) << row.name << ": the very same sound";
        }
    }
}

TEST (EnginePressure, KeyPressureOnTheSoundingKeyPressesAndOnAnotherDoesNot)
{
    // Target 2 is the cutoff and the held key is 48, so only pressure on 48 may brighten the
    // sound. Pressure on 50 must leave the very same samples.
    const auto loose = pressedNote (2, false);
    const auto sounding = pressedNote (2, true, [] (EngineRig& rig) { rig.now (keyPressure (48, 127)); });
    const auto other = pressedNote (2, true, [] (EngineRig& rig) { rig.now (keyPressure (50, 127)); });
    EXPECT_GT (sounding.brightness / loose.brightness, 1.5);
    EXPECT_EQ (other.brightness, loose.brightness);
}

//==============================================================================
TEST (EngineMpe, ANoteBendsWithItsOwnChannelByFortyEightSemitonesOrItsRpn)
{
    struct Row { const char* name; int wheelChannel, wheel, rpnRange; double semitones; };
    // 10240 is 2048 steps above the centre, a quarter of the way, so 48 semitones give about 12.
    // An `rpnRange` of -1 sends no range. The manager channel's full wheel gives the 2 semitones
    // of the default bend range.
    const Row rows[] {
        { "its own channel, 48 st", 2, 10240, -1, 12.0 },
        { "its own channel after RPN 0 of 12", 2, 16383, 12, 12.0 },
        { "another member's channel", 3, 16383, -1, 0.0 },
        { "the manager channel, by the bend range", 1, 16383, -1, 2.0 },
    };
    for (const auto& row : rows)
    {
        const auto heard = hear ([&] (EngineRig& rig) {
            rig.engine.params.mpe = true;
            // The range goes out on channel 2, the note's own, and ahead of the wheel it has to
            // scale.
            if (row.rpnRange > 0)
                setRegisteredParameter (rig, 0, 0, row.rpnRange, 2);
            rig.now (noteOn (45, 100, 2)).now (pitchWheel (row.wheel, row.wheelChannel));
        }, 45, 0.6);
        EXPECT_NEAR (heard.semitonesAbove (0.1, 0.55), row.semitones, halfCent) << row.name;
    }
}

TEST (EngineMpe, ANoteOnAnotherMemberTakesOverAndTheHeldOneReturnsWithItsBend)
{
    const int up = (int) (0.5 * rate);
    const auto perform = [&] (EngineRig& rig) {
        rig.engine.params.mpe = true;
        // Memory `last` is what lets 45 return when 50 goes up.
        rig.engine.params.noteMemory = last;
        // Channel 3 sends a key-up for 45, which it never played, 10 samples before its real one
        // for 50. If keys were matched by number alone, 45 would be forgotten there and nothing
        // would be left to return to.
        rig.now (noteOn (45, 100, 2)).now (pitchWheel (10240, 2))
           .at (1000, noteOn (50, 100, 3)).at (up, noteOff (45, 3)).at (up + 10, noteOff (50, 3));
    };
    EXPECT_NEAR (hear (perform, 50, 1.0).semitonesAbove (0.1, 0.45), 0.0, halfCent) << "channel 3's note, unbent";
    EXPECT_NEAR (hear (perform, 45, 1.0).semitonesAbove (0.6, 0.95), 12.0, halfCent)
        << "a key-up of 45 on channel 3 was not channel 2's; back on 45, bent by its channel";
}

TEST (EngineMpe, TheConfigurationMessageSetsTheMemberChannels)
{
    // One member channel: channel 3 is no member, and its wheel bends nothing.
    const auto heard = hear ([] (EngineRig& rig) {
        rig.engine.params.mpe = true;
        // Sent on the manager channel: parameter 6 with a value of 1 leaves channel 2 as the one
        // member.
        setRegisteredParameter (rig, 0, 6, 1, 1);
        rig.now (noteOn (45, 100, 3)).now (pitchWheel (16383, 3));
    }, 45, 0.6);
    EXPECT_NEAR (heard.semitonesAbove (0.1, 0.55), 0.0, halfCent);
}

TEST (EngineMpe, WithoutMpeAnyChannelsWheelBendsAsBefore)
{
    const auto heard = hear ([] (EngineRig& rig) {
        // Note and wheel are on different channels on purpose. With MPE off the wheel still
        // counts, by the default range of 2 semitones.
        rig.now (noteOn (45, 100, 2)).now (pitchWheel (16383, 3));
    }, 45, 0.6);
    EXPECT_NEAR (heard.semitonesAbove (0.1, 0.55), 2.0, halfCent);
}

TEST (EngineNoteExpressions, TheSoundingKeysTuningBendsItAndAnotherKeysDoesNot)
{
    const auto tuned = hear ([] (EngineRig& rig) {
        // `tuneKey` is called directly and does not travel with the MIDI, so the note-on has to be
        // taken in first for 45 to be the sounding key.
        rig.now (noteOn (45)).applyWithoutRendering();
        rig.engine.tuneKey (45, -3.5);
        // Comes after the tuning of 45, so it would replace the -3.5 if the engine did not look at
        // the key.
        rig.engine.tuneKey (47, 5.0);
    }, 45, 0.6);
    EXPECT_NEAR (tuned.semitonesAbove (0.1, 0.55), -3.5, halfCent);
}
