#pragma once

#include "EditorLayout.h"
#include "SettingControls.h"
#include "ValueAttachments.h"

#include <functional>
#include <memory>
#include <vector>

// The less used settings, in a small box over the panel that the "SET"
// button opens: a row per setting (EditorLayout::settings), its name and its
// control, a choice (or any whole-numbered setting) as a drop-down list, a
// switch as a tick box and a number as a slider with its text. While open it covers the whole panel, so a click
// outside the box is its own and closes it, as Escape does.
class SettingsPanel : public juce::Component
{
public:
    // Gives a control the controller menu the panel's controls have.
    using MenuOffer = std::function<void (juce::Component& control, ContextMenuPress& press, size_t parameter)>;

    SettingsPanel (Instrument& instrument, const MenuOffer& offerMenu);
    ~SettingsPanel() override;

    // Opening puts the keyboard's focus on the first setting.
    void open();
    void close();
    bool isOpen() const { return isVisible(); }

    // Where the focus goes once the panel has closed.
    std::function<void()> onClose;

    void followInstrument();

    // The control of a parameter among the settings.
    juce::Component& controlOf (size_t parameter);

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& event) override;
    bool keyPressed (const juce::KeyPress& key) override;

private:
    void addControlFor (const EditorLayout::Control& place, const MenuOffer& offerMenu);
    juce::Component& addList (const EditorLayout::Control& place, const MenuOffer& offerMenu);
    juce::Component& addTickBox (const EditorLayout::Control& place, const MenuOffer& offerMenu);
    juce::Component& addSlider (const EditorLayout::Control& place, const MenuOffer& offerMenu);

    // Keeps a new control in the order of EditorLayout::settings.
    template <typename Control>
    Control& adopt (std::unique_ptr<Control> control)
    {
        auto& kept = *control;
        controls.push_back (std::move (control));
        return kept;
    }

    Instrument& instrument;
    juce::LookAndFeel_V4 lookAndFeel;

    juce::Label heading;
    std::vector<std::unique_ptr<juce::Component>> controls;   // in the order of EditorLayout::settings
    std::vector<std::unique_ptr<juce::Label>> names;
    std::vector<std::unique_ptr<ChoiceValueAttachment>> choiceAttachments;
    std::vector<std::unique_ptr<ButtonValueAttachment>> switchAttachments;
    std::vector<std::unique_ptr<SliderValueAttachment>> numberAttachments;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsPanel)
};
