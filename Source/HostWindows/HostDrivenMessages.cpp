#include "HostDrivenMessages.h"

#include <juce_events/juce_events.h>

namespace juce
{
    // JUCE's Linux message loop (juce_linux_Messaging.cpp): dispatches one
    // message, or returns false when none waits and it was asked not to wait.
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace HostDrivenMessages
{
    void becomeMessageThread()
    {
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    }

    void dispatchPending()
    {
        becomeMessageThread();
        while (juce::dispatchNextMessageOnSystemQueue (true))
        {
        }
    }
}
