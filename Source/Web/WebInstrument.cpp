#include "WebInstrument.h"

#include "Recordings/EmbeddedRecordings.h"

WebInstrument::WebInstrument (uint32_t seed)
    : values (defaultParameterValues())
{
    engine.setSeed (seed);
    const auto& recordings = embeddedRecordings();
    for (size_t slot = 0; slot < recordings.size(); ++slot)
        engine.loadRecording ((int) slot, recordings[slot].data, recordings[slot].size);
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

void WebInstrument::addMidi (const juce::MidiMessage& message, int samplePosition)
{
    midi.addEvent (message, samplePosition);
}

void WebInstrument::postMidi (const juce::MidiMessage& message)
{
    if (const auto event = EditorEventQueue::Event::wholeMidiMessage (message.getRawData(), message.getRawDataSize()))
        postedEvents.push (*event);
}

void WebInstrument::postPad (int slot)
{
    postedEvents.push (EditorEventQueue::Event::sampleTriggerFor (slot));
}

juce::AudioBuffer<float>& WebInstrument::renderBlock (int numSamples)
{
    buffer.setSize (buffer.getNumChannels(), numSamples, false, false, true);
    engine.params = EngineParams::from (values);
    playPostedEvents();
    engine.renderBlock (buffer, midi);
    midi.clear();
    return buffer;
}

void WebInstrument::playPostedEvents()
{
    postedEvents.drain ([this] (const EditorEventQueue::Event& event)
    {
        if (event.kind == EditorEventQueue::Event::Kind::sampleTrigger)
            engine.triggerSample (event.slot);
        else
            engine.handleMidi (juce::MidiMessage (event.bytes.data(), event.numBytes));
    });
}
