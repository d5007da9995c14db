#include "ClapEditor.h"

#include "Editor/EditorLayout.h"
#include "Editor/InstrumentPanel.h"
#include "Presets/PresetManager.h"

#if JUCE_LINUX
 #include "Lv2/HostDrivenMessages.h"
 #include "Lv2/WindowManagerAtoms.h"
#elif JUCE_WINDOWS
 #ifndef NOMINMAX
  #define NOMINMAX
 #endif
 #include <windows.h>
#endif

#include <algorithm>
#include <cmath>

namespace
{
    // The range of scales the panel is drawn at; beyond it a host's request is held to the nearest end.
    constexpr double smallestScale = 0.5, largestScale = 4.0;

   #if JUCE_WINDOWS
    // This DLL's own module, rather than the host's program, owns the
    // window classes JUCE registers, as in JUCE's own plug-in wrappers.
    const char addressInThisModule = 0;

    void* thisModule()
    {
        HMODULE module = nullptr;
        GetModuleHandleExW (GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR> (&addressInThisModule), &module);
        return module;
    }
   #endif

    // JUCE runs from before the window's first part is made until after its
    // last is gone, on the host's main thread.
    struct JuceForAnEditor
    {
        JuceForAnEditor()
        {
           #if JUCE_LINUX
            WindowManagerAtoms::createBeforeJuceOpensTheDisplay();
            HostDrivenMessages::becomeMessageThread();
           #elif JUCE_WINDOWS
            if (auto* module = thisModule())
                juce::Process::setCurrentModuleInstanceHandle (module);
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
