#include "ClapEditor.h"

#include "Editor/ZoomedPanel.h"
#include "HostWindows/JuceForAnEditor.h"
#include "HostWindows/OwnXErrorsIgnored.h"
#include "Presets/PresetManager.h"

#if JUCE_LINUX
 #include "HostWindows/HostDrivenMessages.h"
#endif

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
    // A host sizes its window to what adjust_size answers, so the panel is
    // never larger than the size the host offers (then, only the smallest step).
    float largestStepInside (uint32_t width, uint32_t height, float hostScale)
    {
        const auto clamped = [] (uint32_t length) { return (int) std::min<uint32_t> (length, (uint32_t) std::numeric_limits<int>::max()); };
        return EditorZoom::largestStepInside (clamped (width), clamped (height), hostScale);
    }
}

// The host is asked to resize only for the player's own zoom: a size the
// host set itself needs no asking.
struct ClapEditor::Window : private JuceForAnEditor
{
    Window (Instrument& instrument, std::function<void (uint32_t, uint32_t)> askHostToResize)
        : panel (instrument, &presets)
    {
        panel.onSizeChanged = [this, ask = std::move (askHostToResize)]
        {
            // The flag covers only size changes made while sizedByHost is running; without it the
            // host would be asked for the size it is just setting.
            if (! hostIsSizing && ask)
                ask ((uint32_t) panel.getWidth(), (uint32_t) panel.getHeight());
        };
    }

    template <typename Change>
    void sizedByHost (Change&& change)
    {
        const juce::ScopedValueSetter<bool> sizing (hostIsSizing, true);
        change();
    }

    // Declared before the panel, which is given its address, so it is built first and destroyed
    // last.
    PresetManager presets;
    ZoomedPanel panel;
    bool hostIsSizing = false;
};

// Every call of the host's that has JUCE touch the display keeps X errors
// about the editor's windows from ending the host.
ClapEditor::ClapEditor (Instrument& instrument, std::function<void (uint32_t, uint32_t)> askHostToResize)
{
    const OwnXErrorsIgnored ignored;
    window = std::make_unique<Window> (instrument, std::move (askHostToResize));
}

// A host may have destroyed its window, and the editor's with it, already.
ClapEditor::~ClapEditor()
{
    const OwnXErrorsIgnored ignored;
    window.reset();
}

bool ClapEditor::embedInto (void* parentWindow)
{
    if (parentWindow == nullptr)
        return false;
    const OwnXErrorsIgnored ignored;
    auto& panel = window->panel;
    panel.addToDesktop (0, parentWindow);
    panel.setVisible (true);
    return panel.isOnDesktop();
}

bool ClapEditor::setScale (double scale)
{
    if (! std::isfinite (scale) || scale <= 0.0)
        return false;
    const OwnXErrorsIgnored ignored;
    window->sizedByHost ([&] { window->panel.setHostScale ((float) scale); });
    return true;
}

uint32_t ClapEditor::width() const  { return (uint32_t) window->panel.getWidth(); }
uint32_t ClapEditor::height() const { return (uint32_t) window->panel.getHeight(); }

void ClapEditor::adjustSize (uint32_t& width, uint32_t& height) const
{
    const auto& panel = window->panel;
    const auto step = largestStepInside (width, height, panel.getHostScale());
    const auto fitting = EditorZoom::panelSizeAt (step * panel.getHostScale());
    width = (uint32_t) fitting.getWidth();
    height = (uint32_t) fitting.getHeight();
}

bool ClapEditor::setSize (uint32_t width, uint32_t height)
{
    const OwnXErrorsIgnored ignored;
    auto& panel = window->panel;
    window->sizedByHost ([&] { panel.showZoom (largestStepInside (width, height, panel.getHostScale())); });
    return this->width() == width && this->height() == height;
}

void ClapEditor::setVisible (bool shouldBeVisible)
{
    const OwnXErrorsIgnored ignored;
    window->panel.setVisible (shouldBeVisible);
}

void ClapEditor::pumpMessages()
{
   #if JUCE_LINUX
    const OwnXErrorsIgnored ignored;
    HostDrivenMessages::dispatchPending();
   #endif
}
