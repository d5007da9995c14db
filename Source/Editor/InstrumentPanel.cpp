/*
 * Builds the whole instrument panel and keeps it in step with the instrument. Each control is made
 * from a place in EditorLayout's lists and tied to its parameter by an attachment; the shared
 * order of places, controls and attachments is what lets the code find one from another by index.
 * A timer then polls the instrument for values, the voice and shared knobs, and repaints what
 * changed. Clicks that reach the panel itself go to the pictured keyboard or, with the right
 * button, to the background menu.
 */
#include "InstrumentPanel.h"

#include "EditorLayout.h"
#include "Parameters/ParameterValues.h"

#include <BinaryData.h>

namespace
{
    // A picture by its file name without ".png", with its double-size rendering where there is one.
    ScaledImage picture (const juce::String& name)
    {
        // BinaryData names a file by turning its dot into an underscore, so "background" looks up
        // background_png and background_2x_png. An unknown name gives a null pointer and size 0.
        int size = 0, doubleSize = 0;
        const auto* data = BinaryData::getNamedResource ((name + "_png").toRawUTF8(), size);
        const auto* doubleData = BinaryData::getNamedResource ((name + "_2x_png").toRawUTF8(), doubleSize);
        return ScaledImage::fromMemory (data, size, doubleData, doubleSize);
    }

    // The control of a parameter among those of its kind, which lie in the order of their places.
    template <typename Component>
    Component& controlOf (const std::vector<std::unique_ptr<Component>>& controls,
                          const std::vector<EditorLayout::Control>& places, size_t parameter)
    {
        // Relies on the attach methods having made one control per place, in list order.
        for (size_t i = 0; i < places.size(); ++i)
            if (places[i].parameter == parameter)
                return *controls[i];
        jassertfalse;   // the parameter has a control of another kind
        return *controls.front();
    }
}

// The bars, the keyboard and the settings panel are all built on undoable, so it has to be
// declared, and thus initialised, before them. presets may be null, and there is then no preset
// browser.
InstrumentPanel::InstrumentPanel (Instrument& instrumentToShow, const PresetManager* presets, UserSettings settings)
    : undoable (instrumentToShow),
      instrument (undoable),
      backgroundImage (picture ("background")),
      litLampImage (picture ("lamp_lit")),
      presetBar (presets, undoable, picture ("icon_save"), picture ("icon_trash")),
      soundHuntBar (undoable, presetBar.presetBox, settings),
      keyboard (undoable, [this] (juce::Rectangle<int> area) { repaint (area); }),
      settingsPanel (undoable, [this] (juce::Component& control, ContextMenuPress& press, size_t parameter)
                                   { offerControllerMenu (control, press, parameter); })
{
    // The knobs go first: their attachments must fill the front of sliderAttachments, where
    // followSharedKnobs finds them by knob index. Those of the sliders are added behind them.
    attachKnobs();
    followSharedKnobs();
    attachSwitches();
    attachSliders();
    attachPadButtons();

    // Calls resized at once, which indexes the pad buttons up to numPads, so they must exist by
    // now.
    setSize (EditorLayout::width, EditorLayout::height);
    // Tells JUCE to draw nothing behind the panel, so paint has to cover all of it.
    setOpaque (true);
    startTimer (33);

    addAndMakeVisible (presetBar);
    addAndMakeVisible (soundHuntBar);
    // Children added later lie on top, so the settings panel comes after the bars it has to cover.
    attachSettings();
    if (presets != nullptr)
        attachPresetBrowser (*presets, std::move (settings));
}

// Played through the bar, which shows the name and loads the preset as a
// choice in it would, even the one it shows: an import may have replaced it.
void InstrumentPanel::attachPresetBrowser (const PresetManager& presets, UserSettings settings)
{
    presetBrowser = std::make_unique<PresetBrowser> (presets, PresetFavourites (std::move (settings)));
    presetBrowser->onChoose = [this] (const juce::String& name)
    {
        // The combo box reports only a change of text. Clearing it silently first makes the next
        // line count as one even when the name is already shown.
        presetBar.presetBox.setText ({}, juce::dontSendNotification);
        presetBar.presetBox.setText (name, juce::sendNotificationSync);
    };
    // These two callbacks keep the bar's menu and the browser's list the same, whichever of them
    // made the change.
    presetBrowser->onPresetsChanged = [this] { presetBar.updatePresetMenu(); };
    presetBar.onListChanged = [this] { presetBrowser->refresh(); };
    addChildComponent (*presetBrowser);

    browseButton.setTitle ("Browse presets");
    browseButton.setClickingTogglesState (true);
    // The button has already flipped its toggle state when onClick runs, so the state read here is
    // the one wanted.
    browseButton.onClick = [this] { showPresetBrowser (browseButton.getToggleState()); };
    presetBrowser->closeButton.onClick = [this] { showPresetBrowser (false); };
    addAndMakeVisible (browseButton);
}

