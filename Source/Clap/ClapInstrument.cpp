/*
 * Turns what the player does in the editor into messages for the audio thread. Keys and pads are
 * queued, values and gestures go through the hand-over followed by a request to flush, and
 * controller changes go straight to the responder. It owns none of these objects, so they have to
 * outlive it.
 */
#include "ClapInstrument.h"

ClapInstrument::ClapInstrument (ParameterHandOver& handOver, EditorEventQueue& keyQueue, CrumbotronEngine& sound,
                                ControllerResponder& responder, std::function<void()> flush,
                                std::function<void()> changed)
    : parameters (handOver), keys (keyQueue), engine (sound), controllers (responder),
      askHostToFlush (std::move (flush)), mapChanged (std::move (changed))
{
}

void ClapInstrument::playKey (int note, uint8_t velocity)
{
    // The mask keeps the note in MIDI's seven bits, so 128 would become 0.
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
    // A value with no legal form is dropped, leaving the parameter as it was.
    if (const auto legal = legalValue (parameterSpecs[parameter], (double) plainValue))
        parameters.setByPlayer (parameter, *legal);
    askHostToFlush();
}

void ClapInstrument::endGesture (size_t parameter)
{
    parameters.endGesture (parameter);
    askHostToFlush();
}

int ClapInstrument::controllerOf (size_t parameter) const
{
    return controllers.map().controllerOf (parameter);
}

void ClapInstrument::learnController (size_t parameter)
{
    // Arming changes no map yet, so mapChanged is not called; forgetting and restoring do call it.
    controllers.armLearning (parameter);
}

bool ClapInstrument::isLearningController (size_t parameter) const
{
    return controllers.parameterLearning() == parameter;
}

void ClapInstrument::forgetController (size_t parameter)
{
    controllers.forget (parameter);
    mapChanged();
}

void ClapInstrument::restoreDefaultController (size_t parameter)
{
    controllers.restoreDefault (parameter);
    mapChanged();
}
