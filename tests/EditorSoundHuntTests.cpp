/*
 * Plays the panel's sound-hunting controls: undo and redo, init, steps through the presets, the
 * small and the big crumble, and the two compare slots. HuntRig opens an editor over its own
 * temporary preset folder, finds buttons by their place on the panel and reads the results from
 * the processor's parameters. Changes arrive either as the player's, by click, key, drag or
 * preset, or as the host's, through setByHost, and only the player's may become undo steps. The
 * panel catches up with the parameters in its timer callback, so the rig calls that by hand before
 * it looks for a button.
 */
#include "EditorTestRig.h"

#include "Editor/InitSound.h"
#include "Parameters/SoundDice.h"

using namespace editortest;

namespace
{
    // Used as indices into EditorLayout::huntButtons, so the order here must stay that of the
    // layout.
    enum HuntButton { undo, redo, init, previous, next, crumb, crumble, slotA, slotB, copy };

    struct HuntRig
    {
        HuntRig() : folder (juce::File::createTempFile ("presets")), rig (folder) {}
        ~HuntRig()
        {
            // The editor is closed while its preset folder still exists.
            rig.closeEditor();
            folder.deleteRecursively();
            // The player's own init sound is kept in the user settings, outside the folder. Left
            // there, it would change what init does in the tests that follow.
            UserSettings().remove (InitSound::settingsKey);
        }

        InstrumentPanel& panel() { return rig.panel(); }

        // Clicks whatever the panel shows at a hunt button's place, as the
        // player's pointer would find it, once the panel has shown the latest.
        void click (HuntButton which, bool shift = false)
        {
            panel().timerCallback();
            const auto place = EditorLayout::huntButtons[(size_t) which].getCentre();
            // getComponentAt returns the topmost visible component, so a button that is hidden or
            // covered fails here even though it exists.
            auto* button = dynamic_cast<juce::Button*> (panel().getComponentAt (place));
            // An ASSERT returns from the function it stands in, which is why click returns void.
            // It ends this click and not the calling test.
            ASSERT_NE (button, nullptr) << "no button at " << place.toString();
            ASSERT_TRUE (button->isEnabled()) << button->getButtonText();
            // Handlers read shift from this global state. The setter puts the old modifiers back
            // at the end of the scope, so a shift-click does not affect later clicks.
            const juce::ScopedValueSetter<juce::ModifierKeys> modifiers (juce::ModifierKeys::currentModifiers,
                shift ? juce::ModifierKeys (juce::ModifierKeys::shiftModifier) : juce::ModifierKeys());
            // Called directly so that the work is done on return; triggerClick would post a
            // message and need the message loop.
            button->onClick();
        }

        bool isEnabled (HuntButton which)
        {
            panel().timerCallback();
            return button (which).isEnabled();
        }
        juce::Button& button (HuntButton which)
        {
            return *dynamic_cast<juce::Button*> (panel().getComponentAt (EditorLayout::huntButtons[(size_t) which].getCentre()));
        }

        bool press (juce::KeyPress key) { return rig.editor->getZoomedPanel().keyPressed (key); }

        // Drags a knob up by some pixels, as the player's hand does.
        void dragKnob (size_t parameter, int pixels)
        {
            auto& knob = knobOf (parameter);
            const auto centre = knob.getLocalBounds().getCentre();
            send (knob, Press::down, centre);
            // One event for each pixel, so 40 pixels make a press, 40 moves and a release. Undo
            // has to treat them all as one step. Up on the screen is a smaller y, hence the
            // subtraction.
            for (int pixel = 1; pixel <= pixels; ++pixel)
                send (knob, Press::drag, centre - juce::Point<int> (0, pixel), centre);
            send (knob, Press::up, centre - juce::Point<int> (0, pixels), centre);
        }

        // Knobs are ordered by the layout and not by parameter, so the layout is searched for the
        // index. A parameter without a knob throws, which ends the test as a failure.
        PictureKnob& knobOf (size_t parameter)
        {
            for (size_t i = 0; i < EditorLayout::knobs.size(); ++i)
                if (EditorLayout::knobs[i].parameter == parameter)
                    return panel().getKnob ((int) i);
            throw std::logic_error ("no knob");
        }

