/*
 * Pins down what hosts and players meet at the parameters: their order and identifiers, ranges and
 * defaults, the text shown for a value and the value read from typed text. Most tests send a plain
 * value or a text through a processor's own parameters, as a host would, and compare what comes
 * back; a few call the text functions or the parameter table directly. The last test ties the
 * texts to the sound, comparing the frequency a text names with the ladder's coefficient and with
 * an LFO rate measured from rendered audio.
 */
#include "EngineTestRig.h"
#include "Engine/LadderFilter.h"
#include "Processor/PluginProcessor.h"
#include "Parameters/ParameterText.h"

#include <gtest/gtest.h>

#include <locale>

namespace
{
    // GoogleTest builds a new fixture for each test, so a test starts with its own processor at
    // the default values and can change parameters without disturbing the others.
    struct ParameterFixture : ::testing::Test
    {
        CrumbotronAudioProcessor processor;

        // The ID must exist: an unknown one gives a null pointer, which is dereferenced here.
        juce::RangedAudioParameter& parameter (const char* id) { return *processor.parameters.getParameter (id); }

        juce::String textAt (const char* id, float plainValue)
        {
            auto& p = parameter (id);
            // The plain value is first snapped to the parameter's range and step, so a value
            // between two steps gives the text of the nearer one. The length 0 asks for the text
            // unshortened.
            return p.getText (p.convertTo0to1 (plainValue), 0);
        }

        // What the host stores when it sends the text the user typed.
        float valueForText (const char* id, const juce::String& text)
        {
            auto& p = parameter (id);
            p.setValueNotifyingHost (p.getValueForText (text));
            // The raw value is in the parameter's own units, not 0 to 1, and is read after the
            // range has snapped it. The typed text thus passes through the whole route: text to
            // normalised value to stored plain value.
            return processor.parameters.getRawParameterValue (id)->load();
        }
    };
}

TEST_F (ParameterFixture, HostSeesTheParametersInFixedOrderWithNames)
{
    const std::vector<std::pair<juce::String, juce::String>> expected {
        { "masterTune", "Master Tune" }, { "pulseWidth", "Pulse Width" }, { "filterCutoff", "Filter Cutoff" },
        { "resonance", "Resonance" },    { "lfoRate", "LFO Rate" },        { "glitchAmount", "Glitch Amount" },
        { "release", "Release" },        { "waveSelect", "Wave Select" },  { "chaosMode", "Chaos Mode" },
        { "noteMemory", "Note Memory" }, { "legato", "Legato" },           { "glide", "Glide" },
        { "glideTime", "Glide Time" },   { "glideMode", "Glide Mode" },    { "bendRange", "Bend Range" },
        { "pressureTarget", "Pressure To" }, { "pressureAmount", "Pressure Amount" }, { "mpe", "MPE" },
        { "lfoSync", "LFO Sync" },       { "lfoNote", "LFO Note Value" },
    };
    const auto& all = processor.getParameters();
    // The loop below indexes the expected list by host position, so a differing count has to stop
    // the test here.
    ASSERT_EQ (all.size(), (int) expected.size());
    for (int i = 0; i < all.size(); ++i)
    {
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (all[i]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getParameterID(), expected[(size_t) i].first) << "index " << i;
        EXPECT_EQ (p->getName (64), expected[(size_t) i].second) << "index " << i;
        // The texts carry their own unit, such as "12.0 st", so the label stays empty; a host that
        // puts the label after the text would otherwise show the unit twice.
        EXPECT_EQ (p->getLabel(), juce::String());
    }
}

namespace
{
    // What hosts keep of each parameter as released: the ID in every state
    // and preset, the CLAP id and the LV2 port index in sessions and
    // automation, the port's symbol in LV2 presets and states. None of them
    // may ever change, and a parameter added later comes after these.
    struct ReleasedParameter
    {
        const char* id;
        uint32_t clapId;
        uint32_t lv2Port;
        const char* lv2Symbol;
    };

    // These numbers are written out by hand and not taken from the parameter table, so that a
    // change there shows up as a difference here. In these rows the port is the CLAP id plus 7.
    const ReleasedParameter releasedParameters[] {
        { "masterTune",   0,  7, "masterTune" },
        { "pulseWidth",   1,  8, "pulseWidth" },
        { "filterCutoff", 2,  9, "filterCutoff" },
        { "resonance",    3, 10, "resonance" },
        { "lfoRate",      4, 11, "lfoRate" },
        { "glitchAmount", 5, 12, "glitchAmount" },
        { "release",      6, 13, "release" },
        { "waveSelect",   7, 14, "waveSelect" },
        { "chaosMode",    8, 15, "chaosMode" },
    };
}

