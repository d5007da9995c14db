/*
 * Tests the editor's zoom from its step arithmetic up to what a player sees and touches. The step
 * test calls the EditorZoom functions alone, while the others drive a real editor through menu
 * actions, key presses, mouse events and host resizes. They then read back the editor's size, the
 * stored setting, rendered pixels or the note sounding in the engine. The zoom entry in the user
 * settings is shared by these tests and outlives any one editor, so the fixture removes it before
 * and after each of its tests.
 */
#include "EditorTestRig.h"

#include "Editor/EditorLayout.h"
#include "Editor/EditorZoom.h"
#include "HostWindows/HostDrivenMessages.h"

#include <cmath>

using namespace editortest;

namespace
{
    // The settings file of the test's own home, as the editors read it.
    UserSettings userSettings() { return {}; }

    // Every test opens its editor unzoomed and leaves no choice behind for the next.
    struct NoZoomChosen
    {
        NoZoomChosen()  { userSettings().remove (EditorZoom::settingsKey); }
        ~NoZoomChosen() { userSettings().remove (EditorZoom::settingsKey); }
    };

    // The editor is made visible because JUCE's getComponentAt finds nothing in an invisible
    // component, and pressAt relies on it.
    struct EditorZoomFixture : ::testing::Test
    {
        EditorZoomFixture() { rig.editor->setVisible (true); }

        // Must stay declared before rig: members are built in order and destroyed in reverse, so
        // the setting is gone before the editor first reads it and is removed again only after
        // that editor has closed.
        NoZoomChosen noZoomChosen;
        EditorRig rig;
        ZoomedPanel& zoomed() { return rig.editor->getZoomedPanel(); }
    };

    juce::Image resource (const void* data, int size) { return juce::ImageCache::getFromMemory (data, size); }

    // A picture drawn at a zoom as the panel covers it, by JUCE's own resampling.
    juce::Image resampled (const juce::Image& picture, float zoom)
    {
        const auto size = EditorZoom::panelSizeAt (zoom);
        juce::Image result (juce::Image::ARGB, size.getWidth(), size.getHeight(), true);
        juce::Graphics g (result);
        // Dividing by the picture's own width lets pictures of different resolution cover the same
        // area: at 150 %, one as wide as the layout is scaled by 1.5, one twice as wide by 0.75.
        g.drawImageTransformed (picture, juce::AffineTransform::scale (zoom * (float) EditorLayout::width / (float) picture.getWidth()));
        return result;
    }

    // The mean difference per colour channel between two images over an area.
    double meanDifference (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
    {
        // Averaging keeps a few stray pixels from deciding the result, unlike the rig's
        // largestDifference. Alpha is ignored, and the area must not be empty, since its size is
        // the divisor.
        double sum = 0.0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
                sum += std::abs ((int) p.getRed() - (int) q.getRed()) + std::abs ((int) p.getGreen() - (int) q.getGreen())
                     + std::abs ((int) p.getBlue() - (int) q.getBlue());
            }
        return sum / (3.0 * area.getWidth() * area.getHeight());
    }

    // Takes an area of the unzoomed panel to a zoom, then drops one pixel on each side so that
    // partly covered edge pixels are not compared. At 1.25, { 0, 40, 250, 60 } grows to { 0, 50,
    // 313, 75 } and is trimmed to { 1, 51, 311, 73 }.
    juce::Rectangle<int> scaled (juce::Rectangle<int> area, float zoom)
    {
        return area.toFloat().transformedBy (juce::AffineTransform::scale (zoom)).getSmallestIntegerContainer().reduced (1);
    }

    juce::Point<int> scaled (juce::Point<int> point, float zoom)
    {
        return point.toFloat().transformedBy (juce::AffineTransform::scale (zoom)).roundToInt();
    }

    // A mouse event at a point of the editor, delivered as JUCE's window does:
    // to the component under the point, at the point in its own coordinates.
    juce::Component* pressAt (juce::Component& editor, juce::Point<int> position, Press press, juce::Point<int> pressedAt)
    {
        // The target is looked up where the press began, not where the pointer is now, so a drag
        // or release that has left the control still goes to it. With nothing there, no event is
        // sent and the caller gets null to check.
        auto* target = editor.getComponentAt (pressedAt);
        if (target != nullptr)
            send (*target, press, target->getLocalPoint (&editor, position), target->getLocalPoint (&editor, pressedAt));
        return target;
    }

    void runPendingMessages()
    {
        HostDrivenMessages::dispatchPending();
    }
}

