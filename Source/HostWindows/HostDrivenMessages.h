#pragma once

// JUCE's message loop driven by the host, for an editor inside a host's own
// window: the LV2 UI's idle calls and the CLAP host's timer run the editor's
// timers, repaints and asynchronous updates when the host calls, on the
// host's thread. JUCE offers this only through
// functions it keeps to itself; this is the one place that uses them.
namespace HostDrivenMessages
{
    // Makes the calling thread JUCE's message thread.
    void becomeMessageThread();

    // Runs every message waiting, without waiting for more.
    void dispatchPending();
}
