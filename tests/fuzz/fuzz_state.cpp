// Host state chunks with any bytes: the chunk as given and the same bytes
// wrapped as a chunk's text, so that mutations reach the XML as well as the
// header. Whatever was restored must play, and the chunk saved afterwards
// must restore to the same values and save again to the same bytes.
#include "FuzzSupport.h"

using namespace fuzzsupport;

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    initialise();
    processor().prepareToPlay (44100.0, 256);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& p = processor();
    p.setStateInformation (data, (int) size);
    const auto wrapped = wrappedAsChunk (data, size);
    p.setStateInformation (wrapped.getData(), (int) wrapped.getSize());

    p.prepareToPlay (44100.0, 256);
    playANote (p, 256, 4);

    const auto saved = stateOf (p);
    const auto values = parameterValues (p);
    require (p.restoreState (saved.getData(), (int) saved.getSize()), "a saved chunk is accepted again");
    require (parameterValues (p) == values, "a saved chunk restores the same values");
    require (stateOf (p) == saved, "saving again writes the same chunk");
    return 0;
}
