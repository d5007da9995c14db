// Any float for any parameter, NaN, infinities, denormals and huge numbers
// included, set between blocks on the audio side and at the same time from
// another thread, as hosts automate. The snapshot the engine plays stays in
// range and the output finite and bounded.
//
// Input: one byte of block size, then records of five bytes: a parameter
// byte (its top bit sends the record to the other thread) and a float's bits.
#include "FuzzSupport.h"

#include <cstring>
#include <thread>

using namespace fuzzsupport;

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    initialise();
    return 0;
}

namespace
{
    struct Setting
    {
        juce::AudioProcessorParameter* parameter;
        float value;
    };

    void requireSnapshotInRange (const EngineParams& params)
    {
        const float withinUnit[] { params.filterCutoff, params.resonance, params.lfoRate, params.glitchAmount, params.release };
        for (float value : withinUnit)
            require (value >= 0.0f && value <= 1.0f, "snapshot values stay in range");
        require (params.masterTune >= -1.0f && params.masterTune <= 1.0f, "tune stays in range");
        require (params.pulseWidth >= 0.05f && params.pulseWidth <= 0.95f, "pulse width stays in range");
    }
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;

    auto& p = processor();
    const auto& all = p.getParameters();
    const int blockSize = 1 + data[0] * 8;

    std::vector<Setting> audioSide, otherThread;
    for (size_t i = 1; i + 5 <= size; i += 5)
    {
        float value;
        std::memcpy (&value, data + i + 1, sizeof (value));
        auto& list = (data[i] & 0x80) != 0 ? otherThread : audioSide;
        list.push_back ({ all[(data[i] & 0x7f) % all.size()], value });
    }

    p.prepareToPlay (48000.0, blockSize);
    playANote (p, blockSize, 1);

    std::thread automation ([&otherThread] {
        for (const auto& setting : otherThread)
            setting.parameter->setValue (setting.value);
    });

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    for (const auto& setting : audioSide)
    {
        setting.parameter->setValueNotifyingHost (setting.value);
        p.processBlock (buffer, midi);
        requireFiniteAndBounded (buffer);
        requireSnapshotInRange (p.core.engine.params);
    }
    automation.join();

    for (int block = 0; block < 4; ++block)
    {
        p.processBlock (buffer, midi);
        requireFiniteAndBounded (buffer);
        requireSnapshotInRange (p.core.engine.params);
    }
    return 0;
}
