// The player's controllers: pitch wheel, mod wheel and sustain pedal, and
// Reset All Controllers, which puts all three back at rest.
#include "EngineTestRig.h"

#include <functional>

namespace
{
    using namespace enginetest;

    constexpr double rate = 44100.0;
    // Tolerance in semitones, not cents: 0.005 of a semitone is half a cent.
    constexpr double halfCent = 0.005;

    // Both rigs share a seed, so drift, LFO and hiss run identically and a
    // pitch ratio between them is the controllers' doing alone.
    using Performance = std::function<void (EngineRig&, bool withControllers)>;

    struct Pair
    {
        Samples with, without;
    };

    // Runs the same script on two fresh rigs, telling it through the flag which one gets the
    // controllers, then renders both for the same time. Sample 0 of each result is where the
    // script stopped, so anything the script renders itself is not in the pair.
    Pair renderBoth (const Performance& perform, double seconds, uint32_t seed = 5)
    {
        EngineRig with (rate, seed), without (rate, seed);
        perform (with, true);
        perform (without, false);
        return { with.renderSeconds (seconds), without.renderSeconds (seconds) };
    }

    // Pitch of the controlled render over the plain one, positive when it is higher. Times are
    // seconds from the start of the pair, cut down to whole samples.
    double semitonesHeard (const Pair& pair, double from, double to)
    {
        const int begin = (int) (from * rate), end = (int) (to * rate);
        return semitonesBetween (frequencyOf (pair.with, begin, end, rate), frequencyOf (pair.without, begin, end, rate));
    }

    // Compares exactly, without tolerance, and returns the index of the first differing sample, or
    // -1 when the renders agree over their common length.
    int firstDifference (const Samples& a, const Samples& b)
    {
        for (size_t i = 0; i < std::min (a.size(), b.size()); ++i)
            if (a[i] != b[i])
                return (int) i;
        return -1;
    }
}

TEST (EngineControllers, PitchWheelBendsThePulseUpToTwoSemitones)
{
    struct Row { const char* name; int wheel, channel; double semitones; };
    // The wheel rests at 8192. 12288 is 4096 above it, half the travel, so half of two semitones;
    // 6144 is 2048 below it, a quarter of the travel, so -0.5.
    const Row rows[] {
        { "full up", 16383, 1, 2.0 },
        { "full down", 0, 1, -2.0 },
        { "half up", 12288, 1, 1.0 },
        { "quarter down on channel 16", 6144, 16, -0.5 },
    };
    for (const auto& row : rows)
    {
        const auto pair = renderBoth ([&] (EngineRig& rig, bool bend) {
            rig.now (noteOn (69));
            if (bend)
                rig.now (pitchWheel (row.wheel, row.channel));
        }, 1.0);
        // Skips the first 0.2 s so that the note's onset stays out of the frequency reading.
        EXPECT_NEAR (semitonesHeard (pair, 0.2, 0.9), row.semitones, halfCent) << row.name;
    }
}

TEST (EngineControllers, PitchWheelActsFromItsOwnSample)
{
    // Mid-block, in the third block of 512.
    constexpr int wheelAt = 1124, period = 100;
    // The note starts alike in both rigs and the bend comes 1124 samples later, 100 samples into
    // its block.
    const auto pair = renderBoth ([] (EngineRig& rig, bool bend) {
        rig.now (noteOn (69));
        if (bend)
            rig.at (wheelAt, pitchWheel (16383));
    }, 1.0);

    const int changed = firstDifference (pair.with, pair.without);
    // A bend applied to the whole block would show from sample 1024 on and fail here.
    EXPECT_GE (changed, wheelAt);
    // A pulse is flat between its edges, so a new pitch may not show until an edge moves. A4 has
    // about 100 samples per period, so two periods leave 200 samples for that.
    EXPECT_LT (changed, wheelAt + 2 * period);
    EXPECT_NEAR (semitonesHeard (pair, 0.2, 0.9), 2.0, halfCent);
}

