#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>

// Notes and pad hits from the on-screen keyboard, handed from the message
// thread to the audio thread without either one ever waiting for the other.
// One writer, one reader; a full queue drops the event.
class EditorEventQueue
{
public:
    struct Event
    {
        enum class Kind : uint8_t { midi, sampleTrigger };

        Kind kind = Kind::midi;
        uint8_t numBytes = 0;
        std::array<uint8_t, 3> bytes {};
        int slot = 0;
    };

    bool push (const Event& event)
    {
        const auto scope = fifo.write (1);

        if (scope.blockSize1 + scope.blockSize2 == 0)
            return false;

        events[(size_t) (scope.blockSize1 > 0 ? scope.startIndex1 : scope.startIndex2)] = event;
        return true;
    }

    template <typename Handler>
    void drain (Handler&& handle)
    {
        const auto scope = fifo.read (fifo.getNumReady());
        scope.forEach ([&] (int index) { handle (events[(size_t) index]); });
    }

private:
    static constexpr int capacity = 256;

    juce::AbstractFifo fifo { capacity };
    std::array<Event, capacity> events;
};
