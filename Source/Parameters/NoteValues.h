#pragma once

#include <cstddef>

// The lengths the LFO can take in time with the song, from the longest to
// the shortest: each one's name, and its length in quarter notes. A bar is
// four quarters, whatever the song's metre, as the names say. Sessions store
// the place in this list, so its order never changes and a new value goes at
// the end.
namespace NoteValues
{
    inline constexpr const char* names[] { "8 bars", "4 bars", "2 bars", "1 bar", "1/2 D", "1/2", "1/2 T", "1/4 D", "1/4",
                                           "1/4 T", "1/8 D", "1/8", "1/8 T", "1/16 D", "1/16", "1/16 T", "1/32" };

    inline constexpr double quarters[] { 32.0, 16.0, 8.0, 4.0, 3.0, 2.0, 4.0 / 3.0, 1.5, 1.0,
                                         2.0 / 3.0, 0.75, 0.5, 1.0 / 3.0, 0.375, 0.25, 1.0 / 6.0, 0.125 };

    inline constexpr size_t count = sizeof (quarters) / sizeof (quarters[0]);
    inline constexpr size_t quarterNote = 8;

    static_assert (sizeof (names) / sizeof (names[0]) == count, "a name for each note value");
    static_assert (quarters[quarterNote] == 1.0, "the quarter note is where the list says");
}

// Any stored place, even one a later version added, plays a length of the list.
constexpr double noteValueQuarters (int place)
{
    const auto last = (int) NoteValues::count - 1;
    return NoteValues::quarters[(size_t) (place < 0 ? 0 : (place > last ? last : place))];
}
