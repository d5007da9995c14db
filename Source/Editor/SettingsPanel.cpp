/*
 * Builds one control and one name label per entry of EditorLayout::settings and ties each control
 * to the instrument through a value attachment. The controls and names vectors share that table's
 * order, and layout and lookup go by index alone. The children are made once, in the constructor;
 * opening and closing only show and hide them. The box, the controls and the click test all use
 * EditorLayout's coordinates directly, so the panel's own origin has to match theirs.
 */
#include "SettingsPanel.h"

namespace
{
    // The control strip's colours: dark worn plastic, cream print.
    const juce::Colour boxColour (0xf2221f1c);
    const juce::Colour edgeColour (0xff6b645a);
    const juce::Colour printColour (0xffefe6cf);
    const juce::Colour legendColour (0xffd6cdb5);
    const juce::Colour wellColour (0xff0c0b0a);
    const juce::Colour capColour (0xff2f8be0);

    juce::LookAndFeel_V4::ColourScheme stripColours()
    {
        // The order is ColourScheme's: window, widget and menu background, outline, text, fill,
        // highlighted text, highlighted fill, menu text. A swapped pair would still compile.
        return { boxColour, wellColour, boxColour, edgeColour, printColour,
                 capColour, juce::Colours::white, capColour, printColour };
    }

    // Runs from 12 px inside the box to 6 px short of the control: with the box at x 100 and a
    // control at x 220, the name starts at 112 and is 102 wide.
    juce::Rectangle<int> nameArea (const EditorLayout::Control& place)
    {
        const int nameLeft = EditorLayout::settingsPanel.getX() + 12;
        return { nameLeft, place.area.getY(), place.area.getX() - 6 - nameLeft, place.area.getHeight() };
    }

    // Whole-numbered settings are picked from a list of their texts.
    bool isPickedFromAList (const ParameterSpec& spec) { return spec.isStepped() && ! spec.isSwitch(); }
}

SettingsPanel::SettingsPanel (Instrument& instrumentToShow, const MenuOffer& offerMenu)
    : instrument (instrumentToShow), lookAndFeel (stripColours())
{
    setLookAndFeel (&lookAndFeel);
    // Keeps Tab moving among the panel's own controls.
    setFocusContainerType (FocusContainerType::keyboardFocusContainer);
    setWantsKeyboardFocus (true);
    setTitle ("Settings");

    heading.setText ("SETTINGS", juce::dontSendNotification);
    heading.setColour (juce::Label::textColourId, legendColour);
    heading.setFont (juce::Font (11.0f, juce::Font::bold));
    heading.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (heading);

    for (const auto& place : EditorLayout::settings)
        addControlFor (place, offerMenu);
}

SettingsPanel::~SettingsPanel()
{
    // The attachments were made on the controls, so they go first, while those still exist. The
    // look-and-feel is detached before it is destroyed as a member, ahead of the Component base.
    choiceAttachments.clear();
    switchAttachments.clear();
    numberAttachments.clear();
    controls.clear();
    names.clear();
    setLookAndFeel (nullptr);
}

void SettingsPanel::addControlFor (const EditorLayout::Control& place, const MenuOffer& offerMenu)
{
    const auto& spec = parameterSpecs[place.parameter];
    // Whichever branch runs adopts exactly one control, and one name follows below, which keeps
    // both vectors in step.
    auto& control = isPickedFromAList (spec) ? addList (place, offerMenu)
                  : spec.isSwitch()          ? addTickBox (place, offerMenu)
                                             : addSlider (place, offerMenu);
    control.setName (place.parameterId);
    control.setTitle (spec.name);
    addAndMakeVisible (control);

    auto& name = *names.emplace_back (std::make_unique<juce::Label> (juce::String(), spec.name));
    name.setColour (juce::Label::textColourId, printColour);
    name.setFont (juce::Font (12.0f));
    name.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (name);
}

