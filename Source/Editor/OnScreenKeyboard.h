#pragma once

#include "Core/Instrument.h"
#include "KeyRegions.h"

#include <functional>

// Plays the pictured keys and voice pads with the mouse, one at a time, and
// lights up the key held and the key the instrument's voice is playing.
class OnScreenKeyboard
{
public:
    static constexpr juce::uint32 blackHighlight = 0x6600bfff;   // deep sky blue, for black keys and pads
    static constexpr juce::uint32 whiteHighlight = 0x4ce8d5a3;
    static constexpr juce::uint32 playingMark = 0x2600bfff;      // fainter than either highlight
    static constexpr juce::uint8 velocity = 102;

    OnScreenKeyboard (Instrument& instrument, std::function<void (juce::Rectangle<int>)> repaintArea);

    // Lets go of a held key, so closing the editor never leaves a note hanging.
    ~OnScreenKeyboard();

    // Mouse press or drag at a point: releases the key left behind and plays the one arrived at.
    void handleKeyClick (juce::Point<int> position);

    // Mouse release.
    void release();

    // Timer: moves the mark to the key of the note the voice plays now, whatever played it.
    void followVoice (Instrument::Voice voice);

    void paint (juce::Graphics& g) const;

    int getPressedKey() const { return pressedKey; }
    int getPlayingKey() const { return playingKey; }
    const KeyRegions& getRegions() const { return keyRegions; }

    // The whole pixels a region's highlight covers.
    static juce::Rectangle<int> highlightArea (const KeyRegion& region);

private:
    void repaintRegion (int code);
    void fillRegion (juce::Graphics& g, int code, juce::Colour colour) const;

    Instrument& instrument;
    std::function<void (juce::Rectangle<int>)> repaintArea;
    KeyRegions keyRegions;
    int pressedKey = KeyRegions::nothing;
    int playingKey = KeyRegions::nothing;
};
