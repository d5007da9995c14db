#include "PictureKnob.h"

PictureKnob::PictureKnob (const juce::String& name, ScaledImage image, const juce::String& tooltip)
    : juce::Slider (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox),
      lookAndFeel (std::move (image))
{
    setName (name);
    setLookAndFeel (&lookAndFeel);
    setRotaryParameters (startAngle, endAngle, true);
    setVelocityBasedMode (false);
    setScrollWheelEnabled (true);
    setSliderSnapsToMousePosition (false);
    setTooltip (tooltip);
}

PictureKnob::~PictureKnob()
{
    setLookAndFeel (nullptr);
}