TEST (ReleasedParameters, KeepTheirIdsClapIdsAndLv2Ports)
{
    for (const auto& released : releasedParameters)
    {
        const auto row = parameterIndexOf (released.id);
        ASSERT_TRUE (row.has_value()) << released.id << " is gone";
        const auto& spec = parameterSpecs[*row];
        EXPECT_EQ (spec.clapId, released.clapId) << released.id;
        EXPECT_EQ (spec.lv2Port, released.lv2Port) << released.id;
        EXPECT_STREQ (spec.id, released.lv2Symbol) << released.id << ": the Turtle names each port by its parameter's ID";
        // The lookups by number must lead back to the row the text ID found. Comparing the row,
        // and not just the number, also shows when a number leads to some other parameter.
        EXPECT_EQ (parameterWithClapId (released.clapId), row) << released.id;
        EXPECT_EQ (parameterAtLv2Port (released.lv2Port), row) << released.id;
    }
}

// The host order is the place in the table: a VST3 host lists the parameters
// in it, and a row inserted among the released ones would move them.
TEST_F (ParameterFixture, TheReleasedParametersAreTheFirstRowsInTheirOrder)
{
    const auto& hostOrder = processor.getParameters();
    // The table may be longer than the released list, since later parameters follow it, but it
    // must not be shorter, or the loop would read past its end. The next check does the same for
    // the host's list.
    ASSERT_GE (parameterSpecs.size(), std::size (releasedParameters));
    ASSERT_EQ ((size_t) hostOrder.size(), parameterSpecs.size());
    for (size_t i = 0; i < std::size (releasedParameters); ++i)
    {
        EXPECT_STREQ (parameterSpecs[i].id, releasedParameters[i].id) << "row " << i;
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (hostOrder[(int) i]);
        ASSERT_NE (parameter, nullptr);
        EXPECT_EQ (parameter->getParameterID(), juce::String (releasedParameters[i].id)) << "host order " << i;
    }
}

TEST_F (ParameterFixture, NewInstanceShowsDefaultTexts)
{
    const std::vector<juce::String> expected { "0.0 st", "50%", "6.37 kHz", "0%", "0.200 Hz", "0%", "50%", "Off", "Off",
                                               "Off", "Off", "Off", "101 ms", "Joined", "2 st", "Off", "50%", "Off",
                                               "Off", "1/4" };
    ASSERT_EQ ((size_t) processor.getParameters().size(), expected.size());
    const auto& all = processor.getParameters();
    // The default is read as the normalised value the parameter holds, so this covers the default
    // and its text together. The filter's 0.8, for example, gives 100 Hz times 180 to the power
    // 0.8, about 6371 Hz, shown as "6.37 kHz".
    for (int i = 0; i < all.size(); ++i)
        EXPECT_EQ (all[i]->getText (all[i]->getValue(), 0), expected[(size_t) i]) << "index " << i;
}

TEST_F (ParameterFixture, RangesDefaultsAndSteps)
{
    // A stepped parameter takes whole values, and says so to the VST3 wrapper.
    struct Row { const char* id; float minimum, maximum, defaultValue, step = 0.001f; };
    // Rows that leave out the step get 0.001 from the struct; those with step 1 are the
    // whole-number parameters and lists, where the maximum is the last index, such as 3 for the
    // four choices of noteMemory.
    const Row rows[] { { "masterTune", -1.0f, 1.0f, 0.0f }, { "pulseWidth", 0.05f, 0.95f, 0.5f },
                       { "filterCutoff", 0.0f, 1.0f, 0.8f }, { "resonance", 0.0f, 1.0f, 0.0f },
                       { "lfoRate", 0.0f, 1.0f, 0.1f },      { "glitchAmount", 0.0f, 1.0f, 0.0f },
                       { "release", 0.0f, 1.0f, 0.5f },      { "glideTime", 0.0f, 1.0f, 0.37f },
                       { "pressureAmount", 0.0f, 1.0f, 0.5f },
                       { "noteMemory", 0.0f, 3.0f, 0.0f, 1.0f }, { "glideMode", 0.0f, 1.0f, 1.0f, 1.0f },
                       { "bendRange", 1.0f, 24.0f, 2.0f, 1.0f }, { "pressureTarget", 0.0f, 3.0f, 0.0f, 1.0f },
                       { "lfoNote", 0.0f, 16.0f, 8.0f, 1.0f } };
    for (const auto& row : rows)
    {
        auto& p = parameter (row.id);
        const auto& range = p.getNormalisableRange();
        EXPECT_EQ (range.start, row.minimum) << row.id;
        EXPECT_EQ (range.end, row.maximum) << row.id;
        EXPECT_EQ (range.interval, row.step) << row.id;
        EXPECT_EQ (p.isDiscrete(), row.step == 1.0f) << row.id;
        // A skew of 1 keeps the host's 0 to 1 linear over the range. The curves from knob to hertz
        // or milliseconds therefore lie outside the range, and adding a skew here would move the
        // value a host position stands for.
        EXPECT_EQ (range.skew, 1.0f) << row.id;
        EXPECT_EQ (processor.parameters.getRawParameterValue (row.id)->load(), row.defaultValue) << row.id;
    }
}