TEST (EngineControllers, PitchWheelPositionOutlastsNotesButNotResetOrPrepare)
{
    // The action in between runs in both rigs, bent or not, so the pair still differs by the wheel
    // alone.
    struct Row { const char* name; std::function<void (EngineRig&)> between; double semitones; };
    const Row rows[] {
        { "a new note keeps it", [] (EngineRig&) {}, 2.0 },
        { "all notes off leaves it", [] (EngineRig& rig) { rig.now (controller (123)); }, 2.0 },
        { "all sound off leaves it", [] (EngineRig& rig) { rig.now (controller (120)); }, 2.0 },
        { "reset centres it", [] (EngineRig& rig) { rig.engine.reset(); }, 0.0 },
        { "prepare centres it", [] (EngineRig& rig) { rig.engine.prepare (rate, rig.blockSize); }, 0.0 },
    };
    for (const auto& row : rows)
    {
        const auto pair = renderBoth ([&] (EngineRig& rig, bool bend) {
            rig.now (noteOn (60));
            if (bend)
                rig.now (pitchWheel (16383));
            // Lets the bend take hold on a sounding note before the action, so that what is
            // measured later is a position carried over.
            rig.render (1000);
            row.between (rig);
            rig.applyWithoutRendering();
            // No wheel message follows this note. The measured render begins here, so an offset of
            // 2.0 can only come from the position kept from before, and 0.0 means it was centred.
            rig.now (noteOn (69));
        }, 1.0);
        EXPECT_NEAR (semitonesHeard (pair, 0.2, 0.9), row.semitones, halfCent) << row.name;
    }
}

TEST (EngineControllers, ControllersAtRestOrOutsideTheirReachChangeNothing)
{
    struct Row { const char* name; std::function<void (EngineRig&)> setUp; std::vector<juce::MidiMessage> messages; };
    // The key is never released within the render, which is why the pedal going down is expected
    // to leave the sound as it is.
    const auto pulse = [] (EngineRig& rig) { rig.now (noteOn (57)); };
    const Row rows[] {
        { "wheel sent to its centre", pulse, { pitchWheel (8192) } },
        { "mod wheel sent to zero", pulse, { controllerValue (1, 0) } },
        { "pedal sent up", pulse, { controllerValue (64, 0) } },
        { "pedal down while the key stays down", pulse, { controllerValue (64, 127) } },
        { "other controllers", pulse, { controllerValue (2, 127), controllerValue (74, 90), controllerValue (66, 127) } },
        { "noise voice, bent and wobbled",
          [] (EngineRig& rig) { rig.engine.params.waveSelect = true; rig.now (noteOn (57)); },
          { pitchWheel (16383), controllerValue (1, 127) } },
        { "recordings, bent",
          [] (EngineRig& rig) { rig.silentNote(); rig.applyWithoutRendering(); rig.engine.hitPad (2); },
          { pitchWheel (0) } },
    };
    for (const auto& row : rows)
    {
        // The setup runs in both rigs and the messages go to one, at sample 300, when the sound is
        // already under way.
        const auto pair = renderBoth ([&] (EngineRig& rig, bool send) {
            row.setUp (rig);
            if (send)
                for (const auto& message : row.messages)
                    rig.at (300, message);
        }, 0.5);
        // Demands identical samples, because a pitch tolerance would let a tiny leak from a
        // controller through.
        EXPECT_EQ (firstDifference (pair.with, pair.without), -1) << row.name;
    }
}

