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
//
// A gesture's begin and end are counted, not flagged: between two blocks the
// player may end one gesture and begin the next (a double-click's presses),
// and the host, which may abort on a second begin, must hear the end first.
// What the host was told is kept on the audio thread, so each block tells
// it only what takes it from there to where the player is.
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

    // Main thread; begins and ends alternate.
    void beginGesture (size_t parameter) { gestureEdges[parameter].fetch_add (1, std::memory_order_release); }
    void endGesture (size_t parameter)   { gestureEdges[parameter].fetch_add (1, std::memory_order_release); }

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

    // What the host is to hear, in this order, of each parameter: the end
    // of the gesture it holds open, a begin, the value, an end.
    struct Changes
    {
        uint32_t endedFirst = 0, begun = 0, moved = 0, ended = 0, quiet = 0;
        bool any() const { return (endedFirst | begun | moved | ended | quiet) != 0; }
    };

    // Audio thread: what changed on the main thread since the last call,
    // taken as told to the host. The moves are taken before the gestures, so
    // a move's begin is never left for a later block than the move.
    Changes take()
    {
        Changes changes;
        changes.moved = movedByPlayer.exchange (0, std::memory_order_acq_rel);
        changes.quiet = movedQuietly.exchange (0, std::memory_order_acq_rel);
        for (size_t i = 0; i < gestureEdges.size(); ++i)
            takeGesture (i, changes);
        return changes;
    }

    // Audio thread: whether the host holds a gesture of the player's open.
    bool hostHoldsGesture (size_t parameter) const { return isOpen (edgesTold[parameter]); }

    static constexpr uint32_t bit (size_t parameter) { return 1u << parameter; }

private:
    static constexpr uint32_t allBits = (1u << parameterSpecs.size()) - 1u;
    static_assert (parameterSpecs.size() <= 32, "a bit per parameter");

    static bool isOpen (uint32_t edges) { return (edges & 1u) != 0; }

    // Whole gestures made between two blocks reach the host as one; a
    // player's move outside any gesture it heard gets one of its own.
    void takeGesture (size_t parameter, Changes& changes)
    {
        const auto edges = gestureEdges[parameter].load (std::memory_order_acquire);
        const auto since = edges - edgesTold[parameter];
        edgesTold[parameter] = edges;

        const auto b = bit (parameter);
        const bool wasOpen = isOpen (edges - since), staysOpen = isOpen (edges);
        if (since == 0 && (wasOpen || (changes.moved & b) == 0))
            return;
        if (wasOpen && ! staysOpen)
        {
            changes.ended |= b;
            return;
        }
        if (wasOpen)
            changes.endedFirst |= b;
        changes.begun |= b;
        if (! staysOpen)
            changes.ended |= b;
    }

    std::array<std::atomic<float>, parameterSpecs.size()> shown {};
    std::atomic<uint32_t> movedByPlayer { 0 }, movedQuietly { 0 };
    std::array<std::atomic<uint32_t>, parameterSpecs.size()> gestureEdges {};
    std::array<uint32_t, parameterSpecs.size()> edgesTold {};   // audio thread
};
