#include "WebInstrument.h"

#include <algorithm>
#include <cmath>

std::optional<float> legalParameterValue (const ParameterSpec& spec, double plainValue)
{
    if (std::isnan (plainValue))
        return std::nullopt;

    // The host's path into a parameter: snapped and normalised, then turned
    // back into a plain value and snapped again (a switch's step is its whole range).
    const juce::NormalisableRange<float> range (spec.minimum, spec.maximum, spec.isSwitch() ? 1.0f : parameterStep);
    const auto inRange = (float) std::clamp (plainValue, (double) spec.minimum, (double) spec.maximum);
    const auto normalised = range.convertTo0to1 (range.snapToLegalValue (inRange));
    return range.snapToLegalValue (range.convertFrom0to1 (normalised));
}

WebInstrument::WebInstrument (uint32_t seed)
{
    engine.setSeed (seed);
    for (size_t i = 0; i < parameterSpecs.size(); ++i)
        values[i] = parameterSpecs[i].defaultValue;
    takeParameterSnapshot();
}

void WebInstrument::prepare (double sampleRate, int maxBlockSize, int numChannels)
{
    buffer.setSize (numChannels, maxBlockSize);
    midi.ensureSize (256);
    engine.prepare (sampleRate, maxBlockSize);
}

void WebInstrument::setParameter (int index, double plainValue)
{
    if (! juce::isPositiveAndBelow (index, (int) parameterSpecs.size()))
        return;
    if (const auto legal = legalParameterValue (parameterSpecs[(size_t) index], plainValue))
        values[(size_t) index] = *legal;
}

void WebInstrument::addMidi (const juce::MidiMessage& message, int samplePosition)
{
    midi.addEvent (message, samplePosition);
}

juce::AudioBuffer<float>& WebInstrument::renderBlock (int numSamples)
{
    buffer.setSize (buffer.getNumChannels(), numSamples, false, false, true);
    takeParameterSnapshot();
    engine.renderBlock (buffer, midi);
    midi.clear();
    return buffer;
}

void WebInstrument::takeParameterSnapshot()
{
    for (size_t i = 0; i < parameterSpecs.size(); ++i)
    {
        const auto& spec = parameterSpecs[i];
        if (spec.isSwitch())
            engine.params.*spec.switchField = values[i] > 0.5f;
        else
            engine.params.*spec.floatField = values[i];
    }
}
