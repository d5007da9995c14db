#include "ReleaseSlider.h"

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
    setSliderStyle (juce::Slider::LinearHorizontal);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    setLookAndFeel (&lookAndFeel);
    setVelocityBasedMode (true);
    setScrollWheelEnabled (true);
    setSliderSnapsToMousePosition (false);
}

ReleaseSlider::~ReleaseSlider()
{
    setLookAndFeel (nullptr);
}

void ReleaseSlider::mouseDown (const juce::MouseEvent& event)
{
    juce::Slider::mouseDown (event);

    if (onTouch)
        onTouch();
}

void ReleaseSlider::mouseDrag (const juce::MouseEvent& event)
{
    const int offset = juce::roundToInt (event.position.x - event.mouseDownPosition.x);
    const double step = (double) ((float) offset / (float) getWidth()) * (getMaximum() - getMinimum());
    setValue (getValue() + step, juce::sendNotification);

    if (randomUnit (randomEngine) < 0.5f && onTouch)
        onTouch();
}

void ReleaseSlider::mouseUp (const juce::MouseEvent& event)
{
    juce::Slider::mouseUp (event);
}
