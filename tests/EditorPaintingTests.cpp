/*
 * Takes snapshots of the editor and compares them with pictures put together here from the same
 * embedded images, drawn over the panel picture at the places EditorLayout gives. Most comparisons
 * cover only the area of the control under test, so the rest of the panel does not matter to them.
 * Where a tolerance or a small shift could hide a mistake, a deliberately different picture is
 * compared as well and must not match. Changes made through a parameter or the engine need the
 * panel's timerCallback, run by hand, before the snapshot.
 */
#include "EditorTestRig.h"

#include "Editor/EditorLayout.h"

#include <cmath>

using namespace editortest;

namespace
{
    // The cache hands back a shared image for the same data, so the result is a source to draw
    // from, not a canvas to draw on.
    juce::Image resource (const void* data, int size) { return juce::ImageCache::getFromMemory (data, size); }

    // A picture of the panel by its file name without ".png".
    juce::Image pictureNamed (const juce::String& name)
    {
        // The resource name is the file name with its dot turned into an underscore, and the call
        // fills in size.
        int size = 0;
        const auto* data = BinaryData::getNamedResource ((name + "_png").toRawUTF8(), size);
        return resource (data, size);
    }

    // The colour is ARGB, its top byte the opacity: 0x1affffff over black gives about 26 in each
    // channel, as 0x1a is 26 of 255.
    juce::Colour blended (juce::Colour under, juce::uint32 over)
    {
        return under.overlaidWith (juce::Colour (over));
    }

    // Two levels either way allow for rounding in the blend: an expected 100 accepts 98 to 102.
    // Opacity is not compared.
    void expectColourNear (juce::Colour actual, juce::Colour expected, const char* what)
    {
        EXPECT_NEAR (actual.getRed(), expected.getRed(), 2) << what;
        EXPECT_NEAR (actual.getGreen(), expected.getGreen(), 2) << what;
        EXPECT_NEAR (actual.getBlue(), expected.getBlue(), 2) << what;
    }
}

TEST (EditorPainting, OpensAtItsFixedSizeOverThePanelPicture)
{
    EditorRig rig;
    EXPECT_EQ (rig.editor->getWidth(), 750);
    EXPECT_EQ (rig.editor->getHeight(), 500);
    EXPECT_TRUE (rig.editor->isResizable()) << "hosts may resize it, to a zoom step";

    const auto shot = rig.snapshot();
    const auto panel = panelPicture();
    // Given as x, y, width and height; the second is the full width of the bottom 100 pixels. Here
    // nothing may be drawn over the picture, so even one level of difference fails.
    const juce::Rectangle<int> bareStrips[] { { 0, 40, 250, 60 }, { 0, 400, 750, 100 }, { 206, 372, 450, 20 } };
    for (const auto& area : bareStrips)
        EXPECT_EQ (largestDifference (shot, panel, area), 0) << area.toString();
}

TEST (EditorPainting, SharpScreensGetTheDoubleSizePictures)
{
    EditorRig rig;
    // When on, the lever shows its picture upright, so the expected image can draw it as it is;
    // when off it would be flipped.
    rig.panel().getSwitch (ParameterIndex::chaosMode).setToggleState (true, juce::sendNotificationSync);
    const auto doubleSize = rig.editor->createComponentSnapshot (rig.editor->getLocalBounds(), true, 2.0f);
    ASSERT_EQ (doubleSize.getWidth(), 1500);

    auto expected = juce::Image (juce::Image::ARGB, 1500, 1000, true);
    {
        // The inner scope ends the drawing context before the image is compared.
        juce::Graphics g (expected);
        g.drawImageAt (resource (BinaryData::background_2x_png, BinaryData::background_2x_pngSize), 0, 0);
        g.drawImageAt (resource (BinaryData::switch_chaos_mode_2x_png, BinaryData::switch_chaos_mode_2x_pngSize),
                       2 * EditorLayout::areaOf (ParameterIndex::chaosMode).getX(), 2 * EditorLayout::areaOf (ParameterIndex::chaosMode).getY());
    }

    // These are two of the bare strips of the test above with every number doubled: { 0, 40, 250,
    // 60 } becomes { 0, 80, 500, 120 }.
    const juce::Rectangle<int> bareStrips[] { { 0, 80, 500, 120 }, { 0, 800, 1500, 200 } };
    for (const auto& area : bareStrips)
        EXPECT_EQ (largestDifference (doubleSize, expected, area), 0) << area.toString() << "; " << keepForInspection (doubleSize, "double");

    const auto lever = EditorLayout::areaOf (ParameterIndex::chaosMode) * 2;
    // The blue tint of a lever that is on begins 2 pixels down, 4 at double size, and the expected
    // image has none. Rows 0 to 2 lie above it, so there the lever's picture can be compared by
    // itself.
    const juce::Rectangle<int> aboveTheTint { lever.getX() + 6, lever.getY(), 14, 3 };
    EXPECT_LE (largestDifference (doubleSize, expected, aboveTheTint), 1) << "the lever's own pixels, not a blown-up copy";
}

