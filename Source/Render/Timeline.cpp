#include "Timeline.h"

#include "Files/BoundedRead.h"
#include "Parameters/ParameterValues.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
    // Rounds to the nearest sample: 0.00002 s at 48000 Hz is 0.96 and becomes sample 1, where
    // truncation would give 0.
    juce::int64 toSample (double seconds, double sampleRate)
    {
        return (juce::int64) std::llround (seconds * sampleRate);
    }

    // The wheel's 14 bits: centre 8192, each half scaled by its own length so
    // that -1 and 1 reach the two ends.
    int wheelPosition (double position)
    {
        // -1 gives 0 and 1 gives 16383. Scaling the upper half by 8192 as well would give 16384,
        // which no longer fits 14 bits.
        return 8192 + (int) std::lround (position * (position < 0.0 ? 8192.0 : 8191.0));
    }

    // Far beyond any song; a file larger than this is not one to play.
    constexpr size_t largestMidiFileBytes = 16 << 20;

    // A division in SMPTE time names its frame rate as a negative byte
    // (-29 is 29.97 drop-frame) and its ticks per frame; tempo plays no part.
    std::optional<double> smpteTicksPerSecond (short timeFormat)
    {
        // The shift keeps the sign of the high byte. A division of -6360 has the bytes -25 and 40:
        // 25 frames of 40 ticks, or 1000 ticks a second.
        const int framesCode = -(timeFormat >> 8), ticksPerFrame = timeFormat & 0xff;
        if (ticksPerFrame == 0)
            return std::nullopt;
        switch (framesCode)
        {
            case 24: case 25: case 30: return framesCode * (double) ticksPerFrame;
            case 29:                   return 30000.0 / 1001.0 * ticksPerFrame;
            default:                   return std::nullopt;
        }
    }

    juce::MemoryBlock readMidiBytes (const juce::File& file)
    {
        auto contents = BoundedRead::readRegularFile (file, largestMidiFileBytes);
        if (contents.refusal)
            throw RenderError (("cannot read the MIDI file " + file.getFullPathName() + ": it "
                                + BoundedRead::describe (*contents.refusal, largestMidiFileBytes)).toStdString());
        return std::move (contents.bytes);
    }

    // Fine enough to tell a sample past the hour from the hour at any rate.
    juce::String secondsToTheMicrosecond (double seconds)
    {
        return juce::String (seconds, 6).trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
    }

    bool startsWith (const juce::uint8* data, size_t size, const char (&type)[5])
    {
        return size >= 4 && std::memcmp (data, type, 4) == 0;
    }

    // The standard ends every track with this event; a track without it was
    // cut short, and one of no bytes at all is no track.
    bool endsWithEndOfTrack (const juce::uint8* track, size_t size)
    {
        static constexpr juce::uint8 endOfTrack[] { 0xff, 0x2f, 0x00 };
        return size > sizeof endOfTrack && std::memcmp (track + size - sizeof endOfTrack, endOfTrack, sizeof endOfTrack) == 0;
    }

    // Every chunk whole, each a four-letter type and a 32-bit length, the
    // header first with its three 16-bit fields and no more (JUCE's reader
    // takes whatever follows them as the next chunk), and every track ending
    // with its End of Track: JUCE's reader is handed nothing less. A RIFF
    // (RMID) file wraps the chunks where JUCE's reader finds them, in one of
    // the eight words after "RIFF".
    bool holdsWholeChunks (const juce::MemoryBlock& bytes)
    {
        auto data = static_cast<const juce::uint8*> (bytes.getData());
        auto size = bytes.getSize();
        if (startsWith (data, size, "RIFF"))
            for (int word = 1; word <= 8 && size >= 4 && ! startsWith (data, size, "MThd"); ++word)
                data += 4, size -= 4;
        if (! startsWith (data, size, "MThd"))
            return false;

        for (bool header = true; size > 0; header = false)
        {
            constexpr size_t chunkHead = 8;
            if (size < chunkHead)
                return false;
            const auto length = (size_t) juce::ByteOrder::bigEndianInt (data + 4);
            if (length > size - chunkHead || (header && length != 6)
                || (startsWith (data, size, "MTrk") && ! endsWithEndOfTrack (data + chunkHead, length)))
                return false;
            data += chunkHead + length;
            size -= chunkHead + length;
        }
        return true;
    }
}

