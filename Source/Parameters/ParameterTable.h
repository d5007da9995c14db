#pragma once

#include "NoteValues.h"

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
    inline constexpr const char* noteMemory     = "noteMemory";
    inline constexpr const char* legato         = "legato";
    inline constexpr const char* glide          = "glide";
    inline constexpr const char* glideTime      = "glideTime";
    inline constexpr const char* glideMode      = "glideMode";
    inline constexpr const char* bendRange      = "bendRange";
    inline constexpr const char* pressureTarget = "pressureTarget";
    inline constexpr const char* pressureAmount = "pressureAmount";
    inline constexpr const char* mpe            = "mpe";
    inline constexpr const char* lfoSync        = "lfoSync";
    inline constexpr const char* lfoNote        = "lfoNote";
}

// The names a stepped choice shows, in the order of its plain values 0, 1, 2...
// Stored values are the positions, so a name may change but never its place.
namespace ParameterChoices
{
    inline constexpr const char* noteMemory[] { "Off", "Last", "Lowest", "Highest" };
    inline constexpr const char* glideMode[] { "Always", "Joined" };
    inline constexpr const char* pressureTarget[] { "Off", "Vibrato", "Cutoff", "Both" };
    inline constexpr const auto& lfoNote = NoteValues::names;
}

// Where a parameter's control lies on the editor's 750 x 500 panel, in editor
// pixels, as plain numbers: the editor makes its rectangles from them.
struct PanelArea
{
    int x, y, width, height;
};

// Knobs and levers are centred on the bodies the panel picture shows.
constexpr PanelArea knobCentredOn (int x, int y)      { return { x - 17, y - 17, 35, 35 }; }
constexpr PanelArea smallKnobCentredOn (int x, int y) { return { x - 13, y - 13, 26, 26 }; }
constexpr PanelArea leverCentredOn (int x, int y)     { return { x - 6, y - 13, 13, 26 }; }

// A row of the settings panel the "SET" button opens over the panel, which
// the panel picture does not show: its control lies right of the name.
constexpr PanelArea settingsRow (int row) { return { 476, 78 + row * 26, 140, 20 }; }

// Every fact of a parameter, in host order: what every shell publishes, what
// a state document may name, what the LV2 Turtle says of it, the MIDI
// controller it answers to out of the box and its control on the panel.
// Knob and slider values move in steps of this size; a value set or restored
// lands on the nearest step.
inline constexpr float parameterStep = 0.001f;

struct ParameterSpec
{
    // How the value reads. A choice shows its row's names; glide time reads
    // "Off", "12 ms" or "1.20 s"; whole semitones "2 st".
    enum class Text { semitones, percent, cutoff, lfoRate, onOff, choice, glideTime, wholeSemitones };

    // The unit of the plain value, as the LV2 port states it. The tune's plain
    // value is a fraction of two octaves either way (its text is the value
    // times 24 semitones); the percentages' are fractions of one, LV2's
    // coefficient. Cutoff and LFO rate are knob positions that map to
    // frequencies along a curve, which no unit states.
    enum class Unit { none, twoOctaves, coefficient, semitones };

    // After the General MIDI 2 sound controllers where one has the same
    // meaning; the rest take numbers GM2 leaves general purpose or undefined.
    // A row may answer to no controller out of the box (noController).
    struct Controller
    {
        int number;
        const char* meaning;   // what GM2 calls the number
    };
    static constexpr int noController = -1;

    // `none`: the parameter has no control on the panel itself, only in the
    // host's, the renderer's and the page's lists.
    struct Control
    {
        // A setting lies in the settings panel (its area in panel pixels
        // while the panel is open), the other kinds on the panel picture.
        enum class Kind { knob, slider, lever, setting, none };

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

    // A choice's names, one per whole value from 0; none for other texts.
    struct Choices
    {
        const char* const* names = nullptr;
        size_t count = 0;
    };
    Choices choices {};

    constexpr bool isSwitch() const { return text == Text::onOff; }
    constexpr bool isChoice() const { return text == Text::choice; }

