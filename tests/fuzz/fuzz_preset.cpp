// Preset files with any content, loaded through the preset store. A refused
// file changes neither the values nor the state; an accepted one must save
// as a preset that loads back to the same values.
#include "FuzzSupport.h"

using namespace fuzzsupport;

namespace
{
    juce::File presetFolder()
    {
        static const auto folder = scratchFolder ("crumbotron-fuzz-presets-");
        return folder;
    }

}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    initialise();
    processor().presetManager = std::make_unique<PresetManager> (presetFolder());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& p = processor();
    require (presetFolder().getChildFile ("fuzzed.xml").replaceWithData (data, size), "the fuzzed file is written");

    const auto valuesBefore = parameterValues (p);
    const auto stateBefore = stateOf (p);

    if (! p.loadPreset ("fuzzed"))
    {
        require (parameterValues (p) == valuesBefore, "a refused preset changes no value");
        require (stateOf (p) == stateBefore, "a refused preset changes nothing that is saved");
        return 0;
    }

    const auto loaded = parameterValues (p);
    require (p.savePreset ("resaved"), "an accepted preset can be saved again");
    require (p.loadPreset ("resaved"), "the saved preset loads");
    require (parameterValues (p) == loaded, "the saved preset holds the same values");
    return 0;
}
