/*
 * Places everything to be played on sample positions and then feeds it to a player block by block.
 * buildTimeline merges the options' events and MIDI file into lists sorted by sample, renderLength
 * derives the end from them, and playInBlocks walks each list once with its own cursor, which
 * works only because they are sorted.
 */
#include "Timeline.h"

#include "Parameters/ParameterValues.h"

#include <algorithm>
#include <cmath>

namespace
{
    // Rounds to the nearest sample, since truncation would move a product that falls just short of
    // a whole number one sample early.
    juce::int64 toSample (double seconds, double sampleRate)
    {
        return (juce::int64) std::llround (seconds * sampleRate);
    }

    // The wheel's 14 bits: centre 8192, each half scaled by its own length so
    // that -1 and 1 reach the two ends.
    int wheelPosition (double position)
    {
        // Expects a position from -1 to 1; beyond that the result leaves 14 bits. -1 gives 0, 1
        // gives 16383, and 0.5 gives 8192 + 4096 = 12288.
        return 8192 + (int) std::lround (position * (position < 0.0 ? 8192.0 : 8191.0));
    }

    juce::MidiFile readMidiFile (const juce::File& file)
    {
        juce::FileInputStream stream (file);
        if (! stream.openedOk())
            throw RenderError (("cannot read the MIDI file " + file.getFullPathName()).toStdString());

        juce::MidiFile midi;
        int fileType = 0;
        // The true asks JUCE to add note-offs for notes the file never ends.
        if (! midi.readFrom (stream, true, &fileType))
            throw RenderError ((file.getFullPathName() + " is not a readable Standard MIDI File").toStdString());
        if (fileType != 0 && fileType != 1)
            throw RenderError ((file.getFullPathName() + " is a type " + juce::String (fileType)
                                + " MIDI file; only types 0 and 1 are played").toStdString());

        // Conversion needs the tempo events in the tracks, so it comes before buildTimeline drops
        // the meta events.
        midi.convertTimestampTicksToSeconds();
        return midi;
    }
}

Timeline buildTimeline (const RenderOptions& options)
{
    // On the same sample a note ends before the next one starts, as a
    // sequencer sends them; otherwise events keep the order they were given in.
    struct Ranked
    {
        juce::int64 sample;
        juce::MidiMessage message;
        // JUCE also counts a note-on with velocity 0 as a note-off, so such messages from a file
        // rank first too.
        int rank = message.isNoteOff() ? 0 : 1;
    };
    std::vector<Ranked> ranked;
    const double rate = options.sampleRate;

    for (const auto& note : options.notes)
    {
        // Even a note of no length ends after it starts, a sample later.
        const auto onSample = toSample (note.start, rate);
        // On an equal sample the rank would put the note-off before its own note-on and leave the
        // note sounding. A zero-length note at sample 4800 therefore ends at 4801.
        const auto offSample = std::max (onSample + 1, toSample (note.start + note.length, rate));
        ranked.push_back ({ onSample, juce::MidiMessage::noteOn (1, note.note, (juce::uint8) note.velocity) });
        ranked.push_back ({ offSample, juce::MidiMessage::noteOff (1, note.note) });
    }

    for (const auto& cc : options.controllers)
        ranked.push_back ({ toSample (cc.time, rate), juce::MidiMessage::controllerEvent (1, cc.controller, cc.value) });

    for (const auto& bend : options.bends)
        ranked.push_back ({ toSample (bend.time, rate), juce::MidiMessage::pitchWheel (1, wheelPosition (bend.position)) });

    if (options.midiFile)
    {
        const auto midi = readMidiFile (*options.midiFile);
        // All tracks go into one list; messages keep their own channels, while those built from
        // options use channel 1.
        for (int track = 0; track < midi.getNumTracks(); ++track)
            for (const auto* holder : *midi.getTrack (track))
                if (! holder->message.isMetaEvent())
                    ranked.push_back ({ toSample (holder->message.getTimeStamp(), rate), holder->message });
    }

    // Stability matters for ties of equal rank: they stay in insertion order, which is notes,
    // controllers, bends, then the MIDI file track by track.
    std::stable_sort (ranked.begin(), ranked.end(), [] (const Ranked& a, const Ranked& b) {
        return a.sample != b.sample ? a.sample < b.sample : a.rank < b.rank;
    });

    Timeline timeline;
    for (auto& event : ranked)
    {
        timeline.events.push_back ({ event.sample, std::move (event.message) });
        timeline.lastSample = std::max (timeline.lastSample, event.sample);
    }

    for (const auto& pad : options.pads)
    {
        timeline.pads.push_back ({ toSample (pad.time, rate), pad.slot });
        timeline.lastSample = std::max (timeline.lastSample, timeline.pads.back().sample);
    }
    std::stable_sort (timeline.pads.begin(), timeline.pads.end(),
                      [] (const Timeline::Pad& a, const Timeline::Pad& b) { return a.sample < b.sample; });

    for (const auto& setting : options.settings)
    {
        // Settings without a time are starting values, not automation.
        if (! setting.time)
            continue;
        timeline.automation.push_back ({ toSample (*setting.time, rate), setting.id, setting.value });
        timeline.lastSample = std::max (timeline.lastSample, timeline.automation.back().sample);
    }
    // Points on the same sample keep their command-line order, so the last one given wins.
    std::stable_sort (timeline.automation.begin(), timeline.automation.end(),
                      [] (const Timeline::AutomationPoint& a, const Timeline::AutomationPoint& b) { return a.sample < b.sample; });
    return timeline;
}

