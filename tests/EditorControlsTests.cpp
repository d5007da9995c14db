/*
 * Checks the plug-in editor's controls by driving them directly with made-up mouse, key and MIDI
 * events, then reading what reached the parameters, the engine and the host. A test builds a rig
 * holding a processor and its editor, moves one side and looks at the other. A control's move
 * arrives at its parameter synchronously, while a parameter's change shows on the panel only after
 * timerCallback, which the tests call by hand. The controller tests use ControllerRig, whose
 * processor answers to MIDI controllers and whose menus are caught instead of shown. There a
 * rendered block changes the value, and tellHostOfControllerMoves must follow before the host
 * hears of it.
 */
#include "EngineInspector.h"
#include "EditorTestRig.h"

#include "Controllers/UserControllerDefaults.h"
#include "HostWindows/HostDrivenMessages.h"

using namespace editortest;

namespace
{
    // The value in the parameter's own unit, unlike getParameter()->getValue(), which is
    // normalised to 0..1. The id must be one the processor has, since the pointer JUCE returns is
    // dereferenced unchecked.
    float plainValue (CrumbotronAudioProcessor& processor, const char* id)
    {
        return processor.parameters.getRawParameterValue (id)->load();
    }
}

// The two directions use different values, 0.25 from the host and 0.75 from the knob, so a value
// left over from the first half cannot pass the second.
TEST (EditorControls, EveryControlFollowsItsParameterBothWays)
{
    EditorRig rig;
    auto& parameters = rig.processor.parameters;

    for (int i = 0; i < InstrumentPanel::numKnobs; ++i)
    {
        // The panel's knobs are numbered in the order of the layout's table, so the same index
        // serves for both. The name check below holds that order in place.
        const char* id = EditorLayout::knobs[(size_t) i].parameterId;
        auto& knob = rig.panel().getKnob (i);
        EXPECT_EQ (knob.getName(), id);

        parameters.getParameter (id)->setValueNotifyingHost (0.25f);
        rig.panel().timerCallback();
        // The knob holds a value in the parameter's own unit, so it is turned back into a
        // proportion of its travel before it is compared with the normalised 0.25.
        EXPECT_NEAR (knob.valueToProportionOfLength (knob.getValue()), 0.25, 1e-3) << id;

        knob.setValue (knob.proportionOfLengthToValue (0.75), juce::sendNotificationSync);
        EXPECT_NEAR (parameters.getParameter (id)->getValue(), 0.75f, 1e-3f) << id;
    }

    auto& release = rig.panel().getSlider (ParameterIndex::release);
    release.setValue (release.getMaximum(), juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (plainValue (rig.processor, "release"), (float) release.getMaximum());

    // The control is held by reference, so copying a case into the list still leaves it pointing
    // at the panel's own switch.
    struct SwitchCase { const char* id; LeverSwitch& control; };
    for (const auto& s : { SwitchCase { "waveSelect", rig.panel().getSwitch (ParameterIndex::waveSelect) }, SwitchCase { "chaosMode", rig.panel().getSwitch (ParameterIndex::chaosMode) } })
    {
        parameters.getParameter (s.id)->setValueNotifyingHost (1.0f);
        rig.panel().timerCallback();
        EXPECT_TRUE (s.control.getToggleState()) << s.id;

        // The parameter stands at 1 from the step before, so reading 0 afterwards shows that the
        // switch itself wrote it.
        s.control.setToggleState (false, juce::sendNotificationSync);
        EXPECT_EQ (plainValue (rig.processor, s.id), 0.0f) << s.id;
    }
}

// Knob i goes to 0.1 * (i + 2) of its travel: 0.2 for the first, 0.3 for the second. With
// different places, two knobs restored in each other's stead would show. The formula reaches the
// end of the travel at i = 8.
TEST (EditorControls, ReopeningTheEditorShowsTheSamePositions)
{
    EditorRig rig;
    for (int i = 0; i < InstrumentPanel::numKnobs; ++i)
        rig.panel().getKnob (i).setValue (rig.panel().getKnob (i).proportionOfLengthToValue (0.1 * (i + 2)), juce::sendNotificationSync);
    auto& release = rig.panel().getSlider (ParameterIndex::release);
    release.setValue (release.proportionOfLengthToValue (0.8), juce::sendNotificationSync);
    rig.panel().getSwitch (ParameterIndex::chaosMode).setToggleState (true, juce::sendNotificationSync);

    // The positions are copied out as numbers before the editor closes, and the controls are
    // fetched again from the new panel afterwards. The reference to the old release slider must
    // not be used past closeEditor.
    std::vector<double> before;
    for (int i = 0; i < InstrumentPanel::numKnobs; ++i)
        before.push_back (rig.panel().getKnob (i).getValue());
    const double releaseBefore = release.getValue();

    rig.closeEditor();
    rig.openEditor();

    for (int i = 0; i < InstrumentPanel::numKnobs; ++i)
        EXPECT_DOUBLE_EQ (rig.panel().getKnob (i).getValue(), before[(size_t) i]) << i;
    EXPECT_DOUBLE_EQ (rig.panel().getSlider (ParameterIndex::release).getValue(), releaseBefore);
    EXPECT_TRUE (rig.panel().getSwitch (ParameterIndex::chaosMode).getToggleState());
    // This switch was never touched, so it has to come back off while its neighbour comes back on.
    EXPECT_FALSE (rig.panel().getSwitch (ParameterIndex::waveSelect).getToggleState());
}

// Every drag event adds its distance from the press point to the value, so the slider behaves as a
// speed control and not as a position: holding the mouse further out moves it more per event.
// Offsets of 1, 2 and 3 pixels add 6/84 of the range, taking the value from 0.25 to about 0.321 of
// the way.
TEST (EditorControls, TheReleaseSliderAcceleratesAwayFromThePressPoint)
{
    EditorRig rig;
    auto& slider = rig.panel().getSlider (ParameterIndex::release);
    auto& engine = rig.processor.core.engine;
    const double range = slider.getMaximum() - slider.getMinimum();
    const juce::Point<int> pressedAt { 30, 6 };

    // A quarter of the way up leaves room to run both up and down without meeting an end. The
    // start is read back from the slider because setValue may snap to its interval.
    slider.setValue (slider.getMinimum() + 0.25 * range);
    const double start = slider.getValue();

    // The engine's count of touches is compared with its own earlier reading, so it doesn't matter
    // what was counted before the press.
    const auto touchesBefore = EngineInspector::releaseSliderTouches (engine);
    send (slider, Press::down, pressedAt);
    EXPECT_DOUBLE_EQ (slider.getValue(), start) << "a press alone moves nothing";
    EXPECT_EQ (EngineInspector::releaseSliderTouches (engine), touchesBefore + 1) << "a press always crackles";

    // The last argument is where the button went down. It stays the same through the drag, and the
    // slider measures its offset from it.
    for (int offset : { 1, 2, 3 })
        send (slider, Press::drag, pressedAt + juce::Point<int> (offset, 0), pressedAt);
    // One interval of slack allows for the value snapping to the slider's steps.
    EXPECT_NEAR (slider.getValue(), start + 6.0 / 84.0 * range, slider.getInterval() + 1e-9)
        << "1 + 2 + 3 pixels from the press point, each a share of the 84-pixel width";

    const double beforeStill = slider.getValue();
    // An offset of zero adds nothing, though the value stays where the earlier drags left it and
    // does not return to the start.
    send (slider, Press::drag, pressedAt, pressedAt);
    EXPECT_DOUBLE_EQ (slider.getValue(), beforeStill) << "back at the press point the value rests";

    send (slider, Press::drag, pressedAt - juce::Point<int> (2, 0), pressedAt);
    EXPECT_LT (slider.getValue(), beforeStill) << "left of the press point it runs down";
    send (slider, Press::up, pressedAt - juce::Point<int> (2, 0), pressedAt);
}

// Whether a drag crackles is a matter of chance, so the test counts over many drags and accepts a
// band around the average.
TEST (EditorControls, DraggingTheReleaseSliderCrackleNowAndThen)
{
    EditorRig rig;
    auto& slider = rig.panel().getSlider (ParameterIndex::release);
    auto& engine = rig.processor.core.engine;
    const juce::Point<int> pressedAt { 40, 6 };

    // The press crackles too, but it comes before the first reading in the loop and so is not in
    // the count.
    send (slider, Press::down, pressedAt);
    int crackles = 0;
    constexpr int drags = 400;
    for (int i = 0; i < drags; ++i)
    {
        const auto touchesBefore = EngineInspector::releaseSliderTouches (engine);
        // The offset alternates between 0 and 1 pixel, so half the drags leave the value alone.
        // The others add 1/84 of the range and bring the slider to its top well before the loop
        // ends. The expected half of all drags therefore holds whether or not the value moves.
        send (slider, Press::drag, pressedAt + juce::Point<int> (i % 2, 0), pressedAt);
        crackles += (int) (EngineInspector::releaseSliderTouches (engine) - touchesBefore);
    }
    send (slider, Press::up, pressedAt, pressedAt);

    // Half the drags on average; 400 fair coin tosses stay within 140 to 260 but for odds of about 1e-9.
    EXPECT_GT (crackles, 140);
    // With 400 tosses the mean is 200 and the standard deviation is the root of 400 * 0.25, which
    // is 10, so both limits lie six deviations out.
    EXPECT_LT (crackles, 260);
}

// JUCE's accessibility handlers, which exist only once the editor sits in a
// window, read a control's title, and a slider's text for its value or a
// switch's toggle state ("On"/"Off", the switch parameters' own texts).
TEST (EditorControls, ScreenReadersHearEachControlsNameAndValue)
{
    EditorRig rig;
    auto& parameters = rig.processor.parameters;
    // One switch is turned on and the other left off, so that the loop over the switches meets
    // both texts.
    parameters.getParameter ("chaosMode")->setValueNotifyingHost (1.0f);
    parameters.getParameter ("filterCutoff")->setValueNotifyingHost (0.3f);
    rig.panel().timerCallback();

    std::vector<std::pair<const char*, juce::Slider*>> sliders { { "release", &rig.panel().getSlider (ParameterIndex::release) } };
    for (int i = 0; i < InstrumentPanel::numKnobs; ++i)
        sliders.push_back ({ EditorLayout::knobs[(size_t) i].parameterId, &rig.panel().getKnob (i) });

    for (const auto& [id, slider] : sliders)
    {
        auto* parameter = parameters.getParameter (id);
        // The 64 is the longest name the parameter may return; a longer one would come back cut
        // short and no longer match the title.
        EXPECT_EQ (slider->getTitle(), parameter->getName (64)) << id;
        // The slider has to format its value exactly as the parameter does, unit and decimals
        // included, so that the host and a screen reader give the same words.
        EXPECT_EQ (slider->getTextFromValue (slider->getValue()), parameter->getCurrentValueAsText()) << id;
        EXPECT_EQ (slider->getTooltip(), "") << id;
    }

    // The pair type is spelled out because the loop's list needs one common type, and the
    // switches' pointers have to convert to juce::Button*.
    for (const auto& [id, button] : { std::pair<const char*, juce::Button*> { "waveSelect", &rig.panel().getSwitch (ParameterIndex::waveSelect) },
                                      std::pair<const char*, juce::Button*> { "chaosMode", &rig.panel().getSwitch (ParameterIndex::chaosMode) } })
    {
        auto* parameter = parameters.getParameter (id);
        EXPECT_EQ (button->getTitle(), parameter->getName (64)) << id;
        EXPECT_EQ (juce::String (button->getToggleState() ? "On" : "Off"), parameter->getCurrentValueAsText()) << id;
        EXPECT_EQ (button->getTooltip(), "") << id;
    }
}

// A screen reader's typed value, like a slider's text box, reaches the
// slider through getValueFromText.
TEST (EditorControls, AValueTypedIntoAControlIsInTheUnitShownOrChangesNothing)
{
    EditorRig rig;
    auto& cutoff = *rig.processor.parameters.getParameter ("filterCutoff");
    // The knob is looked up by its parameter, so the test survives a reordering of the layout. The
    // distance from the table's start is the index getKnob takes.
    const auto knob = std::find_if (EditorLayout::knobs.begin(), EditorLayout::knobs.end(),
                                    [] (const auto& control) { return control.parameter == ParameterIndex::filterCutoff; });
    // Without this stop, a missing entry would give an index one past the last knob.
    ASSERT_NE (knob, EditorLayout::knobs.end());
    auto& slider = rig.panel().getKnob ((int) (knob - EditorLayout::knobs.begin()));

    struct Row { const char* typed; const char* shown; };
    // The rows share one slider and build on each other: "abc" must leave the 1.00 kHz of the row
    // before. "6,4k" shows that a comma serves as the decimal point and k as a thousand, 6.4 *
    // 1000 = 6400 Hz.
    for (const auto& row : { Row { "1000", "1.00 kHz" }, Row { "abc", "1.00 kHz" }, Row { "6,4k", "6.40 kHz" }, Row { "", "6.40 kHz" } })
    {
        // Whatever getValueFromText returns is set, so for text it cannot read it has to return
        // the value the slider already has.
        slider.setValue (slider.getValueFromText (row.typed), juce::sendNotificationSync);
        EXPECT_EQ (cutoff.getCurrentValueAsText(), row.shown) << "typed \"" << row.typed << "\"";
    }
}

namespace
{
    // A processor made as the stand-alone app and the plug-in wrappers make
    // theirs, so it answers to MIDI controllers; its per-user default map is
    // taken away before and after, so no test starts from another's.
    struct AsAPlugIn
    {
        // Both steps must come before the processor is made: the processor takes its type and the
        // player's default map as it is constructed.
        AsAPlugIn()
        {
            forgetTheUsersMap();
            juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
        }
        // In ControllerRig this base is destroyed last, after the editor and its processor, so a
        // map stored at any time in the test is removed as well.
        ~AsAPlugIn() { forgetTheUsersMap(); }
        static void forgetTheUsersMap() { UserSettings().remove (UserControllerDefaults::settingsKey); }
    };

    // The order of the bases matters. AsAPlugIn is constructed first and sets the type, then
    // EditorRig makes the processor under it, and only then does the constructor's body run.
    struct ControllerRig : AsAPlugIn, EditorRig
    {
        ControllerRig()
        {
            // The type stays set for later processors until it is changed, so it is put back once
            // this rig's processor exists; otherwise the next test's plain rig would get it too.
            juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
            // In place of a popup on the screen, the presenter keeps a copy of the menu and the
            // callback that takes the chosen item's id. Calling choose with an id then stands for
            // the player's pick. The lambda holds this, so the rig must stay where it was built.
            panel().setMenuPresenter ([this] (juce::Component&, const juce::PopupMenu& menu, std::function<void (int)> chosen)
            {
                shownMenu = menu;
                choose = std::move (chosen);
            });
        }

        // The menu's lines, as the player reads them.
        juce::StringArray menuLines() const
        {
            juce::StringArray lines;
            for (juce::PopupMenu::MenuItemIterator item (shownMenu); item.next();)
                lines.add (item.getItem().text);
            return lines;
        }

        void rightClick (juce::Component& control)
        {
            // The event is built by hand and given straight to the control's own mouseDown and
            // mouseUp, so nothing is looked up by position. The position is in the control's
            // coordinates, and the right button stays in the modifiers for the release too.
            const auto position = control.getLocalBounds().getCentre().toFloat();
            const auto now = juce::Time::getCurrentTime();
            const juce::MouseEvent press (juce::Desktop::getInstance().getMainMouseSource(), position,
                                          juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier),
                                          juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                          &control, &control, now, position, now, 1, false);
            control.mouseDown (press);
            control.mouseUp (press.withNewPosition (position));
        }

        // The message goes through a rendered block, as in a host, so the parameter's value may
        // change here, but the host is not told until tellHostOfControllerMoves. The channel is 3;
        // the restored session further down is played on 16, and both are heard.
        void sendController (int number, int value) { renderBlockWith (juce::MidiMessage::controllerEvent (3, number, value)); }

        // Reads the parameter in its own unit by its index in parameterSpecs.
        float valueOf (size_t parameter) { return processor.parameters.getRawParameterValue (parameterSpecs[parameter].id)->load(); }

        juce::PopupMenu shownMenu;
        // Empty until a menu has been shown. Tests set it to null before a right-click to see that
        // this very click brought a menu.
        std::function<void (int)> choose;
    };
}

