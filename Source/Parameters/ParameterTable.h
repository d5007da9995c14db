#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

// The parameters the host sees, in host order. IDs are stored in every
// project and preset, so they never change.
namespace ParameterIDs
{
    inline constexpr const char* masterTune   = "masterTune";
    inline constexpr const char* pulseWidth   = "pulseWidth";
    inline constexpr const char* filterCutoff = "filterCutoff";
    inline constexpr const char* resonance    = "resonance";
    inline constexpr const char* lfoRate      = "lfoRate";
    inline constexpr const char* glitchAmount = "glitchAmount";
    inline constexpr const char* release      = "release";
    inline constexpr const char* waveSelect   = "waveSelect";
    inline constexpr const char* chaosMode    = "chaosMode";
}

// Where a parameter's control lies on the editor's 750 x 500 panel, in editor
// pixels, as plain numbers: the editor makes its rectangles from them.
struct PanelArea
{
    int x, y, width, height;
};

// Knobs and levers are centred on the bodies the panel picture shows.
constexpr PanelArea knobCentredOn (int x, int y)  { return { x - 17, y - 17, 35, 35 }; }
constexpr PanelArea leverCentredOn (int x, int y) { return { x - 6, y - 13, 13, 26 }; }

// Every fact of a parameter, in host order: what every shell publishes, what
// a state document may name, what the LV2 Turtle says of it, the MIDI
// controller it answers to out of the box and its control on the panel.
struct ParameterSpec
{
    enum class Text { semitones, percent, cutoff, lfoRate, onOff };

    // The unit of the plain value, as the LV2 port states it. The tune's plain
    // value is a fraction of two octaves either way (its text is the value
    // times 24 semitones); the percentages' are fractions of one, LV2's
    // coefficient. Cutoff and LFO rate are knob positions that map to
    // frequencies along a curve, which no unit states.
    enum class Unit { none, twoOctaves, coefficient };

    // After the General MIDI 2 sound controllers where one has the same
    // meaning; the rest take numbers GM2 leaves general purpose or undefined.
    struct Controller
    {
        int number;
        const char* meaning;   // what GM2 calls the number
    };

    struct Control
    {
        enum class Kind { knob, slider, lever };

        Kind kind;
        PanelArea area;
        const char* picture;   // the picture's file name without ".png"
    };

    const char* id;            // also the LV2 port's symbol
    const char* name;
    float minimum, maximum, defaultValue;
    Text text;
    Unit unit;
    const char* description;   // what hosts show when the pointer rests on the control
    Controller defaultController;
    Control control;

    // Hosts store these in sessions and automation: a parameter keeps its
    // own for good, whatever its place in the table.
    uint32_t clapId;
    uint32_t lv2Port;

    // How the editor's crumble throws the dice on it, as fractions of the
    // range: a new sound draws between low and high (a switch lands either
    // way), a nudge moves it by up to nudge either way (never a switch, which
    // cannot move a little), and either lands on the grid, in plain units (0
    // for the parameter's step).
    // A setting of how the instrument is played, not of its sound, is held.
    struct Dice
    {
        float low = 0.0f, high = 1.0f;
        float nudge = 0.1f;
        float grid = 0.0f;
        bool held = false;
    };
    Dice dice {};

    constexpr bool isSwitch() const { return text == Text::onOff; }
};

// Knob and slider values move in steps of this size; a value set or restored
// lands on the nearest step.
inline constexpr float parameterStep = 0.001f;

