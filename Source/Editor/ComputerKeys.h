#pragma once

#include <array>

// The computer keyboard as an instrument's keyboard, for the editor and the
// web page alike: from C upwards, the home row for the white keys and the row
// above for the black ones, as web instruments lay them out; Z and X an
// octave down and up; 1 to 4 the voice pads. Each key is named twice: by the
// character it types on a US layout (what a native editor hears) and by the
// browser's code for its place on the keyboard.
namespace ComputerKeys
{
    struct Key
    {
        const char* code;
        char character;
    };

    inline constexpr std::array<Key, 18> notes { {
        { "KeyA", 'a' }, { "KeyW", 'w' }, { "KeyS", 's' }, { "KeyE", 'e' }, { "KeyD", 'd' }, { "KeyF", 'f' },
        { "KeyT", 't' }, { "KeyG", 'g' }, { "KeyY", 'y' }, { "KeyH", 'h' }, { "KeyU", 'u' }, { "KeyJ", 'j' },
        { "KeyK", 'k' }, { "KeyO", 'o' }, { "KeyL", 'l' }, { "KeyP", 'p' }, { "Semicolon", ';' }, { "Quote", '\'' },
    } };

    inline constexpr std::array<Key, 4> pads { { { "Digit1", '1' }, { "Digit2", '2' }, { "Digit3", '3' }, { "Digit4", '4' } } };

    inline constexpr Key octaveDown { "KeyZ", 'z' };
    inline constexpr Key octaveUp { "KeyX", 'x' };

    // The note of the first letter: middle C at first, moved an octave at a
    // time and kept where every letter still plays a MIDI note.
    inline constexpr int startingNote = 60;
    inline constexpr int lowestStartingNote = 12;
    inline constexpr int highestStartingNote = 108;

    inline constexpr int velocity = 100;
}