TEST (EngineControllers, ModWheelAddsVibratoDepthThroughTheLfo)
{
    // lfoRate 0.3 runs the LFO at 10^-0.1 Hz.
    const double lfoHz = std::pow (10.0, -0.1);
    // The LFO takes about 1.26 s per cycle, so this is about 2.52 s. Whole cycles matter: over
    // them a constant pitch offset sums to zero in the projection.
    const double twoPeriods = 2.0 / lfoHz;
    constexpr double window = 0.02, hop = 0.005, start = 0.3;

    struct Row { const char* name; int wheel; double semitones; };
    const Row rows[] {
        { "full wheel", 127, 1.0 },
        { "half wheel", 64, 64.0 / 127.0 },
    };
    for (const auto& row : rows)
    {
        const auto pair = renderBoth ([&] (EngineRig& rig, bool wheel) {
            rig.engine.params.lfoRate = 0.3f;
            // A high note, 1760 Hz, puts about 35 cycles into each 20 ms window, enough to read a
            // pitch from so short a stretch.
            rig.now (noteOn (93));
            if (wheel)
                rig.now (controllerValue (1, row.wheel, 3));
        }, start + twoPeriods + window);

        // The pitch track of the difference between the two, projected onto
        // the LFO's own frequency over whole periods: the added depth.
        double inPhase = 0.0, quadrature = 0.0;
        int points = 0;
        for (double t = start; t + hop <= start + twoPeriods; t += hop, ++points)
        {
            const double deviation = semitonesHeard (pair, t, t + window);
            // Each reading averages over its window, so it is paired with the LFO angle at the
            // window's middle.
            const double lfoAngle = 2.0 * 3.141592653589793 * lfoHz * (t + 0.5 * window);
            inPhase += deviation * std::sin (lfoAngle);
            quadrature += deviation * std::cos (lfoAngle);
        }
        // A swing of depth D sums to D * points / 2 across the two projections whatever its phase,
        // since the squared sine averages one half. Doubling and dividing by the points gives D
        // back, so the LFO's starting phase need not be known.
        const double depth = 2.0 * std::hypot (inPhase, quadrature) / points;
        EXPECT_NEAR (depth, row.semitones, 0.02) << row.name;
    }
}

TEST (EngineControllers, SustainPedalHoldsTheVoiceUntilItLifts)
{
    struct Event { double time; juce::MidiMessage message; };
    // A note of -1 leaves the pitch unchecked and asks only whether anything sounds.
    struct Check { double time; bool sounding; int note = -1; };
    struct Row { const char* name; std::vector<Event> events; std::vector<Check> checks; };

    const auto pedal = [] (int value, int channel = 1) { return controllerValue (64, value, channel); };
    // Values from 64 up hold and 63 lifts, on whichever channel the pedal arrives. Events at the
    // same time are listed in the order they are queued, pedal before note where it must already
    // be down.
    const Row rows[] {
        { "pedal down before the note",
          { { 0.0, pedal (127) }, { 0.0, noteOn (60) }, { 0.2, noteOff (60) }, { 0.6, pedal (0) } },
          { { 0.5, true }, { 0.9, false } } },
        { "pedal down after the note, on another channel",
          { { 0.0, noteOn (60) }, { 0.1, pedal (64, 9) }, { 0.2, noteOff (60) }, { 0.6, pedal (63, 9) } },
          { { 0.5, true }, { 0.9, false } } },
        { "key still down when the pedal lifts",
          { { 0.0, pedal (100) }, { 0.0, noteOn (60) }, { 0.3, pedal (0) }, { 0.7, noteOff (60) } },
          { { 0.6, true }, { 1.0, false } } },
        { "63 is up",
          { { 0.0, pedal (63) }, { 0.0, noteOn (60) }, { 0.2, noteOff (60) } },
          { { 0.5, false } } },
        { "a new note under the pedal takes over",
          { { 0.0, pedal (127) }, { 0.0, noteOn (60) }, { 0.1, noteOff (60) }, { 0.2, noteOn (67) }, { 0.3, noteOff (67) }, { 0.8, pedal (0) } },
          { { 0.1, true, 60 }, { 0.5, true, 67 }, { 1.1, false } } },
        { "all notes off wins over the pedal",
          { { 0.0, pedal (127) }, { 0.0, noteOn (60) }, { 0.2, noteOff (60) }, { 0.3, controllerValue (123, 0) } },
          { { 0.25, true }, { 0.31, false } } },
        { "all sound off wins over the pedal",
          { { 0.0, pedal (127) }, { 0.0, noteOn (60) }, { 0.3, controllerValue (120, 0) } },
          { { 0.31, false } } },
        { "reset all controllers lifts the pedal and lets its note go",
          { { 0.0, pedal (127) }, { 0.0, noteOn (60) }, { 0.2, noteOff (60) }, { 0.4, controllerValue (121, 0) } },
          { { 0.3, true }, { 0.6, false } } },
        { "reset all controllers keeps a key's note, and the pedal no longer holds it",
          { { 0.0, pedal (127) }, { 0.0, noteOn (60) }, { 0.2, controllerValue (121, 0, 5) }, { 0.6, noteOff (60) } },
          { { 0.5, true, 60 }, { 0.8, false } } },
    };
    for (const auto& row : rows)
    {
        EngineRig rig (rate, 9);
        // With the shortest release, a note let go is expected to be silent by the next check, 0.2
        // s later at the soonest. The two "off" messages get only 10 ms.
        rig.engine.params.release = 0.0f;
        for (const auto& event : row.events)
            rig.at (rig.samples (event.time), event.message);
        const auto y = rig.renderSeconds (1.3);

        for (const auto& check : row.checks)
        {
            const int begin = rig.samples (check.time), end = begin + rig.samples (0.05);
            EXPECT_EQ (rms (y, begin, end) > 0.05, check.sounding) << row.name << " at " << check.time << " s";
            if (check.note >= 0)
            {
                // There is no twin to cancel the drift here, so the tolerance is 0.2 semitones
                // instead of half a cent. That still tells note 60 from 67.
                EXPECT_NEAR (semitonesBetween (frequencyOf (y, begin, end, rate), noteFrequency (check.note)), 0.0, 0.2)
                    << row.name << " at " << check.time << " s";
            }
        }
    }
}

