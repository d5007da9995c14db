/*
 * Runs the plug-in window directly on the processor. The controls are tied to the processor's
 * parameter tree by attachments, which carry values both ways, while the engine is reached without
 * them: a 33 ms timer reads its voice flag for the lamp, and the release slider writes its crackle
 * level. Keys and pads are not child components, so the editor paints them and passes on the mouse
 * events that reach it.
 */
#include "GrittleAudioProcessorEditor.h"

#include "EditorLayout.h"
#include "Processor/PluginProcessor.h"

#include <BinaryData.h>

// The index ties three tables together: knob i takes its parameter here, its picture from
// knobPictureNames and its place from EditorLayout::knobs, so the order must be the same in all
// three.
const std::array<const char*, GrittleAudioProcessorEditor::numKnobs> GrittleAudioProcessorEditor::knobParamIDs {
    "masterTune", "pulseWidth", "filterCutoff", "resonance", "lfoRate", "glitchAmount"
};

namespace
{
    // Crackle from touching the worn release slider, decayed by the engine.
    constexpr float touchCrackle = 0.9f;

    // A picture by its file name without ".png", with its double-size rendering where there is one.
    ScaledImage picture (const juce::String& name)
    {
        // "knob_tune" is looked up as "knob_tune_png" and "knob_tune_2x_png". A name that isn't in
        // the binary data gives a null pointer and a size of 0.
        int size = 0, doubleSize = 0;
        const auto* data = BinaryData::getNamedResource ((name + "_png").toRawUTF8(), size);
        const auto* doubleData = BinaryData::getNamedResource ((name + "_2x_png").toRawUTF8(), doubleSize);
        return ScaledImage::fromMemory (data, size, doubleData, doubleSize);
    }

    const std::array<const char*, GrittleAudioProcessorEditor::numKnobs> knobPictureNames {
        "knob_tune", "knob_pulsewidth", "knob_cutoff", "knob_resonance", "knob_lforate", "knob_glitch"
    };
}

GrittleAudioProcessorEditor::GrittleAudioProcessorEditor (GrittleAudioProcessor& processorToEdit)
    : juce::AudioProcessorEditor (processorToEdit),
      audioProcessor (processorToEdit),
      backgroundImage (picture ("background")),
      waveSwitchImage (picture ("switch_wave_select")),
      chaosSwitchImage (picture ("switch_chaos_mode")),
      releaseImage (picture ("knob_release")),
      litLampImage (picture ("lamp_lit")),
      presetBar (processorToEdit.presetManager.get(), picture ("icon_save"), picture ("icon_trash")),
      keyboard (processorToEdit.engine, [this] (juce::Rectangle<int> area) { repaint (area); })
{
    // The pictures have to be loaded before attachKnobs, which hands each knob its own.
    for (int i = 0; i < numKnobs; ++i)
        knobImages[(size_t) i] = picture (knobPictureNames[(size_t) i]);

    attachKnobs();
    attachSwitches();
    attachReleaseSlider();

    // A change of size calls resized, and through it layoutControls, at once, so the controls are
    // made first.
    setSize (EditorLayout::width, EditorLayout::height);
    setResizable (false, false);
    startTimer (33);

    layoutControls();
    addAndMakeVisible (presetBar);
}

GrittleAudioProcessorEditor::~GrittleAudioProcessorEditor()
{
    // Stopped before any member is destroyed, since the callback uses the keyboard.
    stopTimer();
}

void GrittleAudioProcessorEditor::attachKnobs()
{
    for (size_t i = 0; i < knobs.size(); ++i)
    {
        knobs[i] = std::make_unique<CustomKnob> (knobParamIDs[i], knobImages[i], juce::String());
        addAndMakeVisible (*knobs[i]);
        // The attachment gives the slider the parameter's range and present value as it is made,
        // and holds a reference to the slider, so the knob must exist first and outlive it.
        knobAttachments[i] = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
            audioProcessor.parameters, knobParamIDs[i], *knobs[i]);
        describeForScreenReaders (*knobs[i], knobParamIDs[i]);
    }
}