TEST_F (ParameterFixture, ValueTexts)
{
    struct Row { const char* id; float value; const char* text; };
    // The rows sit on either side of the points where a text changes form. One step of masterTune
    // is 0.024 st, so -0.002 is -0.048 st and shows "-0.0 st" with its sign kept, while -0.003 is
    // -0.072 st and shows "-0.1 st". The glide rows fit 2000 ms times the cube of the value: 0.029
    // gives 0.049 ms and shows "Off", 0.03 gives 0.054 ms and shows "0.1 ms".
    const Row rows[] {
        { "masterTune", -1.0f, "-24.0 st" },  { "masterTune", 0.5f, "12.0 st" },     { "masterTune", 1.0f, "24.0 st" },
        { "masterTune", -0.001f, "-0.0 st" }, { "masterTune", -0.002f, "-0.0 st" },  { "masterTune", -0.003f, "-0.1 st" },
        { "pulseWidth", 0.05f, "5%" },        { "pulseWidth", 0.341f, "34.1%" },     { "release", 1.0f, "100%" },
        // Frequencies in three figures, whatever the decade.
        { "filterCutoff", 0.0f, "100 Hz" },    { "filterCutoff", 0.1f, "168 Hz" },    { "filterCutoff", 0.4f, "798 Hz" },
        { "filterCutoff", 0.443f, "998 Hz" },  { "filterCutoff", 0.444f, "1.00 kHz" }, { "filterCutoff", 0.5f, "1.34 kHz" },
        { "filterCutoff", 0.8f, "6.37 kHz" },  { "filterCutoff", 0.886f, "9.96 kHz" }, { "filterCutoff", 0.887f, "10.0 kHz" },
        { "filterCutoff", 1.0f, "18.0 kHz" },
        { "lfoRate", 0.0f, "0.100 Hz" },      { "lfoRate", 0.1f, "0.200 Hz" },       { "lfoRate", 0.25f, "0.562 Hz" },
        { "lfoRate", 0.333f, "0.998 Hz" },    { "lfoRate", 0.334f, "1.00 Hz" },      { "lfoRate", 0.5f, "3.16 Hz" },
        { "lfoRate", 0.666f, "9.95 Hz" },     { "lfoRate", 0.667f, "10.0 Hz" },      { "lfoRate", 1.0f, "100 Hz" },
        // The glide: none below a twentieth of a millisecond, tenths below 10 ms, seconds from one.
        { "glideTime", 0.0f, "Off" },         { "glideTime", 0.029f, "Off" },        { "glideTime", 0.03f, "0.1 ms" },
        { "glideTime", 0.18f, "12 ms" },      { "glideTime", 0.1f, "2.0 ms" },       { "glideTime", 0.5f, "250 ms" },
        { "glideTime", 0.794f, "1.00 s" },    { "glideTime", 0.843f, "1.20 s" },     { "glideTime", 1.0f, "2.00 s" },
        { "bendRange", 1.0f, "1 st" },        { "bendRange", 24.0f, "24 st" },
        { "noteMemory", 0.0f, "Off" },        { "noteMemory", 1.0f, "Last" },        { "noteMemory", 2.0f, "Lowest" },
        { "noteMemory", 3.0f, "Highest" },    { "glideMode", 0.0f, "Always" },       { "pressureTarget", 3.0f, "Both" },
        { "pressureTarget", 2.0f, "Cutoff" }, { "pressureTarget", 1.0f, "Vibrato" },
        { "lfoNote", 0.0f, "8 bars" },        { "lfoNote", 2.0f, "2 bars" },         { "lfoNote", 3.0f, "1 bar" },
        { "lfoNote", 4.0f, "1/2 D" },         { "lfoNote", 9.0f, "1/4 T" },          { "lfoNote", 12.0f, "1/8 T" },
        { "lfoNote", 13.0f, "1/16 D" },       { "lfoNote", 16.0f, "1/32" },
    };
    for (const auto& row : rows)
        EXPECT_EQ (textAt (row.id, row.value), row.text) << row.id << " at " << row.value;
}

