/*
 * Sizes the panel by the product of zoom and host scale, and shares the keys that reach it between
 * zooming and playing notes. Changes of either factor end in applyScale, which sets the panel's
 * transform, resizes this component and then reports the new size. Zoom choices made by key or
 * menu are also stored in the settings, while showZoom alone changes just this editor. Played keys
 * are released as soon as the keyboard focus leaves the editor.
 */
#include "ZoomedPanel.h"

#include <algorithm>
#include <cmath>

namespace
{
    // Hosts have been seen to pass nonsense; beyond this range the panel would be useless anyway.
    constexpr float smallestHostScale = 0.5f, largestHostScale = 4.0f;

    bool isZoomIn (const juce::KeyPress& key)
    {
        const auto code = key.getKeyCode();
        return code == '+' || code == '=' || code == juce::KeyPress::numberPadAdd;
    }

    bool isZoomOut (const juce::KeyPress& key)
    {
        const auto code = key.getKeyCode();
        return code == '-' || code == '_' || code == juce::KeyPress::numberPadSubtract;
    }

    bool isUnzoom (const juce::KeyPress& key)
    {
        const auto code = key.getKeyCode();
        return code == '0' || code == juce::KeyPress::numberPad0;
    }
}

// The parameter is moved into the settings member first, so the initialisers after it must read
// the member. That relies on settings being declared before panel and zoom.
ZoomedPanel::ZoomedPanel (Instrument& instrument, const PresetManager* presets, UserSettings userSettings)
    : settings (std::move (userSettings)),
      panel (instrument, presets, settings),
      computerKeyboard (instrument),
      zoom (EditorZoom::remembered (settings))
{
    addAndMakeVisible (panel);
    setOpaque (true);
    setWantsKeyboardFocus (true);
    panel.backgroundMenu = [this] { return backgroundMenu(); };
    applyScale();
}

void ZoomedPanel::chooseZoom (float step)
{
    showZoom (step);
    EditorZoom::remember (settings, zoom);
}

void ZoomedPanel::showZoom (float step)
{
    zoom = EditorZoom::nearestStep (step);
    applyScale();
}

void ZoomedPanel::setHostScale (float scale)
{
    // Finiteness is tested first because clamping would let a NaN through. So NaN gives 1, 10
    // gives 4 and 0.1 gives 0.5.
    hostScale = std::isfinite (scale) ? std::clamp (scale, smallestHostScale, largestHostScale) : 1.0f;
    applyScale();
}

void ZoomedPanel::applyScale()
{
    const auto scale = zoom * hostScale;
    // The transform is set before the early return, since two scales close together can round to
    // the same size and still differ.
    panel.setTransform (juce::AffineTransform::scale (scale));
    const auto size = EditorZoom::panelSizeAt (scale);
    // An unchanged size is not reported, so a host that answers onSizeChanged by setting the same
    // scale again does not start a loop.
    if (size.getWidth() == getWidth() && size.getHeight() == getHeight())
        return;
    setSize (size.getWidth(), size.getHeight());
    if (onSizeChanged)
        onSizeChanged();
}

juce::PopupMenu ZoomedPanel::backgroundMenu()
{
    juce::PopupMenu steps;
    for (const auto step : EditorZoom::steps)
    {
        juce::PopupMenu::Item item (EditorZoom::percentText (step) + " %");
        item.setTicked (step == zoom);
        // The menu is handed out and may still be open when this component is deleted; the safe
        // pointer then reads null and the pick does nothing.
        item.setAction ([safeThis = SafePointer<ZoomedPanel> (this), step] {
            if (safeThis != nullptr)
                safeThis->chooseZoom (step);
        });
        steps.addItem (std::move (item));
    }

    juce::PopupMenu menu;
    menu.addSubMenu ("Zoom", steps);
    return menu;
}

bool ZoomedPanel::keyPressed (const juce::KeyPress& key)
{
    // Zoom keys are tried first, and a key used for zooming never reaches the note keyboard.
    return zoomKeyPressed (key) || computerKeyboard.keyPressed (key);
}

bool ZoomedPanel::keyStateChanged (bool)
{
    computerKeyboard.keysChanged();
    // Returning false lets others hear of the change too.
    return false;
}

// A key let go while another window (or no part of this editor) has the
// keyboard never reaches the editor, so its note would hang.
void ZoomedPanel::focusLost (FocusChangeType)
{
    releaseKeysUnlessFocused();
}

void ZoomedPanel::focusOfChildComponentChanged (FocusChangeType)
{
    releaseKeysUnlessFocused();
}

void ZoomedPanel::releaseKeysUnlessFocused()
{
    // Passing true counts the children's focus as well, so moving from one control of the panel to
    // another leaves held notes sounding.
    if (! hasKeyboardFocus (true))
        computerKeyboard.releaseAll();
}

bool ZoomedPanel::zoomKeyPressed (const juce::KeyPress& key)
{
    if (! key.getModifiers().isCommandDown())
        return false;
    // These go through chooseZoom, so a zoom by key is remembered just as one from the menu.
    if (isZoomIn (key))
        chooseZoom (EditorZoom::stepBeside (zoom, +1));
    else if (isZoomOut (key))
        chooseZoom (EditorZoom::stepBeside (zoom, -1));
    else if (isUnzoom (key))
        chooseZoom (EditorZoom::unzoomed);
    else
        return false;
    return true;
}

// The component is declared opaque, so it has to fill its whole area itself.
void ZoomedPanel::paint (juce::Graphics& g)
{
    // Rounding the size up leaves at most a pixel beside the scaled panel.
    g.fillAll (juce::Colours::black);
}