// The rows take in the kinds of control on the panel: a knob, the release slider and the levers.
// The parameters are compared as a whole before and after, so a click that moved some other
// parameter would show as well.
TEST (EditorControllers, ARightClickOnAnyControlOffersLearningAndNamesItsController)
{
    ControllerRig rig;
    struct Row { juce::Component& control; size_t parameter; const char* controller; };
    const std::vector<Row> rows {
        { rig.panel().getKnob (0), parameterIndex (EditorLayout::knobs[0].parameterId), "" },
        { rig.panel().getSlider (ParameterIndex::release), ParameterIndex::release, "Controller 72" },
        { rig.panel().getSwitch (ParameterIndex::waveSelect), ParameterIndex::waveSelect, "Controller 80" },
        { rig.panel().getSwitch (ParameterIndex::chaosMode), ParameterIndex::chaosMode, "Controller 81" },
    };

    const auto before = rig.processor.parameters.copyState().toXmlString();
    for (const auto& row : rows)
    {
        rig.choose = nullptr;
        rig.rightClick (row.control);
        // It must stop here on failure, because the menu read next would be the one left from the
        // previous row.
        ASSERT_NE (rig.choose, nullptr) << parameterSpecs[row.parameter].id;
        const auto lines = rig.menuLines();
        EXPECT_TRUE (lines[0].startsWith (parameterSpecs[row.parameter].name)) << lines[0];
        if (*row.controller != 0)
        {
            EXPECT_TRUE (lines[0].endsWith (row.controller)) << lines[0];
        }
        EXPECT_TRUE (lines.joinIntoString ("|").contains ("Learn MIDI controller (move it next; not 1, 64 or 120-127)"));
    }
    // The timer runs once before the comparison, so that a change still waiting to be passed on
    // would have its chance to show.
    rig.panel().timerCallback();
    EXPECT_EQ (rig.processor.parameters.copyState().toXmlString(), before) << "a right-click moves nothing";
    // A lever flips on a left click, so the right button must not be taken for one.
    EXPECT_FALSE (rig.panel().getSwitch (ParameterIndex::waveSelect).getToggleState());
}

