#include "InstrumentPanel.h"

#include "EditorLayout.h"
#include "Parameters/ParameterValues.h"

#include <BinaryData.h>

const std::array<const char*, InstrumentPanel::numKnobs> InstrumentPanel::knobParamIDs {
    "masterTune", "pulseWidth", "filterCutoff", "resonance", "lfoRate", "glitchAmount"
};

namespace
{
    // A picture by its file name without ".png", with its double-size rendering where there is one.
    ScaledImage picture (const juce::String& name)
    {
        int size = 0, doubleSize = 0;
        const auto* data = BinaryData::getNamedResource ((name + "_png").toRawUTF8(), size);
        const auto* doubleData = BinaryData::getNamedResource ((name + "_2x_png").toRawUTF8(), doubleSize);
        return ScaledImage::fromMemory (data, size, doubleData, doubleSize);
    }

    size_t parameterIndex (const char* id)
    {
        const auto index = parameterIndexOf (id);
        jassert (index.has_value());
        return index.value_or (0);
    }

    const std::array<const char*, InstrumentPanel::numKnobs> knobPictureNames {
        "knob_tune", "knob_pulsewidth", "knob_cutoff", "knob_resonance", "knob_lforate", "knob_glitch"
    };
}

InstrumentPanel::InstrumentPanel (Instrument& instrumentToShow, const PresetManager* presets)
    : instrument (instrumentToShow),
      backgroundImage (picture ("background")),
      waveSwitchImage (picture ("switch_wave_select")),
      chaosSwitchImage (picture ("switch_chaos_mode")),
      releaseImage (picture ("knob_release")),
      litLampImage (picture ("lamp_lit")),
      presetBar (presets, instrumentToShow, picture ("icon_save"), picture ("icon_trash")),
      keyboard (instrumentToShow, [this] (juce::Rectangle<int> area) { repaint (area); })
{
    for (int i = 0; i < numKnobs; ++i)
        knobImages[(size_t) i] = picture (knobPictureNames[(size_t) i]);

    attachKnobs();
    attachSwitches();
    attachReleaseSlider();

    setSize (EditorLayout::width, EditorLayout::height);
    setOpaque (true);
    startTimer (33);

    layoutControls();
    addAndMakeVisible (presetBar);
}

InstrumentPanel::~InstrumentPanel()
{
    stopTimer();
}

void InstrumentPanel::attachKnobs()
{
    for (size_t i = 0; i < knobs.size(); ++i)
    {
        knobs[i] = std::make_unique<PictureKnob> (knobParamIDs[i], knobImages[i], juce::String());
        addAndMakeVisible (*knobs[i]);
        const auto parameter = parameterIndex (knobParamIDs[i]);
        knobAttachments[i] = std::make_unique<SliderValueAttachment> (*knobs[i], instrument, parameter);
        describeForScreenReaders (*knobs[i], parameter);
    }
}

void InstrumentPanel::attachSwitches()
{
    waveSwitch = std::make_unique<LeverSwitch> ("waveSelect", waveSwitchImage, juce::String());
    addAndMakeVisible (*waveSwitch);
    const auto wave = parameterIndex (ParameterIDs::waveSelect);
    waveAttachment = std::make_unique<ButtonValueAttachment> (*waveSwitch, instrument, wave);
    describeForScreenReaders (*waveSwitch, wave);

    chaosSwitch = std::make_unique<LeverSwitch> ("chaosMode", chaosSwitchImage, juce::String());
    addAndMakeVisible (*chaosSwitch);
    const auto chaos = parameterIndex (ParameterIDs::chaosMode);
    chaosAttachment = std::make_unique<ButtonValueAttachment> (*chaosSwitch, instrument, chaos);
    describeForScreenReaders (*chaosSwitch, chaos);
}

void InstrumentPanel::attachReleaseSlider()
{
    releaseSlider = std::make_unique<ReleaseSlider> ("release", releaseImage);
    addAndMakeVisible (*releaseSlider);
    const auto release = parameterIndex (ParameterIDs::release);
    releaseAttachment = std::make_unique<SliderValueAttachment> (*releaseSlider, instrument, release);
    describeForScreenReaders (*releaseSlider, release);

    releaseSlider->onTouch = [this] { instrument.touchReleaseSlider(); };
}

void InstrumentPanel::describeForScreenReaders (juce::Component& control, size_t parameter)
{
    control.setTitle (parameterSpecs[parameter].name);
}

void InstrumentPanel::paint (juce::Graphics& g)
{
    if (backgroundImage.isNull())
        g.fillAll (juce::Colour (0xff1a1a1a));
    else
        backgroundImage.draw (g, 0, 0, getWidth(), getHeight());

    if (lastVoiceActive && ! litLampImage.isNull())
    {
        const auto& lamp = EditorLayout::activityLight;
        litLampImage.draw (g, lamp.getX(), lamp.getY(), lamp.getWidth(), lamp.getHeight());
    }

    keyboard.paint (g);
}

void InstrumentPanel::resized()
{
    layoutControls();
}

void InstrumentPanel::layoutControls()
{
    for (size_t i = 0; i < knobs.size(); ++i)
        if (knobs[i] != nullptr)
            knobs[i]->setBounds (EditorLayout::knobs[i]);

    if (waveSwitch != nullptr)
        waveSwitch->setBounds (EditorLayout::waveSwitch);

    if (chaosSwitch != nullptr)
        chaosSwitch->setBounds (EditorLayout::chaosSwitch);

    if (releaseSlider != nullptr)
        releaseSlider->setBounds (EditorLayout::releaseSlider);

    presetBar.setBounds (EditorLayout::presetBar);
}

void InstrumentPanel::mouseDown (const juce::MouseEvent& event)
{
    keyboard.handleKeyClick (event.getPosition());
}

void InstrumentPanel::mouseDrag (const juce::MouseEvent& event)
{
    keyboard.handleKeyClick (event.getPosition());
}

void InstrumentPanel::mouseUp (const juce::MouseEvent&)
{
    keyboard.release();
}

void InstrumentPanel::timerCallback()
{
    followValues();
    followVoice();
    vBlankFallback.paintIfNoVBlankCame();
}

void InstrumentPanel::followValues()
{
    for (auto& attachment : knobAttachments)
        attachment->followInstrument();
    releaseAttachment->followInstrument();
    waveAttachment->followInstrument();
    chaosAttachment->followInstrument();
}

void InstrumentPanel::followVoice()
{
    const auto voice = instrument.voice();

    if (voice.sounding != lastVoiceActive)
    {
        lastVoiceActive = voice.sounding;
        repaint (EditorLayout::activityLight);
    }

    keyboard.followVoice (voice);
}
