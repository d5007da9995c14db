#pragma once

#include "RenderOptions.h"

#include <juce_audio_basics/juce_audio_basics.h>

// Where the song a render plays stands, as a host's transport tells it.
struct SongPlace
{
    double beatsPerMinute, quarters, barStartQuarters;
};

// Everything the renderer plays, placed on sample positions.
struct Timeline
{
    struct TempoChange
    {
        juce::int64 sample;
        double beatsPerMinute;
    };

    struct Event
    {
        juce::int64 sample;
        juce::MidiMessage message;
    };

    struct Pad
    {
        juce::int64 sample;
        int number;
    };

    struct AutomationPoint
    {
        juce::int64 sample;
        juce::String parameterId;
        double value;
    };

    std::vector<Event> events;                // in playing order
    std::vector<Pad> pads;                    // in time order
    std::vector<AutomationPoint> automation;  // in time order
    juce::int64 lastSample = 0;  // where the last event or pad lies

    // The song, when the render plays one: its tempo from each change on (120
    // BPM before the first) and the sample where its first bar begins.
    bool playsASong = false;
    std::vector<TempoChange> tempoChanges;    // in time order
    juce::int64 barOneSample = 0;
    double sampleRate = 48000.0;

    // The song's place at a sample, in 4/4; before bar one its position is negative.
    SongPlace songAt (juce::int64 sample) const;
};

// Throws RenderError when the MIDI file cannot be read or plays past the longest render.
Timeline buildTimeline (const RenderOptions& options);

// The messages a Standard MIDI File's bytes play (its meta events left out),
// each stamped with its time in seconds. Throws RenderError, naming the file
// as `name`, for bytes that are not a whole file of type 0 or 1 with a usable
// time division, and for a file that plays past the longest render.
std::vector<juce::MidiMessage> midiFileMessages (juce::MemoryBlock bytes, const juce::String& name);

// How long a render runs: the seconds asked for, or two seconds past the last
// event or pad; throws RenderError when that is longer than the longest render.
juce::int64 renderLength (const Timeline& timeline, const RenderOptions& options);

// The parameter an ID names, by its place in the table; throws RenderError for an unknown one.
size_t requireParameterIndex (const juce::String& id);

// What plays a timeline: an instrument with its block of MIDI.
struct TimelinePlayer
{
    virtual ~TimelinePlayer() = default;
    virtual void postPad (int pad) = 0;
    virtual void applyAutomation (const Timeline::AutomationPoint& point) = 0;
    virtual void addMidi (const juce::MidiMessage& message, int sampleInBlock) = 0;
    virtual void renderBlock (int numSamples) = 0;

    // Where the song stands at the start of the coming block, when the render plays one.
    virtual void followSong (const SongPlace&) {}
};

// Plays the timeline block by block as a host does. Pads are editor gestures,
// which the instrument takes at the start of a block, so a block is cut short
// to begin exactly where a pad fires; an automation point sets its parameter
// before the block that holds its time; MIDI lands on its sample. A block is
// cut short at a tempo change too, and the song's place told before each.
void playInBlocks (const Timeline& timeline, juce::int64 totalSamples, int blockSize, TimelinePlayer& player);