// Follows one controller number through its life: learnt, picked up, stored for the player and in
// the session, restored in a second processor, forgotten, and replaced by the default. The steps
// lean on each other, as the knob's value at 127 is what later checks expect to find unchanged.
TEST (EditorControllers, ALearntControllerMovesItsKnobAfterPickupIsKeptInTheSessionAndForNewInstances)
{
    ControllerRig rig;
    auto& tuneKnob = rig.panel().getKnob (0);
    const auto tune = parameterIndex (EditorLayout::knobs[0].parameterId);
    const auto& spec = parameterSpecs[tune];

    // Picking "learn" only arms it. The menu has to be opened again to show the waiting line,
    // since the stored copy is of the menu as it was.
    rig.rightClick (tuneKnob);
    rig.choose (ControllerMenu::learn);
    rig.rightClick (tuneKnob);
    EXPECT_TRUE (rig.menuLines().contains ("Waiting for a controller to move...")) << rig.menuLines().joinIntoString ("|");

    rig.sendController (64, 127);   // the pedal is the engine's
    // The 64 sent before must not end the learning, so the first controller that counts is 20. Its
    // value 0 also leaves the controller at the bottom, below the knob, for the pickup that
    // follows.
    rig.sendController (20, 0);
    rig.processor.tellHostOfControllerMoves();
    rig.rightClick (tuneKnob);
    EXPECT_TRUE (rig.menuLines()[0].endsWith ("Controller 20")) << rig.menuLines()[0];
    // The stored map is text in which a controller's number and its parameter's id are joined by a
    // colon.
    EXPECT_TRUE (UserSettings().get (UserControllerDefaults::settingsKey).contains ("20:" + juce::String (spec.id)));

    // Pickup: far below the knob's value, nothing; once it passes, it moves.
    const float start = rig.valueOf (tune);
    // From 0 to 10 the controller stays on one side of the knob's value and is ignored. The step
    // from 10 to 127 passes over that value, which picks the knob up, and it goes straight to the
    // target for 127.
    rig.sendController (20, 10);
    EXPECT_EQ (rig.valueOf (tune), start);
    rig.sendController (20, 127);
    EXPECT_EQ (rig.valueOf (tune), controllerTarget (spec, 127));
    rig.panel().timerCallback();
    EXPECT_EQ (tuneKnob.getValue(), (double) controllerTarget (spec, 127)) << "the knob follows";

    // The session is saved while 20 is still mapped and the value is the one for 127; the restored
    // processor is checked against both.
    juce::MemoryBlock state;
    rig.processor.getStateInformation (state);

    // A new instance starts from the player's map, and a session restored keeps its own.
    UserSettings().set (UserControllerDefaults::settingsKey, "");
    {
        // Its constructor removes the stored map, so the line that stores 21 has to come after it.
        // Its destructor runs after the fresh processor's and clears the map again.
        AsAPlugIn asAPlugIn;
        UserSettings().set (UserControllerDefaults::settingsKey, "21:" + juce::String (spec.id));
        CrumbotronAudioProcessor fresh;
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        // Before any state is restored the map comes from the player's settings; the next step has
        // to replace 21 with the session's 20.
        EXPECT_EQ (fresh.core.controllers.map().controllerOf (tune), 21);

        fresh.setStateInformation (state.getData(), (int) state.getSize());
        EXPECT_EQ (fresh.core.controllers.map().controllerOf (tune), 20);
        fresh.prepareToPlay (44100.0, 64);
        juce::AudioBuffer<float> block (2, 64);
        juce::MidiBuffer midi;
        // The restored value is already that of 127, so 126 is sent to tell a real move from a
        // value merely restored. It lies one step away, near enough to be picked up with a single
        // message.
        midi.addEvent (juce::MidiMessage::controllerEvent (16, 20, 126), 0);
        fresh.processBlock (block, midi);
        EXPECT_EQ (fresh.parameters.getRawParameterValue (spec.id)->load(), controllerTarget (spec, 126));
    }

    rig.rightClick (tuneKnob);
    rig.choose (ControllerMenu::forget);
    // The answer -1 means that no controller is mapped to the parameter.
    EXPECT_EQ (rig.processor.core.controllers.map().controllerOf (tune), -1);
    rig.sendController (20, 0);
    EXPECT_EQ (rig.valueOf (tune), controllerTarget (spec, 127)) << "forgotten, 20 moves nothing";
    rig.rightClick (tuneKnob);
    rig.choose (ControllerMenu::restoreDefault);
    // The default is 94, a different number from the learnt 20, and it goes into the player's
    // stored map just as a learnt one does.
    EXPECT_EQ (rig.processor.core.controllers.map().controllerOf (tune), 94);
    EXPECT_TRUE (UserSettings().get (UserControllerDefaults::settingsKey).contains ("94:" + juce::String (spec.id)));
}

