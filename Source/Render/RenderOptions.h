#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <vector>

// The longest render, and so the latest time anything can be placed at: far
// past any take, and short of a typing slip ("1e9" for "1") filling a disk.
constexpr double longestRenderSeconds = 3600.0;

// What a render leaves free on the disk it writes to, beside its WAV file:
// room for the file's header, a picture or state written next to it, and
// whatever else runs on the machine.
constexpr juce::int64 spareDiskBytes = 16 << 20;

// The longest render in words, for the sentences that refuse a longer one.
juce::String longestRenderInWords();

// Bad input on the command line or in a file it names: one sentence for stderr.
struct RenderError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

struct NoteRequest
{
    int note;
    int velocity = 100;
    double start = 0.0, length = 1.0;
};

struct ControllerRequest
{
    int controller, value;
    double time;
};

struct PadRequest
{
    int number;
    double time;
};

struct BendRequest
{
    double position;   // -1 full down, 0 centre, 1 full up
    double time;
};

// The song's tempo in quarter notes a minute, from a time on (0 for the first).
struct TempoRequest
{
    double beatsPerMinute;
    double time = 0.0;
};

// Without a time a setting holds from the start; with one it is automation.
struct ParameterSetting
{
    juce::String id;
    double value;
    std::optional<double> time;
};

struct RenderOptions
{
    juce::File output;
    std::vector<NoteRequest> notes;
    std::vector<ControllerRequest> controllers;
    std::vector<PadRequest> pads;
    std::vector<BendRequest> bends;
    std::vector<ParameterSetting> settings;
    std::vector<TempoRequest> tempos;
    std::optional<double> barOneAt;   // seconds into the render where the song's first bar begins
    std::optional<juce::File> midiFile, stateIn, stateOut, picture;
    std::optional<juce::String> preset, savePreset;
    double sampleRate = 48000.0;
    int blockSize = 512;
    int channels = 2;
    std::optional<double> seconds;
    std::optional<uint32_t> seed;
    bool listParams = false, listPresets = false;

    bool rendersAudio() const
    {
        const bool automates = std::any_of (settings.begin(), settings.end(), [] (const auto& s) { return s.time.has_value(); });
        return ! (notes.empty() && controllers.empty() && pads.empty() && bends.empty() && ! automates && ! midiFile);
    }
};

// Throws RenderError for anything malformed or out of range.
RenderOptions parseRenderOptions (const juce::StringArray& args);

juce::String renderUsage();
