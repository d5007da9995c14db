/*
 * Collects what should sound in the coming block and hands it to the engine in one go. Parameter
 * changes only alter values, which renderBlock copies into the engine before each block; timed
 * MIDI waits in midi, and pictured keys and pads wait in postedEvents. prepare must come before
 * the first renderBlock, since it alone sets the channel count.
 */
#include "WebInstrument.h"

#include "Recordings/EmbeddedRecordings.h"

WebInstrument::WebInstrument (uint32_t seed)
    : values (defaultParameterValues())
{
    engine.setSeed (seed);
    loadEmbeddedRecordings (engine);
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
    if (const auto legal = legalValue (parameterSpecs[(size_t) index], plainValue))
        values[(size_t) index] = *legal;
}

void WebInstrument::setValues (const Values& newValues)
{
    // Each value is checked by itself, so a refused one keeps its old setting while the rest still
    // apply.
    for (size_t i = 0; i < newValues.size(); ++i)
        setParameter ((int) i, newValues[i]);
}

void WebInstrument::addMidi (const juce::MidiMessage& message, int samplePosition)
{
    midi.addEvent (message, samplePosition);
}

int WebInstrument::respondToController (int controller, int value)
{
    const auto move = controllers.respond (controller, value, values);
    if (! move)
        return -1;
    values[move->parameter] = move->value;
    return (int) move->parameter;
}

void WebInstrument::postMidi (const juce::MidiMessage& message)
{
    postedEvents.postMidi (message);
}

void WebInstrument::postPad (int slot)
{
    postedEvents.postPad (slot);
}

juce::AudioBuffer<float>& WebInstrument::renderBlock (int numSamples)
{
    // The last argument keeps the storage when the block shrinks, so no block up to maxBlockSize
    // allocates.
    buffer.setSize (buffer.getNumChannels(), numSamples, false, false, true);
    engine.params = EngineParams::from (values);
    playPostedEvents();
    engine.renderBlock (buffer, midi);
    // Without this the same events would play again in the next block.
    midi.clear();
    return buffer;
}

void WebInstrument::playPostedEvents()
{
    postedEvents.playInto (engine);
}