TEST (EditorPainting, TheKeyHeldLightsUpInItsColour)
{
    struct Case
    {
        const char* what;
        juce::Point<int> pressed;
        juce::Rectangle<int> lit;   // the region rounded to whole pixels
        juce::uint32 colour;
    };

    // The second white key starts at 240.5 and is listed from 240, while the eighth, from 411.5,
    // is listed from 412 in the lamp test: halves go to the even pixel.
    const Case cases[] {
        { "white key", { 235, 330 }, { 212, 225, 28, 145 }, OnScreenKeyboard::whiteHighlight },
        { "black key at a half pixel", { 235, 230 }, { 232, 225, 18, 90 }, OnScreenKeyboard::blackHighlight },
        { "white key at a half pixel", { 250, 330 }, { 240, 225, 28, 145 }, OnScreenKeyboard::whiteHighlight },
        { "pad", { 125, 295 }, { 117, 286, 42, 20 }, OnScreenKeyboard::blackHighlight },
    };

    const auto panel = panelPicture();

    for (const auto& c : cases)
    {
        EditorRig rig;
        send (rig.panel(), Press::down, c.pressed);
        const auto shot = rig.snapshot();

        // getBottomRight lies just outside the area, hence the step back: for { 212, 225, 28, 145
        // } the last lit pixel is (239, 369). Two opposite corners and the centre together pin
        // down where the light starts and ends.
        for (const auto corner : { c.lit.getTopLeft(), c.lit.getBottomRight() - juce::Point<int> (1, 1), c.lit.getCentre() })
            expectColourNear (shot.getPixelAt (corner.x, corner.y), blended (panel.getPixelAt (corner.x, corner.y), c.colour), c.what);

        // The pixel just left of the region must be untouched, which catches a highlight that
        // starts too early.
        const auto outside = c.lit.getTopLeft() - juce::Point<int> (1, 0);
        EXPECT_EQ (shot.getPixelAt (outside.x, outside.y), panel.getPixelAt (outside.x, outside.y)) << c.what;

        send (rig.panel(), Press::up, c.pressed);
        // After the release the whole region is compared, not just the sampled pixels, so no trace
        // of the light may stay.
        EXPECT_EQ (largestDifference (rig.snapshot(), panel, c.lit), 0) << c.what << ": released";
    }
}

