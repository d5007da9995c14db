// The LV2 plug-in's stored state with any bytes: as the stored string itself,
// and as the text of a chunk encoded the way the string holds one, so that
// mutations reach the document too. A state the plug-in accepts holds only
// values its parameters can take, saves and restores to the same values, and
// agrees with what the processor of the other formats makes of the same chunk.
#include "FuzzSupport.h"

#include "Lv2/Lv2State.h"

using namespace fuzzsupport;

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    initialise();
    return 0;
}

namespace
{
    Lv2State::Values defaults()
    {
        Lv2State::Values values {};
        for (size_t i = 0; i < parameterSpecs.size(); ++i)
            values[i] = parameterSpecs[i].defaultValue;
        return values;
    }

    void requireLegal (const Lv2State::Values& values)
    {
        for (size_t i = 0; i < parameterSpecs.size(); ++i)
        {
            const auto& spec = parameterSpecs[i];
            require (std::isfinite (values[i]), "a restored value is finite");
            require (values[i] >= spec.minimum && values[i] <= spec.maximum, "a restored value is in its range");
            require (! spec.isSwitch() || values[i] == 0.0f || values[i] == 1.0f, "a switch is off or on");
        }
    }

    void checkStateString (const juce::String& text)
    {
        const auto bytes = text.toStdString();
        const auto restored = Lv2State::fromStateString (bytes.c_str(), bytes.size() + 1, defaults());
        if (! restored)
            return;

        requireLegal (*restored);
        const auto saved = Lv2State::stateString (*restored).toStdString();
        const auto again = Lv2State::fromStateString (saved.c_str(), saved.size() + 1, defaults());
        require (again.has_value() && *again == *restored, "a saved state restores the same values");
    }

    // The processor starts from its defaults for every input, as the plug-in does here.
    void requireSameAsProcessor (const juce::MemoryBlock& chunk)
    {
        const auto encoded = chunk.toBase64Encoding().toStdString();
        const auto restored = Lv2State::fromStateString (encoded.c_str(), encoded.size() + 1, defaults());

        GrittleAudioProcessor fresh;
        const bool accepted = fresh.restoreState (chunk.getData(), (int) chunk.getSize());
        require (accepted == restored.has_value(), "the plug-in takes the chunks the processor takes");
        if (! accepted)
            return;

        const auto processorValues = parameterValues (fresh);
        // A NaN in a document leaves the processor's raw value NaN (its engine
        // keeps playing the previous value) and the plug-in's value as it was.
        for (size_t i = 0; i < parameterSpecs.size(); ++i)
            if (! std::isnan (processorValues[i]))
                require (processorValues[i] == (*restored)[i], "the plug-in restores what the processor restores");
    }
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;

    checkStateString (juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) size));

    juce::MemoryOutputStream out;
    out.write ("VC2!", 4);
    out.writeInt ((int) size);
    out.write (data, size);
    out.writeByte (0);
    const auto chunk = out.getMemoryBlock();
    checkStateString (chunk.toBase64Encoding());
    requireSameAsProcessor (chunk);
    return 0;
}