        juce::RangedAudioParameter& parameter (size_t index) { return *rig.processor.parameters.getParameter (parameterSpecs[index].id); }
        float value (size_t index) { return rig.processor.parameters.getRawParameterValue (parameterSpecs[index].id)->load(); }
        // Takes a plain value and sends it with no gesture around it, which is how the tests tell
        // a host's move from a player's.
        void setByHost (size_t index, float plain) { parameter (index).setValueNotifyingHost (parameter (index).convertTo0to1 (plain)); }

        // A copy of every parameter's plain value. Tests compare such copies exactly, so a sound
        // that is restored must match to the last bit.
        ParameterValues sound()
        {
            ParameterValues values {};
            for (size_t i = 0; i < values.size(); ++i)
                values[i] = value (i);
            return values;
        }

        juce::ComboBox& presetBox() { return panel().getPresetBar().presetBox; }

        const juce::File folder;
        EditorRig rig;
    };

    // commandModifier is Ctrl on Windows and Linux and Cmd on macOS, so these keys follow the
    // platform.
    const juce::KeyPress ctrlZ ('z', juce::ModifierKeys::commandModifier, 0);
    const juce::KeyPress ctrlShiftZ ('Z', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 0);
    const juce::KeyPress ctrlY ('y', juce::ModifierKeys::commandModifier, 0);

    std::string describe (const ParameterValues& sound)
    {
        std::string text;
        for (auto v : sound)
            text += std::to_string (v) + " ";
        return text;
    }
}

TEST (EditorSoundHunt, UndoOfADragRestoresTheExactValueInOneStepAndRedoDoesItAgain)
{
    HuntRig hunt;
    const auto cutoff = ParameterIndex::filterCutoff;
    hunt.setByHost (cutoff, 0.437f);
    // Lets the panel take in the host's value first, so that the drag's undo step starts from
    // 0.437.
    hunt.panel().timerCallback();
    const auto before = hunt.value (cutoff);

    hunt.dragKnob (cutoff, 40);
    const auto dragged = hunt.value (cutoff);
    ASSERT_NE (dragged, before);

    {
        // Listens only within this scope, so it counts the gesture of this one undo and none from
        // the drag before it or the redo after it.
        HostEar ear (hunt.parameter (cutoff));
        EXPECT_TRUE (hunt.press (ctrlZ));
        EXPECT_EQ (hunt.value (cutoff), before) << "the whole drag, every pixel of it, in one step";
        EXPECT_EQ (ear.begins, 1);
        EXPECT_EQ (ear.ends, 1);
    }
    // The host's setting at the start must not have become a step of its own.
    EXPECT_FALSE (hunt.isEnabled (undo)) << "nothing more to take back";

    EXPECT_TRUE (hunt.press (ctrlShiftZ));
    EXPECT_EQ (hunt.value (cutoff), dragged);
    hunt.click (undo);
    EXPECT_EQ (hunt.value (cutoff), before);
    EXPECT_TRUE (hunt.press (ctrlY));
    EXPECT_EQ (hunt.value (cutoff), dragged);
    hunt.click (undo);
    hunt.click (redo);
    EXPECT_EQ (hunt.value (cutoff), dragged);
    EXPECT_FALSE (hunt.isEnabled (redo));

    hunt.press (juce::KeyPress ('z', {}, 0));
    EXPECT_EQ (hunt.value (cutoff), dragged) << "a plain Z is no undo";
    EXPECT_TRUE (hunt.isEnabled (undo));
}

