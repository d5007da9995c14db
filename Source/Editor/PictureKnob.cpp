#include "PictureKnob.h"

PictureKnob::PictureKnob (const juce::String& name, ScaledImage image)
    : juce::Slider (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox),
      lookAndFeel (std::move (image))
{
    setName (name);
    setLookAndFeel (&lookAndFeel);
    setRotaryParameters (startAngle, endAngle, true);
    setSliderSnapsToMousePosition (false);
}

PictureKnob::~PictureKnob()
{
    setLookAndFeel (nullptr);
}