// Each row: ID and name; minimum, maximum and default; text and unit; the
// description; the default controller; the control; then its CLAP id and
// its LV2 port. A parameter added later goes at the end, with a CLAP id and
// an LV2 port of its own: the host order of the released ones never changes.
inline constexpr std::array<ParameterSpec, 9> parameterSpecs { {
    { ParameterIDs::masterTune, "Master Tune", -1.0f, 1.0f, 0.0f,
      ParameterSpec::Text::semitones, ParameterSpec::Unit::twoOctaves,
      "Tunes the whole instrument up or down by up to two octaves",
      { 94, "Celeste (Detune) Depth" },
      { ParameterSpec::Control::Kind::knob, knobCentredOn (299, 145), "knob_tune" },
      0, 7, { 0.25f, 0.75f, 1.0f / 48.0f, 1.0f / 24.0f } },
    { ParameterIDs::pulseWidth, "Pulse Width", 0.05f, 0.95f, 0.5f,
      ParameterSpec::Text::percent, ParameterSpec::Unit::coefficient,
      "The pulse wave's duty cycle: square in the middle, thinner towards either end",
      { 70, "Sound Variation" },
      { ParameterSpec::Control::Kind::knob, knobCentredOn (349, 145), "knob_pulsewidth" },
      1, 8 },
    { ParameterIDs::filterCutoff, "Filter Cutoff", 0.0f, 1.0f, 0.8f,
      ParameterSpec::Text::cutoff, ParameterSpec::Unit::none,
      "Where the saturating ladder low-pass filter starts to cut the highs",
      { 74, "Brightness" },
      { ParameterSpec::Control::Kind::knob, knobCentredOn (398, 145), "knob_cutoff" },
      2, 9, { 0.3f, 1.0f } },
    { ParameterIDs::resonance, "Resonance", 0.0f, 1.0f, 0.0f,
      ParameterSpec::Text::percent, ParameterSpec::Unit::coefficient,
      "How strongly the filter rings at its cutoff",
      { 71, "Timbre / Harmonic Intensity" },
      { ParameterSpec::Control::Kind::knob, knobCentredOn (447, 145), "knob_resonance" },
      3, 10, { 0.0f, 0.85f } },
    { ParameterIDs::lfoRate, "LFO Rate", 0.0f, 1.0f, 0.1f,
      ParameterSpec::Text::lfoRate, ParameterSpec::Unit::none,
      "How fast the LFO wobbles the pitch and sweeps the filter",
      { 76, "Vibrato Rate" },
      { ParameterSpec::Control::Kind::knob, knobCentredOn (497, 145), "knob_lforate" },
      4, 11 },
    { ParameterIDs::glitchAmount, "Glitch Amount", 0.0f, 1.0f, 0.0f,
      ParameterSpec::Text::percent, ParameterSpec::Unit::coefficient,
      "How much the glitch stage quantises, holds and bit-flips the sound",
      { 79, "Sound Controller 10, undefined" },
      { ParameterSpec::Control::Kind::knob, knobCentredOn (547, 145), "knob_glitch" },
      5, 12, { 0.0f, 0.6f } },
    { ParameterIDs::release, "Release", 0.0f, 1.0f, 0.5f,
      ParameterSpec::Text::percent, ParameterSpec::Unit::coefficient,
      "How long a note takes to die away once let go, from 0.05 to 2 seconds",
      { 72, "Release Time" },
      { ParameterSpec::Control::Kind::slider, { 538, 198, 84, 13 }, "knob_release" },
      6, 13 },
    { ParameterIDs::waveSelect, "Wave Select", 0.0f, 1.0f, 0.0f,
      ParameterSpec::Text::onOff, ParameterSpec::Unit::none,
      "Off plays the pulse wave, On plays white noise",
      { 80, "General Purpose 5 (on/off)" },
      { ParameterSpec::Control::Kind::lever, leverCentredOn (581, 146), "switch_wave_select" },
      7, 14 },
    { ParameterIDs::chaosMode, "Chaos Mode", 0.0f, 1.0f, 0.0f,
      ParameterSpec::Text::onOff, ParameterSpec::Unit::none,
      "Throws in random pitch jumps and gate stutters",
      { 81, "General Purpose 6 (on/off)" },
      { ParameterSpec::Control::Kind::lever, leverCentredOn (611, 146), "switch_chaos_mode" },
      8, 15 },
} };