// Keeps the sound and the host's view apart: rendered blocks change the value, while the host's
// begin, change and end come only from tellHostOfControllerMoves. With the editor closed, no panel
// or timer can be what passes the moves on.
TEST (EditorControllers, ADefaultControllerMovesItsControlWithTheEditorClosedAsOneHostGesture)
{
    ControllerRig rig;
    rig.closeEditor();
    auto& resonance = *rig.processor.parameters.getParameter (ParameterIDs::resonance);
    HostEar ear (resonance);

    // The sweep starts at the bottom and passes the parameter's present value, so it is picked up
    // on the way. Of these moves the host later hears a single change.
    for (const int value : { 0, 1, 30, 60 })
        rig.sendController (71, value);
    EXPECT_EQ (rig.valueOf (ParameterIndex::resonance), controllerTarget (parameterSpecs[ParameterIndex::resonance], 60))
        << "the sound changes at once, before the host is told";
    EXPECT_EQ (ear.begins, 0);

    rig.processor.tellHostOfControllerMoves();
    EXPECT_EQ (ear.begins, 1);
    EXPECT_EQ (ear.ends, 0) << "the gesture stays open while the controller moves";
    EXPECT_EQ (ear.changes, 1);
    // Another move inside the quiet time joins the open gesture: a second change, but no second
    // begin.
    rig.sendController (71, 61);
    rig.processor.tellHostOfControllerMoves();
    EXPECT_EQ (ear.begins, 1);
    EXPECT_EQ (ear.changes, 2);

    // The quiet is measured in real time, so the test has to sleep, with 50 ms to spare. The end
    // is sent by the call that follows.
    juce::Thread::sleep (HostControllerGestures::quietMilliseconds + 50);
    rig.processor.tellHostOfControllerMoves();
    EXPECT_EQ (ear.ends, 1) << "after a quiet the gesture ends";

    rig.sendController (81, 127);
    // A single message is enough here, with no sweep to pick the switch up first.
    EXPECT_EQ (rig.valueOf (ParameterIndex::chaosMode), 1.0f) << "a switch follows its controller at once";
}