void InstrumentPanel::showPresetBrowser (bool shown)
{
    // The close button also comes through here, so the browse button is brought into line, without
    // a notification that would run its onClick again.
    browseButton.setToggleState (shown, juce::dontSendNotification);
    if (shown)
        presetBrowser->refresh();
    presetBrowser->setVisible (shown);
    // JUCE gives the focus only to a component that is on screen, which the browser is not while
    // the panel itself is hidden.
    if (shown && presetBrowser->isShowing())
        presetBrowser->searchBox.grabKeyboardFocus();
}

InstrumentPanel::~InstrumentPanel()
{
    stopTimer();
    // The wait for a controller belongs to the instrument, which outlives the panel; left alone,
    // it would go on with no panel to show it.
    instrument.cancelControllerLearning();
}

void InstrumentPanel::attachKnobs()
{
    for (const auto& place : EditorLayout::knobs)
    {
        auto& knob = *knobs.emplace_back (std::make_unique<PictureKnob> (place.parameterId, picture (place.picture)));
        addAndMakeVisible (knob);
        sliderAttachments.push_back (std::make_unique<SliderValueAttachment> (knob, instrument, place.parameter));
        describeForScreenReaders (knob, place.parameter);
        offerControllerMenu (knob, knob.menuPress, place.parameter);
        // Shows the value while dragging but not on hovering. The bubble is a child of the panel,
        // so it scales along with it.
        knob.setPopupDisplayEnabled (true, false, this);
    }
}

void InstrumentPanel::attachSwitches()
{
    for (const auto& place : EditorLayout::levers)
    {
        auto& lever = *switches.emplace_back (std::make_unique<LeverSwitch> (place.parameterId, picture (place.picture),
                                                                                     parameterSpecs[place.parameter].defaultValue > 0.5f));
        addAndMakeVisible (lever);
        switchAttachments.push_back (std::make_unique<ButtonValueAttachment> (lever, instrument, place.parameter));
        describeForScreenReaders (lever, place.parameter);
        offerControllerMenu (lever, lever.menuPress, place.parameter);
    }
}

void InstrumentPanel::attachSliders()
{
    for (const auto& place : EditorLayout::sliders)
    {
        auto& slider = *sliders.emplace_back (std::make_unique<ReleaseSlider> (place.parameterId, picture (place.picture)));
        addAndMakeVisible (slider);
        sliderAttachments.push_back (std::make_unique<SliderValueAttachment> (slider, instrument, place.parameter));
        describeForScreenReaders (slider, place.parameter);
        offerControllerMenu (slider, slider.menuPress, place.parameter);
        slider.setPopupDisplayEnabled (true, false, this);
        slider.onTouch = [this] { instrument.touchReleaseSlider(); };
    }
}

void InstrumentPanel::attachPadButtons()
{
    // A button's index in padButtons is its pad number, which layoutControls counts on.
    for (int pad = 0; pad < numPads; ++pad)
        addAndMakeVisible (*padButtons.emplace_back (std::make_unique<PadButton> (pad, [this] (int hit) { instrument.hitPad (hit); })));
}

void InstrumentPanel::attachSettings()
{
    addAndMakeVisible (settingsButton);
    settingsButton.onClick = [this] { settingsPanel.open(); };
    // Gives the focus back to the button that opened the panel, so a player using Tab goes on from
    // there.
    settingsPanel.onClose = [this] { settingsButton.grabKeyboardFocus(); };
    addChildComponent (settingsPanel);
}

// The index holds for EditorLayout::knobs, for knobs and for the front of sliderAttachments alike.
size_t InstrumentPanel::knobIndexOf (size_t parameter)
{
    for (size_t i = 0; i < EditorLayout::knobs.size(); ++i)
        if (EditorLayout::knobs[i].parameter == parameter)
            return i;
    jassertfalse;   // the parameter has a control of another kind
    return 0;
}

LeverSwitch& InstrumentPanel::getSwitch (size_t parameter)   { return controlOf (switches, EditorLayout::levers, parameter); }
ReleaseSlider& InstrumentPanel::getSlider (size_t parameter) { return controlOf (sliders, EditorLayout::sliders, parameter); }

void InstrumentPanel::describeForScreenReaders (juce::Component& control, size_t parameter)
{
    // The title is what a screen reader speaks. showOnKnob sets it again when a shared knob
    // changes its parameter.
    control.setTitle (parameterSpecs[parameter].name);
}

