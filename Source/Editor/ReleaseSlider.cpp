/*
 * Replaces the stock slider drag with one that adds a step on every movement. Each mouse event
 * goes to menuPress first, and only those it declines reach the slider.
 */
#include "ReleaseSlider.h"

#include "FocusOutline.h"
#include "ValueKeys.h"

namespace
{
    std::mt19937::result_type freshSeed()
    {
        std::random_device device;
        return device();
    }
}

ReleaseSlider::ReleaseSlider (const juce::String& name, ScaledImage image)
    : juce::Slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox),
      lookAndFeel (std::move (image)),
      randomEngine (freshSeed())
{
    setName (name);
    setLookAndFeel (&lookAndFeel);
    // Otherwise the press alone would jump the value to the pointer.
    setSliderSnapsToMousePosition (false);
    setWantsKeyboardFocus (true);
}

ReleaseSlider::~ReleaseSlider()
{
    // lookAndFeel is a member, destroyed before the juce::Slider base that still points to it.
    setLookAndFeel (nullptr);
}

void ReleaseSlider::mouseDown (const juce::MouseEvent& event)
{
    if (menuPress.pressed (event))
        return;
    juce::Slider::mouseDown (event);

    if (onTouch)
        onTouch();
}

void ReleaseSlider::mouseDrag (const juce::MouseEvent& event)
{
    if (menuPress.dragged (event))
        return;
    const int offset = juce::roundToInt (event.position.x - event.mouseDownPosition.x);
    const double fine = event.mods.isShiftDown() || event.mods.isCtrlDown() ? 1.0 / fineDivision : 1.0;
    // The offset counts from the press, not from the last event: held 20 px right on a 200 px
    // slider ranging 0 to 1, each movement adds 0.1, or 0.01 with Shift.
    const double step = fine * (double) ((float) offset / (float) getWidth()) * (getMaximum() - getMinimum());
    setValue (getValue() + step, juce::sendNotification);

    // About every second movement calls onTouch.
    if (randomUnit (randomEngine) < 0.5f && onTouch)
        onTouch();
}

void ReleaseSlider::mouseUp (const juce::MouseEvent& event)
{
    if (menuPress.released (event))
        return;
    juce::Slider::mouseUp (event);
}

bool ReleaseSlider::keyPressed (const juce::KeyPress& key)
{
    return ValueKeys::moveSlider (*this, key);
}

void ReleaseSlider::paint (juce::Graphics& g)
{
    juce::Slider::paint (g);
    if (hasKeyboardFocus (false))
        FocusOutline::draw (g, *this);
}
