/*
 * Lets the core's instrument be played through the host's parameters. Callers give a parameter's
 * index in parameterSpecs and a plain value; the pointers looked up at construction carry these to
 * JUCE as a normalised 0 to 1.
 */
#include "ProcessorInstrument.h"

#include "Controllers/UserControllerDefaults.h"

ProcessorInstrument::ProcessorInstrument (InstrumentCore& coreToPlay, SoundState& state,
                                          juce::AudioProcessorValueTreeState& tree,
                                          const UserSettings* settings)
    : CoreInstrument (coreToPlay, state), playersSettings (settings)
{
    // Each ID in parameterSpecs must exist in the tree, since the other methods use these pointers
    // without a check.
    for (size_t i = 0; i < parameters.size(); ++i)
    {
        parameters[i] = tree.getParameter (parameterSpecs[i].id);
        jassert (parameters[i] != nullptr);
    }
}

float ProcessorInstrument::value (size_t parameter) const
{
    const auto* ranged = parameters[parameter];
    return ranged->convertFrom0to1 (ranged->getValue());
}

void ProcessorInstrument::gestureBegins (size_t parameter)
{
    parameters[parameter]->beginChangeGesture();
}

void ProcessorInstrument::setValue (size_t parameter, float plainValue)
{
    auto* ranged = parameters[parameter];
    ranged->setValueNotifyingHost (ranged->convertTo0to1 (plainValue));
}

void ProcessorInstrument::gestureEnds (size_t parameter)
{
    parameters[parameter]->endChangeGesture();
}

void ProcessorInstrument::controllersChanged (const ControllerMap& map)
{
    // An instance without settings leaves the per-user default as it is.
    if (playersSettings != nullptr)
        UserControllerDefaults::keep (*playersSettings, map);
}