// Every way of turning gets its own HostEar in its own block, so the counts start from zero and
// one begin and one end are expected each time.
TEST (EditorKnobs, WheelDoubleClickAndFineDragEachMoveTheParameterInOneGesture)
{
    EditorRig rig;
    auto& knob = rig.panel().getKnob (0);
    const auto& spec = parameterSpecs[parameterIndex (EditorLayout::knobs[0].parameterId)];
    auto& parameter = *rig.processor.parameters.getParameter (spec.id);
    const juce::Point<float> centre = knob.getLocalBounds().getCentre().toFloat();
    const auto now = juce::Time::getCurrentTime();
    // The position where the button went down is fixed at the centre, so a drag's distance is
    // measured from there whatever position is passed in.
    const auto event = [&] (juce::Point<float> at, juce::ModifierKeys mods, int clicks = 1)
    {
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods, juce::MouseInputSource::defaultPressure,
                                 0.0f, 0.0f, 0.0f, 0.0f, &knob, &knob, now, centre, now, clicks, false);
    };

    {
        HostEar ear (parameter);
        const float before = plainValue (rig.processor, spec.id);
        juce::MouseWheelDetails wheel { 0.0f, 0.25f, false, false, false };
        knob.mouseWheelMove (event (centre, {}), wheel);
        EXPECT_GT (plainValue (rig.processor, spec.id), before) << "the wheel turns it up";
        EXPECT_EQ (ear.begins, 1);
        EXPECT_EQ (ear.ends, 1);
    }
    {
        HostEar ear (parameter);
        // The wheel has just moved the value off its default, so the way back can be seen.
        knob.mouseDoubleClick (event (centre, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 2));
        EXPECT_EQ (plainValue (rig.processor, spec.id), spec.defaultValue) << "a double-click goes back to the default";
        EXPECT_EQ (ear.begins, 1);
        EXPECT_EQ (ear.ends, 1);
    }
    {
        HostEar ear (parameter);
        parameter.setValueNotifyingHost (0.5f);
        rig.panel().timerCallback();
        const auto plain = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
        const auto fine = plain.withFlags (juce::ModifierKeys::shiftModifier);

        knob.mouseDown (event (centre, plain));
        EXPECT_NE (knob.getCurrentPopupDisplay(), nullptr) << "the value shows in a bubble while dragging";
        // A plain drag covers the range in 250 pixels and a fine one in 2500, so a step here is
        // 1/2500 = 0.0004. The steps must add up without being rounded away: 25 of them make 0.01,
        // from 0.5 to 0.51.
        for (int pixel = 1; pixel <= 25; ++pixel)
            knob.mouseDrag (event (centre - juce::Point<float> (0.0f, (float) pixel), fine));
        EXPECT_NEAR (parameter.getValue(), 0.5f + 25.0f / 2500.0f, 1e-3f) << "Shift: a tenth of the plain drag, small steps adding up";
        // Letting go of Shift in mid-drag must not make the value jump. Only the 25 pixels since
        // the last event count at the plain rate, 0.51 + 0.1 = 0.61; measured from the press, the
        // 50 pixels would give 0.7.
        knob.mouseDrag (event (centre - juce::Point<float> (0.0f, 50.0f), plain));
        EXPECT_NEAR (parameter.getValue(), 0.51f + 25.0f / 250.0f, 1e-3f) << "without it, the plain drag from where it stood";
        knob.mouseUp (event (centre - juce::Point<float> (0.0f, 50.0f), {}));
        EXPECT_EQ (knob.getCurrentPopupDisplay(), nullptr);
        EXPECT_EQ (ear.begins, 1);
        EXPECT_EQ (ear.ends, 1);
    }
}