// Only an instrument that answers to MIDI controllers has the menu; elsewhere
// a right-click is an ordinary press.
void InstrumentPanel::offerControllerMenu (juce::Component& control, ContextMenuPress& press, size_t parameter)
{
    if (! instrument.answersControllers())
        return;

    // Runs at each right-click, so the menu shows the controller and any wait as they are then.
    // The parameter is captured by value, so a knob that moves to another parameter must be
    // offered its menu anew.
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
    // The menu is asynchronous, so the control may be deleted before a choice arrives; the safe
    // pointer then turns null and the choice is dropped.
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

    // lastVoiceActive is set by followVoice, so the lamp is at most about one timer tick behind
    // the voice.
    if (lastVoiceActive && ! litLampImage.isNull())
    {
        const auto& lamp = EditorLayout::activityLight;
        litLampImage.draw (g, lamp.getX(), lamp.getY(), lamp.getWidth(), lamp.getHeight());
    }

    // Drawn after the background, which would otherwise cover it.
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
    for (size_t i = 0; i < switches.size(); ++i)
        switches[i]->setBounds (EditorLayout::levers[i].area);
    for (size_t i = 0; i < sliders.size(); ++i)
        sliders[i]->setBounds (EditorLayout::sliders[i].area);
    // The result of find is used unchecked, so every pad number below numPads needs a region.
    // Fractional bounds grow to the whole pixels around them, so no edge of a pad is lost.
    for (int pad = 0; pad < numPads; ++pad)
        padButtons[(size_t) pad]->setBounds (keyboard.getRegions().find (KeyRegions::padCode (pad))->bounds.getSmallestIntegerContainer());
    presetBar.setBounds (EditorLayout::presetBar);
    soundHuntBar.setBounds (EditorLayout::huntBar);
    browseButton.setBounds (EditorLayout::browseButton);
    if (presetBrowser != nullptr)
        presetBrowser->setBounds (EditorLayout::presetBrowser);
    settingsButton.setBounds (EditorLayout::settingsButton);
    // Spans the whole panel, not just the box in EditorLayout::settingsPanel.
    settingsPanel.setBounds (getLocalBounds());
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
    // Sends every position of the drag, so handleKeyClick gets many calls in a row, often for the
    // same key.
    if (! event.mods.isPopupMenu())
        keyboard.handleKeyClick (event.getPosition());
}

void InstrumentPanel::showBackgroundMenu()
{
    // The menu is asked for afresh at each click; with no function set, a right-click on the
    // background does nothing.
    if (backgroundMenu)
        backgroundMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withMousePosition());
}

void InstrumentPanel::mouseUp (const juce::MouseEvent&)
{
    // Also follows a right-click, which pressed no key, so release has to cope with nothing being
    // held.
    keyboard.release();
}

bool InstrumentPanel::keyPressed (const juce::KeyPress& key)
{
    // Returning false lets JUCE offer the key to the parent components.
    return soundHuntBar.keyPressed (key);
}

void InstrumentPanel::timerCallback()
{
    // Values come first, and the fallback paint last, once the other steps have asked for their
    // repaints.
    followValues();
    soundHuntBar.followInstrument();
    followVoice();
    vBlankFallback.paintIfNoVBlankCame();
}

void InstrumentPanel::followValues()
{
    // Before the loop, so an attachment replaced here is followed in the same tick.
    followSharedKnobs();
    for (auto& attachment : sliderAttachments)
        attachment->followInstrument();
    for (auto& attachment : switchAttachments)
        attachment->followInstrument();
    if (settingsPanel.isOpen())
        settingsPanel.followInstrument();
}

// A knob changes its parameter only while nobody holds it, so a drag that
// began on one parameter never ends on the other.
void InstrumentPanel::followSharedKnobs()
{
    for (const auto& sharing : EditorLayout::sharedKnobs)
    {
        const auto knobIndex = knobIndexOf (sharing.knob);
        // With lfoSync at 1 the LFO Rate knob wants lfoNote, and at 0 lfoRate again. If the knob
        // is held, nothing happens now, and a later tick tries again.
        const auto wanted = instrument.value (sharing.whileOn) > 0.5f ? sharing.moves : sharing.knob;
        // This reference dangles once showOnKnob has replaced the attachment, so nothing may use
        // it after that call.
        const auto& attachment = *sliderAttachments[knobIndex];
        if (attachment.parameterShown() != wanted && ! attachment.isHeld())
            showOnKnob (knobIndex, wanted);
    }
}

void InstrumentPanel::showOnKnob (size_t knobIndex, size_t parameter)
{
    auto& knob = *knobs[knobIndex];
    // Destroyed before its successor is made. Assignment alone would build the new attachment
    // first, leaving two on one knob, and the old one's clean-up would run after the new one's
    // set-up.
    sliderAttachments[knobIndex].reset();
    sliderAttachments[knobIndex] = std::make_unique<SliderValueAttachment> (knob, instrument, parameter);
    describeForScreenReaders (knob, parameter);
    // Replaces the old menu callback, so learning or forgetting applies to the parameter now
    // shown.
    offerControllerMenu (knob, knob.menuPress, parameter);
}

void InstrumentPanel::followVoice()
{
    // One reading serves both lamp and keys, so they agree within a tick.
    const auto voice = instrument.voice();

    // Repaints just the lamp's area, and only when it turns on or off, not on every tick.
    if (voice.sounding != lastVoiceActive)
    {
        lastVoiceActive = voice.sounding;
        repaint (EditorLayout::activityLight);
    }

    keyboard.followVoice (voice);
}
