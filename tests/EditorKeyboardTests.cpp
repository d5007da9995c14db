/*
 * Plays the editor with the mouse and the computer keys and checks which note and pads the engine
 * ends up with. The table-driven tests give each case an EditorRig of its own, so no note or pad
 * of one case carries into the next. Input goes in at the panel, a block is rendered, and only
 * then is the engine read, with engineState turning what it holds into a short string to compare.
 * The closing tests shut the editor with a key down and let the processor render on without it.
 */
#include "EngineInspector.h"
#include "EditorTestRig.h"

#include <string>
#include <vector>

using namespace editortest;

namespace
{
    // What the engine holds after a block: the note and whether its key is
    // still down ("53 held", "53 let go", "-" before any note), then the
    // recordings playing.
    std::string engineState (const CrumbotronEngine& engine)
    {
        const int note = engine.getCurrentNote();
        // The gate text belongs to the second branch, as + binds tighter than the conditional: a
        // negative note gives "-" alone, while note 53 with its gate open gives "53 held".
        std::string state = note < 0 ? "-" : std::to_string (note) + (EngineInspector::isGateOpen (engine) ? " held" : " let go");

        // Pads are listed by rising index, not in the order they were fired, so the expected
        // strings must do the same.
        for (int pad = 0; pad < 4; ++pad)
            if (EngineInspector::isPadPlaying (engine, pad))
                state += " pad " + std::to_string (pad);

        return state;
    }

    // engineAfter is the whole state, so a pad still playing from an earlier step has to be named
    // again.
    struct Step
    {
        Press press;
        juce::Point<int> position;
        std::string engineAfter;
    };
}

TEST (EditorKeyboard, MousePressesDragsAndReleasesReachTheEngine)
{
    struct Case
    {
        const char* what;
        std::vector<Step> steps;
    };

    // White keys are 28.5 wide from x 212, which puts their edges at 212, 240.5, 269 and so on:
    // 269 is the first inner edge on a whole pixel, and x 300 falls in the fourth key (297.5 to
    // 326), note 53.
    const Case cases[] {
        { "a black key covers the top of the white key beside it",
          { { Press::down, { 235, 230 }, "49 held" }, { Press::up, { 235, 230 }, "49 let go" } } },
        { "below the black keys the white key plays",
          { { Press::down, { 235, 330 }, "48 held" }, { Press::up, { 235, 330 }, "48 let go" } } },
        { "a shared edge belongs to the key on its right",
          { { Press::down, { 269, 330 }, "52 held" } } },
        { "the last black key reaches past the last white key",
          { { Press::down, { 645, 240 }, "73 held" } } },
        { "right of everything nothing plays",
          { { Press::down, { 650, 330 }, "-" } } },
        { "between two pads nothing plays",
          { { Press::down, { 117, 250 }, "-" } } },
        { "a pad is silent until a note has woken the engine",
          { { Press::down, { 120, 235 }, "-" }, { Press::up, { 120, 235 }, "-" } } },
        { "dragging moves the note from key to key, staying inside one key sends nothing",
          { { Press::down, { 300, 330 }, "53 held" }, { Press::drag, { 310, 340 }, "53 held" },
            { Press::drag, { 330, 330 }, "55 held" }, { Press::drag, { 330, 250 }, "54 held" },
            { Press::up, { 330, 250 }, "54 let go" } } },
        { "dragging off the keyboard lets go of the note",
          { { Press::down, { 300, 330 }, "53 held" }, { Press::drag, { 300, 400 }, "53 let go" },
            { Press::up, { 300, 400 }, "53 let go" } } },
        { "dragging from a key onto a pad lets go and fires the pad, releasing over it sends nothing",
          { { Press::down, { 300, 330 }, "53 held" }, { Press::drag, { 130, 295 }, "53 let go pad 2" },
            { Press::drag, { 135, 296 }, "53 let go pad 2" }, { Press::up, { 135, 296 }, "53 let go pad 2" } } },
        { "each pad fires its own recording",
          { { Press::down, { 430, 330 }, "60 held" }, { Press::up, { 430, 330 }, "60 let go" },
            { Press::down, { 117, 230 }, "60 let go pad 0" }, { Press::up, { 117, 230 }, "60 let go pad 0" },
            { Press::down, { 151, 258 }, "60 let go pad 0 pad 1" }, { Press::up, { 151, 258 }, "60 let go pad 0 pad 1" },
            { Press::down, { 143, 333 }, "60 let go pad 0 pad 1 pad 3" } } },
    };

    for (const auto& c : cases)
    {
        EditorRig rig;
        for (size_t i = 0; i < c.steps.size(); ++i)
        {
            const auto& step = c.steps[i];
            // The last argument is where the case's first press landed, so a drag carries its
            // start as well as its present point.
            send (rig.panel(), step.press, step.position, c.steps.front().position);
            rig.renderBlock();
            EXPECT_EQ (engineState (rig.processor.core.engine), step.engineAfter) << c.what << ", step " << i;
        }
    }
}