std::vector<juce::MidiMessage> midiFileMessages (juce::MemoryBlock bytes, const juce::String& name)
{
    const RenderError unreadable ((name + " is not a readable Standard MIDI File").toStdString());
    if (! holdsWholeChunks (bytes))
        throw unreadable;

    juce::MemoryInputStream stream (std::move (bytes));
    juce::MidiFile midi;
    int fileType = 0;
    if (! midi.readFrom (stream, true, &fileType))
        throw unreadable;
    if (fileType != 0 && fileType != 1)
        throw RenderError ((name + " is a type " + juce::String (fileType) + " MIDI file; only types 0 and 1 are played").toStdString());

    // JUCE leaves times in ticks for a division of 0, and divides by the
    // SMPTE code itself, which makes 29.97 frames a second 29.
    const auto timeFormat = midi.getTimeFormat();
    std::optional<double> ticksPerSecond;
    if (timeFormat == 0)
        throw RenderError ((name + " has a time division of 0 ticks; it cannot be timed").toStdString());
    if (timeFormat < 0 && ! (ticksPerSecond = smpteTicksPerSecond (timeFormat)))
        throw RenderError ((name + " has an SMPTE time division that names no frame rate"
                            " (24, 25, 29.97 or 30 frames a second, at least one tick a frame)").toStdString());
    if (! ticksPerSecond)
        midi.convertTimestampTicksToSeconds();

    std::vector<juce::MidiMessage> messages;
    for (int track = 0; track < midi.getNumTracks(); ++track)
        for (const auto* holder : *midi.getTrack (track))
        {
            if (holder->message.isMetaEvent())
                continue;
            messages.push_back (holder->message);
            if (ticksPerSecond)
                messages.back().setTimeStamp (holder->message.getTimeStamp() / *ticksPerSecond);
            if (messages.back().getTimeStamp() > longestRenderSeconds)
                throw RenderError ((name + " plays for longer than " + longestRenderInWords()
                                    + ", the longest a render may last").toStdString());
        }
    return messages;
}

Timeline buildTimeline (const RenderOptions& options)
{
    // On the same sample a note ends before the next one starts, as a
    // sequencer sends them; otherwise events keep the order they were given in.
    struct Ranked
    {
        juce::int64 sample;
        juce::MidiMessage message;
        int rank = message.isNoteOff() ? 0 : 1;
    };
    std::vector<Ranked> ranked;
    const double rate = options.sampleRate;

    for (const auto& note : options.notes)
    {
        // Even a note of no length ends after it starts, a sample later.
        const auto onSample = toSample (note.start, rate);
        const auto offSample = std::max (onSample + 1, toSample (note.start + note.length, rate));
        ranked.push_back ({ onSample, juce::MidiMessage::noteOn (1, note.note, (juce::uint8) note.velocity) });
        ranked.push_back ({ offSample, juce::MidiMessage::noteOff (1, note.note) });
    }

    for (const auto& cc : options.controllers)
        ranked.push_back ({ toSample (cc.time, rate), juce::MidiMessage::controllerEvent (1, cc.controller, cc.value) });

    for (const auto& bend : options.bends)
        ranked.push_back ({ toSample (bend.time, rate), juce::MidiMessage::pitchWheel (1, wheelPosition (bend.position)) });

    if (options.midiFile)
        for (auto& message : midiFileMessages (readMidiBytes (*options.midiFile), options.midiFile->getFullPathName()))
            ranked.push_back ({ toSample (message.getTimeStamp(), rate), std::move (message) });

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
        timeline.pads.push_back ({ toSample (pad.time, rate), pad.number });
        timeline.lastSample = std::max (timeline.lastSample, timeline.pads.back().sample);
    }
    std::stable_sort (timeline.pads.begin(), timeline.pads.end(),
                      [] (const Timeline::Pad& a, const Timeline::Pad& b) { return a.sample < b.sample; });

    for (const auto& setting : options.settings)
    {
        if (! setting.time)
            continue;
        timeline.automation.push_back ({ toSample (*setting.time, rate), setting.id, setting.value });
        timeline.lastSample = std::max (timeline.lastSample, timeline.automation.back().sample);
    }
    timeline.sampleRate = rate;
    timeline.playsASong = options.barOneAt || ! options.tempos.empty();
    timeline.barOneSample = toSample (options.barOneAt.value_or (0.0), rate);
    for (const auto& tempo : options.tempos)
        timeline.tempoChanges.push_back ({ toSample (tempo.time, rate), tempo.beatsPerMinute });
    std::stable_sort (timeline.tempoChanges.begin(), timeline.tempoChanges.end(),
                      [] (const Timeline::TempoChange& a, const Timeline::TempoChange& b) { return a.sample < b.sample; });

    // Points on the same sample keep their command-line order, so the last one given wins.
    std::stable_sort (timeline.automation.begin(), timeline.automation.end(),
                      [] (const Timeline::AutomationPoint& a, const Timeline::AutomationPoint& b) { return a.sample < b.sample; });
    return timeline;
}