// Straight from the plain value, without the host's normalising round trip:
// where rounding to three figures carries into the next decade or unit.
TEST (ParameterText, FrequenciesKeepThreeFiguresWhereRoundingCarries)
{
    struct Row { ParameterSpec::Text kind; float value; const char* text; };
    // The values lie between the parameters' steps of 0.001, so they can't be reached through the
    // host's route. A cutoff of 0.4434 is about 999.97 Hz: it is still below 1000, but three
    // figures round it up to 1000, so the text has to change to "1.00 kHz" and not read "1000 Hz".
    // At 0.4433, about 999.5 Hz, it stays "999 Hz".
    const Row rows[] {
        { ParameterSpec::Text::cutoff, 0.4433f, "999 Hz" },    { ParameterSpec::Text::cutoff, 0.4434f, "1.00 kHz" },
        { ParameterSpec::Text::cutoff, 0.8867f, "9.99 kHz" },  { ParameterSpec::Text::cutoff, 0.8868f, "10.0 kHz" },
        { ParameterSpec::Text::lfoRate, 0.3332f, "0.999 Hz" }, { ParameterSpec::Text::lfoRate, 0.3333f, "1.00 Hz" },
        { ParameterSpec::Text::lfoRate, 0.6665f, "9.99 Hz" },  { ParameterSpec::Text::lfoRate, 0.6666f, "10.0 Hz" },
    };
    for (const auto& row : rows)
    {
        const auto text = row.kind == ParameterSpec::Text::cutoff ? ParameterText::cutoff (row.value) : ParameterText::lfoRate (row.value);
        EXPECT_EQ (text, row.text) << row.value;
    }
}

TEST_F (ParameterFixture, HostEndsOfPulseWidthStayInsideItsRange)
{
    auto& p = parameter ("pulseWidth");
    // The host speaks in 0 to 1, so its 0 means the range's start of 0.05, not a pulse width of
    // zero, and its 1 means 0.95.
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
    // The expected values are snapped to steps of 0.001. 4.6 kHz is ln 46 / ln 180 = 0.7373 of the
    // way up the cutoff's range and is stored as 0.737. A bare "0.25" for the cutoff means a
    // quarter of a hertz, not the knob position 0.25, so it ends at the bottom.
    const Row rows[] {
        { "masterTune", "12.0 st", 0.5f },    { "masterTune", "-24 st", -1.0f },   { "pulseWidth", "50%", 0.5f },
        { "resonance", "34.1 %", 0.341f },    { "filterCutoff", "1341.64 Hz", 0.5f }, { "filterCutoff", "4.6 kHz", 0.737f },
        { "filterCutoff", "18.0 kHz", 1.0f }, { "lfoRate", "0.25 hz", 0.133f },    { "lfoRate", "100.0 Hz", 1.0f },
        // A bare number is in the unit shown, limited to the range.
        { "masterTune", "12", 0.5f },         { "resonance", "7", 0.07f },        { "pulseWidth", "-2", 0.05f },
        { "filterCutoff", "1341.64", 0.5f },  { "filterCutoff", "0.25", 0.0f },   { "lfoRate", "100", 1.0f },
    };
    for (const auto& row : rows)
        EXPECT_NEAR (valueForText (row.id, row.text), row.expected, 1.0e-6f) << row.id << " \"" << row.text << "\"";
}

