#include "ClapInstrument.h"

ClapInstrument::ClapInstrument (ParameterHandOver& handOver, EditorEventQueue& keyQueue, CrumbotronEngine& sound,
                                std::function<void()> flush)
    : parameters (handOver), keys (keyQueue), engine (sound), askHostToFlush (std::move (flush))
{
}

void ClapInstrument::playKey (int note, uint8_t velocity)
{
    keys.postMidi (juce::MidiMessage::noteOn (1, note & 0x7f, velocity));
}

void ClapInstrument::releaseKey (int note)
{
    keys.postMidi (juce::MidiMessage::noteOff (1, note & 0x7f, (juce::uint8) 0));
}

void ClapInstrument::hitPad (int slot)
{
    keys.postPad (slot);
}

void ClapInstrument::touchReleaseSlider()
{
    engine.touchReleaseSlider();
}

Instrument::Voice ClapInstrument::voice() const
{
    return { engine.getCurrentNote(), engine.voiceActive.load (std::memory_order_relaxed) };
}

float ClapInstrument::value (size_t parameter) const
{
    return parameters.value (parameter);
}

void ClapInstrument::beginGesture (size_t parameter)
{
    parameters.beginGesture (parameter);
    askHostToFlush();
}

void ClapInstrument::setValue (size_t parameter, float plainValue)
{
    if (const auto legal = legalValue (parameterSpecs[parameter], (double) plainValue))
        parameters.setByPlayer (parameter, *legal);
    askHostToFlush();
}

void ClapInstrument::endGesture (size_t parameter)
{
    parameters.endGesture (parameter);
    askHostToFlush();
}