namespace ParameterTableDetail
{
    constexpr bool sameId (const char* a, const char* b)
    {
        while (*a != 0 && *a == *b)
        {
            ++a;
            ++b;
        }
        return *a == *b;
    }

    // Reached only for an ID the table lacks, which stops compilation of
    // anything that asks for that ID's place as a constant.
    inline size_t noSuchParameter() { return parameterSpecs.size(); }

    template <typename Same>
    constexpr bool noTwoRows (Same same)
    {
        for (size_t i = 0; i < parameterSpecs.size(); ++i)
            for (size_t j = i + 1; j < parameterSpecs.size(); ++j)
                if (same (parameterSpecs[i], parameterSpecs[j]))
                    return false;
        return true;
    }
}

static_assert (ParameterTableDetail::noTwoRows ([] (const ParameterSpec& a, const ParameterSpec& b)
                                                { return ParameterTableDetail::sameId (a.id, b.id); }),
               "two parameters share an ID");
static_assert (ParameterTableDetail::noTwoRows ([] (const ParameterSpec& a, const ParameterSpec& b) { return a.clapId == b.clapId; }),
               "two parameters share a CLAP id");
static_assert (ParameterTableDetail::noTwoRows ([] (const ParameterSpec& a, const ParameterSpec& b) { return a.lv2Port == b.lv2Port; }),
               "two parameters share an LV2 port");
static_assert (ParameterTableDetail::noTwoRows ([] (const ParameterSpec& a, const ParameterSpec& b)
                                                { return a.defaultController.number == b.defaultController.number; }),
               "two parameters answer to the same controller out of the box");

// The parameter a host names by its CLAP id.
constexpr std::optional<size_t> parameterWithClapId (uint32_t clapId)
{
    for (size_t i = 0; i < parameterSpecs.size(); ++i)
        if (parameterSpecs[i].clapId == clapId)
            return i;
    return std::nullopt;
}

// The parameter behind an LV2 port, or nothing for the ports that are none.
constexpr std::optional<size_t> parameterAtLv2Port (uint32_t port)
{
    for (size_t i = 0; i < parameterSpecs.size(); ++i)
        if (parameterSpecs[i].lv2Port == port)
            return i;
    return std::nullopt;
}

// How many parameters the panel shows with a control of this kind.
constexpr size_t controlCount (ParameterSpec::Control::Kind kind)
{
    size_t count = 0;
    for (const auto& spec : parameterSpecs)
        count += spec.control.kind == kind ? 1 : 0;
    return count;
}

// The host-order place of the parameter an ID names, as a constant.
constexpr size_t parameterIndex (const char* id)
{
    for (size_t i = 0; i < parameterSpecs.size(); ++i)
        if (ParameterTableDetail::sameId (parameterSpecs[i].id, id))
            return i;
    return ParameterTableDetail::noSuchParameter();
}

// Each parameter's place in host order, for code that names them one by one.
namespace ParameterIndex
{
    inline constexpr size_t masterTune   = parameterIndex (ParameterIDs::masterTune);
    inline constexpr size_t pulseWidth   = parameterIndex (ParameterIDs::pulseWidth);
    inline constexpr size_t filterCutoff = parameterIndex (ParameterIDs::filterCutoff);
    inline constexpr size_t resonance    = parameterIndex (ParameterIDs::resonance);
    inline constexpr size_t lfoRate      = parameterIndex (ParameterIDs::lfoRate);
    inline constexpr size_t glitchAmount = parameterIndex (ParameterIDs::glitchAmount);
    inline constexpr size_t release      = parameterIndex (ParameterIDs::release);
    inline constexpr size_t waveSelect   = parameterIndex (ParameterIDs::waveSelect);
    inline constexpr size_t chaosMode    = parameterIndex (ParameterIDs::chaosMode);
}