TEST (EditorZoomSteps, NearestBesideAndFitting)
{
    // Both neighbours are counted from the nearest step, not from the asked value: 1.8 is nearest
    // 2.0, so the smaller one is 1.5. The end steps are their own neighbours, and a NaN counts as
    // 100 %.
    struct Case { float asked; float nearest; float larger; float smaller; };
    const Case cases[] {
        { 0.1f, 0.75f, 1.0f, 0.75f },   { 0.75f, 0.75f, 1.0f, 0.75f }, { 1.1f, 1.0f, 1.25f, 0.75f },
        { 1.3f, 1.25f, 1.5f, 1.0f },    { 1.5f, 1.5f, 2.0f, 1.25f },   { 1.8f, 2.0f, 2.0f, 1.5f },
        { 9.0f, 2.0f, 2.0f, 1.5f },     { std::nanf (""), 1.0f, 1.25f, 0.75f },
    };
    for (const auto& c : cases)
    {
        // Exact comparison of floats is sound here, as multiples of 0.25 have no rounding error.
        EXPECT_EQ (EditorZoom::nearestStep (c.asked), c.nearest) << c.asked;
        EXPECT_EQ (EditorZoom::stepBeside (c.asked, +1), c.larger) << c.asked;
        EXPECT_EQ (EditorZoom::stepBeside (c.asked, -1), c.smaller) << c.asked;
    }

    // The width allows 1000 / 750 = 1.33 and the height 700 / 500 = 1.4. The smaller ratio is
    // nearest 1.25, whereas the height alone would have given 1.5.
    EXPECT_EQ (EditorZoom::stepFitting (1000, 700, 1.0f), 1.25f) << "the narrower side decides";
    EXPECT_EQ (EditorZoom::stepFitting (1500, 1000, 2.0f), 1.0f) << "at the host's scale 2, twice the size is 100 %";
    // 750 * 0.75 is 562.5, which rounds up to 563.
    EXPECT_EQ (EditorZoom::panelSizeAt (0.75f), juce::Rectangle<int> (563, 375));
}

TEST_F (EditorZoomFixture, TheStoredChoiceIsReadWhateverTheFileHolds)
{
    // The setting is a percentage as text, and spaces around it do no harm. A number that is no
    // step falls back to 100 % instead of moving to the nearest one: "133" gives 1.0, not 1.25.
    struct Case { const char* stored; float zoom; };
    for (const auto& c : { Case { "150", 1.5f }, Case { " 75 ", 0.75f }, Case { "133", 1.0f }, Case { "big", 1.0f }, Case { "", 1.0f } })
    {
        userSettings().set (EditorZoom::settingsKey, c.stored);
        EXPECT_EQ (EditorZoom::remembered (userSettings()), c.zoom) << '"' << c.stored << '"';
    }
}

// The choice is the player's for every instance: a new editor, on this
// instance or on a new one, opens at it.
TEST_F (EditorZoomFixture, AChoiceFromTheMenuOpensEveryNewEditorAtIt)
{
    // The menu is never shown: its items are read and the chosen action is called directly. It
    // stays in a variable because the iterator refers to it.
    const auto menu = zoomed().backgroundMenu();
    juce::PopupMenu::MenuItemIterator top (menu);
    ASSERT_TRUE (top.next());
    ASSERT_EQ (top.getItem().text, "Zoom");
    ASSERT_NE (top.getItem().subMenu, nullptr);

    std::vector<juce::String> texts, ticked;
    std::function<void()> choose150;
    for (juce::PopupMenu::MenuItemIterator step (*top.getItem().subMenu); step.next();)
    {
        texts.push_back (step.getItem().text);
        if (step.getItem().isTicked)
            ticked.push_back (step.getItem().text);
        if (step.getItem().text == "150 %")
            choose150 = step.getItem().action;
    }
    EXPECT_EQ (texts, (std::vector<juce::String> { "75 %", "100 %", "125 %", "150 %", "200 %" }));
    EXPECT_EQ (ticked, std::vector<juce::String> { "100 %" });
    ASSERT_TRUE (choose150 != nullptr);

    choose150();
    EXPECT_EQ (rig.editor->getWidth(), 1125);
    EXPECT_EQ (rig.editor->getHeight(), 750);

    // Closing comes first because openEditor creates the new editor before its reset destroys an
    // old one.
    rig.closeEditor();
    rig.openEditor();
    EXPECT_EQ (rig.editor->getWidth(), 1125) << "the same instance, reopened";

    // This rig has a processor of its own, so the zoom can reach it only through the stored
    // setting.
    EditorRig another;
    EXPECT_EQ (another.editor->getWidth(), 1125) << "a new instance";
    EXPECT_EQ (another.editor->getHeight(), 750);
}

