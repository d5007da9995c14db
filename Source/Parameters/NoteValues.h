#pragma once

#include <array>
#include <cstddef>

// The lengths the LFO can take in time with the song, from the longest to
// the shortest, each in quarter notes. A bar is four quarters, whatever the
// song's metre, as the note names say. Sessions store the place in this list,
// so its order never changes and a new value goes at the end.
struct NoteValue
{
    const char* name;
    double quarters;
};

inline constexpr std::array<NoteValue, 17> noteValues { {
    { "8 bars", 32.0 },
    { "4 bars", 16.0 },
    { "2 bars", 8.0 },
    { "1 bar", 4.0 },
    { "1/2 D", 3.0 },
    { "1/2", 2.0 },
    { "1/2 T", 4.0 / 3.0 },
    { "1/4 D", 1.5 },
    { "1/4", 1.0 },
    { "1/4 T", 2.0 / 3.0 },
    { "1/8 D", 0.75 },
    { "1/8", 0.5 },
    { "1/8 T", 1.0 / 3.0 },
    { "1/16 D", 0.375 },
    { "1/16", 0.25 },
    { "1/16 T", 1.0 / 6.0 },
    { "1/32", 0.125 },
} };

inline constexpr size_t quarterNoteValue = 8;

static_assert (noteValues[quarterNoteValue].quarters == 1.0, "the quarter note is where the list says");

// Any stored place, even one a later version added, plays a length of this list.
constexpr double noteValueQuarters (int place)
{
    const auto last = (int) noteValues.size() - 1;
    return noteValues[(size_t) (place < 0 ? 0 : (place > last ? last : place))].quarters;
}
