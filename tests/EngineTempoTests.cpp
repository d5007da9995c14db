#include "EngineInspector.h"
#include "EngineTestRig.h"
#include "SweepMeasure.h"

#include "Parameters/NoteValues.h"

#include <cstring>
#include <limits>

using namespace enginetest;

namespace
{
    constexpr double rate = 48000.0;

    size_t noteValueNamed (const char* name)
    {
        for (size_t i = 0; i < NoteValues::count; ++i)
            if (std::strcmp (NoteValues::names[i], name) == 0)
                return i;
        ADD_FAILURE() << "no note value " << name;
        return NoteValues::quarterNote;
    }

    // A held A3 through a half-closed filter the LFO sweeps, its rate free
    // far from any tempo the tests play, so a sweep in time is the sync's.
    void holdSweptNote (EngineRig& rig, const char* noteValue, bool sync = true)
    {
        rig.engine.params.filterCutoff = 0.25f;
        rig.engine.params.lfoRate = 1.0f;
        rig.engine.params.lfoSync = sync;
        rig.engine.params.lfoNote = (int) noteValueNamed (noteValue);
        rig.now (noteOn (57, 127));
    }

    // A host's song playing (or standing) at a tempo, told once a block as
    // hosts do, from a position in quarter notes.
    struct Song
    {
        double beatsPerMinute = 120.0;
        double quarters = 0.0;
        bool playing = true;
        double barStart = 0.0;

        Samples play (EngineRig& rig, double seconds)
        {
            Samples out;
            const int total = rig.samples (seconds);
            while ((int) out.size() < total)
            {
                rig.engine.followSong ({ beatsPerMinute, quarters, barStart, playing });
                const int length = std::min (rig.blockSize, total - (int) out.size());
                const auto block = rig.render (length);
                out.insert (out.end(), block.begin(), block.end());
                if (playing)
                    quarters += (double) length * beatsPerMinute / (60.0 * rig.sampleRate);
                while (quarters - barStart >= 4.0)
                    barStart += 4.0;
            }
            return out;
        }
    };

    Samples from (const Samples& y, double seconds)
    {
        return Samples (y.begin() + (long) std::lround (seconds * rate), y.end());
    }

    struct PeriodCase
    {
        const char* name;
        std::optional<double> beatsPerMinute;   // none: no host ever tells a tempo
        bool playing;
        const char* noteValue;
        double expectedSeconds;
    };

    void PrintTo (const PeriodCase& row, std::ostream* os) { *os << row.name; }

    class LfoSyncPeriod : public ::testing::TestWithParam<PeriodCase> {};
}

TEST_P (LfoSyncPeriod, TheSweepRepeatsOnceANoteValue)
{
    const auto& row = GetParam();
    EngineRig rig (rate, 3);
    holdSweptNote (rig, row.noteValue);

    Samples out;
    if (row.beatsPerMinute)
        out = Song { *row.beatsPerMinute, 0.0, row.playing }.play (rig, 6.0);
    else
        out = rig.renderSeconds (6.0);

    const auto moments = sweepmeasure::risingMoments (from (out, 0.5), rate, 0.5 * row.expectedSeconds);
    ASSERT_GE (moments.size(), 4u);
    EXPECT_NEAR (sweepmeasure::meanPeriod (moments), row.expectedSeconds, 0.01 * row.expectedSeconds);
}

INSTANTIATE_TEST_SUITE_P (
    Engine, LfoSyncPeriod,
    ::testing::Values (PeriodCase { "QuarterAt120", 120.0, true, "1/4", 0.5 },
                       PeriodCase { "QuarterAt90", 90.0, true, "1/4", 2.0 / 3.0 },
                       PeriodCase { "EighthTripletAt120", 120.0, true, "1/8 T", 1.0 / 6.0 },
                       PeriodCase { "HalfAt100", 100.0, true, "1/2", 1.2 },
                       PeriodCase { "StoppedRunsAtTheTempo", 90.0, false, "1/4", 2.0 / 3.0 },
                       PeriodCase { "NoTempoIs120", std::nullopt, false, "1/4", 0.5 }),
    RowName());

