// The song a render plays: where it stands at each sample, and the blocks
// cut so a tempo change sounds from its own sample.
#include "Render/Timeline.h"

#include <gtest/gtest.h>

namespace
{
    RenderOptions optionsFor (juce::StringArray args)
    {
        // The output name goes in front of the options, so each case lists only what it is about.
        // The array is taken by value because it is changed here.
        args.insert (0, "out.wav");
        return parseRenderOptions (args);
    }

    struct PlaceCase
    {
        const char* name;
        juce::StringArray args;
        double seconds;   // at 48 kHz
        double beatsPerMinute, quarters, barStart;
    };

    // GoogleTest finds this by the argument's type and prints the case's name instead of its raw
    // bytes.
    void PrintTo (const PlaceCase& row, std::ostream* os) { *os << row.name; }

    class SongPlaceInARender : public ::testing::TestWithParam<PlaceCase> {};
}

TEST_P (SongPlaceInARender, IsWhereTheTempoMapPutsIt)
{
    const auto& row = GetParam();
    const auto timeline = buildTimeline (optionsFor (row.args));
    ASSERT_TRUE (timeline.playsASong);
    const auto place = timeline.songAt ((juce::int64) std::llround (row.seconds * 48000.0));
    EXPECT_EQ (place.beatsPerMinute, row.beatsPerMinute);
    EXPECT_NEAR (place.quarters, row.quarters, 1.0e-9);
    EXPECT_EQ (place.barStartQuarters, row.barStart);
}

// AfterAChange: two seconds at 120 BPM are 4 quarters and three at 60 are 3 more, so 7, in the bar
// that began at 4. BeforeBarOne: 1.25 s early is -2.5 quarters, and its bar starts at -4, rounded
// down and not towards zero. Before a first tempo given for later, 120 holds.
INSTANTIATE_TEST_SUITE_P (
    Render, SongPlaceInARender,
    ::testing::Values (PlaceCase { "SteadyTempo", { "--tempo", "120" }, 2.25, 120.0, 4.5, 4.0 },
                       PlaceCase { "BarOneLater", { "--tempo", "90", "--bar-one-at", "1" }, 3.0, 90.0, 3.0, 0.0 },
                       PlaceCase { "BeforeBarOne", { "--tempo", "120", "--bar-one-at", "1.25" }, 0.0, 120.0, -2.5, -4.0 },
                       PlaceCase { "AfterAChange", { "--tempo", "120", "--tempo", "60@2" }, 5.0, 60.0, 7.0, 4.0 },
                       PlaceCase { "ChangesInAnyOrder", { "--tempo", "60@2", "--tempo", "120" }, 5.0, 60.0, 7.0, 4.0 },
                       PlaceCase { "BeforeTheFirstTempo", { "--tempo", "60@1" }, 0.5, 120.0, 1.0, 0.0 },
                       PlaceCase { "BarOneAloneIsASongAt120", { "--bar-one-at", "0.5" }, 1.5, 120.0, 2.0, 0.0 }),
    [] (const auto& row) { return std::string (row.param.name); });

namespace
{
    // Notes where each block starts and which place in the song it was told. The two lists pair up
    // by index only if followSong is called once for each renderBlock, which the test checks
    // first.
    struct BlockRecorder : TimelinePlayer
    {
        void postPad (int) override {}
        void applyAutomation (const Timeline::AutomationPoint&) override {}
        void addMidi (const juce::MidiMessage&, int) override {}
        void followSong (const SongPlace& place) override { places.push_back (place); }
        void renderBlock (int numSamples) override { starts.push_back (position); position += numSamples; }

        std::vector<SongPlace> places;
        std::vector<juce::int64> starts;
        juce::int64 position = 0;
    };
}

TEST (SongInBlocks, ABlockBeginsOnATempoChangeWithTheNewTempo)
{
    // 0.01 s is sample 480, which is no multiple of 512, so the block can start there only if the
    // first one is cut short.
    const auto timeline = buildTimeline (optionsFor ({ "--tempo", "120", "--tempo", "75@0.01" }));
    BlockRecorder player;
    playInBlocks (timeline, 2048, 512, player);

    ASSERT_EQ (player.places.size(), player.starts.size());
    const auto change = std::find (player.starts.begin(), player.starts.end(), (juce::int64) 480);
    ASSERT_NE (change, player.starts.end()) << "a block starts on the change's sample";
    const auto at = (size_t) (change - player.starts.begin());
    EXPECT_EQ (player.places[at - 1].beatsPerMinute, 120.0);
    EXPECT_EQ (player.places[at].beatsPerMinute, 75.0);
    // 480 samples at 120 BPM, two quarters a second, are 0.02 quarters: the stretch before the
    // change is counted at the old tempo.
    EXPECT_NEAR (player.places[at].quarters, 480 * 2.0 / 48000.0, 1.0e-12);
}

TEST (SongInBlocks, WithoutATempoNoSongIsTold)
{
    BlockRecorder player;
    playInBlocks (buildTimeline (optionsFor ({ "--note", "60" })), 2048, 512, player);
    EXPECT_TRUE (player.places.empty());
}

TEST (SongInBlocks, ATempoNoSongCanHaveIsRefused)
{
    // The error comes from parsing the options, before a timeline is built.
    for (const char* tempo : { "0", "-10", "1001", "fast", "120@-1" })
        EXPECT_THROW (optionsFor ({ "--tempo", tempo }), RenderError) << tempo;
    EXPECT_THROW (optionsFor ({ "--bar-one-at", "-1" }), RenderError);
}
