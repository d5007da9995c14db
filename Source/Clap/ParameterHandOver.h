#pragma once

#include "Parameters/ParameterValues.h"

#include <array>
#include <atomic>
#include <cstdint>

// The values as the host's main thread sees them (the editor, get_value,
// state), and the changes made there on their way to the audio thread. A
// change is a bit per parameter, so nothing can fill up and nothing waits:
// the audio thread takes the bits at its next block or flush and reads the
// latest value behind each. Changes from the player are told to the host (so
// it records them) with their gestures; changes from a restored state are not.
class ParameterHandOver
{
public:
    ParameterHandOver()
    {
        const auto defaults = defaultParameterValues();
        for (size_t i = 0; i < defaults.size(); ++i)
            shown[i].store (defaults[i], std::memory_order_relaxed);
    }

    float value (size_t parameter) const { return shown[parameter].load (std::memory_order_acquire); }

    ParameterValues values() const
    {
        ParameterValues all {};
        for (size_t i = 0; i < all.size(); ++i)
            all[i] = value (i);
        return all;
    }

    // Main thread.
    void beginGesture (size_t parameter) { gesturesBegun.fetch_or (bit (parameter), std::memory_order_release); }
    void endGesture (size_t parameter)   { gesturesEnded.fetch_or (bit (parameter), std::memory_order_release); }

    void setByPlayer (size_t parameter, float plainValue)
    {
        shown[parameter].store (plainValue, std::memory_order_release);
        movedByPlayer.fetch_or (bit (parameter), std::memory_order_release);
    }

    void setAllQuietly (const ParameterValues& values)
    {
        for (size_t i = 0; i < values.size(); ++i)
            shown[i].store (values[i], std::memory_order_release);
        movedQuietly.fetch_or (allBits, std::memory_order_release);
    }

    // Audio thread: a value the host sent or a MIDI controller gave, for the main thread to show.
    void showHostValue (size_t parameter, float plainValue) { shown[parameter].store (plainValue, std::memory_order_release); }

    struct Changes
    {
        uint32_t begun = 0, moved = 0, quiet = 0, ended = 0;
        bool any() const { return (begun | moved | quiet | ended) != 0; }
    };

    // Audio thread: what changed on the main thread since the last call.
    Changes take()
    {
        Changes changes;
        changes.begun = gesturesBegun.exchange (0, std::memory_order_acq_rel);
        changes.moved = movedByPlayer.exchange (0, std::memory_order_acq_rel);
        changes.quiet = movedQuietly.exchange (0, std::memory_order_acq_rel);
        changes.ended = gesturesEnded.exchange (0, std::memory_order_acq_rel);
        return changes;
    }

    static constexpr uint32_t bit (size_t parameter) { return 1u << parameter; }

private:
    static constexpr uint32_t allBits = (1u << parameterSpecs.size()) - 1u;
    static_assert (parameterSpecs.size() <= 32, "a bit per parameter");

    std::array<std::atomic<float>, parameterSpecs.size()> shown {};
    std::atomic<uint32_t> gesturesBegun { 0 }, movedByPlayer { 0 }, movedQuietly { 0 }, gesturesEnded { 0 };
};
