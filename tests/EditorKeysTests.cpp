// The panel played from the keyboard alone: Tab from control to control, and
// the keys moving the one focused, each move reaching the host as a gesture.
#include "EngineInspector.h"
#include "EditorTestRig.h"

using namespace editortest;

namespace
{
    const juce::KeyPress up (juce::KeyPress::upKey), down (juce::KeyPress::downKey), left (juce::KeyPress::leftKey),
        right (juce::KeyPress::rightKey), home (juce::KeyPress::homeKey), end (juce::KeyPress::endKey),
        pageUp (juce::KeyPress::pageUpKey), pageDown (juce::KeyPress::pageDownKey), space (juce::KeyPress::spaceKey),
        enter (juce::KeyPress::returnKey), del (juce::KeyPress::deleteKey), backspace (juce::KeyPress::backspaceKey);

    // The modifiers replace those of the key given, and the text character is 0 because these
    // stand for key codes, not typed text.
    juce::KeyPress withShift (const juce::KeyPress& key) { return { key.getKeyCode(), juce::ModifierKeys::shiftModifier, 0 }; }
    juce::KeyPress withCtrl (const juce::KeyPress& key)  { return { key.getKeyCode(), juce::ModifierKeys::ctrlModifier, 0 }; }

    // Reads the processor's own value in the parameter's units, so a check on it proves that a key
    // press got past the control and reached the parameter.
    float plainValue (EditorRig& rig, size_t parameter)
    {
        return rig.processor.parameters.getRawParameterValue (parameterSpecs[parameter].id)->load();
    }

    // The host side takes values from 0 to 1, hence the conversion. The timer callback is then run
    // by hand so that the controls take up the new value; without it the next key would step from
    // the value shown before.
    void setPlain (EditorRig& rig, size_t parameter, float plain)
    {
        auto* host = rig.processor.parameters.getParameter (parameterSpecs[parameter].id);
        host->setValueNotifyingHost (host->convertTo0to1 (plain));
        rig.panel().timerCallback();
    }
}

// The keys' steps as shares of the range, from a value in the middle.
TEST (EditorKeys, ArrowsShiftPagesHomeEndAndDeleteMoveAKnobOrSliderInAGestureEach)
{
    struct Step { const char* what; juce::KeyPress key; double share; };
    // On a range from 0 to 1 and a start of 0.4, Up leads to 0.41, Shift Up to 0.401 and Page Up
    // to 0.5.
    const Step steps[] {
        { "Up", up, 0.01 }, { "Right", right, 0.01 }, { "Down", down, -0.01 }, { "Left", left, -0.01 },
        { "Shift Up", withShift (up), 0.001 }, { "Shift Left", withShift (left), -0.001 },
        { "Page Up", pageUp, 0.1 }, { "Page Down", pageDown, -0.1 },
    };

    EditorRig rig;
    for (const auto& [control, parameter] : parameterControls (rig.panel()))
    {
        const auto& spec = parameterSpecs[parameter];
        // A lever has only two states, so steps by a share of the range do not apply; the switch
        // test below covers it.
        if (spec.control.kind == ParameterSpec::Control::Kind::lever)
            continue;
        const float span = spec.maximum - spec.minimum;
        // At 0.4 of the range even a page step either way ends inside it, at 0.3 or 0.5, so no
        // step is cut short by a limit.
        const float middle = spec.minimum + 0.4f * span;
        // Made anew for each control, so its counts belong to one parameter.
        HostEar ear (*rig.processor.parameters.getParameter (spec.id));

        for (const auto& step : steps)
        {
            setPlain (rig, parameter, middle);
            // Read after setPlain, so that only what the key press itself causes is counted.
            const int beginsBefore = ear.begins;
            EXPECT_TRUE (control->keyPressed (step.key)) << spec.id << " " << step.what;
            EXPECT_NEAR (plainValue (rig, parameter), middle + (float) step.share * span, 1e-3f * span) << spec.id << " " << step.what;
            EXPECT_EQ (ear.begins, beginsBefore + 1) << spec.id << " " << step.what << ": a gesture of its own";
            // Equal counts mean the gesture was also closed before keyPressed returned.
            EXPECT_EQ (ear.ends, ear.begins) << spec.id << " " << step.what;
        }

        struct Jump { const char* what; juce::KeyPress key; float to; };
        // These keys lead to a fixed value wherever the control stands, so the table holds targets
        // and not shares. The list needs Jump written out at each entry, as a bare braced list
        // would give the loop no type to deduce.
        for (const auto& jump : { Jump { "Home", home, spec.minimum }, Jump { "End", end, spec.maximum },
                                  Jump { "Delete", del, spec.defaultValue }, Jump { "Backspace", backspace, spec.defaultValue } })
        {
            setPlain (rig, parameter, middle);
            EXPECT_TRUE (control->keyPressed (jump.key)) << spec.id << " " << jump.what;
            EXPECT_NEAR (plainValue (rig, parameter), jump.to, 1e-6f) << spec.id << " " << jump.what;
        }
    }
}