TEST_F (EditorZoomFixture, CtrlPlusMinusAndZeroStepThroughTheZoom)
{
    const auto ctrl = juce::ModifierKeys::commandModifier;
    struct Step { juce::KeyPress key; bool handled; int widthAfter; };
    // The steps form one sequence, each starting from the width the one before left. At either end
    // the key still counts as handled though the width stays, and without the command modifier a
    // plus is left to others.
    const Step steps[] {
        { { '=', ctrl, '=' }, true, 938 },
        { { '+', ctrl | juce::ModifierKeys::shiftModifier, '+' }, true, 1125 },
        { { juce::KeyPress::numberPadAdd, ctrl, '+' }, true, 1500 },
        { { '+', ctrl, '+' }, true, 1500 },
        { { '-', ctrl, '-' }, true, 1125 },
        { { '0', ctrl, '0' }, true, 750 },
        { { '-', ctrl, '-' }, true, 563 },
        { { juce::KeyPress::numberPadSubtract, ctrl, '-' }, true, 563 },
        { { '+', {}, '+' }, false, 563 },
        { { 'A', ctrl, 'a' }, false, 563 },
    };
    for (size_t i = 0; i < std::size (steps); ++i)
    {
        EXPECT_EQ (zoomed().keyPressed (steps[i].key), steps[i].handled) << "step " << i;
        EXPECT_EQ (rig.editor->getWidth(), steps[i].widthAfter) << "step " << i;
    }
    // The keys store their choice just as the menu does.
    EXPECT_EQ (EditorZoom::remembered (userSettings()), 0.75f);
    // The loop calls keyPressed directly, so it cannot show that real key presses would arrive;
    // that depends on keyboard focus.
    EXPECT_TRUE (zoomed().getWantsKeyboardFocus());
}

// Right-click on the background offers the menu; on a key it plays nothing.
TEST_F (EditorZoomFixture, TheBackgroundsRightClickAsksForTheMenuAndPlaysNoKey)
{
    int menusAsked = 0;
    rig.panel().backgroundMenu = [&menusAsked] { ++menusAsked; return juce::PopupMenu(); };

    const juce::Point<int> middleC { 420, 340 };
    const auto event = mouseEvent (rig.panel(), middleC, middleC, Press::down);
    // mouseEvent gives a press the left button, so its event is rebuilt here with the right one
    // and otherwise the same position and times.
    const juce::MouseEvent rightClick (event.source, event.position, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier),
                                       event.pressure, 0.0f, 0.0f, 0.0f, 0.0f, &rig.panel(), &rig.panel(), event.eventTime,
                                       event.mouseDownPosition, event.mouseDownTime, 1, false);
    rig.panel().mouseDown (rightClick);
    rig.panel().mouseUp (rightClick);
    EXPECT_EQ (menusAsked, 1);
    EXPECT_EQ (rig.panel().getKeyboard().getPressedKey(), KeyRegions::nothing);

    // Shows that the point really lies on a key, without which the check above would pass on any
    // empty spot.
    send (rig.panel(), Press::down, middleC);
    EXPECT_NE (rig.panel().getKeyboard().getPressedKey(), KeyRegions::nothing) << "a left click plays it";
    send (rig.panel(), Press::up, middleC, middleC);
}

// At each step the panel shows the picture drawn at that size: from the
// double-size picture above 100 %, never the panel's own blown up.
TEST_F (EditorZoomFixture, EachStepShowsThePictureDrawnAtItsSize)
{
    const auto panelPicture = resource (BinaryData::background_png, BinaryData::background_pngSize);
    const auto doublePicture = resource (BinaryData::background_2x_png, BinaryData::background_2x_pngSize);
    // Given in coordinates of the unzoomed panel, these are the areas compared with the background
    // picture alone.
    const juce::Rectangle<int> bareStrips[] { { 0, 40, 250, 60 }, { 0, 400, 750, 100 }, { 206, 372, 450, 20 } };

    for (const auto zoom : EditorZoom::steps)
    {
        zoomed().chooseZoom (zoom);
        const auto size = EditorZoom::panelSizeAt (zoom);
        ASSERT_EQ (rig.editor->getBounds(), size);
        const auto shot = rig.snapshot();
        const auto drawnFrom = zoom > 1.0f ? doublePicture : panelPicture;
        const auto expected = resampled (drawnFrom, zoom);
        const auto blownUp = resampled (panelPicture, zoom);

        for (const auto& strip : bareStrips)
        {
            const auto area = scaled (strip, zoom);
            const auto difference = meanDifference (shot, expected, area);
            // The streamed message is evaluated only on failure, so pictures are written only
            // then. The file name is the same at every step, so a later failure replaces an
            // earlier picture.
            EXPECT_LT (difference, 0.5) << zoom << " " << area.toString() << "; " << keepForInspection (shot, "zoom");
            // Up to 100 % the expected picture and the blown-up one are the same, so only larger
            // steps can tell them apart.
            if (zoom > 1.0f)
            {
                EXPECT_GT (meanDifference (shot, blownUp, area), difference + 1.0)
                    << zoom << " " << area.toString() << ": nearer the double-size picture than the panel's blown up";
            }
        }
    }
}