TEST_F (ParameterFixture, EveryShownTextReadsBackToTheSameText)
{
    for (const auto& spec : parameterSpecs)
    {
        auto& p = parameter (spec.id);
        const auto& range = p.getNormalisableRange();
        // The quotient of floats may fall just short of a whole number, and rounding keeps the
        // last step in. pulseWidth has 0.9 / 0.001 = 900 steps, hence 901 values.
        const int steps = juce::roundToInt ((range.end - range.start) / range.interval);
        for (int step = 0; step <= steps; ++step)
        {
            // Multiplying from the start, instead of adding the interval again and again, keeps
            // rounding errors from piling up over as many as 2000 steps.
            const float v = range.start + (float) step * range.interval;
            const auto text = textAt (spec.id, v);
            p.setValueNotifyingHost (p.getValueForText (text));
            // Texts are compared and not values, because neighbouring values can share a text:
            // masterTune at -0.001 and at -0.002 both show "-0.0 st", and reading that back can
            // give just one value for both.
            ASSERT_EQ (p.getCurrentValueAsText(), text) << spec.id << " at " << v;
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
        // The character's value is the group size, so digits are grouped one by one. Even a
        // two-digit number is changed by this locale: a stream would write 12 as "1.2", where
        // groups of three would leave short numbers untouched and hide a mistake.
        std::string do_grouping() const override { return "\1"; }
    };

    struct ScopedGlobalLocale
    {
        // Setting the global locale hands back the one it replaces, which is kept for the
        // destructor. The old locale thus returns when the scope ends, also when an assertion
        // leaves the test early, and later tests are not affected.
        explicit ScopedGlobalLocale (const std::locale& locale) : previous (std::locale::global (locale)) {}
        ~ScopedGlobalLocale() { std::locale::global (previous); }
        std::locale previous;
    };
}

TEST_F (ParameterFixture, TextsIgnoreTheHostsLocaleAndStillReadBack)
{
    // It must be in place before the first text is made, as a stream takes the global locale when
    // it is constructed. The locale owns the facet and deletes it with its last copy, so the plain
    // new needs no delete.
    const ScopedGlobalLocale decimalComma (std::locale (std::locale::classic(), new DecimalCommaNumbers));

    struct Row { const char* id; float value; const char* text; };
    const Row rows[] { { "masterTune", 0.5f, "12.0 st" },  { "pulseWidth", 0.341f, "34.1%" },
                       { "filterCutoff", 0.1f, "168 Hz" }, { "filterCutoff", 0.8f, "6.37 kHz" },
                       { "lfoRate", 0.25f, "0.562 Hz" },   { "release", 1.0f, "100%" } };
    for (const auto& row : rows)
    {
        EXPECT_EQ (textAt (row.id, row.value), row.text) << row.id;
        // The text is also read under the foreign locale and shown again; a reader that took the
        // point for a digit separator would return another value.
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

namespace
{
    // Somewhere in the middle of each range, or on for a switch, so a text
    // read as either end or as the default would show.
    float startingPoint (const ParameterSpec& spec)
    {
        // The parameter then snaps the result to its step: bendRange gets 1 + 0.37 * 23 = 9.51 and
        // holds 10.
        return spec.isSwitch() ? 1.0f : spec.minimum + 0.37f * (spec.maximum - spec.minimum);
    }
}

// What a player types into a host's box or the editor's: a bare number is in
// the unit shown, "k" is a thousand, a comma may be the decimal mark, units
// and spaces are optional and any case; text that names no value leaves the
// parameter where it was (nullptr).
TEST_F (ParameterFixture, TypedTextsSetTheValueThatShowsThemOrChangeNothing)
{
    struct Row { const char* id; const char* typed; const char* shown; };
    // The shown text can differ from the typed one, because the value is snapped before it is
    // shown: "+250" for the cutoff lies at 0.1764, is stored as 0.176 and reads "249 Hz". Numbers
    // beyond the range stop at its end, while a unit that belongs to another kind of parameter
    // refuses the whole text. For the list noteMemory a bare number is the index, so "1" is "Last"
    // and "7" stops at "Highest".
    const Row rows[] {
        { "filterCutoff", "1000", "1.00 kHz" },     { "filterCutoff", "6400", "6.40 kHz" },   { "filterCutoff", "6.4k", "6.40 kHz" },
        { "filterCutoff", "6,4 kHz", "6.40 kHz" },  { "filterCutoff", "6.4 KHZ", "6.40 kHz" }, { "filterCutoff", "6400hz", "6.40 kHz" },
        { "filterCutoff", " 798 Hz ", "798 Hz" },   { "filterCutoff", "1 000 Hz", "1.00 kHz" }, { "filterCutoff", "1200 Hz", "1.20 kHz" },
        { "filterCutoff", "18 k", "18.0 kHz" },     { "filterCutoff", "20000", "18.0 kHz" },  { "filterCutoff", "0", "100 Hz" },
        { "filterCutoff", "-5 Hz", "100 Hz" },      { "filterCutoff", "+250", "249 Hz" },
        { "filterCutoff", "abc", nullptr },         { "filterCutoff", "", nullptr },          { "filterCutoff", "   ", nullptr },
        { "filterCutoff", "Hz", nullptr },          { "filterCutoff", "k", nullptr },         { "filterCutoff", "12 st", nullptr },
        { "filterCutoff", "50%", nullptr },         { "filterCutoff", "6.4.1 kHz", nullptr }, { "filterCutoff", "6.4 kHzz", nullptr },
        { "filterCutoff", "--5", nullptr },         { "filterCutoff", "kHz 6.4", nullptr },   { "filterCutoff", "6.4 MHz", nullptr },
        { "resonance", "50", "50%" },               { "resonance", "50 %", "50%" },           { "resonance", "12,5%", "12.5%" },
        { "resonance", "150", "100%" },             { "resonance", "-3", "0%" },              { "resonance", "50 Hz", nullptr },
        { "resonance", "half", nullptr },
        { "release", "20", "20%" },                 { "glitchAmount", "33.3", "33.3%" },      { "release", "", nullptr },
        { "pulseWidth", "30", "30%" },              { "pulseWidth", "2", "5%" },              { "pulseWidth", "99", "95%" },
        { "masterTune", "12", "12.0 st" },          { "masterTune", "-7.5 st", "-7.5 st" },   { "masterTune", "+3", "3.0 st" },
        { "masterTune", "12 ST", "12.0 st" },       { "masterTune", "1,5", "1.5 st" },        { "masterTune", "30", "24.0 st" },
        { "masterTune", "7 semitones", "7.0 st" },  { "masterTune", "+0.5st", "0.5 st" },     { "masterTune", "12 Hz", nullptr },
        { "masterTune", "up", nullptr },
        { "lfoRate", "5", "4.99 Hz" },              { "lfoRate", "2.5", "2.50 Hz" },          { "lfoRate", "0.1", "0.100 Hz" },
        { "lfoRate", "1", "1.00 Hz" },              { "lfoRate", "10 hz", "10.0 Hz" },        { "lfoRate", "100 Hz", "100 Hz" },
        { "lfoRate", "1k", "100 Hz" },              { "lfoRate", "0,5", "0.500 Hz" },         { "lfoRate", "abc", nullptr },
        { "lfoRate", "", nullptr },                 { "lfoRate", "fast", nullptr },
        { "waveSelect", "off", "Off" },             { "waveSelect", "on", "On" },             { "waveSelect", "0", "Off" },
        { "waveSelect", "1", "On" },                { "waveSelect", "False", "Off" },         { "waveSelect", " TRUE ", "On" },
        { "chaosMode", "OFF", "Off" },              { "chaosMode", "maybe", nullptr },        { "chaosMode", "", nullptr },
        { "chaosMode", "0 Hz", nullptr },
        { "noteMemory", "lowest", "Lowest" },       { "noteMemory", " HIGHEST ", "Highest" }, { "noteMemory", "1", "Last" },
        { "noteMemory", "7", "Highest" },           { "noteMemory", "first", nullptr },       { "noteMemory", "2 st", nullptr },
        { "glideMode", "always", "Always" },        { "pressureTarget", "cut off", "Cutoff" }, { "pressureTarget", "both", "Both" },
        { "glideTime", "12 ms", "12 ms" },          { "glideTime", "12", "12 ms" },           { "glideTime", "1.2 s", "1.20 s" },
        { "glideTime", "off", "Off" },              { "glideTime", "0", "Off" },              { "glideTime", "5 s", "2.00 s" },
        { "glideTime", "250ms", "250 ms" },         { "glideTime", "12 Hz", nullptr },
        { "bendRange", "12", "12 st" },             { "bendRange", "7 semitones", "7 st" },   { "bendRange", "48", "24 st" },
        { "bendRange", "0", "1 st" },               { "bendRange", "2.6", "3 st" },           { "bendRange", "2%", nullptr },
        { "lfoNote", "1/4", "1/4" },                { "lfoNote", "1/8 t", "1/8 T" },          { "lfoNote", " 1/16 D ", "1/16 D" },
        { "lfoNote", "2 BARS", "2 bars" },          { "lfoNote", "1/3", nullptr },            { "lfoNote", "1/4 X", nullptr },
        { "lfoSync", "on", "On" },
    };
    for (const auto& row : rows)
    {
        const auto& spec = parameterSpecs[*parameterIndexOf (row.id)];
        auto& p = parameter (row.id);
        // Setting the start again for each row keeps the rows independent: without it, a refused
        // text would be judged against whatever the row before had left.
        p.setValueNotifyingHost (p.convertTo0to1 (startingPoint (spec)));
        // This is read back after snapping, so it is the text the parameter really shows, and a
        // refused row is compared with it.
        const auto before = p.getCurrentValueAsText();
        // getValueForText returns a plain float and has no way to say no, so for a text without a
        // value it has to return the present one; setting that changes nothing.
        p.setValueNotifyingHost (p.getValueForText (row.typed));
        EXPECT_EQ (p.getCurrentValueAsText(), row.shown != nullptr ? juce::String (row.shown) : before)
            << row.id << " typed \"" << row.typed << "\"";
    }
}

// Every format reads typed text through ParameterText; only the way it
// refuses differs (JUCE's VST3 wrapper cannot refuse).
TEST (ParameterText, TextThatNamesNoValueIsRefusedForEveryParameter)
{
    // The texts cover different reasons to refuse: nothing typed, an unknown word, a point or sign
    // without digits, more than one decimal mark, and a good number followed by an unknown unit.
    // They hold for switches and lists as well as for numbers.
    for (const auto& spec : parameterSpecs)
        for (const char* typed : { "", "abc", ".", "-", "1,2,3", "5 apples" })
            EXPECT_FALSE (ParameterText::valueOf (spec, typed).has_value()) << spec.id << " \"" << typed << "\"";
}

namespace
{
    // The frequency a text names, and how far from it the text would still read the same.
    struct NamedFrequency
    {
        double hz, tolerance;
    };

    NamedFrequency frequencyNamedBy (const juce::String& text)
    {
        const auto number = text.upToFirstOccurrenceOf (" ", false, false);
        const double scale = text.endsWith (" kHz") ? 1000.0 : 1.0;
        const int decimals = number.containsChar ('.') ? number.fromFirstOccurrenceOf (".", false, false).length() : 0;
        const double hz = number.getDoubleValue() * scale;
        // Half of the last shown digit, in hertz: "6.37 kHz" has two decimals, so it stands for
        // 6370 Hz give or take 0.5 * 0.01 * 1000 = 5 Hz. The second term is a floor for texts with
        // many figures; with three figures the half digit is larger.
        return { hz, std::max (0.5 * std::pow (10.0, -decimals) * scale, 1.0e-5 * hz) };
    }

    // The cutoff the ladder is set to, from its own coefficient, at a rate
    // where neither of the coefficient's limits acts.
    double cutoffHzPlayed (float value)
    {
        constexpr double rate = 192000.0, pi = 3.141592653589793;
        // This turns g = pi * cutoff / rate around. With that relation 18 kHz at this rate is a g
        // of about 0.295.
        return LadderFilter::coefficientsFor (value, 0.0f, rate).g * rate / pi;
    }

    // The LFO's rate as heard: a full mod wheel makes its vibrato more than a
    // semitone deep, far above the drift, and the pitch of each cycle of a
    // high note follows it. Its upward passes through the middle are timed.
    // The pulse's edges fall on whole samples, so each cycle's own pitch is
    // only as fine as one sample in a period: at this rate about 0.1 semitone.
    double lfoHzHeard (float value, double seconds)
    {
        using namespace enginetest;
        constexpr double rate = 192000.0;
        EngineRig rig (rate, 3);
        rig.engine.params.filterCutoff = 1.0f;
        rig.engine.params.lfoRate = value;
        // Note 93 is 1760 Hz in standard tuning, about 109 samples a cycle at this rate. Even at
        // the LFO's 100 Hz that leaves some 17 pitch readings in each LFO cycle, enough to follow
        // it; a much lower note would not.
        rig.now (noteOn (93)).now (controllerValue (1, 127));
        const auto y = rig.renderSeconds (seconds);

        std::vector<std::pair<double, double>> pitchTrack;   // seconds, semitones
        // Crossing times are zero or more, so -1 means none found yet. The first crossing yields
        // no reading, since a period needs two.
        double lastCrossing = -1.0;
        for (size_t i = 1; i < y.size(); ++i)
        {
            // A sample of exactly zero counts as below, so a crossing that lands on it is found
            // once. It also makes the difference in the next division greater than zero.
            if (! (y[i - 1] <= 0.0f && y[i] > 0.0f))
                continue;
            // The crossing is placed between the two samples by a straight line: from -0.2 to 0.6
            // it lies 0.2 / 0.8 = 0.25 of a sample after the first.
            const double at = (double) (i - 1) + (double) -y[i - 1] / (double) (y[i] - y[i - 1]);
            // A reading belongs to the whole cycle, so it is dated at the cycle's middle. The
            // semitones count from 1 Hz, which does no harm because the mean is subtracted later.
            if (lastCrossing >= 0.0)
                pitchTrack.emplace_back (0.5 * (at + lastCrossing) / rate, 12.0 * std::log2 (rate / (at - lastCrossing)));
            lastCrossing = at;
        }

        // The mean stands for the pitch without vibrato. With no readings the loop doesn't run, so
        // nothing is divided by zero.
        double mean = 0.0;
        for (const auto& point : pitchTrack)
            mean += point.second / (double) pitchTrack.size();

        std::vector<double> upwardPasses;
        bool below = false;
        for (size_t i = 1; i < pitchTrack.size(); ++i)
        {
            const double deviation = pitchTrack[i].second - mean;
            // A pass counts once the pitch has been more than 0.3 semitone below the mean since
            // the last one. Without this the one-sample jitter could cross the middle several
            // times in one swing: deviations of -0.6, -0.1, 0.1, -0.1, 0.1 make one pass, not two.
            below = below || deviation < -0.3;
            if (below && deviation >= 0.0 && pitchTrack[i - 1].second - mean < 0.0)
            {
                upwardPasses.push_back (pitchTrack[i].first);
                below = false;
            }
        }
        // One pass gives no period. The 0.0 returned then lies outside the caller's tolerance, so
        // a silent or unmodulated render fails the test.
        if (upwardPasses.size() < 2)
            return 0.0;
        // The passes bound one period fewer than their number: passes at 2, 12 and 22 seconds give
        // 2 / 20 = 0.1 Hz.
        return (double) (upwardPasses.size() - 1) / (upwardPasses.back() - upwardPasses.front());
    }
}

// The two frequency knobs' texts at their ends and their defaults, against
// what the ladder is set to and the LFO is heard to run at.
TEST (ParameterTextsFollowTheSound, FrequencyKnobsShowWhatTheEnginePlays)
{
    struct Row { const char* name; ParameterSpec::Text kind; float value; const char* text; double seconds; };
    // The last column is how long to render, and is unused for the cutoff, which is read from its
    // coefficient. The slow rates need long renders to hold two upward passes: at 0.1 Hz these are
    // 10 seconds apart, and 25 seconds hold two full cycles and a half.
    const Row rows[] {
        { "cutoff at the bottom", ParameterSpec::Text::cutoff, 0.0f, "100 Hz", 0.0 },
        { "cutoff by default", ParameterSpec::Text::cutoff, 0.8f, "6.37 kHz", 0.0 },
        { "cutoff at the top", ParameterSpec::Text::cutoff, 1.0f, "18.0 kHz", 0.0 },
        { "LFO at the bottom", ParameterSpec::Text::lfoRate, 0.0f, "0.100 Hz", 25.0 },
        { "LFO by default", ParameterSpec::Text::lfoRate, 0.1f, "0.200 Hz", 12.0 },
        { "LFO at the top", ParameterSpec::Text::lfoRate, 1.0f, "100 Hz", 1.0 },
    };
    for (const auto& row : rows)
    {
        const bool cutoff = row.kind == ParameterSpec::Text::cutoff;
        const auto text = cutoff ? ParameterText::cutoff (row.value) : ParameterText::lfoRate (row.value);
        EXPECT_EQ (text, row.text) << row.name;

        const auto named = frequencyNamedBy (text);
        const double played = cutoff ? cutoffHzPlayed (row.value) : lfoHzHeard (row.value, row.seconds);
        // What is heard is measured over a few hundred cycles at most.
        const double tolerance = cutoff ? named.tolerance : std::max (named.tolerance, 0.005 * named.hz);
        // For the LFO's default the text allows 0.0005 Hz and the measurement 0.5 percent of 0.2,
        // which is 0.001 Hz, so the wider one applies. The knob's 0.1 really gives 0.1995 Hz,
        // which uses up nearly all of the text's own allowance.
        EXPECT_NEAR (played, named.hz, tolerance) << row.name << " shows " << text;
    }
}