// Gestures on a held knob nest: a double-click or a screen reader's move
// while it is held, or a MIDI controller turning it meanwhile. The host
// hears one begin at the press and one end once the last of them is over.
TEST (EditorKnobs, GesturesNestedOnAHeldKnobReachTheHostAsOne)
{
    const auto cutoff = ParameterIndex::filterCutoff;
    const auto knobIndex = (int) std::distance (EditorLayout::knobs.begin(),
        std::find_if (EditorLayout::knobs.begin(), EditorLayout::knobs.end(), [&] (const auto& knob) { return knob.parameter == cutoff; }));

    struct Row
    {
        const char* what;
        // Run between two drags of a knob that is held down; it must leave the button pressed,
        // since the loop below releases it.
        std::function<void (ControllerRig&, PictureKnob&)> whileHeld;
    };
    const Row rows[] {
        { "a double-click", [] (ControllerRig&, PictureKnob& knob)
          {
              const auto centre = knob.getLocalBounds().getCentre();
              knob.mouseDoubleClick (mouseEvent (knob, centre, centre, Press::down));
          } },
        { "a screen reader's move, which JUCE brackets as a drag of its own", [] (ControllerRig&, PictureKnob& knob)
          {
              // This object sends a drag start when made and a drag end when destroyed, so a whole
              // second gesture opens and closes inside the held one.
              const juce::Slider::ScopedDragNotification screenReadersDrag (knob);
              knob.setValue (0.3, juce::sendNotificationSync);
          } },
        { "a MIDI controller's moves", [cutoff] (ControllerRig& rig, PictureKnob&)
          {
              // Going from 0 to 127 passes the knob's value wherever it stands, so the controller
              // picks it up; the 100 is then a further move of its own.
              for (const int value : { 0, 127, 100 })
              {
                  rig.sendController (parameterSpecs[cutoff].defaultController.number, value);
                  rig.processor.tellHostOfControllerMoves();
              }
          } },
    };

    for (const auto& row : rows)
    {
        ControllerRig rig;
        auto& knob = rig.panel().getKnob (knobIndex);
        HostEar ear (*rig.processor.parameters.getParameter (parameterSpecs[cutoff].id));
        const auto centre = knob.getLocalBounds().getCentre();

        send (knob, Press::down, centre);
        send (knob, Press::drag, centre.translated (0, -10), centre);
        row.whileHeld (rig, knob);
        send (knob, Press::drag, centre.translated (0, -20), centre);
        send (knob, Press::up, centre.translated (0, -20), centre);
        // The controller's share of the gesture ends only after its quiet time and on the next
        // call, so in that row the end comes after the mouse button is up. The other rows have no
        // need of the wait but pass through it unharmed.
        juce::Thread::sleep (HostControllerGestures::quietMilliseconds + 50);
        rig.processor.tellHostOfControllerMoves();

        // The whole sequence is compared, so an inner begin or end that got through would fail,
        // even if the numbers of begins and ends matched.
        EXPECT_EQ (ear.gestures, (std::vector<std::string> { "begin", "end" })) << row.what;
        EXPECT_GE (ear.changes, 2) << row.what;
    }
}

// The glide row and the LFO's sync lever lie on their pictures: a click on a
// lever's picture flips its parameter and back, a drag up from the glide
// time knob's turns it up, each a gesture the host hears.
TEST (EditorControls, TheGlideRowAndTheSyncLeverMoveTheirParametersFromTheirPictures)
{
    for (const auto lever : { ParameterIndex::glide, ParameterIndex::legato, ParameterIndex::lfoSync })
    {
        EditorRig rig;
        const char* id = parameterSpecs[lever].id;
        HostEar ear (*rig.processor.parameters.getParameter (id));

        // The click goes to the panel at the middle of the lever's area, so it also checks that
        // the lever lies over its picture and is not covered by something else.
        clickAt (rig.panel(), EditorLayout::areaOf (lever).getCentre());
        EXPECT_EQ (plainValue (rig.processor, id), 1.0f) << id;
        clickAt (rig.panel(), EditorLayout::areaOf (lever).getCentre());
        EXPECT_EQ (plainValue (rig.processor, id), 0.0f) << id;
        EXPECT_EQ (ear.gestures, (std::vector<std::string> { "begin", "end", "begin", "end" })) << id;
    }

    EditorRig rig;
    auto& glideTime = *rig.processor.parameters.getParameter (ParameterIDs::glideTime);
    // Starting from the bottom gives the drag its full way up: 125 pixels of 250 make 0.5. The
    // listener is made after this, so setting the start is not among what it hears.
    glideTime.setValueNotifyingHost (0.0f);
    rig.panel().timerCallback();
    HostEar ear (glideTime);
    dragUpAt (rig.panel(), EditorLayout::areaOf (ParameterIndex::glideTime).getCentre(), 125);
    EXPECT_NEAR (glideTime.getValue(), 0.5f, 0.01f) << "half the knob's drag, half its range";
    EXPECT_EQ (ear.gestures, (std::vector<std::string> { "begin", "end" }));
}