// Each of the player's changes to the sound is one step, however many
// parameters it moves, and each moved parameter hears one gesture of the
// undo and one of the redo.
TEST (EditorSoundHunt, EveryChangeOfTheSoundIsOneStepToTakeBackAndDoAgain)
{
    struct Case { const char* what; std::function<void (HuntRig&)> change; };
    // Preset ids start at 1, so id 8 is the eighth in the list. Both crumbles are given a fixed
    // seed, which makes their draw the same in each run.
    const Case cases[] {
        { "a switch", [] (HuntRig& h) { h.panel().getSwitch (ParameterIndex::chaosMode).setToggleState (true, juce::sendNotificationSync); } },
        { "a preset chosen", [] (HuntRig& h) { h.presetBox().setSelectedId (8, juce::sendNotificationSync); } },
        { "the next preset", [] (HuntRig& h) { h.click (next); } },
        { "init", [] (HuntRig& h) { h.click (init); } },
        { "crumb", [] (HuntRig& h) { h.panel().getSoundHuntBar().crumble (false, 7); } },
        { "CRUMBLE", [] (HuntRig& h) { h.panel().getSoundHuntBar().crumble (true, 7); } },
    };

    for (const auto& c : cases)
    {
        HuntRig hunt;
        for (size_t i = 0; i < parameterSpecs.size(); ++i)
            if (! parameterSpecs[i].isSwitch())
                hunt.setByHost (i, parameterSpecs[i].minimum + 0.31f * (parameterSpecs[i].maximum - parameterSpecs[i].minimum));
        hunt.panel().timerCallback();
        const auto before = hunt.sound();

        c.change (hunt);
        const auto after = hunt.sound();
        ASSERT_NE (after, before) << c.what;

        // Attached after the change, so the ears hear the undo and the redo but not the change
        // itself.
        std::vector<std::unique_ptr<HostEar>> ears;
        for (size_t i = 0; i < parameterSpecs.size(); ++i)
            ears.push_back (std::make_unique<HostEar> (hunt.parameter (i)));

        hunt.click (undo);
        EXPECT_EQ (hunt.sound(), before) << c.what << ": " << describe (hunt.sound());
        hunt.click (redo);
        EXPECT_EQ (hunt.sound(), after) << c.what;

        for (size_t i = 0; i < parameterSpecs.size(); ++i)
        {
            // A parameter that moved hears one gesture from the undo and one from the redo, which
            // makes 2. One that stayed must hear none, so a step may not rewrite the whole sound.
            const int expected = after[i] != before[i] ? 2 : 0;
            EXPECT_EQ (ears[i]->begins, expected) << c.what << ", " << parameterSpecs[i].id;
            EXPECT_EQ (ears[i]->ends, expected) << c.what << ", " << parameterSpecs[i].id;
        }
    }
}

TEST (EditorSoundHunt, TheHostsAutomationIsNotThePlayersToUndo)
{
    HuntRig hunt;
    const auto resonanceBefore = hunt.value (ParameterIndex::resonance);
    hunt.dragKnob (ParameterIndex::filterCutoff, 30);
    const auto cutoffDragged = hunt.value (ParameterIndex::filterCutoff);

    // The host moves two other parameters between the player's two drags. The first undo below
    // takes back the pulse width, and the second must reach the cutoff drag without touching
    // either of them.
    hunt.setByHost (ParameterIndex::resonance, 0.75f);
    hunt.setByHost (ParameterIndex::lfoRate, 0.6f);
    hunt.panel().timerCallback();
    const auto hostsResonance = hunt.value (ParameterIndex::resonance), hostsRate = hunt.value (ParameterIndex::lfoRate);

    hunt.dragKnob (ParameterIndex::pulseWidth, 30);
    hunt.click (undo);
    hunt.click (undo);
    EXPECT_NE (hunt.value (ParameterIndex::filterCutoff), cutoffDragged) << "the player's drag taken back";
    EXPECT_EQ (hunt.value (ParameterIndex::resonance), hostsResonance) << "the host's move stays";
    EXPECT_EQ (hunt.value (ParameterIndex::lfoRate), hostsRate);
    // Shows that the host's move did change the value; otherwise the check that it stays would
    // prove nothing.
    EXPECT_NE (hunt.value (ParameterIndex::resonance), resonanceBefore);
    EXPECT_FALSE (hunt.isEnabled (undo)) << "the host's moves added no steps";
}

TEST (EditorSoundHunt, AHundredStepsAreKeptAndTheOldestGoBeyond)
{
    HuntRig hunt;
    auto& chaos = hunt.panel().getSwitch (ParameterIndex::chaosMode);
    const auto cutoff = ParameterIndex::filterCutoff;
    // This drag is the first step, and the hundred clicks after it make 101. The drag must
    // therefore be the one dropped, and its value must stay once everything left has been undone.
    hunt.dragKnob (cutoff, 20);
    const auto firstDrag = hunt.value (cutoff);

    constexpr int clicks = 100;
    for (int i = 0; i < clicks; ++i)
        chaos.setToggleState (! chaos.getToggleState(), juce::sendNotificationSync);

    int undone = 0;
    while (hunt.isEnabled (undo))
    {
        hunt.click (undo);
        ++undone;
    }
    EXPECT_EQ (undone, clicks);
    // An even number of flips ends where it began, with the switch off, and undoing all of them
    // returns there too.
    EXPECT_EQ (hunt.value (ParameterIndex::chaosMode), 0.0f);
    EXPECT_EQ (hunt.value (cutoff), firstDrag) << "the oldest step went beyond the hundred kept";
}