void GrittleAudioProcessorEditor::attachSwitches()
{
    waveSwitch = std::make_unique<CustomSwitch> ("waveSelect", waveSwitchImage, juce::String());
    addAndMakeVisible (*waveSwitch);
    // The attachment keeps the button's toggle state and the parameter in step, so no click
    // handler is needed here.
    waveAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
        audioProcessor.parameters, "waveSelect", *waveSwitch);
    describeForScreenReaders (*waveSwitch, "waveSelect");

    chaosSwitch = std::make_unique<CustomSwitch> ("chaosMode", chaosSwitchImage, juce::String());
    addAndMakeVisible (*chaosSwitch);
    chaosAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
        audioProcessor.parameters, "chaosMode", *chaosSwitch);
    describeForScreenReaders (*chaosSwitch, "chaosMode");
}

void GrittleAudioProcessorEditor::attachReleaseSlider()
{
    releaseSlider = std::make_unique<CustomSlider> ("release", releaseImage);
    addAndMakeVisible (*releaseSlider);
    // This range and value hold only until the attachment below replaces them with the parameter's
    // own.
    releaseSlider->setRange (0.0, 1.0, 0.001);
    releaseSlider->setValue (0.5);
    releaseAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
        audioProcessor.parameters, "release", *releaseSlider);
    describeForScreenReaders (*releaseSlider, "release");

    auto& engine = audioProcessor.engine;
    // The lambda captures the engine, not the editor; the engine belongs to the processor, which
    // outlives its editor. Relaxed order is enough because the level is a single number that
    // publishes no other data.
    releaseSlider->onTouch = [&engine] { engine.crackleLevel.store (touchCrackle, std::memory_order_relaxed); };
}

void GrittleAudioProcessorEditor::describeForScreenReaders (juce::Component& control, const juce::String& parameterID)
{
    // An ID the parameter tree doesn't know leaves the title unchanged. Names are cut at 64
    // characters.
    if (auto* parameter = audioProcessor.parameters.getParameter (parameterID))
        control.setTitle (parameter->getName (64));
}

void GrittleAudioProcessorEditor::paint (juce::Graphics& g)
{
    // Without the picture a plain dark fill keeps the window painted.
    if (backgroundImage.isNull())
        g.fillAll (juce::Colour (0xff1a1a1a));
    else
        backgroundImage.draw (g, 0, 0, getWidth(), getHeight());

    // The lit lamp is laid over the background, so it has to be drawn after it; when the voice is
    // silent the background shows through.
    if (lastVoiceActive && ! litLampImage.isNull())
    {
        const auto& lamp = EditorLayout::activityLight;
        litLampImage.draw (g, lamp.getX(), lamp.getY(), lamp.getWidth(), lamp.getHeight());
    }

    keyboard.paint (g);
}

void GrittleAudioProcessorEditor::resized()
{
    layoutControls();
}

void GrittleAudioProcessorEditor::layoutControls()
{
    // Controls that are not made yet are skipped, so a resize may come before the attach methods
    // have run.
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

void GrittleAudioProcessorEditor::mouseDown (const juce::MouseEvent& event)
{
    // Clicks on a knob, switch or slider go to that child, so what arrives here is a click on the
    // panel itself, in the editor's coordinates.
    keyboard.handleKeyClick (event.getPosition());
}

void GrittleAudioProcessorEditor::mouseDrag (const juce::MouseEvent& event)
{
    // Each new position is handled like a fresh press, so the keyboard sees where the mouse has
    // moved to.
    keyboard.handleKeyClick (event.getPosition());
}

void GrittleAudioProcessorEditor::mouseUp (const juce::MouseEvent&)
{
    keyboard.release();
}

void GrittleAudioProcessorEditor::timerCallback()
{
    const bool voiceActive = audioProcessor.engine.voiceActive.load (std::memory_order_relaxed);

    // Only a change repaints, and only the lamp's area. The flag is stored first because paint
    // reads it.
    if (voiceActive != lastVoiceActive)
    {
        lastVoiceActive = voiceActive;
        repaint (EditorLayout::activityLight);
    }

    // Called on every tick, whether or not the lamp changed.
    keyboard.followEngine();
}