// While the LFO follows the tempo its Rate knob turns the note value and
// shows it; the rate stays where it was and is back on the knob once the
// sync is off. A knob held when the sync flips keeps its parameter until
// let go.
TEST (EditorControls, TheLfoKnobTurnsTheNoteValueWhileSynced)
{
    EditorRig rig;
    auto& parameters = rig.processor.parameters;
    auto& rate = *parameters.getParameter (ParameterIDs::lfoRate);
    auto& note = *parameters.getParameter (ParameterIDs::lfoNote);
    auto& sync = *parameters.getParameter (ParameterIDs::lfoSync);
    const auto knobCentre = EditorLayout::areaOf (ParameterIndex::lfoRate).getCentre();
    // The knob is found by its place on the panel. Casting to a reference throws if something
    // other than a slider lies there, which fails the test.
    auto& knob = dynamic_cast<juce::Slider&> (componentAt (rig.panel(), knobCentre));
    const auto shownText = [&knob] { return knob.getTextFromValue (knob.getValue()); };

    clickAt (rig.panel(), EditorLayout::areaOf (ParameterIndex::lfoSync).getCentre());
    // The knob changes over from the rate to the note value in the timer, not in the click itself.
    rig.panel().timerCallback();
    EXPECT_EQ (knob.getTitle(), parameterSpecs[ParameterIndex::lfoNote].name);
    EXPECT_EQ (shownText(), note.getCurrentValueAsText());

    const float rateBefore = rate.getValue();
    const float noteBefore = note.getValue();
    dragUpAt (rig.panel(), knobCentre, 50);
    EXPECT_GT (note.getValue(), noteBefore) << "dragged up, a shorter note value";
    EXPECT_EQ (rate.getValue(), rateBefore);
    EXPECT_EQ (shownText(), note.getCurrentValueAsText());

    note.setValueNotifyingHost (0.0f);
    rig.panel().timerCallback();
    EXPECT_EQ (knob.valueToProportionOfLength (knob.getValue()), 0.0) << "the host's note value shows";

    // The button goes down while the knob still stands for the note value, and the sync is
    // switched off before the drag. The timer runs in between, which is the moment when the knob
    // could change over too early.
    send (knob, Press::down, knob.getLocalBounds().getCentre());
    sync.setValueNotifyingHost (0.0f);
    rig.panel().timerCallback();
    send (knob, Press::drag, knob.getLocalBounds().getCentre().translated (0, -25), knob.getLocalBounds().getCentre());
    send (knob, Press::up, knob.getLocalBounds().getCentre().translated (0, -25), knob.getLocalBounds().getCentre());
    EXPECT_GT (note.getValue(), 0.0f) << "the drag begun on the note value ends on it";
    EXPECT_EQ (rate.getValue(), rateBefore);

    // With the knob let go, the next timer call gives it back to the rate.
    rig.panel().timerCallback();
    EXPECT_EQ (knob.getTitle(), parameterSpecs[ParameterIndex::lfoRate].name);
    const float noteAfter = note.getValue();
    dragUpAt (rig.panel(), knobCentre, 50);
    // The rate was untouched all along, so 50 pixels of 250 add 0.2 to the value it had before the
    // sync.
    EXPECT_NEAR (rate.getValue(), rateBefore + 50.0f / 250.0f, 1e-3f);
    EXPECT_EQ (note.getValue(), noteAfter);
}

namespace
{
    // A key as the window hands it on: to the control with the focus, then
    // up its parents until one takes it.
    void pressKey (juce::Component& focused, const juce::KeyPress& key)
    {
        // The controls' keyPressed is called directly, so no window or real focus is needed. The
        // walk stops at the first one that returns true; if none does, the key is dropped without
        // a sign to the caller.
        for (auto* component = &focused; component != nullptr; component = component->getParentComponent())
            if (component->keyPressed (key))
                return;
    }

    bool lieAtOrInside (juce::Component& found, juce::Component& control)
    {
        // A lookup by position gives the innermost component, which may be a part of the control,
        // such as the label inside a combo box.
        return &found == &control || control.isParentOf (&found);
    }
}