TEST (EditorKeys, ASwitchTurnsOnAndOffFlipsAndGoesBackToItsDefault)
{
    // Within this test the name hides the mouse Press that other tests pass to send.
    struct Press { const char* what; juce::KeyPress key; float from, to; };
    // "Up when on" changes nothing, yet the key must still count as handled; otherwise it would go
    // on to the component above.
    const Press presses[] {
        { "Up", up, 0.0f, 1.0f }, { "Right", right, 0.0f, 1.0f }, { "End", end, 0.0f, 1.0f }, { "Up when on", up, 1.0f, 1.0f },
        { "Down", down, 1.0f, 0.0f }, { "Left", left, 1.0f, 0.0f }, { "Home", home, 1.0f, 0.0f },
        { "Space", space, 0.0f, 1.0f }, { "Space when on", space, 1.0f, 0.0f }, { "Return", enter, 1.0f, 0.0f },
    };

    EditorRig rig;
    for (const auto& place : EditorLayout::levers)
    {
        auto& lever = rig.panel().getSwitch (place.parameter);
        const auto& spec = parameterSpecs[place.parameter];
        HostEar ear (*rig.processor.parameters.getParameter (spec.id));

        for (const auto& press : presses)
        {
            setPlain (rig, place.parameter, press.from);
            EXPECT_TRUE (lever.keyPressed (press.key)) << spec.id << " " << press.what;
            EXPECT_EQ (plainValue (rig, place.parameter), press.to) << spec.id << " " << press.what;
            // The lever must agree with the parameter straight after the key, with no timer
            // callback in between.
            EXPECT_EQ (lever.getToggleState(), press.to > 0.5f) << spec.id << " " << press.what;
        }
        EXPECT_EQ (ear.begins, ear.ends) << spec.id;
        EXPECT_GE (ear.begins, 8) << spec.id << ": every change is a gesture";

        // Starts from the opposite state, 1 for a default of 0, so that Delete has a change to
        // make.
        setPlain (rig, place.parameter, 1.0f - spec.defaultValue);
        EXPECT_TRUE (lever.keyPressed (del)) << spec.id;
        EXPECT_EQ (plainValue (rig, place.parameter), spec.defaultValue) << spec.id;
    }
}

// Letters play notes in the stand-alone app and Ctrl with + - 0 zooms: a
// focused control lets them pass to whoever is above it.
TEST (EditorKeys, AFocusedControlLeavesLettersAndShortcutsToThePanel)
{
    EditorRig rig;
    for (const auto& [control, parameter] : parameterControls (rig.panel()))
    {
        const auto& spec = parameterSpecs[parameter];
        const float before = plainValue (rig, parameter);
        // Up and Home move a control when pressed alone, so their Ctrl forms show that the
        // modifier is looked at and not just the key code.
        for (const auto& key : { juce::KeyPress ('a'), juce::KeyPress ('z'), juce::KeyPress ('1'), withCtrl (up), withCtrl (home),
                                 juce::KeyPress (juce::KeyPress::tabKey) })
            EXPECT_FALSE (control->keyPressed (key)) << spec.id << " " << key.getTextDescription();
        // Catches a control that moves and still reports the key as not handled.
        EXPECT_EQ (plainValue (rig, parameter), before) << spec.id;
    }
}

