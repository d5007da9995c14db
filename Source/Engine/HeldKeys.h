#pragma once

#include <array>
#include <cstdint>
#include <optional>

// Which held key the voice plays: the one pressed last, the lowest or the highest.
enum class NotePriority { last, lowest, highest };

// The keys held down, in the order they went down, each once per channel:
// a fixed list that never allocates. Past 128 the oldest is forgotten.
class HeldKeys
{
public:
    struct Key
    {
        int note;
        int channel;
    };

    static constexpr int capacity = 128;

    void press (int note, int channel)
    {
        release (note, channel);
        if (count == capacity)
            removeAt (0);
        keys[(size_t) count++] = { (uint8_t) note, (uint8_t) channel };
    }

    void release (int note, int channel)
    {
        for (int i = count - 1; i >= 0; --i)
            if (keys[(size_t) i].note == note && keys[(size_t) i].channel == channel)
                removeAt (i);
    }

    void clear() { count = 0; }
    bool isEmpty() const { return count == 0; }

    std::optional<Key> chosen (NotePriority priority) const
    {
        if (count == 0)
            return std::nullopt;
        int best = count - 1;
        for (int i = count - 2; i >= 0 && priority != NotePriority::last; --i)
            if (priority == NotePriority::lowest ? keys[(size_t) i].note < keys[(size_t) best].note
                                                 : keys[(size_t) i].note > keys[(size_t) best].note)
                best = i;
        return Key { keys[(size_t) best].note, keys[(size_t) best].channel };
    }

private:
    struct Entry
    {
        uint8_t note, channel;
    };

    void removeAt (int index)
    {
        for (int i = index; i < count - 1; ++i)
            keys[(size_t) i] = keys[(size_t) i + 1];
        --count;
    }

    std::array<Entry, capacity> keys {};
    int count = 0;
};
