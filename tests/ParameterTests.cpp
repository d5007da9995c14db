#include "Processor/PluginProcessor.h"
#include "Parameters/ParameterText.h"

#include <gtest/gtest.h>

#include <locale>

namespace
{
    struct ParameterFixture : ::testing::Test
    {
        GrittleAudioProcessor processor;

        juce::RangedAudioParameter& parameter (const char* id) { return *processor.parameters.getParameter (id); }

        juce::String textAt (const char* id, float plainValue)
        {
            auto& p = parameter (id);
            return p.getText (p.convertTo0to1 (plainValue), 0);
        }

        // What the host stores when it sends the text the user typed.
        float valueForText (const char* id, const juce::String& text)
        {
            auto& p = parameter (id);
            p.setValueNotifyingHost (p.getValueForText (text));
            return processor.parameters.getRawParameterValue (id)->load();
        }
    };
}

TEST_F (ParameterFixture, HostSeesNineParametersInFixedOrderWithNames)
{
    const std::vector<std::pair<juce::String, juce::String>> expected {
        { "masterTune", "Master Tune" }, { "pulseWidth", "Pulse Width" }, { "filterCutoff", "Filter Cutoff" },
        { "resonance", "Resonance" },    { "lfoRate", "LFO Rate" },        { "glitchAmount", "Glitch Amount" },
        { "release", "Release" },        { "waveSelect", "Wave Select" },  { "chaosMode", "Chaos Mode" },
    };
    const auto& all = processor.getParameters();
    ASSERT_EQ (all.size(), (int) expected.size());
    for (int i = 0; i < all.size(); ++i)
    {
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (all[i]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getParameterID(), expected[(size_t) i].first) << "index " << i;
        EXPECT_EQ (p->getName (64), expected[(size_t) i].second) << "index " << i;
        EXPECT_EQ (p->getLabel(), juce::String());
    }
}

TEST_F (ParameterFixture, NewInstanceShowsDefaultTexts)
{
    const std::vector<juce::String> expected { "0.0 st", "50%", "4.6 kHz", "0%", "0.25 Hz", "0%", "50%", "Off", "Off" };
    const auto& all = processor.getParameters();
    for (int i = 0; i < all.size(); ++i)
        EXPECT_EQ (all[i]->getText (all[i]->getValue(), 0), expected[(size_t) i]) << "index " << i;
}

TEST_F (ParameterFixture, RangesDefaultsAndSteps)
{
    struct Row { const char* id; float minimum, maximum, defaultValue; };
    const Row rows[] { { "masterTune", -1.0f, 1.0f, 0.0f }, { "pulseWidth", 0.05f, 0.95f, 0.5f },
                       { "filterCutoff", 0.0f, 1.0f, 0.8f }, { "resonance", 0.0f, 1.0f, 0.0f },
                       { "lfoRate", 0.0f, 1.0f, 0.1f },      { "glitchAmount", 0.0f, 1.0f, 0.0f },
                       { "release", 0.0f, 1.0f, 0.5f } };
    for (const auto& row : rows)
    {
        auto& p = parameter (row.id);
        const auto& range = p.getNormalisableRange();
        EXPECT_EQ (range.start, row.minimum) << row.id;
        EXPECT_EQ (range.end, row.maximum) << row.id;
        EXPECT_EQ (range.interval, 0.001f) << row.id;
        EXPECT_EQ (range.skew, 1.0f) << row.id;
        EXPECT_EQ (processor.parameters.getRawParameterValue (row.id)->load(), row.defaultValue) << row.id;
    }
}

TEST_F (ParameterFixture, ValueTexts)
{
    struct Row { const char* id; float value; const char* text; };
    const Row rows[] {
        { "masterTune", -1.0f, "-24.0 st" },  { "masterTune", 0.5f, "12.0 st" },     { "masterTune", 1.0f, "24.0 st" },
        { "masterTune", -0.001f, "-0.0 st" }, { "masterTune", -0.002f, "-0.0 st" },  { "masterTune", -0.003f, "-0.1 st" },
        { "pulseWidth", 0.05f, "5%" },        { "pulseWidth", 0.341f, "34.1%" },     { "release", 1.0f, "100%" },
        { "filterCutoff", 0.0f, "20 Hz" },    { "filterCutoff", 0.1f, "39.487 Hz" }, { "filterCutoff", 0.5f, "600 Hz" },
        { "filterCutoff", 0.576f, "1.0 kHz" }, { "filterCutoff", 1.0f, "18.0 kHz" },
        { "lfoRate", 0.0f, "0.10 Hz" },       { "lfoRate", 0.25f, "0.95 Hz" },       { "lfoRate", 0.5f, "8.9 Hz" },
        { "lfoRate", 1.0f, "800.0 Hz" },
    };
    for (const auto& row : rows)
        EXPECT_EQ (textAt (row.id, row.value), row.text) << row.id << " at " << row.value;
}

