// What JUCE leaves undefined in a WebAssembly build and the instrument never
// reaches: there is no system message queue (nothing here posts to one), the
// recordings are read from memory, never from a mapped file, and a page has
// no special folders.

#include <juce_events/juce_events.h>

namespace juce
{
    bool MessageManager::postMessageToSystemQueue (MessageManager::MessageBase*)
    {
        return false;
    }

    void MemoryMappedFile::openInternal (const File&, AccessMode, bool)
    {
    }

    MemoryMappedFile::~MemoryMappedFile()
    {
    }

    File File::getSpecialLocation (SpecialLocationType)
    {
        return {};
    }
}
