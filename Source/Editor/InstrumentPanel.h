#pragma once

#include "ControllerMenu.h"
#include "EditorLayout.h"
#include "PictureKnob.h"
#include "ReleaseSlider.h"
#include "LeverSwitch.h"
#include "Core/Instrument.h"
#include "OnScreenKeyboard.h"
#include "PadButton.h"
#include "PresetBar.h"
#include "SoundHuntBar.h"
#include "UndoableInstrument.h"
#include "PresetBrowser.h"
#include "SettingsButton.h"
#include "SettingsPanel.h"
#include "ValueAttachments.h"
#include "VBlankFallback.h"

#include <functional>
#include <memory>
#include <vector>

// The instrument's one window: the panel picture with live knobs, slider and
// switches laid over the ones it shows, the pictured keys and voice pads made
// playable, the "SIGNAL" lamp lit while the voice sounds, the preset bar,
// the sound-hunting buttons and the settings panel its "SET" button opens.
// It reaches the instrument only through `Instrument`, and shows whatever
// values the instrument reports. The player's changes are kept for undo as
// long as the panel lives.
class InstrumentPanel : public juce::Component,
                        private juce::Timer
{
public:
    // Without a preset store the preset bar does nothing and there is no
    // browser. The settings keep the player's own init sound and the
    // browser's stars.
    InstrumentPanel (Instrument& instrument, const PresetManager* presets, UserSettings settings = {});
    ~InstrumentPanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    bool keyPressed (const juce::KeyPress& key) override;

    static constexpr int numKnobs = (int) controlCount (ParameterSpec::Control::Kind::knob);
    static constexpr int numPads = (int) EditorLayout::padWidths.size();

    // The controls, each of its kind in host order (EditorLayout's lists).
    PictureKnob& getKnob (int index)         { return *knobs[(size_t) index]; }
    LeverSwitch& getSwitch (size_t parameter);
    ReleaseSlider& getSlider (size_t parameter);
    PresetBar& getPresetBar()              { return presetBar; }
    SoundHuntBar& getSoundHuntBar()        { return soundHuntBar; }
    juce::Button& getBrowseButton()        { return browseButton; }
    PresetBrowser* getPresetBrowser()      { return presetBrowser.get(); }
    SettingsButton& getSettingsButton()    { return settingsButton; }
    SettingsPanel& getSettingsPanel()      { return settingsPanel; }
    const OnScreenKeyboard& getKeyboard() const { return keyboard; }
    PadButton& getPadButton (int pad)      { return *padButtons[(size_t) pad]; }

    // The menu a right-click anywhere but on a control shows; none when unset.
    std::function<juce::PopupMenu()> backgroundMenu;

    // Shows a control's controller menu and hands back the item chosen (0
    // for none). By default the menu opens beside the control, without
    // waiting; a test puts its own presenter here to read and choose.
    using MenuPresenter = std::function<void (juce::Component& control, const juce::PopupMenu& menu,
                                              std::function<void (int)> chosen)>;
    void setMenuPresenter (MenuPresenter presenter) { menuPresenter = std::move (presenter); }

    // What the timer does every 33 ms: follows the instrument's values and
    // voice, and shows the changes even where the display gives no vertical blank.
    void timerCallback() override;

private:
    void layoutControls();
    void showBackgroundMenu();
    void attachKnobs();
    void attachSwitches();
    void attachSliders();
    void attachPadButtons();
    void attachPresetBrowser (const PresetManager& presets, UserSettings settings);
    void showPresetBrowser (bool shown);
    void attachSettings();
    void followValues();
    void followSharedKnobs();
    void showOnKnob (size_t knobIndex, size_t parameter);
    static size_t knobIndexOf (size_t parameter);
    void followVoice();
    void describeForScreenReaders (juce::Component& control, size_t parameter);
    void offerControllerMenu (juce::Component& control, ContextMenuPress& press, size_t parameter);
    static void showMenuBeside (juce::Component& control, const juce::PopupMenu& menu, std::function<void (int)> chosen);

    UndoableInstrument undoable;
    Instrument& instrument;   // the undoable one: every move of the player's passes through it

    ScaledImage backgroundImage;
    ScaledImage litLampImage;

    std::vector<std::unique_ptr<PictureKnob>> knobs;
    std::vector<std::unique_ptr<LeverSwitch>> switches;
    std::vector<std::unique_ptr<ReleaseSlider>> sliders;
    std::vector<std::unique_ptr<PadButton>> padButtons;

    // Declared after the controls, so they go first.
    std::vector<std::unique_ptr<SliderValueAttachment>> sliderAttachments;   // the knobs' and the sliders'
    std::vector<std::unique_ptr<ButtonValueAttachment>> switchAttachments;

    MenuPresenter menuPresenter = showMenuBeside;
    bool lastVoiceActive = false;
    PresetBar presetBar;
    SoundHuntBar soundHuntBar;
    juce::TextButton browseButton { "..." };
    std::unique_ptr<PresetBrowser> presetBrowser;
    OnScreenKeyboard keyboard;
    SettingsButton settingsButton;
    SettingsPanel settingsPanel;   // over everything else while open
    VBlankFallback vBlankFallback { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InstrumentPanel)
};