// A given duration wins even if it cuts off later events. Otherwise two seconds follow the last
// event for sounds to die away: at 48 kHz, a last event at 48000 gives 144000 samples, and an
// empty timeline 96000.
juce::int64 renderLength (const Timeline& timeline, const RenderOptions& options)
{
    return options.seconds ? toSample (*options.seconds, options.sampleRate)
                           : timeline.lastSample + (juce::int64) (2.0 * options.sampleRate);
}

size_t requireParameterIndex (const juce::String& id)
{
    if (const auto index = parameterIndexOf (id.toRawUTF8()))
        return *index;
    throw RenderError (("unknown parameter id \"" + id + "\" (--list-params shows them)").toStdString());
}

// Pads carry no offset within a block, so blocks are cut to make each pad fall on a block's first
// sample. With blocks of 512 and a pad at 700, the blocks start at 0, 512 and 700. blockSize must
// be positive, or position would not advance.
void playInBlocks (const Timeline& timeline, juce::int64 totalSamples, int blockSize, TimelinePlayer& player)
{
    auto nextEvent = timeline.events.begin();
    auto nextPad = timeline.pads.begin();
    auto nextPoint = timeline.automation.begin();

    for (juce::int64 position = 0; position < totalSamples;)
    {
        // Posting all due pads first leaves the next one beyond position, so the block cut below
        // is never empty.
        for (; nextPad != timeline.pads.end() && nextPad->sample <= position; ++nextPad)
            player.postPad (nextPad->slot);

        auto end = std::min (position + blockSize, totalSamples);
        if (nextPad != timeline.pads.end())
            end = std::min (end, nextPad->sample);

        // Automation has no offset either: a point takes effect from the start of the block that
        // contains it.
        for (; nextPoint != timeline.automation.end() && nextPoint->sample < end; ++nextPoint)
            player.applyAutomation (*nextPoint);

        // Offsets count from the block's start. The lower limit of 0 matters only for an event
        // placed before sample 0, as earlier blocks have used up all others.
        for (; nextEvent != timeline.events.end() && nextEvent->sample < end; ++nextEvent)
            player.addMidi (nextEvent->message, (int) std::max<juce::int64> (0, nextEvent->sample - position));

        player.renderBlock ((int) (end - position));
        position = end;
    }
}
