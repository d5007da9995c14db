#include "OnScreenKeyboard.h"

#include "Engine/GrittleEngine.h"

#include <utility>

OnScreenKeyboard::OnScreenKeyboard (GrittleEngine& engineToPlay, std::function<void (juce::Rectangle<int>)> repaint)
    : engine (engineToPlay), repaintArea (std::move (repaint))
{
}

OnScreenKeyboard::~OnScreenKeyboard()
{
    if (pressedKey >= 0)
        sendNoteOff (pressedKey);
}

void OnScreenKeyboard::handleKeyClick (juce::Point<int> position)
{
    const int code = keyRegions.hitTest (position);

    if (code == pressedKey)
        return;

    if (pressedKey >= 0)
        sendNoteOff (pressedKey);

    if (code >= 0)
        sendNoteOn (code);
    else if (KeyRegions::isPad (code))
        engine.postSampleTrigger (KeyRegions::padSlot (code));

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
        sendNoteOff (pressedKey);

    repaintRegion (pressedKey);
    pressedKey = KeyRegions::nothing;
}

void OnScreenKeyboard::followEngine()
{
    const int note = engine.getCurrentNote();
    const bool sounding = engine.voiceActive.load (std::memory_order_relaxed);
    const int key = sounding && note >= 0 && keyRegions.find (note) != nullptr ? note : KeyRegions::nothing;

    if (key == playingKey)
        return;

    repaintRegion (playingKey);
    playingKey = key;
    repaintRegion (playingKey);
}

void OnScreenKeyboard::paint (juce::Graphics& g) const
{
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

void OnScreenKeyboard::sendNoteOn (int note)
{
    engine.postMidi (juce::MidiMessage::noteOn (1, note & 0x7f, velocity));
}

void OnScreenKeyboard::sendNoteOff (int note)
{
    engine.postMidi (juce::MidiMessage::noteOff (1, note & 0x7f, (juce::uint8) 0));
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