// A click at the same place on the picture reaches the same control at every
// step: the cutoff knob turns, and the same key sounds.
TEST_F (EditorZoomFixture, TheSamePlaceOnThePictureReachesTheSameControlAtEveryStep)
{
    const juce::Point<int> cutoffCentre { 398, 145 }, middleC { 420, 340 };
    auto* cutoff = rig.processor.parameters.getParameter (ParameterIDs::filterCutoff);

    for (const auto zoom : EditorZoom::steps)
    {
        zoomed().chooseZoom (zoom);
        // The previous step's drag left the cutoff raised, so each step starts again from the
        // middle. The panel's timer callback is called by hand to give it its turn before the
        // press.
        cutoff->setValueNotifyingHost (0.5f);
        rig.panel().timerCallback();

        const auto knobAt = scaled (cutoffCentre, zoom);
        auto* knob = pressAt (*rig.editor, knobAt, Press::down, knobAt);
        ASSERT_EQ (knob, &rig.panel().getKnob (2)) << zoom;
        // The 40 pixels are the editor's and do not grow with the zoom, so the check below asks
        // for a clear rise, not an exact value.
        pressAt (*rig.editor, knobAt.translated (0, -40), Press::drag, knobAt);
        pressAt (*rig.editor, knobAt.translated (0, -40), Press::up, knobAt);
        EXPECT_GT (cutoff->getValue(), 0.55f) << zoom << ": dragged up, the cutoff opens";

        const auto keyAt = scaled (middleC, zoom);
        ASSERT_EQ (pressAt (*rig.editor, keyAt, Press::down, keyAt), &rig.panel()) << zoom;
        // The engine takes up the key only when a block is rendered. The block after the release
        // lets the note go before the next step.
        rig.renderBlock();
        EXPECT_EQ (rig.processor.core.engine.getCurrentNote(), 60) << zoom;
        pressAt (*rig.editor, keyAt, Press::up, keyAt);
        rig.renderBlock();
    }
}

// A host resizing the editor gets the nearest step, at the panel's
// proportions; a window's resize is held to a step's size at once.
TEST_F (EditorZoomFixture, AHostsResizeSettlesOnTheNearestStep)
{
    rig.editor->setSize (1000, 700);
    EXPECT_EQ (zoomed().getZoom(), 1.25f);
    // The zoom follows the host's resize at once, but the editor's own bounds are checked only
    // after the pending messages have been dispatched.
    runPendingMessages();
    EXPECT_EQ (rig.editor->getBounds(), juce::Rectangle<int> (938, 625));
    EXPECT_EQ (EditorZoom::remembered (userSettings()), 1.0f) << "a host's resize is not the player's choice";

    auto* constrainer = rig.editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 1.5);
    struct Case { juce::Rectangle<int> asked, given; };
    // The smaller ratio decides here too: 1400 x 900 gives 1.87 and 1.8, nearest 2.0, so the
    // result may be larger than asked. Sizes beyond the end steps are held to them, and the
    // position is kept.
    const Case cases[] {
        { { 10, 20, 1400, 900 }, { 10, 20, 1500, 1000 } },
        { { 0, 0, 500, 300 }, { 0, 0, 563, 375 } },
        { { 0, 0, 3000, 2000 }, { 0, 0, 1500, 1000 } },
        { { 0, 0, 1130, 760 }, { 0, 0, 1125, 750 } },
    };
    for (const auto& c : cases)
    {
        auto bounds = c.asked;
        // checkBounds changes the rectangle in place, hence the copy. The flags describe a drag of
        // the bottom and right edges, which leaves the top left corner where it is.
        constrainer->checkBounds (bounds, rig.editor->getBounds(), {}, false, false, true, true);
        EXPECT_EQ (bounds, c.given) << c.asked.toString();
    }
}
