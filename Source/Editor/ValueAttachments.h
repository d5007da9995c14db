#pragma once

#include "Core/Instrument.h"

#include <juce_gui_basics/juce_gui_basics.h>

// A control showing one of the instrument's values and moving it. A
// move is one gesture from press to release; while the control is held, the
// values the instrument reports for it (a host's echo of the move, or its
// automation) do not move it, so a drag is never fought. JUCE brackets some
// moves as drags of their own (a double-click's, a screen reader's), which
// may come while a press holds the control: it stays held until the last ends.
class SliderValueAttachment
{
public:
    SliderValueAttachment (juce::Slider& slider, Instrument& instrument, size_t parameter);
    ~SliderValueAttachment();

    // Shows the instrument's value, unless the control is held.
    void followInstrument();

    bool isHeld() const { return dragsHolding > 0; }
    size_t parameterShown() const { return parameter; }

private:
    void valueMoved();

    juce::Slider& slider;
    Instrument& instrument;
    const size_t parameter;
    int dragsHolding = 0;
    bool showingInstrumentValue = false;
};

// A switch: each click is a whole gesture.
class ButtonValueAttachment
{
public:
    ButtonValueAttachment (juce::Button& button, Instrument& instrument, size_t parameter);
    ~ButtonValueAttachment();

    void followInstrument();

private:
    juce::Button& button;
    Instrument& instrument;
    const size_t parameter;
};

// A stepped parameter's drop-down list, its items the texts of its values in
// order: each pick is a whole gesture.
class ChoiceValueAttachment
{
public:
    ChoiceValueAttachment (juce::ComboBox& box, Instrument& instrument, size_t parameter);
    ~ChoiceValueAttachment();

    void followInstrument();

private:
    juce::ComboBox& box;
    Instrument& instrument;
    const size_t parameter;
};