// Tab goes from each control to the next in JUCE's order, as a player
// pressing it would: every control is on the way.
TEST (EditorKeys, TabReachesEveryControl)
{
    EditorRig rig;
    auto& top = *rig.editor;
    auto traverser = top.createKeyboardFocusTraverser();
    auto* first = traverser->getDefaultComponent (&top);
    ASSERT_NE (first, nullptr);

    std::vector<juce::Component*> reached;
    // The limit of 200 ends the walk even if the traverser never returns null.
    for (auto* at = first; at != nullptr && reached.size() < 200; at = traverser->getNextComponent (at))
    {
        // Coming back to a component already seen means the order has gone full circle.
        if (std::find (reached.begin(), reached.end(), at) != reached.end())
            break;
        reached.push_back (at);
    }

    // Focus may land on a part inside a control, such as the text field of a combo box, so a
    // component anywhere below the control counts as reaching it.
    const auto isReached = [&reached] (juce::Component& control)
    {
        return std::find_if (reached.begin(), reached.end(), [&control] (juce::Component* c)
                             { return c == &control || control.isParentOf (c); }) != reached.end();
    };
    for (const auto& [control, parameter] : parameterControls (rig.panel()))
        EXPECT_TRUE (isReached (*control)) << parameterSpecs[parameter].id;

    for (int pad = 0; pad < InstrumentPanel::numPads; ++pad)
        EXPECT_TRUE (isReached (rig.panel().getPadButton (pad))) << "pad " << pad;

    auto& bar = rig.panel().getPresetBar();
    EXPECT_TRUE (isReached (bar.presetBox)) << "the preset box";
    EXPECT_TRUE (isReached (bar.saveButton)) << "save";
    EXPECT_TRUE (isReached (bar.deleteButton)) << "delete";
    EXPECT_TRUE (isReached (rig.panel().getBrowseButton())) << "the preset browser's button";
}

// The pads sound once a note has woken the engine; the mouse on a pad still
// reaches the panel, which plays the pictured pads.
TEST (EditorKeys, SpaceOrReturnOnAFocusedPadFiresItAndTheMousePassesThrough)
{
    EditorRig rig;
    auto& panel = rig.panel();
    // A key pressed and let go first: before any note the pads stay silent, and the checks for a
    // playing pad would fail.
    send (panel, Press::down, { 300, 330 });
    send (panel, Press::up, { 300, 330 });
    rig.renderBlock();

    for (int pad = 0; pad < InstrumentPanel::numPads; ++pad)
    {
        auto& button = panel.getPadButton (pad);
        EXPECT_EQ (button.getTitle(), "Voice pad " + juce::String (pad + 1));
        // Both keys are refused and a block is rendered before the pad is checked, so a pad fired
        // in spite of the refusal would show up here.
        EXPECT_FALSE (button.keyPressed (juce::KeyPress ('a'))) << pad;
        EXPECT_FALSE (button.keyPressed (withCtrl (space))) << pad;
        rig.renderBlock();
        EXPECT_FALSE (EngineInspector::isPadPlaying (rig.processor.core.engine, pad)) << pad << ": nothing but Space or Return fires it";

        // Even pads take Space and odd ones Return, so both keys are tried while each pad is fired
        // only once.
        EXPECT_TRUE (button.keyPressed (pad % 2 == 0 ? space : enter)) << pad;
        rig.renderBlock();
        EXPECT_TRUE (EngineInspector::isPadPlaying (rig.processor.core.engine, pad)) << pad;

        // The button's bounds are in the panel's coordinates, which getComponentAt expects.
        // Getting the panel back means the button lets the mouse through although it lies at that
        // point.
        const auto centre = button.getBounds().getCentre();
        EXPECT_EQ (panel.getComponentAt (centre), &panel) << pad << ": a click on the pad is the panel's";
    }
}
