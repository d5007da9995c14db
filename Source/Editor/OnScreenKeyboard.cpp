/*
 * Turns points on the picture into notes and pad hits, and keeps two codes for what is lit: the
 * region under the mouse and the key the voice sounds. Both hold a region code or `nothing`. A
 * change repaints the region left and then the region entered, so the code must be replaced
 * between the two repaints.
 */
#include "OnScreenKeyboard.h"

#include <utility>

OnScreenKeyboard::OnScreenKeyboard (Instrument& instrumentToPlay, std::function<void (juce::Rectangle<int>)> repaint)
    : instrument (instrumentToPlay), repaintArea (std::move (repaint))
{
}

OnScreenKeyboard::~OnScreenKeyboard()
{
    if (pressedKey >= 0)
        instrument.releaseKey (pressedKey);
}

void OnScreenKeyboard::handleKeyClick (juce::Point<int> position)
{
    const int code = keyRegions.hitTest (position);

    // A drag within one region stops here, so the note is not struck again as the mouse moves.
    if (code == pressedKey)
        return;

    // The old key goes up before the new one goes down, so the mouse holds one note at most. Pad
    // codes are negative and skip this.
    if (pressedKey >= 0)
        instrument.releaseKey (pressedKey);

    if (code >= 0)
        instrument.playKey (code, velocity);
    else if (KeyRegions::isPad (code))
        instrument.hitPad (KeyRegions::padNumber (code));

    repaintRegion (pressedKey);
    pressedKey = code;
    repaintRegion (pressedKey);
}

void OnScreenKeyboard::release()
{
    if (pressedKey == KeyRegions::nothing)
        return;

    // A pad needs no release: its recording plays on to its end.
    if (pressedKey >= 0)
        instrument.releaseKey (pressedKey);

    repaintRegion (pressedKey);
    pressedKey = KeyRegions::nothing;
}

void OnScreenKeyboard::followVoice (Instrument::Voice voice)
{
    // A note with no pictured key, such as 80, counts as nothing and clears the mark.
    const bool playsAKey = voice.sounding && voice.note >= 0 && keyRegions.find (voice.note) != nullptr;
    const int key = playsAKey ? voice.note : KeyRegions::nothing;

    if (key == playingKey)
        return;

    repaintRegion (playingKey);
    playingKey = key;
    repaintRegion (playingKey);
}

void OnScreenKeyboard::paint (juce::Graphics& g) const
{
    // Drawn first, so the held key's stronger highlight lies over the mark when both are on one
    // key.
    fillRegion (g, playingKey, juce::Colour (playingMark));

    if (const auto* region = keyRegions.find (pressedKey))
        fillRegion (g, pressedKey, juce::Colour (region->isBlack ? blackHighlight : whiteHighlight));
}

juce::Rectangle<int> OnScreenKeyboard::highlightArea (const KeyRegion& region)
{
    const auto& area = region.bounds;
    return { juce::roundToInt (area.getX()), juce::roundToInt (area.getY()),
             juce::roundToInt (area.getWidth()), juce::roundToInt (area.getHeight()) };
}

void OnScreenKeyboard::repaintRegion (int code)
{
    if (const auto* region = keyRegions.find (code))
        repaintArea (highlightArea (*region));
}

void OnScreenKeyboard::fillRegion (juce::Graphics& g, int code, juce::Colour colour) const
{
    if (const auto* region = keyRegions.find (code))
    {
        g.setColour (colour);
        g.fillRect (highlightArea (*region));
    }
}
