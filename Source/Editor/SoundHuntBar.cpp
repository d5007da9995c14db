/*
 * Wires a row of buttons and the undo keys to actions on the instrument. Undo and redo walk its
 * history, while init, the dice and the slot buttons compute a whole sound and set it as one
 * change. Preset steps go through the preset list instead, which announces the new choice itself.
 * Most actions end in followInstrument, which reads the button states back from the instrument.
 */
#include "SoundHuntBar.h"

#include "EditorLayout.h"
#include "InitSound.h"
#include "SoundComparison.h"
#include "Parameters/SoundDice.h"

SoundHuntBar::SoundHuntBar (UndoableInstrument& instrumentToMove, juce::ComboBox& presets, UserSettings userSettings)
    : instrument (instrumentToMove), presetList (presets), settings (std::move (userSettings))
{
    // Clicks between the buttons belong to the panel underneath.
    setInterceptsMouseClicks (false, true);

    for (auto* button : buttons())
    {
        addAndMakeVisible (*button);
        button->setWantsKeyboardFocus (false);
    }

    undoButton.onClick = [this] { instrument.undo(); followInstrument(); };
    redoButton.onClick = [this] { instrument.redo(); followInstrument(); };
    initButton.onClick = [this] { init (juce::ModifierKeys::currentModifiers.isShiftDown()); };
    previousButton.onClick = [this] { stepPreset (-1); };
    nextButton.onClick = [this] { stepPreset (1); };
    // The seed is drawn here and handed in, so crumble itself holds no randomness of its own.
    crumbButton.onClick = [this] { crumble (false, (uint32_t) juce::Random::getSystemRandom().nextInt()); };
    crumbleButton.onClick = [this] { crumble (true, (uint32_t) juce::Random::getSystemRandom().nextInt()); };
    slotAButton.onClick = [this] { showSlot (false); };
    slotBButton.onClick = [this] { showSlot (true); };
    // Copying changes neither the slot shown nor the undo history, so the buttons need no refresh.
    copyButton.onClick = [this] { SoundComparison::copyToOther (instrument); };

    undoButton.setTooltip ("Undo (Ctrl+Z)");
    redoButton.setTooltip ("Redo (Ctrl+Shift+Z)");
    initButton.setTooltip ("Every control to the start sound; shift-click keeps this sound as your start sound");
    previousButton.setTooltip ("Previous preset");
    nextButton.setTooltip ("Next preset");
    crumbButton.setTooltip ("Nudge every control a little");
    crumbleButton.setTooltip ("Throw the dice for a new sound");
    copyButton.setTooltip ("Copy the sound shown to the other slot");

    // A click must not light a slot button by itself: followInstrument sets both from the slot the
    // instrument reports, so exactly one is lit.
    slotAButton.setClickingTogglesState (false);
    slotBButton.setClickingTogglesState (false);
    followInstrument();
}

std::vector<juce::Button*> SoundHuntBar::buttons()
{
    // The order must match EditorLayout::huntButtons, since resized pairs the two by index.
    return { &undoButton, &redoButton, &initButton, &previousButton, &nextButton,
             &crumbButton, &crumbleButton, &slotAButton, &slotBButton, &copyButton };
}

void SoundHuntBar::resized()
{
    // The layout's places are in the parent's coordinates, so this component's own position is
    // taken off to get bounds relative to it.
    const auto origin = getPosition();
    const auto places = buttons();
    for (size_t i = 0; i < places.size(); ++i)
        places[i]->setBounds (EditorLayout::huntButtons[i] - origin);
}

void SoundHuntBar::followInstrument()
{
    undoButton.setEnabled (instrument.canUndo());
    redoButton.setEnabled (instrument.canRedo());
    const bool showsB = SoundComparison::showsB (instrument);
    slotAButton.setToggleState (! showsB, juce::dontSendNotification);
    slotBButton.setToggleState (showsB, juce::dontSendNotification);
    copyButton.setButtonText (showsB ? "B>A" : "A>B");
}

bool SoundHuntBar::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    if (! mods.isCommandDown() || mods.isAltDown())
        return false;

    const auto code = juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) key.getKeyCode());
    const bool isUndo = code == 'Z' && ! mods.isShiftDown();
    const bool isRedo = (code == 'Z' && mods.isShiftDown()) || (code == 'Y' && ! mods.isShiftDown());
    if (! isUndo && ! isRedo)
        return false;

    if (isUndo)
        instrument.undo();
    else
        instrument.redo();
    followInstrument();
    // The shortcut counts as used even when there was nothing to undo or redo, so it goes no
    // further.
    return true;
}

// From nothing chosen, forward starts at the first and back at the last.
void SoundHuntBar::stepPreset (int direction)
{
    const auto count = presetList.getNumItems();
    if (count == 0)
        return;
    const auto current = presetList.getSelectedItemIndex();
    // Adding count keeps the remainder from going negative: with 5 presets, back from index 0
    // gives (0 - 1 + 5) % 5 = 4, and forward from 4 gives 0.
    const auto next = current < 0 ? (direction > 0 ? 0 : count - 1) : (current + direction + count) % count;
    presetList.setSelectedItemIndex (next, juce::sendNotificationSync);
}

void SoundHuntBar::init (bool keepAsInit)
{
    // Keeping stores the current sound and leaves the controls and the history as they are;
    // otherwise the stored start sound is set as one undoable step.
    if (keepAsInit)
        InitSound::keep (settings, instrument.sound());
    else
        instrument.changeSound (InitSound::of (settings));
    followInstrument();
}

void SoundHuntBar::crumble (bool big, uint32_t seed)
{
    const auto now = instrument.sound();
    instrument.changeSound (big ? SoundDice::drawn (now, seed) : SoundDice::nudged (now, seed));
    followInstrument();
}

void SoundHuntBar::showSlot (bool slotB)
{
    SoundComparison::show (instrument, slotB);
    followInstrument();
}