// However the song got there (from the middle of a bar, or by a locate to
// somewhere else), each cycle of the sweep begins where the song's cycles do.
TEST (LfoSyncPhase, EachCycleStartsWhereTheSongsDo)
{
    EngineRig rig (rate, 5);
    holdSweptNote (rig, "1/4");
    Song song { 120.0, 2.5 };
    const auto beforeLocate = song.play (rig, 3.0);
    song.quarters = 9.3;
    song.barStart = 8.0;
    const auto afterLocate = song.play (rig, 3.0);

    const auto before = sweepmeasure::cyclePlaces (sweepmeasure::risingMoments (from (beforeLocate, 0.5), rate, 0.25), 2.0, 2.5 + 1.0, 1.0);
    const auto after = sweepmeasure::cyclePlaces (sweepmeasure::risingMoments (from (afterLocate, 0.1), rate, 0.25), 2.0, 9.3 + 0.2, 1.0);
    ASSERT_GE (before.size(), 4u);
    ASSERT_GE (after.size(), 4u);
    for (const double place : before)
        EXPECT_NEAR (place, before.front(), 0.02);
    for (const double place : after)
        EXPECT_NEAR (place, before.front(), 0.02) << "the same place in the cycle after the locate";
    EXPECT_NEAR (before.front(), 0.0, 0.1) << "a cycle begins on the beat";
}

TEST (LfoSyncTempo, ATempoChangeChangesThePeriodFromThere)
{
    EngineRig rig (rate, 9);
    holdSweptNote (rig, "1/4");
    Song song { 120.0 };
    const auto fast = song.play (rig, 3.0);
    song.beatsPerMinute = 80.0;
    const auto slow = song.play (rig, 5.0);

    EXPECT_NEAR (sweepmeasure::meanPeriod (sweepmeasure::risingMoments (from (fast, 0.5), rate, 0.25)), 0.5, 0.005);
    EXPECT_NEAR (sweepmeasure::meanPeriod (sweepmeasure::risingMoments (from (slow, 0.2), rate, 0.35)), 0.75, 0.0075);
}

// With the sync off the song changes nothing at all: the same samples as an
// engine no host ever told of one, chaos and all.
TEST (LfoSyncOff, TheSongChangesNothing)
{
    EngineRig told (rate, 11), untold (rate, 11);
    for (auto* rig : { &told, &untold })
    {
        holdSweptNote (*rig, "1/8", false);
        rig->engine.params.chaosMode = true;
    }

    const auto withSong = Song { 97.0, 3.3 }.play (told, 4.0);
    const auto withoutSong = untold.renderSeconds (4.0);
    EXPECT_TRUE (withSong == withoutSong);
}

// A host may tell anything: a place or tempo no song has leaves the song
// where it was, and the sound finite and sweeping as before.
TEST (LfoSyncTempo, ASongNoHostMeansChangesNothing)
{
    constexpr double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    // Each at the place the song stands (or none), in its first bar.
    const auto nonsense = [&] (int which, double here) {
        const SongTransport cases[] { { nan, here, 0.0, true }, { 120.0, nan, 0.0, true }, { 120.0, inf, 0.0, true },
                                      { 120.0, 1.0e300, 0.0, true }, { 120.0, here, -inf, true }, { -5.0, here, 0.0, true },
                                      { 120.0, here, nan, true }, { 0.0, -inf, inf, true } };
        return which < (int) std::size (cases) ? std::optional (cases[which]) : std::nullopt;
    };

    EngineRig told (rate, 17), untold (rate, 17);
    for (auto* rig : { &told, &untold })
    {
        holdSweptNote (*rig, "1/8");
        rig->engine.params.chaosMode = true;
    }
    Samples withNonsense, without;
    for (int which = 0; const auto song = nonsense (which, (double) withNonsense.size() * 2.0 / rate); ++which)
    {
        for (auto* rig : { &told, &untold })
            rig->engine.followSong ({ 120.0, (double) withNonsense.size() * 2.0 / rate, 0.0, true });
        told.engine.followSong (*song);
        const auto a = told.render (4096), b = untold.render (4096);
        withNonsense.insert (withNonsense.end(), a.begin(), a.end());
        without.insert (without.end(), b.begin(), b.end());
    }
    EXPECT_TRUE (std::all_of (withNonsense.begin(), withNonsense.end(), [] (float x) { return std::isfinite (x); }));
    EXPECT_TRUE (withNonsense == without) << "each place or tempo no song has is passed over";
}

