/*
 * Moves whole sets of parameter values between the instrument and the preset store, with the combo
 * box text as the name for loading, saving and deleting alike. Loading checks the name against the
 * store, reads the document into values and plays them into the instrument. Saving goes the other
 * way, from the instrument's values to a document. Saving and deleting then refill the list before
 * they set the box text.
 */
#include "PresetBar.h"

#include "EditorLayout.h"
#include "Presets/PresetManager.h"
#include "State/StateChunk.h"

namespace
{
    // Shared by the box and `saveCurrentPreset`, which must recognise this text as no name at all.
    const juce::String nothingChosenText ("Presets...");

   #if JUCE_WINDOWS
    constexpr bool fileNamesMayContainColons = false;
   #else
    constexpr bool fileNamesMayContainColons = true;
   #endif

    ParameterValues valuesOf (const Instrument& instrument)
    {
        ParameterValues values {};
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = instrument.value (i);
        return values;
    }
}

PresetBar::PresetBar (const PresetManager* store, Instrument& instrumentToSet, ScaledImage saveIcon, ScaledImage deleteIcon)
    : saveButton (std::move (saveIcon)), deleteButton (std::move (deleteIcon)), presetManager (store), instrument (instrumentToSet)
{
    // Clicks between the three controls belong to the panel underneath.
    setInterceptsMouseClicks (false, true);

    addAndMakeVisible (presetBox);
    presetBox.setTextWhenNoChoicesAvailable ("None");
    presetBox.setTextWhenNothingSelected (nothingChosenText);
    presetBox.setEditableText (true);
    presetBox.setTitle ("Preset");
    saveButton.setTitle ("Save preset");
    deleteButton.setTitle ("Delete preset");
    presetBox.onChange = [this] { loadChosenPreset(); };

    addAndMakeVisible (saveButton);
    saveButton.onClick = [this] { saveCurrentPreset(); };

    addAndMakeVisible (deleteButton);
    deleteButton.onClick = [this] { deleteCurrentPreset(); };

    updatePresetMenu();
}

void PresetBar::resized()
{
    // The layout's rectangles are in the coordinates of the bar's parent, so the bar's own
    // position is taken off: a button at x 500 in a bar at x 400 goes to 100.
    const auto origin = getPosition();
    presetBox.setBounds (EditorLayout::presetBox - origin);
    saveButton.setBounds (EditorLayout::saveButton - origin);
    deleteButton.setBounds (EditorLayout::deleteButton - origin);
}

void PresetBar::updatePresetMenu()
{
    presetBox.clear (juce::sendNotificationAsync);

    if (presetManager == nullptr)
        return;

    const auto names = presetManager->getPresetList();
    // Ids start at 1 because a combo box keeps 0 for nothing selected.
    for (int i = 0; i < names.size(); ++i)
        presetBox.addItem (names[i], i + 1);

    if (onListChanged)
        onListChanged();
}

juce::String PresetBar::defaultPresetName (juce::Time when, bool colonsAllowed)
{
    auto stamp = when.toString (true, true, true, false);

    // A time of 2:07:09 becomes 2.07.09, which Windows accepts in a file name.
    if (! colonsAllowed)
        stamp = stamp.replaceCharacter (':', '.');

    return "User Preset " + stamp;
}

void PresetBar::loadChosenPreset()
{
    const auto name = presetBox.getText();

    if (presetManager == nullptr || name.isEmpty())
        return;

    // A name typed that matches no preset is only a name for the next save.
    if (! presetManager->getPresetList().contains (name))
        return;

    const auto document = presetManager->loadPreset (name);
    const auto values = document != nullptr ? StateDocument::valuesIn (*document, valuesOf (instrument)) : std::nullopt;
    // A preset that cannot be loaded or read ends here, before a gesture is opened or a value
    // changed.
    if (! values)
        return;

    // Every gesture open before the first value moves: the load is one change to take back.
    for (size_t i = 0; i < values->size(); ++i)
        instrument.beginGesture (i);
    for (size_t i = 0; i < values->size(); ++i)
        instrument.setValue (i, (*values)[i]);
    for (size_t i = 0; i < values->size(); ++i)
        instrument.endGesture (i);
}

void PresetBar::saveCurrentPreset()
{
    if (presetManager == nullptr)
        return;

    auto name = presetBox.getText();

    if (name.isEmpty() || name == nothingChosenText)
        name = defaultPresetName (juce::Time::getCurrentTime(), fileNamesMayContainColons);

    // The name is put back after the refill, so the box shows what was just saved. It is set
    // without notification, since `onChange` would load the preset straight back into the
    // instrument.
    presetManager->savePreset (name, *StateDocument::documentWith (valuesOf (instrument)));
    updatePresetMenu();
    presetBox.setText (name, juce::dontSendNotification);
}

void PresetBar::deleteCurrentPreset()
{
    if (presetManager == nullptr)
        return;

    const auto name = presetBox.getText();

    if (name.isEmpty())
        return;

    // The name is cleared last and quietly: the preset is gone, and an emptied box should not
    // count as a choice.
    presetManager->deletePreset (name);
    updatePresetMenu();
    presetBox.setText ({}, juce::dontSendNotification);
}
