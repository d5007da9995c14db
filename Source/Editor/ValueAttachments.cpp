#include "ValueAttachments.h"

#include "Parameters/ParameterText.h"

SliderValueAttachment::SliderValueAttachment (juce::Slider& control, Instrument& target, size_t index)
    : slider (control), instrument (target), parameter (index)
{
    const auto& spec = parameterSpecs[parameter];
    slider.setNormalisableRange ({ (double) spec.minimum, (double) spec.maximum, (double) parameterStep });
    slider.textFromValueFunction = [&spec] (double value) { return ParameterText::of (spec, (float) value); };
    slider.valueFromTextFunction = [this, &spec] (const juce::String& text)
    {
        const auto plain = ParameterText::valueOf (spec, text);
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
    for (; dragsHolding > 0; --dragsHolding)
        instrument.endGesture (parameter);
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
    button.setToggleState (instrument.value (parameter) > 0.5f, juce::dontSendNotification);
}