TEST (EditorPainting, KnobsTurnTheirPictureThroughTheirSweep)
{
    struct Case { const char* what; double proportion; float angle; };
    // In radians, about 220, 360 and 500 degrees: a sweep of 280 with the picture upright in the
    // middle.
    const Case cases[] { { "minimum", 0.0, 3.8390265f }, { "middle", 0.5, 6.283186f }, { "maximum", 1.0, 8.7273455f } };

    EditorRig rig;
    for (int k = 0; k < InstrumentPanel::numKnobs; ++k)
    {
        const auto& place = EditorLayout::knobs[(size_t) k];
        const auto knobPicture = pictureNamed (place.picture);
        const auto bounds = place.area;

        const auto expectedAt = [&] (float angle)
        {
            auto picture = panelPicture();
            juce::Graphics g (picture);
            const auto centre = bounds.toFloat().getCentre();
            // The rotation has to be added before the picture is drawn, and turns about the centre
            // of the knob's area; a turn about the origin would carry the picture away from it.
            g.addTransform (juce::AffineTransform::rotation (angle, centre.x, centre.y));
            g.drawImage (knobPicture, bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight(),
                         0, 0, knobPicture.getWidth(), knobPicture.getHeight());
            return picture;
        };

        auto& knob = rig.panel().getKnob (k);
        for (const auto& c : cases)
        {
            // The conversion follows the slider's own mapping, so 0.5 is the middle of the sweep
            // even if the range is skewed.
            knob.setValue (knob.proportionOfLengthToValue (c.proportion));
            const auto shot = rig.snapshot();

            // A turned picture is resampled, so small differences are allowed. The next check
            // turns the expected picture half a radian further, about 29 degrees, and wants a
            // clear difference, which shows that the tolerance does not let any angle pass.
            EXPECT_LE (largestDifference (shot, expectedAt (c.angle), bounds), 8) << place.parameterId << " at " << c.what << "; " << keepForInspection (shot, "knob");
            EXPECT_GT (largestDifference (shot, expectedAt (c.angle + 0.5f), bounds), 40) << place.parameterId << " at " << c.what << ": the picture must show its angle";
        }
    }
}

TEST (EditorPainting, TheReleaseThumbSlidesWithTheValue)
{
    const auto thumb = resource (BinaryData::knob_release_png, BinaryData::knob_release_pngSize);
    const auto pad = EditorLayout::areaOf (ParameterIndex::release);

    // left counts from the left edge of the slider's area, not of the panel.
    const auto expectedWithLeftEdgeAt = [&] (int left)
    {
        auto picture = panelPicture();
        juce::Graphics g (picture);
        g.drawImageAt (thumb, pad.getX() + left, pad.getY());
        return picture;
    };

    struct Case { const char* what; double proportion; int left; };
    // The thumb travels 21 pixels, from 6 to 27; halfway is 16.5, which is drawn at 16.
    const Case cases[] { { "minimum", 0.0, 6 }, { "middle", 0.5, 16 }, { "maximum", 1.0, 27 } };

    EditorRig rig;
    auto& slider = rig.panel().getSlider (ParameterIndex::release);

    for (const auto& c : cases)
    {
        slider.setValue (slider.getMinimum() + c.proportion * (slider.getMaximum() - slider.getMinimum()));
        const auto shot = rig.snapshot();

        EXPECT_EQ (largestDifference (shot, expectedWithLeftEdgeAt (c.left), pad), 0) << c.what << "; " << keepForInspection (shot, "thumb");
        // One pixel further right must already differ, so the match above fixes the position to
        // the pixel.
        EXPECT_GT (largestDifference (shot, expectedWithLeftEdgeAt (c.left + 1), pad), 0) << c.what;
    }
}

