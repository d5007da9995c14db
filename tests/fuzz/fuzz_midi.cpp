// Any MIDI bytes at any sample positions, at any block size from 1 to 4096
// and at several rates. The output stays finite and bounded, the note the
// voice plays is one a whole note-on asked for (never a byte read past the
// end of a message cut short), and after an all-notes-off the instrument is
// silent.
//
// Input: two bytes of block size, one byte choosing rate and channel count,
// then events, each a position byte, a length byte and that many bytes. The
// position byte advances the event by up to 127 samples; with its top bit set
// the event lands past the end of its block, as a faulty host might send it.
#include "FuzzSupport.h"

#include <set>

using namespace fuzzsupport;

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    initialise();
    return 0;
}

namespace
{
    struct Event
    {
        int position;
        bool pastTheBlock;
        std::vector<uint8_t> bytes;
    };

    std::vector<Event> readEvents (const uint8_t* data, size_t size)
    {
        std::vector<Event> events;
        int position = 0;
        size_t i = 0;
        while (i + 2 <= size)
        {
            const uint8_t advance = data[i], length = data[i + 1];
            i += 2;
            const size_t count = std::min ((size_t) (length % 16) + 1, size - i);
            if (count == 0)
                break;
            position += advance & 0x7f;
            events.push_back ({ position, (advance & 0x80) != 0, std::vector<uint8_t> (data + i, data + i + count) });
            i += count;
        }
        return events;
    }

    // The notes whole note-on messages ask for; JUCE's buffer keeps the
    // first three bytes of a longer event that starts with a status.
    std::set<int> notesAskedFor (const std::vector<Event>& events)
    {
        std::set<int> notes;
        for (const auto& event : events)
        {
            const auto& b = event.bytes;
            if (b.size() >= 3 && (b[0] & 0xf0) == 0x90 && b[1] < 0x80 && b[2] < 0x80 && b[2] > 0)
                notes.insert (b[1]);
        }
        return notes;
    }
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;

    static constexpr double rates[] { 44100.0, 48000.0, 96000.0, 22050.0, 8000.0, 192000.0 };
    const int blockSize = 1 + ((data[0] << 8) | data[1]) % 4096;
    const double rate = rates[(data[2] & 0x7f) % 6];
    const int channels = (data[2] & 0x80) != 0 ? 1 : 2;

    auto& p = processor();
    p.prepareToPlay (rate, blockSize);

    const auto events = readEvents (data + 3, size - 3);
    juce::AudioBuffer<float> buffer (channels, blockSize);
    juce::MidiBuffer midi;
    const int end = events.empty() ? 0 : events.back().position;
    const auto playable = notesAskedFor (events);

    size_t next = 0;
    for (int blockStart = 0; blockStart <= end + blockSize; blockStart += blockSize)
    {
        midi.clear();
        for (; next < events.size() && events[next].position < blockStart + blockSize; ++next)
        {
            const auto& event = events[next];
            const int offset = event.position - blockStart + (event.pastTheBlock ? blockSize : 0);
            midi.addEvent (event.bytes.data(), (int) event.bytes.size(), offset);
        }
        p.processBlock (buffer, midi);
        requireFiniteAndBounded (buffer);
        const int note = p.core.engine.getCurrentNote();
        require (note == -1 || playable.count (note) == 1, "the voice plays only a note a whole note-on asked for");
    }

    midi.clear();
    midi.addEvent (juce::MidiMessage::allNotesOff (1), 0);
    p.processBlock (buffer, midi);
    requireSilent (buffer);
    midi.clear();
    p.processBlock (buffer, midi);
    requireSilent (buffer);
    return 0;
}
