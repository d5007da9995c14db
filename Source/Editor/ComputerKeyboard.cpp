/*
 * Turns presses on the computer keyboard into notes, pad hits and octave moves on an instrument.
 * keyPressed starts notes, but their ends come from keysChanged, which asks the system whether
 * each sounding key is still down. The two meet in heldNotes, which keeps for every note key the
 * MIDI note it started, so a release names the right note even after the octave has moved.
 */
#include "ComputerKeyboard.h"

#include <algorithm>

namespace
{
    template <size_t size>
    int indexOf (const std::array<ComputerKeys::Key, size>& keys, juce::juce_wchar character)
    {
        // The result is signed so that -1 can mean no match; keyPressed tests for >= 0.
        for (size_t i = 0; i < size; ++i)
            if (keys[i].character == character)
                return (int) i;
        return -1;
    }

    bool isHeld (char character)
    {
        return juce::KeyPress::isKeyCurrentlyDown (character);
    }
}

ComputerKeyboard::ComputerKeyboard (Instrument& instrumentToPlay) : instrument (instrumentToPlay)
{
    // Must come before anything reads the array, which has no initial values: releaseNoteKey takes
    // anything but -1 for a sounding note.
    heldNotes.fill (notHeld);
}

ComputerKeyboard::~ComputerKeyboard()
{
    // Notes still held would otherwise sound on with nobody left to end them, so the instrument
    // must outlive this object.
    releaseAll();
}

bool ComputerKeyboard::keyPressed (const juce::KeyPress& key)
{
    const auto modifiers = key.getModifiers();
    if (modifiers.isCtrlDown() || modifiers.isAltDown() || modifiers.isCommandDown())
        return false;

    // Shift gives the upper-case letter of the same key.
    const auto character = juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) key.getKeyCode());
    if (character == ComputerKeys::octaveDown.character)
        moveOctave (-1);
    else if (character == ComputerKeys::octaveUp.character)
        moveOctave (+1);
    else if (const auto pad = indexOf (ComputerKeys::pads, character); pad >= 0)
        instrument.hitPad (pad);
    else if (const auto note = indexOf (ComputerKeys::notes, character); note >= 0)
        pressNoteKey ((size_t) note);
    else
        return false;
    return true;
}

// A key held down repeats its press; the note it holds goes on.
void ComputerKeyboard::pressNoteKey (size_t key)
{
    if (heldNotes[key] != notHeld)
        return;
    // With firstNote at 60, 'd' (index 4) plays 64. At the highest start, 108, the last key plays
    // 108 + 17 = 125, still within MIDI's 127.
    heldNotes[key] = firstNote + (int) key;
    instrument.playKey (heldNotes[key], ComputerKeys::velocity);
}

void ComputerKeyboard::releaseNoteKey (size_t key)
{
    if (heldNotes[key] == notHeld)
        return;
    instrument.releaseKey (heldNotes[key]);
    heldNotes[key] = notHeld;
}

void ComputerKeyboard::keysChanged()
{
    for (size_t key = 0; key < heldNotes.size(); ++key)
        if (heldNotes[key] != notHeld && ! isHeld (ComputerKeys::notes[key].character))
            releaseNoteKey (key);
}

void ComputerKeyboard::releaseAll()
{
    for (size_t key = 0; key < heldNotes.size(); ++key)
        releaseNoteKey (key);
}

// Keys held go on sounding their notes; the next ones start an octave away.
void ComputerKeyboard::moveOctave (int octaves)
{
    // Both limits lie four whole octaves from 60, so clamping never shifts the keys off C: at 108
    // another step up gives 120, held at 108.
    firstNote = std::clamp (firstNote + 12 * octaves, ComputerKeys::lowestStartingNote, ComputerKeys::highestStartingNote);
}
