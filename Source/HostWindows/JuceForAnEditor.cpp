/*
 * Does the platform's share of starting JUCE for an editor, in a constructor body that runs after
 * the juceRunning member is initialised.
 */
#include "JuceForAnEditor.h"

#if JUCE_LINUX
 #include "HostDrivenMessages.h"
 #include "WindowManagerAtoms.h"
#elif JUCE_WINDOWS
 #ifndef NOMINMAX
  #define NOMINMAX
 #endif
 #include <windows.h>
#endif

namespace
{
   #if JUCE_WINDOWS
    // Only its address matters: it lies inside the binary this code is linked into.
    const char addressInThisModule = 0;

    void* thisModule()
    {
        HMODULE module = nullptr;
        // The reference count stays unchanged, so no FreeLibrary is owed; on failure the result is
        // null and the constructor sets no handle.
        GetModuleHandleExW (GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR> (&addressInThisModule), &module);
        return module;
    }
   #endif
}

JuceForAnEditor::JuceForAnEditor()
{
   #if JUCE_LINUX
    WindowManagerAtoms::createBeforeJuceOpensTheDisplay();
    HostDrivenMessages::becomeMessageThread();
   #elif JUCE_WINDOWS
    if (auto* module = thisModule())
        juce::Process::setCurrentModuleInstanceHandle (module);
   #endif
}
