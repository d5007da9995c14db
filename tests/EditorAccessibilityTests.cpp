// The editor in a window of its own on an X server of the test's own, as a
// screen reader and a player without a mouse meet it: JUCE gives controls
// their accessibility handlers only once they are on the screen, and the
// keys arrive through the window.
#include "EngineInspector.h"
#include "EditorTestRig.h"
#include "HostWindows/HostDrivenMessages.h"
#include "HostWindows/WindowManagerAtoms.h"

#include <cstdlib>

using namespace editortest;

namespace
{
    // Xvfb on a display number no other server holds, away from the low
    // numbers a test with no display of its own might reach for. It outlives
    // JUCE's connection to it, which closes as the program ends.
    struct OwnScreen
    {
        OwnScreen()
        {
            for (int number = 140; number < 240 && name.isEmpty(); ++number)
                if (! isTaken (number) && server.start ("Xvfb :" + juce::String (number) + " -screen 0 1024x768x24 -nolisten tcp -noreset", 0))
                    for (int wait = 0; wait < 100 && server.isRunning() && name.isEmpty(); ++wait)
                    {
                        juce::Thread::sleep (50);
                        // A server that lost the number to another ends at once.
                        if (socketOf (number).exists() && (juce::Thread::sleep (100), server.isRunning()))
                            name = ":" + juce::String (number);
                    }
        }

        ~OwnScreen() { server.kill(); }

        static juce::File socketOf (int number) { return juce::File ("/tmp/.X11-unix/X" + juce::String (number)); }

        static bool isTaken (int number)
        {
            return socketOf (number).exists() || juce::File ("/tmp/.X" + juce::String (number) + "-lock").exists();
        }

        juce::ChildProcess server;
        juce::String name;
    };

    const OwnScreen& ownScreen()
    {
        static const OwnScreen screen;
        return screen;
    }

    struct WindowedEditor
    {
        WindowedEditor()
        {
            setenv ("DISPLAY", ownScreen().name.toRawUTF8(), 1);
            WindowManagerAtoms::createBeforeJuceOpensTheDisplay();
            rig = std::make_unique<EditorRig>();
            rig->editor->addToDesktop (0);
            rig->editor->setVisible (true);
        }

        ~WindowedEditor()
        {
            if (rig != nullptr && rig->editor != nullptr)
                rig->editor->removeFromDesktop();
        }

        bool onScreen() const { return ownScreen().name.isNotEmpty() && rig->editor->getPeer() != nullptr; }

        // A key as the window hands it on: to the focused control, then to each parent in turn.
        bool press (const juce::KeyPress& key) { return rig->editor->getPeer()->handleKeyPress (key); }

        float plainValue (size_t parameter) { return rig->processor.parameters.getRawParameterValue (parameterSpecs[parameter].id)->load(); }
        juce::String hostText (size_t parameter) { return rig->processor.parameters.getParameter (parameterSpecs[parameter].id)->getCurrentValueAsText(); }

        std::unique_ptr<EditorRig> rig;
    };
}

TEST (EditorAccessibility, EachControlsHandlerGivesItsNameAndValueAndAScreenReadersMoveReachesTheHost)
{
    WindowedEditor window;
    ASSERT_TRUE (window.onScreen()) << "Xvfb (Debian: xvfb) is needed, and this test runs alone in its program (as ctest runs it)";

    for (const auto& [control, parameter] : parameterControls (window.rig->panel()))
    {
        const auto& spec = parameterSpecs[parameter];
        auto* handler = control->getAccessibilityHandler();
        ASSERT_NE (handler, nullptr) << spec.id;
        EXPECT_EQ (handler->getTitle(), spec.name) << spec.id;
        auto* value = handler->getValueInterface();
        ASSERT_NE (value, nullptr) << spec.id;
        EXPECT_EQ (value->getCurrentValueAsString(), window.hostText (parameter)) << spec.id;

        if (spec.control.kind == ParameterSpec::Control::Kind::lever)
        {
            EXPECT_EQ (handler->getRole(), juce::AccessibilityRole::button) << spec.id;
            ASSERT_TRUE (handler->getActions().invoke (juce::AccessibilityActionType::toggle)) << spec.id;
            EXPECT_EQ (window.plainValue (parameter), spec.defaultValue > 0.5f ? 0.0f : 1.0f) << spec.id << ": the toggle reached the host";
            EXPECT_EQ (value->getCurrentValueAsString(), window.hostText (parameter)) << spec.id;
        }
        else
        {
            EXPECT_EQ (handler->getRole(), juce::AccessibilityRole::slider) << spec.id;
            const auto range = value->getRange();
            EXPECT_EQ (range.getMinimumValue(), spec.minimum) << spec.id;
            EXPECT_EQ (range.getMaximumValue(), spec.maximum) << spec.id;
            const auto wanted = spec.minimum + 0.25f * (spec.maximum - spec.minimum);
            value->setValue (wanted);
            EXPECT_NEAR (window.plainValue (parameter), wanted, 1e-3f) << spec.id << ": the screen reader's value reached the host";
            EXPECT_EQ (value->getCurrentValueAsString(), window.hostText (parameter)) << spec.id;
        }
    }
}