// The "SET" button opens the settings over the panel, each row's control
// where the layout puts it and every one reachable from the keyboard;
// Escape or a click outside closes it, and the click outside plays nothing.
TEST (EditorSettings, TheSetButtonOpensThemAndEscapeOrAClickOutsideCloses)
{
    EditorRig rig;
    auto& panel = rig.panel();
    auto& settings = panel.getSettingsPanel();
    // With an empty table the loop below would check nothing and front() would have no element to
    // return.
    ASSERT_FALSE (EditorLayout::settings.empty());
    EXPECT_FALSE (settings.isOpen());
    EXPECT_TRUE (panel.getSettingsButton().getWantsKeyboardFocus());

    // A strip 20 pixels high along the top of the settings' box. When closed, it must match the
    // panel's picture exactly, a difference of 0, so it can tell whether the box is drawn.
    const auto heading = EditorLayout::settingsPanel.withHeight (20);   // over nothing but the panel picture
    EXPECT_EQ (largestDifference (rig.snapshot(), panelPicture(), heading), 0);
    clickAt (panel, EditorLayout::settingsButton.getCentre());
    ASSERT_TRUE (settings.isOpen());
    EXPECT_GT (largestDifference (rig.snapshot(), panelPicture(), heading), 40) << "the settings' box is drawn over the panel";

    // The traverser lists what Tab can reach inside the settings, so a control that refuses the
    // keyboard or is hidden would be absent.
    const auto reachable = settings.createFocusTraverser()->getAllComponents (&settings);
    for (const auto& place : EditorLayout::settings)
    {
        auto& control = settings.controlOf (place.parameter);
        EXPECT_TRUE (lieAtOrInside (componentAt (panel, place.area.getCentre()), control)) << place.parameterId;
        EXPECT_TRUE (std::find (reachable.begin(), reachable.end(), &control) != reachable.end()) << place.parameterId << " is out of the keyboard's reach";
    }

    // The key starts at a control inside the settings and has to travel up past it, so that
    // control must not keep Escape for itself.
    pressKey (settings.controlOf (EditorLayout::settings.front().parameter), juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_FALSE (settings.isOpen()) << "Escape closes it";
    EXPECT_EQ (largestDifference (rig.snapshot(), panelPicture(), heading), 0) << "and the panel shows again";

    clickAt (panel, EditorLayout::settingsButton.getCentre());
    ASSERT_TRUE (settings.isOpen());
    const juce::Point<int> middleOfAWhiteKey { 300, 330 };
    // Looked up while the settings are open, so this is whatever takes clicks outside the box at
    // that moment. The release below goes to the same component, as JUCE sends it to where the
    // press began.
    auto& outside = componentAt (panel, middleOfAWhiteKey);
    send (outside, Press::down, outside.getLocalPoint (&panel, middleOfAWhiteKey));
    // A block is rendered before the engine is asked, since a note started by the press might only
    // show up there.
    rig.renderBlock();
    EXPECT_FALSE (settings.isOpen()) << "a click outside closes it";
    EXPECT_EQ (rig.processor.core.engine.getCurrentNote(), -1) << "and plays no key";
    send (outside, Press::up, outside.getLocalPoint (&panel, middleOfAWhiteKey));

    clickAt (panel, EditorLayout::settingsPanel.getTopLeft() + juce::Point<int> (10, 10));
    EXPECT_FALSE (settings.isOpen()) << "closed, the box's place is the panel's again";
}

// Each setting moves its parameter as a player moves it: a choice with the
// arrow keys, a tick box with a click, a slider with a press on its track.
// The host hears each move as a gesture, and the settings show what the
// host reports.
TEST (EditorSettings, EachSettingMovesItsParameterAndShowsTheHosts)
{
    EditorRig rig;
    auto& panel = rig.panel();
    auto& settings = panel.getSettingsPanel();
    clickAt (panel, EditorLayout::settingsButton.getCentre());

    for (const auto& place : EditorLayout::settings)
    {
        const auto& spec = parameterSpecs[place.parameter];
        auto& parameter = *rig.processor.parameters.getParameter (spec.id);
        auto& control = settings.controlOf (place.parameter);
        // Each parameter starts at its lowest, so the moves below all lead upwards and a change is
        // certain to be seen. The listener is made after this and hears only the player's move.
        parameter.setValueNotifyingHost (0.0f);
        panel.timerCallback();

        HostEar ear (parameter);
        if (auto* choice = dynamic_cast<juce::ComboBox*> (&control))
        {
            EXPECT_EQ (choice->getText(), parameter.getCurrentValueAsText()) << spec.id;
            pressKey (*choice, juce::KeyPress (juce::KeyPress::downKey));
            HostDrivenMessages::dispatchPending();   // a list tells of its pick by a message
            // The lowest choice is the parameter's minimum and neighbours are 1 apart, so one
            // press of the down arrow gives minimum + 1.
            EXPECT_EQ (plainValue (rig.processor, spec.id), spec.minimum + 1.0f) << spec.id << ": the next choice";
            EXPECT_EQ (choice->getText(), parameter.getCurrentValueAsText()) << spec.id;
        }
        else if (auto* tick = dynamic_cast<juce::ToggleButton*> (&control))
        {
            clickAt (panel, place.area.getCentre());
            EXPECT_EQ (plainValue (rig.processor, spec.id), 1.0f) << spec.id;
            EXPECT_TRUE (tick->getToggleState()) << spec.id;
        }
        else
        {
            // Anything that is neither a list nor a tick box must be a slider; another kind of
            // control would throw here and fail the test.
            auto& slider = dynamic_cast<juce::Slider&> (control);
            // The track is asked of the look and feel because the slider's bounds may also hold
            // its text box, and a click at their right edge could then miss the track.
            const auto track = slider.getLookAndFeel().getSliderLayout (slider).sliderBounds;
            const auto nearTheRight = slider.localPointToGlobal (juce::Point<int> (track.getRight() - 1, track.getCentreY()));
            // The point goes from the slider to the screen and from there to the panel; nullptr as
            // the source means that it is given in screen coordinates.
            clickAt (panel, panel.getLocalPoint (nullptr, nearTheRight));
            EXPECT_GT (parameter.getValue(), 0.9f) << spec.id << ": pressed near the track's right end";
        }
        EXPECT_EQ (ear.begins, 1) << spec.id;
        EXPECT_EQ (ear.ends, 1) << spec.id;

        // Now the host moves the parameter to its top, and the control has to follow through the
        // timer without being touched.
        parameter.setValueNotifyingHost (1.0f);
        panel.timerCallback();
        if (auto* choice = dynamic_cast<juce::ComboBox*> (&control))
            EXPECT_EQ (choice->getText(), parameter.getCurrentValueAsText()) << spec.id << ": the host's last choice shows";
        else if (auto* tick = dynamic_cast<juce::ToggleButton*> (&control))
            EXPECT_TRUE (tick->getToggleState()) << spec.id;
        else
            EXPECT_EQ (dynamic_cast<juce::Slider&> (control).getValue(), (double) spec.maximum) << spec.id;
    }
}

// Every setting has the controller menu the panel's controls have.
TEST (EditorSettings, ARightClickOnASettingOffersItsControllerAndLearnsOne)
{
    ControllerRig rig;
    clickAt (rig.panel(), EditorLayout::settingsButton.getCentre());

    for (const auto& place : EditorLayout::settings)
    {
        auto& control = rig.panel().getSettingsPanel().controlOf (place.parameter);
        // Cleared for every setting, so that the check below cannot be met by the menu of the one
        // before.
        rig.choose = nullptr;
        rig.rightClick (control);
        ASSERT_NE (rig.choose, nullptr) << place.parameterId;
        EXPECT_TRUE (rig.menuLines()[0].startsWith (parameterSpecs[place.parameter].name)) << rig.menuLines()[0];
        if (! parameterSpecs[place.parameter].hasDefaultController())
        {
            EXPECT_TRUE (rig.menuLines().contains ("Default controller (none)")) << rig.menuLines().joinIntoString ("|");
        }

        // Learning is armed from the first menu and seen in the second. The "forget" that ends the
        // round is then chosen from that second menu, whose callback has replaced the first.
        rig.choose (ControllerMenu::learn);
        rig.rightClick (control);
        EXPECT_TRUE (rig.menuLines().contains ("Waiting for a controller to move...")) << place.parameterId;
        rig.choose (ControllerMenu::forget);
    }
    EXPECT_TRUE (rig.panel().getSettingsPanel().isOpen()) << "a right-click is no click outside";
}
