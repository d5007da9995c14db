#include "EditorTestRig.h"

using namespace editortest;

namespace
{
    float plainValue (CrumbotronAudioProcessor& processor, const char* id)
    {
        return processor.parameters.getRawParameterValue (id)->load();
    }
}

TEST (EditorControls, EveryControlFollowsItsParameterBothWays)
{
    EditorRig rig;
    auto& parameters = rig.processor.parameters;

    for (int i = 0; i < InstrumentPanel::numKnobs; ++i)
    {
        const char* id = EditorLayout::knobs[(size_t) i].parameterId;
        auto& knob = rig.panel().getKnob (i);
        EXPECT_EQ (knob.getName(), id);

        parameters.getParameter (id)->setValueNotifyingHost (0.25f);
        rig.panel().timerCallback();
        EXPECT_NEAR (knob.valueToProportionOfLength (knob.getValue()), 0.25, 1e-3) << id;

        knob.setValue (knob.proportionOfLengthToValue (0.75), juce::sendNotificationSync);
        EXPECT_NEAR (parameters.getParameter (id)->getValue(), 0.75f, 1e-3f) << id;
    }

    auto& release = rig.panel().getReleaseSlider();
    release.setValue (release.getMaximum(), juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (plainValue (rig.processor, "release"), (float) release.getMaximum());

    struct SwitchCase { const char* id; LeverSwitch& control; };
    for (const auto& s : { SwitchCase { "waveSelect", rig.panel().getWaveSwitch() }, SwitchCase { "chaosMode", rig.panel().getChaosSwitch() } })
    {
        parameters.getParameter (s.id)->setValueNotifyingHost (1.0f);
        rig.panel().timerCallback();
        EXPECT_TRUE (s.control.getToggleState()) << s.id;

        s.control.setToggleState (false, juce::sendNotificationSync);
        EXPECT_EQ (plainValue (rig.processor, s.id), 0.0f) << s.id;
    }
}

TEST (EditorControls, ReopeningTheEditorShowsTheSamePositions)
{
    EditorRig rig;
    for (int i = 0; i < InstrumentPanel::numKnobs; ++i)
        rig.panel().getKnob (i).setValue (rig.panel().getKnob (i).proportionOfLengthToValue (0.1 * (i + 2)), juce::sendNotificationSync);
    auto& release = rig.panel().getReleaseSlider();
    release.setValue (release.proportionOfLengthToValue (0.8), juce::sendNotificationSync);
    rig.panel().getChaosSwitch().setToggleState (true, juce::sendNotificationSync);

    std::vector<double> before;
    for (int i = 0; i < InstrumentPanel::numKnobs; ++i)
        before.push_back (rig.panel().getKnob (i).getValue());
    const double releaseBefore = release.getValue();

    rig.closeEditor();
    rig.openEditor();

    for (int i = 0; i < InstrumentPanel::numKnobs; ++i)
        EXPECT_DOUBLE_EQ (rig.panel().getKnob (i).getValue(), before[(size_t) i]) << i;
    EXPECT_DOUBLE_EQ (rig.panel().getReleaseSlider().getValue(), releaseBefore);
    EXPECT_TRUE (rig.panel().getChaosSwitch().getToggleState());
    EXPECT_FALSE (rig.panel().getWaveSwitch().getToggleState());
}

TEST (EditorControls, TheReleaseSliderAcceleratesAwayFromThePressPoint)
{
    EditorRig rig;
    auto& slider = rig.panel().getReleaseSlider();
    auto& engine = rig.processor.engine;
    const double range = slider.getMaximum() - slider.getMinimum();
    const juce::Point<int> pressedAt { 30, 6 };

    slider.setValue (slider.getMinimum() + 0.25 * range);
    const double start = slider.getValue();

    const auto touchesBefore = engine.getReleaseSliderTouches();
    send (slider, Press::down, pressedAt);
    EXPECT_DOUBLE_EQ (slider.getValue(), start) << "a press alone moves nothing";
    EXPECT_EQ (engine.getReleaseSliderTouches(), touchesBefore + 1) << "a press always crackles";

    for (int offset : { 1, 2, 3 })
        send (slider, Press::drag, pressedAt + juce::Point<int> (offset, 0), pressedAt);
    EXPECT_NEAR (slider.getValue(), start + 6.0 / 84.0 * range, slider.getInterval() + 1e-9)
        << "1 + 2 + 3 pixels from the press point, each a share of the 84-pixel width";

    const double beforeStill = slider.getValue();
    send (slider, Press::drag, pressedAt, pressedAt);
    EXPECT_DOUBLE_EQ (slider.getValue(), beforeStill) << "back at the press point the value rests";

    send (slider, Press::drag, pressedAt - juce::Point<int> (2, 0), pressedAt);
    EXPECT_LT (slider.getValue(), beforeStill) << "left of the press point it runs down";
    send (slider, Press::up, pressedAt - juce::Point<int> (2, 0), pressedAt);
}

TEST (EditorControls, DraggingTheReleaseSliderCrackleNowAndThen)
{
    EditorRig rig;
    auto& slider = rig.panel().getReleaseSlider();
    auto& engine = rig.processor.engine;
    const juce::Point<int> pressedAt { 40, 6 };

    send (slider, Press::down, pressedAt);
    int crackles = 0;
    constexpr int drags = 400;
    for (int i = 0; i < drags; ++i)
    {
        const auto touchesBefore = engine.getReleaseSliderTouches();
        send (slider, Press::drag, pressedAt + juce::Point<int> (i % 2, 0), pressedAt);
        crackles += (int) (engine.getReleaseSliderTouches() - touchesBefore);
    }
    send (slider, Press::up, pressedAt, pressedAt);

    // Half the drags on average; 400 fair coin tosses stay within 140 to 260 but for odds of about 1e-9.
    EXPECT_GT (crackles, 140);
    EXPECT_LT (crackles, 260);
}

// JUCE's accessibility handlers, which exist only once the editor sits in a
// window, read a control's title, and a slider's text for its value or a
// switch's toggle state ("On"/"Off", the switch parameters' own texts).
TEST (EditorControls, ScreenReadersHearEachControlsNameAndValue)
{
    EditorRig rig;
    auto& parameters = rig.processor.parameters;
    parameters.getParameter ("chaosMode")->setValueNotifyingHost (1.0f);
    parameters.getParameter ("filterCutoff")->setValueNotifyingHost (0.3f);
    rig.panel().timerCallback();

    std::vector<std::pair<const char*, juce::Slider*>> sliders { { "release", &rig.panel().getReleaseSlider() } };
    for (int i = 0; i < InstrumentPanel::numKnobs; ++i)
        sliders.push_back ({ EditorLayout::knobs[(size_t) i].parameterId, &rig.panel().getKnob (i) });

    for (const auto& [id, slider] : sliders)
    {
        auto* parameter = parameters.getParameter (id);
        EXPECT_EQ (slider->getTitle(), parameter->getName (64)) << id;
        EXPECT_EQ (slider->getTextFromValue (slider->getValue()), parameter->getCurrentValueAsText()) << id;
        EXPECT_EQ (slider->getTooltip(), "") << id;
    }

    for (const auto& [id, button] : { std::pair<const char*, juce::Button*> { "waveSelect", &rig.panel().getWaveSwitch() },
                                      std::pair<const char*, juce::Button*> { "chaosMode", &rig.panel().getChaosSwitch() } })
    {
        auto* parameter = parameters.getParameter (id);
        EXPECT_EQ (button->getTitle(), parameter->getName (64)) << id;
        EXPECT_EQ (juce::String (button->getToggleState() ? "On" : "Off"), parameter->getCurrentValueAsText()) << id;
        EXPECT_EQ (button->getTooltip(), "") << id;
    }
}