TEST (EditorKeyboard, ClosingTheEditorLetsGoOfTheKeyHeld)
{
    EditorRig rig;
    send (rig.panel(), Press::down, { 300, 330 });
    rig.renderBlock();
    // Without this the last check could pass on a key that never sounded. No mouse-up follows, so
    // the closing has to shut the gate.
    ASSERT_TRUE (EngineInspector::isGateOpen (rig.processor.core.engine));

    rig.closeEditor();
    rig.renderBlock();
    EXPECT_FALSE (EngineInspector::isGateOpen (rig.processor.core.engine));
}

// The computer keys as the editor hears them, at the edges of their range and
// with the modifiers a player holds for other things.
TEST (EditorKeyboard, ComputerKeysKeepTheirRangeAndLeaveModifiedKeysAlone)
{
    const auto plain = [] (juce::juce_wchar character) { return juce::KeyPress ((int) character, {}, character); };
    struct Case
    {
        const char* what;
        std::vector<juce::KeyPress> keys;
        std::string engineAfter;
    };
    // 60 less four octaves is 12, so the last two of the six z change nothing. Likewise 77 plus
    // four octaves is 125, and a fifth x would give 137, past MIDI's 127. Pads count from 0: the
    // digit 3 fires pad 2, and needs the note before it to be heard.
    const Case cases[] {
        { "the first letter is middle C", { plain ('a') }, "60 held" },
        { "with Shift a letter plays its own note",
          { juce::KeyPress ('A', juce::ModifierKeys::shiftModifier, 'A') }, "60 held" },
        { "with Ctrl a letter is no note", { juce::KeyPress ('a', juce::ModifierKeys::ctrlModifier, 0) }, "-" },
        { "with Alt a letter is no note", { juce::KeyPress ('a', juce::ModifierKeys::altModifier, 0) }, "-" },
        { "the last letter is an octave and a fourth up", { plain ('\'') }, "77 held" },
        { "octaves down stop where the first letter is C0",
          { plain ('z'), plain ('z'), plain ('z'), plain ('z'), plain ('z'), plain ('z'), plain ('a') }, "12 held" },
        { "octaves up stop where the last letter is still a MIDI note",
          { plain ('x'), plain ('x'), plain ('x'), plain ('x'), plain ('x'), plain ('\'') }, "125 held" },
        { "a digit fires its pad", { plain ('a'), plain ('3') }, "60 held pad 2" },
    };

    for (const auto& c : cases)
    {
        EditorRig rig;
        // Only key-downs are sent, and one block is rendered after the last, so the result is that
        // of the whole sequence.
        for (const auto& key : c.keys)
            rig.editor->getZoomedPanel().keyPressed (key);
        rig.renderBlock();
        EXPECT_EQ (engineState (rig.processor.core.engine), c.engineAfter) << c.what;
    }
}

TEST (EditorKeyboard, ClosingTheEditorLetsGoOfTheComputerKeyHeld)
{
    EditorRig rig;
    rig.editor->getZoomedPanel().keyPressed (juce::KeyPress ('d', {}, 'd'));
    rig.renderBlock();
    ASSERT_EQ (engineState (rig.processor.core.engine), "64 held");

    rig.closeEditor();
    rig.renderBlock();
    EXPECT_EQ (engineState (rig.processor.core.engine), "64 let go");
}