TEST (EditorPainting, SwitchesShowTheirStateAndThePointer)
{
    struct Case { const char* what; bool on, pointerOver; };
    const Case cases[] { { "off", false, false }, { "on", true, false }, { "off under the pointer", false, true },
                         { "on under the pointer", true, true } };

    for (const auto& place : EditorLayout::levers)
    {
        const auto lever = pictureNamed (place.picture);
        const auto bounds = place.area;

        const auto expected = [&] (bool on, bool pointerOver)
        {
            auto picture = panelPicture();
            juce::Graphics g (picture);
            // From here on coordinates count from the lever's own corner.
            g.setOrigin (bounds.getPosition());

            // One picture serves both states: upright when on, and mirrored over a height of 26
            // when off, so that what was at y appears at 26 - y.
            if (on)
                g.drawImageAt (lever, 0, 0);
            else
                g.drawImageTransformed (lever, juce::AffineTransform::verticalFlip (26.0f));

            if (on)
            {
                g.setColour (juce::Colour (0x4000bfff));
                g.fillRoundedRectangle (2.0f, 2.0f, 9.0f, 22.0f, 3.0f);
            }

            // Drawn last, over the tint: both layers are translucent, so the other order would
            // give different colours.
            if (pointerOver)
            {
                g.setColour (juce::Colour (0x1affffff));
                g.fillRoundedRectangle (1.0f, 1.0f, 11.0f, 24.0f, 3.0f);
            }
            return picture;
        };

        for (const auto& c : cases)
        {
            EditorRig rig;
            auto& control = rig.panel().getSwitch (place.parameter);
            // The state is set through the parameter and reaches the lever in the timer callback;
            // the assertion below stops the test if it did not arrive. The pointer is only
            // simulated, by setting the button's state.
            rig.processor.parameters.getParameter (place.parameterId)->setValueNotifyingHost (c.on ? 1.0f : 0.0f);
            rig.panel().timerCallback();
            control.setState (c.pointerOver ? juce::Button::buttonOver : juce::Button::buttonNormal);
            ASSERT_EQ (control.getToggleState(), c.on) << place.parameterId << " " << c.what;

            const auto shot = rig.snapshot();
            EXPECT_LE (largestDifference (shot, expected (c.on, c.pointerOver), bounds), 1)
                << place.parameterId << " " << c.what << "; " << keepForInspection (shot, "switch");

            // The shot must also differ from the expected picture of each other combination by
            // more than the tolerance, or two states could look alike and still pass.
            for (const auto& other : cases)
            {
                if (other.on != c.on || other.pointerOver != c.pointerOver)
                {
                    EXPECT_GT (largestDifference (shot, expected (other.on, other.pointerOver), bounds), 1)
                        << place.parameterId << " " << c.what << " is not " << other.what;
                }
            }
        }
    }
}

TEST (EditorPainting, TheSignalLampAndThePlayingKeyFollowTheEngine)
{
    const auto litLamp = resource (BinaryData::lamp_lit_png, BinaryData::lamp_lit_pngSize);
    const auto lamp = EditorLayout::activityLight;
    const auto panel = panelPicture();
    // A second copy of the panel, to be drawn on, so that both the dark and the lit lamp have a
    // picture to compare with.
    auto litPanel = panelPicture();
    {
        juce::Graphics g (litPanel);
        g.drawImageAt (litLamp, lamp.getX(), lamp.getY());
    }

    const juce::Rectangle<int> key60 { 412, 225, 28, 145 };   // white key 7, from x 411.5
    const auto markedPixel = key60.getCentre();

    EditorRig rig;
    const auto expectShows = [&] (bool lit, bool marked, const char* when)
    {
        // The panel picks up the engine's state in its timer callback, so this has to come before
        // the snapshot.
        rig.panel().timerCallback();
        const auto shot = rig.snapshot();
        EXPECT_EQ (largestDifference (shot, lit ? litPanel : panel, lamp), 0) << when << "; " << keepForInspection (shot, "lamp");

        const auto under = panel.getPixelAt (markedPixel.x, markedPixel.y);
        expectColourNear (shot.getPixelAt (markedPixel.x, markedPixel.y),
                          marked ? blended (under, OnScreenKeyboard::playingMark) : under, when);
    };

    expectShows (false, false, "before any note");

    rig.renderBlockWith (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
    expectShows (true, true, "while a note from the host sounds");

    // Note 60 was never let go, yet its mark must vanish: the mark follows the note now playing.
    // Note 36 lies below the lowest pictured key, 48, so only the lamp shows it.
    rig.renderBlockWith (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100));
    expectShows (true, false, "while a note below the pictured keys sounds");

    rig.renderBlockWith (juce::MidiMessage::allNotesOff (1));
    expectShows (false, false, "after all notes off");
}
