#include "InstrumentPanel.h"

#include "EditorLayout.h"
#include "Parameters/ParameterValues.h"

#include <BinaryData.h>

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
    attachKnobs();
    attachSwitches();
    attachReleaseSlider();

    setSize (EditorLayout::width, EditorLayout::height);
    setOpaque (true);
    startTimer (33);

    addAndMakeVisible (presetBar);
}

InstrumentPanel::~InstrumentPanel()
{
    stopTimer();
    instrument.cancelControllerLearning();
}

void InstrumentPanel::attachKnobs()
{
    for (size_t i = 0; i < knobs.size(); ++i)
    {
        const auto& place = EditorLayout::knobs[i];
        knobs[i] = std::make_unique<PictureKnob> (place.parameterId, picture (place.picture));
        addAndMakeVisible (*knobs[i]);
        const auto parameter = parameterIndex (place.parameterId);
        knobAttachments[i] = std::make_unique<SliderValueAttachment> (*knobs[i], instrument, parameter);
        describeForScreenReaders (*knobs[i], parameter);
        offerControllerMenu (*knobs[i], knobs[i]->menuPress, parameter);
        knobs[i]->setPopupDisplayEnabled (true, false, this);
    }
}

void InstrumentPanel::attachSwitches()
{
    waveSwitch = std::make_unique<LeverSwitch> (ParameterIDs::waveSelect, waveSwitchImage);
    addAndMakeVisible (*waveSwitch);
    waveAttachment = std::make_unique<ButtonValueAttachment> (*waveSwitch, instrument, ParameterIndex::waveSelect);
    describeForScreenReaders (*waveSwitch, ParameterIndex::waveSelect);
    offerControllerMenu (*waveSwitch, waveSwitch->menuPress, ParameterIndex::waveSelect);

    chaosSwitch = std::make_unique<LeverSwitch> (ParameterIDs::chaosMode, chaosSwitchImage);
    addAndMakeVisible (*chaosSwitch);
    chaosAttachment = std::make_unique<ButtonValueAttachment> (*chaosSwitch, instrument, ParameterIndex::chaosMode);
    describeForScreenReaders (*chaosSwitch, ParameterIndex::chaosMode);
    offerControllerMenu (*chaosSwitch, chaosSwitch->menuPress, ParameterIndex::chaosMode);
}

void InstrumentPanel::attachReleaseSlider()
{
    releaseSlider = std::make_unique<ReleaseSlider> (ParameterIDs::release, releaseImage);
    addAndMakeVisible (*releaseSlider);
    releaseAttachment = std::make_unique<SliderValueAttachment> (*releaseSlider, instrument, ParameterIndex::release);
    describeForScreenReaders (*releaseSlider, ParameterIndex::release);
    offerControllerMenu (*releaseSlider, releaseSlider->menuPress, ParameterIndex::release);
    releaseSlider->setPopupDisplayEnabled (true, false, this);

    releaseSlider->onTouch = [this] { instrument.touchReleaseSlider(); };
}

void InstrumentPanel::describeForScreenReaders (juce::Component& control, size_t parameter)
{
    control.setTitle (parameterSpecs[parameter].name);
}

// Only an instrument that answers to MIDI controllers has the menu; elsewhere
// a right-click is an ordinary press.
void InstrumentPanel::offerControllerMenu (juce::Component& control, ContextMenuPress& press, size_t parameter)
{
    if (! instrument.answersControllers())
        return;

    press.onMenu = [this, &control, parameter]
    {
        menuPresenter (control, ControllerMenu::build (instrument, parameter),
                       [this, parameter] (int item) { ControllerMenu::choose (instrument, parameter, item); });
    };
}

// The menu outlives neither the panel nor the instrument: it is dismissed
// when the control it belongs to goes.
void InstrumentPanel::showMenuBeside (juce::Component& control, const juce::PopupMenu& menu, std::function<void (int)> chosen)
{
    juce::Component::SafePointer<juce::Component> owner (&control);
    juce::PopupMenu (menu).showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&control),
                        [owner, chosen = std::move (chosen)] (int item)
                        {
                            if (owner != nullptr)
                                chosen (item);
                        });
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
        knobs[i]->setBounds (EditorLayout::knobs[i].area);

    waveSwitch->setBounds (EditorLayout::waveSwitch);
    chaosSwitch->setBounds (EditorLayout::chaosSwitch);
    releaseSlider->setBounds (EditorLayout::releaseSlider);
    presetBar.setBounds (EditorLayout::presetBar);
}

void InstrumentPanel::mouseDown (const juce::MouseEvent& event)
{
    if (event.mods.isPopupMenu())
        showBackgroundMenu();
    else
        keyboard.handleKeyClick (event.getPosition());
}

void InstrumentPanel::mouseDrag (const juce::MouseEvent& event)
{
    if (! event.mods.isPopupMenu())
        keyboard.handleKeyClick (event.getPosition());
}

void InstrumentPanel::showBackgroundMenu()
{
    if (backgroundMenu)
        backgroundMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withMousePosition());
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