// Straight from the plain value, without the host's normalising round trip.
TEST (ParameterText, CutoffJustBelowOneKilohertzKeepsHertz)
{
    EXPECT_EQ (ParameterText::cutoff (0.575f), "999.354 Hz");
    EXPECT_EQ (ParameterText::cutoff (0.5751f).getLastCharacters (3), "kHz");
}

TEST_F (ParameterFixture, HostEndsOfPulseWidthStayInsideItsRange)
{
    auto& p = parameter ("pulseWidth");
    p.setValueNotifyingHost (0.0f);
    EXPECT_EQ (processor.parameters.getRawParameterValue ("pulseWidth")->load(), 0.05f);
    EXPECT_EQ (p.getCurrentValueAsText(), "5%");
    p.setValueNotifyingHost (1.0f);
    EXPECT_EQ (processor.parameters.getRawParameterValue ("pulseWidth")->load(), 0.95f);
    EXPECT_EQ (p.getCurrentValueAsText(), "95%");
}

TEST_F (ParameterFixture, TypedTextWithItsUnitReadsBackAsTheValueItNames)
{
    struct Row { const char* id; const char* text; float expected; };
    const Row rows[] {
        { "masterTune", "12.0 st", 0.5f },    { "masterTune", "-24 st", -1.0f },  { "pulseWidth", "50%", 0.5f },
        { "resonance", "34.1 %", 0.341f },    { "filterCutoff", "600 Hz", 0.5f }, { "filterCutoff", "4.6 kHz", 0.799f },
        { "filterCutoff", "18.0 kHz", 1.0f }, { "lfoRate", "0.25 hz", 0.102f },      { "lfoRate", "800.0 Hz", 1.0f },
        // A bare number is the plain value, limited to the range.
        { "masterTune", "0.5", 0.5f },        { "resonance", "7", 1.0f },         { "pulseWidth", "-2", 0.05f },
        { "filterCutoff", "0.25", 0.25f },
    };
    for (const auto& row : rows)
        EXPECT_NEAR (valueForText (row.id, row.text), row.expected, 1.0e-6f) << row.id << " \"" << row.text << "\"";
}

TEST_F (ParameterFixture, EveryShownTextReadsBackToTheSameText)
{
    for (const char* id : { "masterTune", "pulseWidth", "filterCutoff", "resonance", "lfoRate", "glitchAmount", "release" })
    {
        auto& p = parameter (id);
        const auto& range = p.getNormalisableRange();
        const int steps = juce::roundToInt ((range.end - range.start) / range.interval);
        for (int step = 0; step <= steps; ++step)
        {
            const float v = range.start + (float) step * range.interval;
            const auto text = textAt (id, v);
            p.setValueNotifyingHost (p.getValueForText (text));
            // Where the display changes unit or decimals the named value sits on
            // the edge: "1.0 kHz" names 1000 Hz, whose nearest step shows
            // 999.354 Hz, "1.0 Hz" comes back as "1.00 Hz", and "-0.0 st"
            // names zero, which shows without its sign.
            if (text == "1.0 kHz" || text == "1.0 Hz" || text == "-0.0 st")
                continue;
            ASSERT_EQ (p.getCurrentValueAsText(), text) << id << " at " << v;
        }
    }
}

namespace
{
    // A locale as a host in much of Europe might install: decimal comma, and
    // digits grouped with points.
    struct DecimalCommaNumbers : std::numpunct<char>
    {
        char do_decimal_point() const override { return ','; }
        char do_thousands_sep() const override { return '.'; }
        std::string do_grouping() const override { return "\1"; }
    };

    struct ScopedGlobalLocale
    {
        explicit ScopedGlobalLocale (const std::locale& locale) : previous (std::locale::global (locale)) {}
        ~ScopedGlobalLocale() { std::locale::global (previous); }
        std::locale previous;
    };
}

TEST_F (ParameterFixture, TextsIgnoreTheHostsLocaleAndStillReadBack)
{
    const ScopedGlobalLocale decimalComma (std::locale (std::locale::classic(), new DecimalCommaNumbers));

    struct Row { const char* id; float value; const char* text; };
    const Row rows[] { { "masterTune", 0.5f, "12.0 st" },     { "pulseWidth", 0.341f, "34.1%" },
                       { "filterCutoff", 0.1f, "39.487 Hz" }, { "filterCutoff", 1.0f, "18.0 kHz" },
                       { "lfoRate", 0.25f, "0.95 Hz" },       { "release", 1.0f, "100%" } };
    for (const auto& row : rows)
    {
        EXPECT_EQ (textAt (row.id, row.value), row.text) << row.id;
        EXPECT_EQ (textAt (row.id, valueForText (row.id, row.text)), row.text) << row.id;
    }
}

TEST_F (ParameterFixture, SwitchesUseOnOffTexts)
{
    auto& wave = parameter ("waveSelect");
    EXPECT_EQ (wave.getText (1.0f, 0), "On");
    EXPECT_EQ (wave.getText (0.0f, 0), "Off");
    EXPECT_EQ (wave.getValueForText ("on"), 1.0f);
    EXPECT_EQ (wave.getValueForText ("false"), 0.0f);
}