TEST (EditorSoundHunt, PreviousAndNextWalkThePresetListRound)
{
    HuntRig hunt;
    const auto count = hunt.presetBox().getNumItems();
    // With more than two presets, the first, the second and the last are different, so the
    // wrapping steps below cannot be mistaken for one another.
    ASSERT_GT (count, 2);

    // The bar lists the presets in name order: "Aunt on the phone" to "Whining neighbour".
    hunt.click (next);
    EXPECT_EQ (hunt.presetBox().getText(), "Aunt on the phone") << "from nothing chosen, the first";
    EXPECT_EQ (hunt.rig.processor.getProgramName (hunt.rig.processor.getCurrentProgram()), "Aunt on the phone") << "the host's program in step";
    hunt.click (previous);
    EXPECT_EQ (hunt.presetBox().getText(), "Whining neighbour") << "before the first, the last";
    EXPECT_NEAR (hunt.value (ParameterIndex::masterTune), 0.5f, 1e-6f) << "and its sound";
    EXPECT_EQ (hunt.rig.processor.getProgramName (hunt.rig.processor.getCurrentProgram()), "Whining neighbour");
    hunt.click (next);
    EXPECT_EQ (hunt.presetBox().getText(), "Aunt on the phone") << "after the last, the first";
    hunt.click (next);
    EXPECT_EQ (hunt.presetBox().getSelectedItemIndex(), 1);

    // Needs a new rig, because the first one has had a preset chosen since its first click.
    HuntRig fresh;
    fresh.click (previous);
    EXPECT_EQ (fresh.presetBox().getText(), "Whining neighbour") << "from nothing chosen, back to the last";
}

TEST (EditorSoundHunt, InitSetsEveryControlToItsDefaultOrThePlayersOwnInit)
{
    ParameterValues kept {};
    {
        HuntRig hunt;
        hunt.presetBox().setSelectedId (8, juce::sendNotificationSync);
        // The preset must differ from the defaults, or an init that did nothing would pass.
        ASSERT_NE (hunt.sound(), defaultParameterValues());
        hunt.click (init);
        EXPECT_EQ (hunt.sound(), defaultParameterValues());

        hunt.presetBox().setSelectedId (3, juce::sendNotificationSync);
        kept = hunt.sound();
        // With shift, init stores the present sound as the player's own instead of loading one.
        hunt.click (init, true);
        EXPECT_EQ (hunt.sound(), kept) << "a shift-click keeps the sound and moves nothing";

        // A new editor has to read the init sound from the settings, not from what the old one
        // remembered. The drag that follows moves the sound away, so that init has something to
        // restore.
        hunt.rig.closeEditor();
        hunt.rig.openEditor();
        hunt.dragKnob (ParameterIndex::filterCutoff, 25);
        hunt.click (init);
        EXPECT_EQ (hunt.sound(), kept) << "the player's own init, in a new editor";
        // Removed inside the scope to bring the defaults back for the second rig, which opens
        // after this one is gone.
        UserSettings().remove (InitSound::settingsKey);
    }

    HuntRig plain;
    plain.dragKnob (ParameterIndex::filterCutoff, 25);
    plain.click (init);
    EXPECT_EQ (plain.sound(), defaultParameterValues()) << "once forgotten, the defaults again";
}

TEST (EditorSoundHunt, ABCompareKeepsTwoSoundsAndCopiesOneToTheOther)
{
    HuntRig hunt;
    hunt.presetBox().setSelectedId (2, juce::sendNotificationSync);
    const auto soundA = hunt.sound();
    EXPECT_TRUE (hunt.button (slotA).getToggleState());

    hunt.click (slotB);
    EXPECT_EQ (hunt.sound(), soundA) << "B starts as the sound A was left with";
    EXPECT_TRUE (hunt.button (slotB).getToggleState());
    // Gives B a different preset and then a drag on top, so the slot has to keep the sound as
    // edited and not just the preset's name.
    hunt.presetBox().setSelectedId (6, juce::sendNotificationSync);
    hunt.dragKnob (ParameterIndex::resonance, 15);
    const auto soundB = hunt.sound();
    ASSERT_NE (soundB, soundA);

    hunt.click (slotA);
    EXPECT_EQ (hunt.sound(), soundA);
    hunt.click (undo);
    EXPECT_EQ (hunt.sound(), soundB) << "showing the other slot is a change to take back";
    // Brings A back, so the click on A that follows is a click on the slot already shown.
    hunt.click (redo);
    hunt.click (slotA);
    EXPECT_EQ (hunt.sound(), soundA) << "the slot shown, chosen again, changes nothing";
    hunt.click (slotB);
    EXPECT_EQ (hunt.sound(), soundB);

    // The text names the direction, from the slot shown to the other, so it reads B>A while B is
    // shown.
    EXPECT_EQ (hunt.button (copy).getButtonText(), "B>A");
    hunt.click (copy);
    hunt.click (slotA);
    EXPECT_EQ (hunt.sound(), soundB) << "B copied over A";
    EXPECT_FALSE (hunt.button (slotB).getToggleState());
}

