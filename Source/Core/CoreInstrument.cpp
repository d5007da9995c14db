/*
 * Passes the editor's requests on to the core. Keys and pads are queued and sound when the next
 * block begins, while controller edits change the responder's map at once and the resulting map
 * goes to controllersChanged. A new comparison is stored in the session state before
 * sessionChanged is called.
 */
#include "CoreInstrument.h"

CoreInstrument::CoreInstrument (InstrumentCore& coreToPlay, SoundState& state)
    : core (coreToPlay), sessionState (state)
{
}

void CoreInstrument::keepComparison (const Comparison& comparison)
{
    sessionState.keepComparison (comparison);
    sessionChanged();
}

void CoreInstrument::cancelControllerLearning()
{
    core.controllers.cancelLearning();
}

void CoreInstrument::playKey (int note, uint8_t velocity)
{
    // The note wraps into 0 to 127 (128 becomes 0), as in releaseKey, so a key's note-off matches
    // its note-on.
    core.editorEvents.postMidi (juce::MidiMessage::noteOn (1, note & 0x7f, velocity));
}

void CoreInstrument::releaseKey (int note)
{
    core.editorEvents.postMidi (juce::MidiMessage::noteOff (1, note & 0x7f, (juce::uint8) 0));
}

void CoreInstrument::hitPad (int pad)
{
    core.editorEvents.postPad (pad);
}

void CoreInstrument::touchReleaseSlider()
{
    core.engine.touchReleaseSlider();
}

Instrument::Voice CoreInstrument::voice() const
{
    return { core.engine.getCurrentNote(), core.engine.voiceActive.load (std::memory_order_relaxed) };
}

int CoreInstrument::controllerOf (size_t parameter) const
{
    return core.controllers.map().controllerOf (parameter);
}

void CoreInstrument::learnController (size_t parameter)
{
    core.controllers.armLearning (parameter);
}

bool CoreInstrument::isLearningController (size_t parameter) const
{
    // An empty optional equals no index, so this is false while nothing learns.
    return core.controllers.parameterLearning() == parameter;
}

void CoreInstrument::forgetController (size_t parameter)
{
    controllersChanged (core.controllers.forget (parameter));
}

void CoreInstrument::restoreDefaultController (size_t parameter)
{
    controllersChanged (core.controllers.restoreDefault (parameter));
}
