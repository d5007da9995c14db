// Any bytes as the MIDI file the renderer is given with --midi, read as it
// reads one. A file is refused with a RenderError and nothing else; what is
// accepted plays no meta event and nothing past the longest render; and a
// file cut short anywhere is refused, so an accepted file cut by a byte, or
// at its middle, must be.
#include "FuzzSupport.h"

#include "Render/Timeline.h"

using namespace fuzzsupport;

namespace
{
    std::optional<std::vector<juce::MidiMessage>> read (const uint8_t* data, size_t size)
    {
        try
        {
            return midiFileMessages (juce::MemoryBlock (data, size), "fuzzed.mid");
        }
        catch (const RenderError&)
        {
            return std::nullopt;
        }
    }
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto messages = read (data, size);
    if (! messages)
        return 0;

    for (const auto& message : *messages)
    {
        require (! message.isMetaEvent(), "no meta event is played");
        const auto time = message.getTimeStamp();
        require (std::isfinite (time) && time >= 0.0 && time <= longestRenderSeconds, "every message plays within the longest render");
    }
    require (! read (data, size - 1), "the file cut by its last byte is refused");
    require (! read (data, size / 2), "the file cut at its middle is refused");
    return 0;
}
