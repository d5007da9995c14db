#pragma once

#include <array>
#include <cstdint>
#include <limits>

// The notes the host began with CLAP note events and has not ended, each
// with the id the host gave it (-1 for none), so that a note-off or a choke
// that names its note by the id alone, or leaves the channel or the key -1
// for "any", finds the keys it means. One note per channel and key: a note
// begun again on a key takes the place of the one before. The audio
// thread's; it allocates nothing.
class HeldNotes
{
public:
    HeldNotes() { forgetAll(); }

    void begin (int channel, int key, int32_t noteId)
    {
        if (! isKey (channel, key))
            return;
        auto& id = ids[slotOf (channel, key)];
        count += id == notHeld ? 1 : 0;
        id = noteId < 0 ? anyId : noteId;
    }

    // Calls end (channel, key) for each held note the address names, and forgets it.
    template <typename Ending>
    void endEach (int32_t noteId, int channel, int key, Ending&& end)
    {
        visit (noteId, channel, key, [&] (int32_t& id, int c, int k)
        {
            id = notHeld;
            --count;
            end (c, k);
        });
    }

    // Calls reach (channel, key) for each held note the address names.
    template <typename Reaching>
    void forEach (int32_t noteId, int channel, int key, Reaching&& reach)
    {
        visit (noteId, channel, key, [&] (int32_t&, int c, int k) { reach (c, k); });
    }

    void forgetAll()
    {
        ids.fill (notHeld);
        count = 0;
    }

private:
    static constexpr int channels = 16, keys = 128;
    static constexpr int32_t notHeld = std::numeric_limits<int32_t>::min();
    static constexpr int32_t anyId = -1;   // a note begun without an id is named by its key alone

    template <typename Visiting>
    void visit (int32_t noteId, int channel, int key, Visiting&& visiting)
    {
        for (int c = 0; c < channels && count > 0; ++c)
            for (int k = 0; k < keys && count > 0; ++k)
                if (auto& id = ids[slotOf (c, k)];
                    id != notHeld && names (noteId, id) && (channel < 0 || channel == c) && (key < 0 || key == k))
                    visiting (id, c, k);
    }

    static bool isKey (int channel, int key) { return channel >= 0 && channel < channels && key >= 0 && key < keys; }
    static size_t slotOf (int channel, int key) { return (size_t) (channel * keys + key); }
    static bool names (int32_t noteId, int32_t heldId) { return noteId < 0 || heldId == anyId || heldId == noteId; }

    std::array<int32_t, channels * keys> ids {};
    int count = 0;
};
