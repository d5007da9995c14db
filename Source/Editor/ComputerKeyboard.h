#pragma once

#include "ComputerKeys.h"
#include "Core/Instrument.h"

#include <juce_gui_basics/juce_gui_basics.h>

// Plays the instrument from the computer keyboard (ComputerKeys.h): a letter
// holds its note until the key is let go, and every key is let go at once
// when the editor loses the keyboard.
class ComputerKeyboard
{
public:
    explicit ComputerKeyboard (Instrument& instrument);
    ~ComputerKeyboard();

    // Whether the key was one of the instrument's (and so is used up). Keys
    // with Ctrl, Alt or Command are never the instrument's.
    bool keyPressed (const juce::KeyPress& key);

    // A key went up or down somewhere: the notes of the keys no longer held end.
    void keysChanged();

    void releaseAll();

private:
    void pressNoteKey (size_t key);
    void releaseNoteKey (size_t key);
    void moveOctave (int octaves);

    static constexpr int notHeld = -1;

    Instrument& instrument;
    int firstNote = ComputerKeys::startingNote;
    std::array<int, ComputerKeys::notes.size()> heldNotes;

    JUCE_DECLARE_NON_COPYABLE (ComputerKeyboard)
};
