#include "ClapEditor.h"

#include "Editor/EditorLayout.h"
#include "Editor/InstrumentPanel.h"
#include "Presets/PresetManager.h"

#if JUCE_LINUX
 #include "Lv2/HostDrivenMessages.h"
 #include "Lv2/WindowManagerAtoms.h"
#endif

#include <algorithm>
#include <cmath>

namespace
{
    // The range of scales the panel is drawn at; beyond it a host's request is held to the nearest end.
    constexpr double smallestScale = 0.5, largestScale = 4.0;

    // JUCE runs from before the window's first part is made until after its
    // last is gone, on the host's main thread.
    struct JuceForAnEditor
    {
        JuceForAnEditor()
        {
           #if JUCE_LINUX
            WindowManagerAtoms::createBeforeJuceOpensTheDisplay();
            HostDrivenMessages::becomeMessageThread();
           #endif
        }

        juce::ScopedJuceInitialiser_GUI juceRunning;
    };
}

struct ClapEditor::Window : private JuceForAnEditor,
                            public juce::Component
{
    explicit Window (Instrument& instrument)
        : panel (instrument, &presets)
    {
        addAndMakeVisible (panel);
        setOpaque (true);
        showAtScale (1.0);
    }

    void showAtScale (double wanted)
    {
        scale = std::isfinite (wanted) ? std::clamp (wanted, smallestScale, largestScale) : 1.0;
        panel.setTransform (juce::AffineTransform::scale ((float) scale));
        setSize (juce::roundToInt (EditorLayout::width * scale), juce::roundToInt (EditorLayout::height * scale));
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }

    double scale = 1.0;
    PresetManager presets;
    InstrumentPanel panel;
};

ClapEditor::ClapEditor (Instrument& instrument)
    : window (std::make_unique<Window> (instrument))
{
}

ClapEditor::~ClapEditor() = default;

bool ClapEditor::embedInto (void* parentWindow)
{
    if (parentWindow == nullptr)
        return false;
    window->addToDesktop (0, parentWindow);
    window->setVisible (true);
    return window->isOnDesktop();
}

bool ClapEditor::setScale (double scale)
{
    if (! std::isfinite (scale) || scale <= 0.0)
        return false;
    window->showAtScale (scale);
    return true;
}

uint32_t ClapEditor::width() const  { return (uint32_t) window->getWidth(); }
uint32_t ClapEditor::height() const { return (uint32_t) window->getHeight(); }

void ClapEditor::setVisible (bool shouldBeVisible)
{
    window->setVisible (shouldBeVisible);
}

void ClapEditor::pumpMessages()
{
   #if JUCE_LINUX
    HostDrivenMessages::dispatchPending();
   #endif
}