// Tab from the first knob visits every control once before it comes back,
// and the arrows reach the control Tab arrived at, through the window.
TEST (EditorAccessibility, TabThroughTheWindowVisitsEveryControlAndTheKeysMoveTheOneFocused)
{
    WindowedEditor window;
    ASSERT_TRUE (window.onScreen()) << "Xvfb (Debian: xvfb) is needed, and this test runs alone in its program (as ctest runs it)";
    auto& panel = window.rig->panel();
    const auto controls = parameterControls (panel);
    auto& first = panel.getKnob (0);
    first.grabKeyboardFocus();
    ASSERT_TRUE (first.hasKeyboardFocus (false));

    std::vector<juce::Component*> visited { &first };
    for (int presses = 0; presses < 100; ++presses)
    {
        ASSERT_TRUE (window.press (juce::KeyPress (juce::KeyPress::tabKey))) << "Tab was not taken";
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        ASSERT_NE (focused, nullptr);
        if (focused == &first)
            break;
        visited.push_back (focused);
    }
    EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), &first) << "Tab comes back round to the first knob";

    for (const auto& [control, parameter] : controls)
    {
        const auto& spec = parameterSpecs[parameter];
        EXPECT_EQ (std::count (visited.begin(), visited.end(), control), 1) << spec.id;

        control->giveAwayKeyboardFocus();
        const auto unfocused = control->createComponentSnapshot (control->getLocalBounds(), true, 1.0f);
        control->grabKeyboardFocus();
        const auto focused = control->createComponentSnapshot (control->getLocalBounds(), true, 1.0f);
        EXPECT_GT (largestDifference (unfocused, focused, { 0, 0, 2, focused.getHeight() }), 64) << spec.id << ": the focus shows at the control's edge";
        const bool lever = spec.control.kind == ParameterSpec::Control::Kind::lever;
        EXPECT_TRUE (window.press (juce::KeyPress (juce::KeyPress::endKey))) << spec.id;
        EXPECT_EQ (window.plainValue (parameter), lever ? 1.0f : spec.maximum) << spec.id << ": End through the window";
        EXPECT_TRUE (window.press (juce::KeyPress (juce::KeyPress::deleteKey))) << spec.id;
        EXPECT_EQ (window.plainValue (parameter), spec.defaultValue) << spec.id << ": Delete through the window";
    }

    for (int pad = 0; pad < InstrumentPanel::numPads; ++pad)
        EXPECT_EQ (std::count (visited.begin(), visited.end(), &panel.getPadButton (pad)), 1) << "pad " << pad;

    EXPECT_FALSE (window.press (juce::KeyPress ('q'))) << "a letter is left to whoever plays notes with it";
}

// A screen reader's press on a pad, which JUCE posts as a click, fires it.
TEST (EditorAccessibility, APadsHandlerNamesItAndItsPressFiresIt)
{
    WindowedEditor window;
    ASSERT_TRUE (window.onScreen()) << "Xvfb (Debian: xvfb) is needed, and this test runs alone in its program (as ctest runs it)";
    auto& rig = *window.rig;
    send (rig.panel(), Press::down, { 300, 330 });
    send (rig.panel(), Press::up, { 300, 330 });
    rig.renderBlock();

    for (int pad = 0; pad < InstrumentPanel::numPads; ++pad)
    {
        auto* handler = rig.panel().getPadButton (pad).getAccessibilityHandler();
        ASSERT_NE (handler, nullptr) << pad;
        EXPECT_EQ (handler->getTitle(), "Voice pad " + juce::String (pad + 1));
        EXPECT_EQ (handler->getRole(), juce::AccessibilityRole::button);
        ASSERT_TRUE (handler->getActions().invoke (juce::AccessibilityActionType::press)) << pad;
        HostDrivenMessages::dispatchPending();
        rig.renderBlock();
        EXPECT_TRUE (EngineInspector::isPadPlaying (rig.processor.core.engine, pad)) << pad;
    }
}