//==============================================================================
namespace
{
    struct GridCase
    {
        const char* name;
        double beatsPerMinute, startQuarters;
        int expectedDivergence;   // the first sample that differs from the same engine without chaos
    };

    void PrintTo (const GridCase& row, std::ostream* os) { *os << row.name; }

    class ChaosOnTheGrid : public ::testing::TestWithParam<GridCase> {};

    // The knobs at their defaults, so chaos's watch sees no move to call its first event off.
    void holdNoteInTime (EngineRig& rig)
    {
        rig.engine.params.lfoSync = true;
        rig.now (noteOn (69));
    }
}

// Chaos's first event is half a second in, rounded to the song's sixteenths:
// it draws on the sample of the grid line, and the hiss differs from the next.
TEST_P (ChaosOnTheGrid, TheFirstEventFallsOnASixteenth)
{
    const auto& row = GetParam();
    EngineRig chaotic (rate), plain (rate);
    for (auto* rig : { &chaotic, &plain })
        holdNoteInTime (*rig);
    chaotic.engine.params.chaosMode = true;

    const auto withChaos = Song { row.beatsPerMinute, row.startQuarters }.play (chaotic, 1.0);
    const auto without = Song { row.beatsPerMinute, row.startQuarters }.play (plain, 1.0);

    const auto divergence = std::mismatch (withChaos.begin(), withChaos.end(), without.begin()).first - withChaos.begin();
    EXPECT_EQ (divergence, row.expectedDivergence);
}

INSTANTIATE_TEST_SUITE_P (
    Engine, ChaosOnTheGrid,
    ::testing::Values (GridCase { "At120FromTheStart", 120.0, 0.0, 24001 },      // 1 quarter on
                       GridCase { "At120OffTheGrid", 120.0, 0.1, 21601 },        // 1.1 rounds to 1.0
                       GridCase { "At90OffTheGrid", 90.0, 0.1, 20801 },          // 0.85 rounds to 0.75
                       GridCase { "At150", 150.0, 0.3, 23041 }),                 // 1.55 rounds to 1.5
    RowName());

// Every pitch jump drawn over half a minute of chaos in time, with a tempo
// change on the way, starts on the sample where a sixteenth of the song begins.
TEST (ChaosOnTheGrid, EveryDrawnPitchJumpStartsOnASixteenth)
{
    EngineRig rig (rate, 13, 1);
    holdNoteInTime (rig);
    rig.engine.params.chaosMode = true;

    double quarters = 0.3, beatsPerMinute = 128.0;
    float jump = 0.0f;
    int jumps = 0;
    for (int sample = 0; sample < rig.samples (30.0); ++sample)
    {
        if (sample == rig.samples (12.0))
            beatsPerMinute = 77.0;
        rig.engine.followSong ({ beatsPerMinute, quarters, 0.0, true });
        rig.render (1);

        if (const float now = EngineInspector::pitchJumpSemitones (rig.engine); now != jump)
        {
            jump = now;
            ++jumps;
            const double sixteenths = quarters / 0.25;
            const double perSample = beatsPerMinute / (60.0 * rate) / 0.25;
            EXPECT_GE (sixteenths - std::floor (sixteenths + 1.0e-6), -1.0e-6) << "at sample " << sample;
            EXPECT_LT (sixteenths - std::floor (sixteenths + 1.0e-6), perSample) << "at sample " << sample;
        }
        quarters += beatsPerMinute / (60.0 * rate);
    }
    EXPECT_GE (jumps, 5);
}