TEST (EditorSoundHunt, BothSlotsSurviveTheSessionReopened)
{
    juce::MemoryBlock session;
    ParameterValues soundA {}, soundB {};
    {
        // This rig is destroyed at the end of the scope, so only the session block carries the two
        // sounds on.
        HuntRig hunt;
        hunt.presetBox().setSelectedId (4, juce::sendNotificationSync);
        soundA = hunt.sound();
        hunt.click (slotB);
        hunt.presetBox().setSelectedId (7, juce::sendNotificationSync);
        soundB = hunt.sound();
        ASSERT_NE (soundA, soundB);
        hunt.rig.processor.getStateInformation (session);
    }

    HuntRig reopened;
    // The state is restored while no editor is open, and the new editor must then find both slots
    // and the one shown through the processor.
    reopened.rig.closeEditor();
    reopened.rig.processor.setStateInformation (session.getData(), (int) session.getSize());
    reopened.rig.openEditor();
    EXPECT_EQ (reopened.sound(), soundB);
    EXPECT_TRUE (reopened.button (slotB).getToggleState());
    reopened.click (slotA);
    EXPECT_EQ (reopened.sound(), soundA);
}

// A small crumble moves each control a little from where it stood, a big one
// anywhere within its row's musical limits; switches never move a little.
TEST (EditorSoundHunt, CrumbNudgesAndCrumbleDrawsWithinEachRowsLimits)
{
    HuntRig hunt;
    // Each round starts from the big draw of the round before, so the nudges are tried from many
    // different sounds, including values near the limits.
    for (uint32_t seed = 0; seed < 200; ++seed)
    {
        const auto before = hunt.sound();
        hunt.panel().getSoundHuntBar().crumble (false, seed);
        const auto nudged = hunt.sound();
        for (size_t i = 0; i < nudged.size(); ++i)
        {
            const auto& spec = parameterSpecs[i];
            const auto range = spec.maximum - spec.minimum;
            // A row without a grid of its own moves in the general parameter step.
            const auto grid = spec.dice.grid > 0.0f ? spec.dice.grid : parameterStep;
            // The nudge is a share of the range, and rounding to the grid may add to it. A row
            // with a range of 10, a nudge of 0.05 and a grid of 1 could move by 0.5 + 1 = 1.5 at
            // the most.
            EXPECT_LE (std::abs (nudged[i] - before[i]), spec.dice.nudge * range + grid) << spec.id << " seed " << seed;
            // Rows marked as held are treated like switches here: a small crumble must leave them
            // exactly as they were.
            if (spec.isSwitch() || spec.dice.held)
            {
                EXPECT_EQ (nudged[i], before[i]) << spec.id;
            }
        }

        hunt.panel().getSoundHuntBar().crumble (true, seed);
        const auto drawn = hunt.sound();
        for (size_t i = 0; i < drawn.size(); ++i)
        {
            const auto& spec = parameterSpecs[i];
            const auto range = spec.maximum - spec.minimum;
            // low and high are shares of the range, so a row from 0 to 10 with a low of 0.2 may
            // not be drawn below 2. The small margin allows for float rounding.
            EXPECT_GE (drawn[i], spec.minimum + spec.dice.low * range - 1e-5f) << spec.id;
            EXPECT_LE (drawn[i], spec.minimum + spec.dice.high * range + 1e-5f) << spec.id;
            if (spec.dice.grid > 0.0f)
            {
                // std::remainder measures to the nearest grid point on either side. With a grid of
                // 1, an offset of 2.999 gives -0.001, where fmod would give 0.999 and fail a value
                // that is almost on the grid.
                EXPECT_NEAR (std::remainder (drawn[i] - spec.minimum, spec.dice.grid), 0.0f, parameterStep) << spec.id << ": on the grid, to the step";
            }
        }
    }
}
