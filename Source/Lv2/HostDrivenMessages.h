#pragma once

// JUCE's message loop driven by the host's idle calls, as an LV2 UI is
// driven: the editor's timers, repaints and asynchronous updates run when
// the host calls, on the host's thread. JUCE offers this only through
// functions it keeps to itself; this is the one place that uses them.
namespace HostDrivenMessages
{
    // Makes the calling thread JUCE's message thread.
    void becomeMessageThread();

    // Runs every message waiting, without waiting for more.
    void dispatchPending();
}