juce::int64 renderLength (const Timeline& timeline, const RenderOptions& options)
{
    if (options.seconds)
        return toSample (*options.seconds, options.sampleRate);

    const auto length = timeline.lastSample + (juce::int64) (2.0 * options.sampleRate);
    if (length > toSample (longestRenderSeconds, options.sampleRate))
        throw RenderError (("the render would last " + secondsToTheMicrosecond ((double) length / options.sampleRate)
                            + " s, to 2 s past its last event, which is longer than " + longestRenderInWords()
                            + "; --seconds can end it sooner").toStdString());
    return length;
}

namespace
{
    constexpr double tempoBeforeTheFirst = 120.0;

    double tempoAt (const Timeline& timeline, juce::int64 sample)
    {
        double tempo = tempoBeforeTheFirst;
        for (const auto& change : timeline.tempoChanges)
            if (change.sample <= sample)
                tempo = change.beatsPerMinute;
        return tempo;
    }

    // The quarter notes played from one sample to a later one, each stretch
    // at its tempo worked out from whole samples by one multiplication, so
    // the same bars come to the same places wherever a render puts them.
    double quartersBetween (const Timeline& timeline, juce::int64 from, juce::int64 to)
    {
        double quarters = 0.0;
        for (const auto& change : timeline.tempoChanges)
            if (change.sample > from && change.sample < to)
            {
                quarters += (double) (change.sample - from) * tempoAt (timeline, from) / (60.0 * timeline.sampleRate);
                from = change.sample;
            }
        return quarters + (double) (to - from) * tempoAt (timeline, from) / (60.0 * timeline.sampleRate);
    }
}

SongPlace Timeline::songAt (juce::int64 sample) const
{
    const double quarters = sample >= barOneSample ? quartersBetween (*this, barOneSample, sample)
                                                   : -quartersBetween (*this, sample, barOneSample);
    return { tempoAt (*this, sample), quarters, 4.0 * std::floor (quarters / 4.0) };
}

size_t requireParameterIndex (const juce::String& id)
{
    if (const auto index = parameterIndexOf (id.toRawUTF8()))
        return *index;
    throw RenderError (("unknown parameter id \"" + id + "\" (--list-params shows them)").toStdString());
}

void playInBlocks (const Timeline& timeline, juce::int64 totalSamples, int blockSize, TimelinePlayer& player)
{
    auto nextEvent = timeline.events.begin();
    auto nextPad = timeline.pads.begin();
    auto nextPoint = timeline.automation.begin();
    auto nextTempo = timeline.tempoChanges.begin();

    for (juce::int64 position = 0; position < totalSamples;)
    {
        for (; nextPad != timeline.pads.end() && nextPad->sample <= position; ++nextPad)
            player.postPad (nextPad->number);

        auto end = std::min (position + blockSize, totalSamples);
        if (nextPad != timeline.pads.end())
            end = std::min (end, nextPad->sample);
        for (; nextTempo != timeline.tempoChanges.end() && nextTempo->sample <= position; ++nextTempo) {}
        if (nextTempo != timeline.tempoChanges.end())
            end = std::min (end, nextTempo->sample);

        for (; nextPoint != timeline.automation.end() && nextPoint->sample < end; ++nextPoint)
            player.applyAutomation (*nextPoint);

        for (; nextEvent != timeline.events.end() && nextEvent->sample < end; ++nextEvent)
            player.addMidi (nextEvent->message, (int) std::max<juce::int64> (0, nextEvent->sample - position));

        if (timeline.playsASong)
            player.followSong (timeline.songAt (position));
        player.renderBlock ((int) (end - position));
        position = end;
    }
}