    // Stepped parameters take whole values only: hosts show them as a list
    // or a count of steps rather than a continuous range.
    constexpr bool isStepped() const { return isSwitch() || isChoice() || text == Text::wholeSemitones; }
    constexpr float step() const { return isStepped() ? 1.0f : parameterStep; }
    constexpr int stepCount() const { return isStepped() ? (int) (maximum - minimum) + 1 : 0; }
    constexpr bool hasDefaultController() const { return defaultController.number != noController; }
};

template <size_t count>
constexpr ParameterSpec::Choices choicesOf (const char* const (&names)[count])
{
    return { names, count };
}

namespace ParameterRows
{
    inline constexpr ParameterSpec::Control offThePanel { ParameterSpec::Control::Kind::none, { 0, 0, 0, 0 }, "" };
    inline constexpr ParameterSpec::Controller noController { ParameterSpec::noController, "" };
    // A setting of how the instrument is played, which crumble leaves alone.
    inline constexpr ParameterSpec::Dice held { 0.0f, 1.0f, 0.1f, 0.0f, true };
}

// Each row: ID and name; minimum, maximum and default; text and unit; the
// description; the default controller; the control; then its CLAP id and
// its LV2 port. A parameter added later goes at the end, with a CLAP id and
// an LV2 port of its own: the host order of the released ones never changes.
inline constexpr std::array<ParameterSpec, 20> parameterSpecs { {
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
    { ParameterIDs::noteMemory, "Note Memory", 0.0f, 3.0f, 0.0f,
      ParameterSpec::Text::choice, ParameterSpec::Unit::none,
      "Which held key the voice returns to when the sounding one is let go; Off: the last note alone, and its key-up ends it",
      ParameterRows::noController, { ParameterSpec::Control::Kind::setting, settingsRow (0), "" },
      9, 16, ParameterRows::held, choicesOf (ParameterChoices::noteMemory) },
    { ParameterIDs::legato, "Legato", 0.0f, 1.0f, 0.0f,
      ParameterSpec::Text::onOff, ParameterSpec::Unit::none,
      "On: a note joined to a held one only changes the pitch; Off: every note starts afresh",
      { 68, "Legato Footswitch" }, { ParameterSpec::Control::Kind::lever, leverCentredOn (334, 196), "switch_legato" },
      10, 17, ParameterRows::held },
    { ParameterIDs::glide, "Glide", 0.0f, 1.0f, 0.0f,
      ParameterSpec::Text::onOff, ParameterSpec::Unit::none,
      "Slides the pitch from one note to the next",
      { 65, "Portamento On/Off" }, { ParameterSpec::Control::Kind::lever, leverCentredOn (296, 196), "switch_glide" },
      11, 18, ParameterRows::held },
    { ParameterIDs::glideTime, "Glide Time", 0.0f, 1.0f, 0.37f,
      ParameterSpec::Text::glideTime, ParameterSpec::Unit::none,
      "How long a glide takes, whatever the interval: from none to 2 seconds",
      { 5, "Portamento Time" }, { ParameterSpec::Control::Kind::knob, smallKnobCentredOn (374, 196), "knob_glidetime" },
      12, 19, ParameterRows::held },
    { ParameterIDs::glideMode, "Glide Mode", 0.0f, 1.0f, 1.0f,
      ParameterSpec::Text::choice, ParameterSpec::Unit::none,
      "Always glides, or only between joined (overlapping) notes",
      ParameterRows::noController, { ParameterSpec::Control::Kind::setting, settingsRow (1), "" },
      13, 20, ParameterRows::held, choicesOf (ParameterChoices::glideMode) },
    { ParameterIDs::bendRange, "Bend Range", 1.0f, 24.0f, 2.0f,
      ParameterSpec::Text::wholeSemitones, ParameterSpec::Unit::semitones,
      "How far the pitch wheel bends each way, in semitones",
      ParameterRows::noController, { ParameterSpec::Control::Kind::setting, settingsRow (2), "" },
      14, 21, ParameterRows::held },
    { ParameterIDs::pressureTarget, "Pressure To", 0.0f, 3.0f, 0.0f,
      ParameterSpec::Text::choice, ParameterSpec::Unit::none,
      "What pressing harder on the key moves: vibrato depth, the filter's cutoff, or both",
      ParameterRows::noController, { ParameterSpec::Control::Kind::setting, settingsRow (3), "" },
      15, 22, ParameterRows::held, choicesOf (ParameterChoices::pressureTarget) },
    { ParameterIDs::pressureAmount, "Pressure Amount", 0.0f, 1.0f, 0.5f,
      ParameterSpec::Text::percent, ParameterSpec::Unit::coefficient,
      "How far full pressure moves its destination",
      ParameterRows::noController, { ParameterSpec::Control::Kind::setting, settingsRow (4), "" },
      16, 23, ParameterRows::held },
    { ParameterIDs::mpe, "MPE", 0.0f, 1.0f, 0.0f,
      ParameterSpec::Text::onOff, ParameterSpec::Unit::none,
      "Each note on its own channel, bent and pressed by that channel (MPE lower zone)",
      ParameterRows::noController, { ParameterSpec::Control::Kind::setting, settingsRow (5), "" },
      17, 24, ParameterRows::held },
    { ParameterIDs::lfoSync, "LFO Sync", 0.0f, 1.0f, 0.0f,
      ParameterSpec::Text::onOff, ParameterSpec::Unit::none,
      "Off runs the LFO at its own rate; On in time with the host's song, at the LFO's note value",
      ParameterRows::noController, { ParameterSpec::Control::Kind::lever, leverCentredOn (466, 196), "switch_lfo_sync" },
      18, 25, ParameterRows::held },
    { ParameterIDs::lfoNote, "LFO Note Value", 0.0f, (float) (NoteValues::count - 1), (float) NoteValues::quarterNote,
      ParameterSpec::Text::choice, ParameterSpec::Unit::none,
      "How long a cycle of the LFO lasts in time with the song: from 8 bars to a 32nd, dotted (D) and triplet (T) among them",
      ParameterRows::noController, ParameterRows::offThePanel,
      19, 26, ParameterRows::held, choicesOf (ParameterChoices::lfoNote) },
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
                                                { return a.hasDefaultController() && a.defaultController.number == b.defaultController.number; }),
               "two parameters answer to the same controller out of the box");

namespace ParameterTableDetail
{
    constexpr bool everyChoiceNamesEachValue()
    {
        for (const auto& spec : parameterSpecs)
            if (spec.isChoice() != (spec.choices.count > 0)
                || (spec.isChoice() && (spec.minimum != 0.0f || spec.maximum != (float) (spec.choices.count - 1))))
                return false;
        return true;
    }
}
static_assert (ParameterTableDetail::everyChoiceNamesEachValue(), "a choice's range is not the places of its names");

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
    inline constexpr size_t noteMemory     = parameterIndex (ParameterIDs::noteMemory);
    inline constexpr size_t legato         = parameterIndex (ParameterIDs::legato);
    inline constexpr size_t glide          = parameterIndex (ParameterIDs::glide);
    inline constexpr size_t glideTime      = parameterIndex (ParameterIDs::glideTime);
    inline constexpr size_t glideMode      = parameterIndex (ParameterIDs::glideMode);
    inline constexpr size_t bendRange      = parameterIndex (ParameterIDs::bendRange);
    inline constexpr size_t pressureTarget = parameterIndex (ParameterIDs::pressureTarget);
    inline constexpr size_t pressureAmount = parameterIndex (ParameterIDs::pressureAmount);
    inline constexpr size_t mpe            = parameterIndex (ParameterIDs::mpe);
    inline constexpr size_t lfoSync        = parameterIndex (ParameterIDs::lfoSync);
    inline constexpr size_t lfoNote        = parameterIndex (ParameterIDs::lfoNote);
}
