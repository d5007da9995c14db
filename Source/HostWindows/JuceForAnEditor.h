#pragma once

#include <juce_events/juce_events.h>

// JUCE running for an editor in a host's own window, on the host's main
// thread: an editor's window holds one as its first base, so JUCE runs from
// before the window's first part is made until after its last is gone. On
// Linux the host's thread becomes JUCE's message thread (whose messages the
// host's idle calls or timer then run, HostDrivenMessages) and the window
// manager's atoms are made before JUCE opens the display; on Windows this
// module, rather than the host's program, owns the window classes JUCE
// registers, as in JUCE's own plug-in wrappers.
struct JuceForAnEditor
{
    JuceForAnEditor();

    juce::ScopedJuceInitialiser_GUI juceRunning;
};