juce::Component& SettingsPanel::addList (const EditorLayout::Control& place, const MenuOffer& offerMenu)
{
    // The reference stays good while the vector grows, since that moves only the pointers.
    auto& list = adopt (std::make_unique<SettingChoice>());
    choiceAttachments.push_back (std::make_unique<ChoiceValueAttachment> (list, instrument, place.parameter));
    offerMenu (list, list.menuPress, place.parameter);
    return list;
}

juce::Component& SettingsPanel::addTickBox (const EditorLayout::Control& place, const MenuOffer& offerMenu)
{
    auto& tick = adopt (std::make_unique<SettingSwitch>());
    switchAttachments.push_back (std::make_unique<ButtonValueAttachment> (tick, instrument, place.parameter));
    offerMenu (tick, tick.menuPress, place.parameter);
    return tick;
}

juce::Component& SettingsPanel::addSlider (const EditorLayout::Control& place, const MenuOffer& offerMenu)
{
    auto& slider = adopt (std::make_unique<SettingNumber> (juce::Slider::LinearHorizontal, juce::Slider::TextBoxRight));
    // The false leaves the text editable; its box takes 52 px of the control's width.
    slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 52, place.area.getHeight());
    numberAttachments.push_back (std::make_unique<SliderValueAttachment> (slider, instrument, place.parameter));
    offerMenu (slider, slider.menuPress, place.parameter);
    return slider;
}

// Expects a parameter from EditorLayout::settings; its position there is its position in controls.
juce::Component& SettingsPanel::controlOf (size_t parameter)
{
    for (size_t i = 0; i < EditorLayout::settings.size(); ++i)
        if (EditorLayout::settings[i].parameter == parameter)
            return *controls[i];
    jassertfalse;   // the parameter is no setting
    return *controls.front();
}

void SettingsPanel::open()
{
    // Values are brought up to date before the panel shows. Focus comes last, because a component
    // that isn't showing cannot take it.
    followInstrument();
    setVisible (true);
    toFront (false);
    if (! controls.empty())
        controls.front()->grabKeyboardFocus();
    else
        grabKeyboardFocus();
}

void SettingsPanel::close()
{
    // Closing twice calls onClose once, and by then isOpen() is already false.
    if (! isVisible())
        return;
    setVisible (false);
    if (onClose)
        onClose();
}

void SettingsPanel::followInstrument()
{
    for (auto& attachment : choiceAttachments)
        attachment->followInstrument();
    for (auto& attachment : switchAttachments)
        attachment->followInstrument();
    for (auto& attachment : numberAttachments)
        attachment->followInstrument();
}

void SettingsPanel::paint (juce::Graphics& g)
{
    // The shadow is painted first, shifted right and down, so it shows along those two edges of
    // the box.
    const auto box = EditorLayout::settingsPanel.toFloat();
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    g.fillRoundedRectangle (box.translated (1.5f, 2.5f), 6.0f);
    g.setColour (boxColour);
    g.fillRoundedRectangle (box, 6.0f);
    g.setColour (edgeColour);
    // Half a pixel in, the 1 px outline fills whole pixels instead of straddling two.
    g.drawRoundedRectangle (box.reduced (0.5f), 6.0f, 1.0f);

}

void SettingsPanel::resized()
{
    heading.setBounds (EditorLayout::settingsPanel.withHeight (26).reduced (8, 0));
    for (size_t i = 0; i < controls.size(); ++i)
    {
        controls[i]->setBounds (EditorLayout::settings[i].area);
        names[i]->setBounds (nameArea (EditorLayout::settings[i]));
    }
}

void SettingsPanel::mouseDown (const juce::MouseEvent& event)
{
    // Clicks on a control go to that control, so only those on the bare box, its labels or the
    // surroundings arrive here.
    if (! EditorLayout::settingsPanel.contains (event.getPosition()))
        close();
}

bool SettingsPanel::keyPressed (const juce::KeyPress& key)
{
    // Other keys are reported as unused, which lets JUCE offer them to the parent component.
    if (key != juce::KeyPress::escapeKey)
        return false;
    close();
    return true;
}