TEST (EngineControllers, ResetAllControllersCentresTheWheels)
{
    // After the reset the pitch follows a twin that never touched a wheel;
    // before it, the wheel is heard.
    struct Row { const char* name; juce::MidiMessage wheel; double leastHeardBefore; };
    // The mod wheel's floor is well below its one semitone of depth because the half second before
    // the reset covers only about 0.4 of an LFO cycle.
    const Row rows[] {
        { "pitch wheel full up", pitchWheel (16383), 1.9 },
        { "pitch wheel full down, on channel 7", pitchWheel (0, 7), 1.9 },
        { "mod wheel full", controllerValue (1, 127), 0.3 },
    };
    constexpr double resetAt = 0.5, window = 0.1, seconds = 1.5;
    for (const auto& row : rows)
    {
        const auto pair = renderBoth ([&] (EngineRig& rig, bool wheel) {
            rig.engine.params.lfoRate = 0.3f;
            rig.now (noteOn (81));
            if (wheel)
            {
                rig.now (row.wheel);
                // Only the rig with the wheel gets the reset, on a channel none of the wheels
                // used, so it must act across channels.
                rig.at (rig.samples (resetAt), controllerValue (121, 0, 16));
            }
        }, seconds);

        double largestBefore = 0.0, largestAfter = 0.0;
        // The windows start at 0.05, 0.15, 0.25 and 0.35 s; the next would run past the reset and
        // mix both states.
        for (double t = 0.05; t + window <= resetAt; t += window)
            largestBefore = std::max (largestBefore, std::abs (semitonesHeard (pair, t, t + window)));
        for (double t = resetAt + 0.02; t + window <= seconds; t += window)
            largestAfter = std::max (largestAfter, std::abs (semitonesHeard (pair, t, t + window)));

        // Without this, a wheel that was ignored from the start would pass the check below.
        EXPECT_GT (largestBefore, row.leastHeardBefore) << row.name;
        // Pitch is compared, not samples: the earlier bend has shifted the waveform's phase, so
        // the renders need not match again even at equal pitch.
        EXPECT_LT (largestAfter, 0.02) << row.name;
    }
}
