/*
 * Ties a slider, a button or a drop-down list to one parameter, in both directions.
 * followInstrument copies the instrument's value into the control without notification, and the
 * control's callbacks send the player's moves back inside a gesture. Callers must call
 * followInstrument again whenever the value may have changed, since nothing here listens for it.
 * The control and the instrument are held by reference and must outlive the attachment.
 */
#include "ValueAttachments.h"

#include "Parameters/ParameterText.h"

SliderValueAttachment::SliderValueAttachment (juce::Slider& control, Instrument& target, size_t index)
    : slider (control), instrument (target), parameter (index)
{
    const auto& spec = parameterSpecs[parameter];
    // The range comes before the first followInstrument, because a slider limits any value it is
    // given to its current range.
    slider.setNormalisableRange ({ (double) spec.minimum, (double) spec.maximum, (double) spec.step() });
    slider.textFromValueFunction = [&spec] (double value) { return ParameterText::of (spec, (float) value); };
    slider.valueFromTextFunction = [this, &spec] (const juce::String& text)
    {
        const auto plain = ParameterText::valueOf (spec, text);
        // Text that cannot be read as a value leaves the slider where it is.
        return plain ? (double) *plain : slider.getValue();
    };
    slider.setDoubleClickReturnValue (true, (double) spec.defaultValue);
    followInstrument();

    slider.onDragStart = [this]
    {
        ++dragsHolding;
        instrument.beginGesture (parameter);
    };
    slider.onValueChange = [this] { valueMoved(); };
    slider.onDragEnd = [this]
    {
        --dragsHolding;
        instrument.endGesture (parameter);
    };
}

SliderValueAttachment::~SliderValueAttachment()
{
    // Gestures still open are ended here, or the instrument would go on counting them;
    // UndoableInstrument, for one, refuses undo while its count is above zero.
    for (; dragsHolding > 0; --dragsHolding)
        instrument.endGesture (parameter);
    // The callbacks capture this attachment, and the slider may live on after it.
    slider.textFromValueFunction = nullptr;
    slider.valueFromTextFunction = nullptr;
    slider.onDragStart = nullptr;
    slider.onValueChange = nullptr;
    slider.onDragEnd = nullptr;
}

void SliderValueAttachment::followInstrument()
{
    if (isHeld())
        return;
    // While this is set valueMoved returns at once, so a value shown from the instrument is not
    // sent back as the player's move. It resets itself on leaving the function.
    const juce::ScopedValueSetter<bool> showing (showingInstrumentValue, true);
    slider.setValue ((double) instrument.value (parameter), juce::dontSendNotification);
}

// A move outside a drag (the scroll wheel between its own gestures, a value
// typed by a screen reader) is a gesture of its own.
void SliderValueAttachment::valueMoved()
{
    if (showingInstrumentValue)
        return;
    const bool ownGesture = ! isHeld();
    if (ownGesture)
        instrument.beginGesture (parameter);
    instrument.setValue (parameter, (float) slider.getValue());
    if (ownGesture)
        instrument.endGesture (parameter);
}

ButtonValueAttachment::ButtonValueAttachment (juce::Button& control, Instrument& target, size_t index)
    : button (control), instrument (target), parameter (index)
{
    followInstrument();
    button.onClick = [this]
    {
        instrument.beginGesture (parameter);
        instrument.setValue (parameter, button.getToggleState() ? 1.0f : 0.0f);
        instrument.endGesture (parameter);
    };
}

ButtonValueAttachment::~ButtonValueAttachment()
{
    button.onClick = nullptr;
}

void ButtonValueAttachment::followInstrument()
{
    // The click writes 1 or 0, and anything above the midpoint reads back as on.
    button.setToggleState (instrument.value (parameter) > 0.5f, juce::dontSendNotification);
}

// A stepped parameter's plain values are the whole numbers from its minimum;
// the list's item ids count from one, as JUCE's lists must.
namespace
{
        // The two are inverses: with a minimum of 2, item 1 stands for 2 and item 3 for 4, and the
        // value 4 gives round (4 - 2) + 1 = 3.
        float choiceValue (const ParameterSpec& spec, int itemId) { return spec.minimum + (float) (itemId - 1); }
    int itemIdOf (const ParameterSpec& spec, float value)    { return juce::roundToInt (value - spec.minimum) + 1; }
}

ChoiceValueAttachment::ChoiceValueAttachment (juce::ComboBox& control, Instrument& target, size_t index)
    : box (control), instrument (target), parameter (index)
{
    const auto& spec = parameterSpecs[parameter];
    for (int item = 1; item <= spec.stepCount(); ++item)
        box.addItem (ParameterText::of (spec, choiceValue (spec, item)), item);
    // The items must be in the list before one can be selected.
    followInstrument();
    box.onChange = [this, &spec]
    {
        instrument.beginGesture (parameter);
        instrument.setValue (parameter, choiceValue (spec, box.getSelectedId()));
        instrument.endGesture (parameter);
    };
}

ChoiceValueAttachment::~ChoiceValueAttachment()
{
    box.onChange = nullptr;
}

void ChoiceValueAttachment::followInstrument()
{
    box.setSelectedId (itemIdOf (parameterSpecs[parameter], instrument.value (parameter)), juce::dontSendNotification);
}
