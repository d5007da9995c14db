/*
 * Turns vertical drags into slider values by its own arithmetic, leaving juce::Slider to open the
 * drag on mouse down and close it on mouse up. `mouseDown` notes the starting share and height,
 * and `mouseDrag` adds the movement since the last event. Presses claimed by `menuPress` skip all
 * of this.
 */
#include "PictureKnob.h"

#include "FocusOutline.h"
#include "ValueKeys.h"

namespace
{
    bool wantsFineMove (const juce::MouseEvent& event)
    {
        return event.mods.isShiftDown() || event.mods.isCtrlDown();
    }
}

PictureKnob::PictureKnob (const juce::String& name, ScaledImage image)
    : juce::Slider (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox),
      lookAndFeel (std::move (image))
{
    setName (name);
    setLookAndFeel (&lookAndFeel);
    setRotaryParameters (startAngle, endAngle, true);
    setSliderSnapsToMousePosition (false);
    setWantsKeyboardFocus (true);
}

PictureKnob::~PictureKnob()
{
    // The look-and-feel is a member and dies before the Slider base, so it is detached first.
    setLookAndFeel (nullptr);
}

void PictureKnob::mouseDown (const juce::MouseEvent& event)
{
    if (menuPress.pressed (event))
        return;
    dragPosition = valueToProportionOfLength (getValue());
    lastDragY = event.position.y;
    juce::Slider::mouseDown (event);
}

void PictureKnob::mouseDrag (const juce::MouseEvent& event)
{
    if (menuPress.dragged (event) || ! isEnabled())
        return;

    const double pixels = pixelsForWholeRange * (wantsFineMove (event) ? fineDivision : 1.0);
    // Moving up 25 pixels adds 25 / 250 = 0.1 of the range, or 0.01 in a fine move. The limit
    // discards overshoot, so turning back at an end takes effect at once.
    dragPosition = juce::jlimit (0.0, 1.0, dragPosition + (double) (lastDragY - event.position.y) / pixels);
    lastDragY = event.position.y;
    setValue (proportionOfLengthToValue (dragPosition), juce::sendNotificationSync);
}

void PictureKnob::mouseUp (const juce::MouseEvent& event)
{
    if (menuPress.released (event))
        return;
    juce::Slider::mouseUp (event);
}

bool PictureKnob::keyPressed (const juce::KeyPress& key)
{
    return ValueKeys::moveSlider (*this, key);
}

void PictureKnob::paint (juce::Graphics& g)
{
    juce::Slider::paint (g);
    if (hasKeyboardFocus (false))
        FocusOutline::draw (g, *this);
}
