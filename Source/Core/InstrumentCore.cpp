#include "InstrumentCore.h"

#include "Engine/MidiBytes.h"

#include <algorithm>
#include <limits>

InstrumentCore::InstrumentCore (const ControllerMap& controllersMap)
    : controllers (controllersMap)
{
    midi.ensureSize (midiBufferBytes);
    engine.params = EngineParams::from (playing);
}

void InstrumentCore::prepare (double sampleRate, int maxBlockSize)
{
    const int longestBlock = std::max (1, maxBlockSize);
    engine.prepare (sampleRate, longestBlock);
    silentOutput.setSize (1, longestBlock);
    midi.clear();
}

void InstrumentCore::reset()
{
    engine.reset();
    registeredParameters.reset();
    midi.clear();
}

void InstrumentCore::beginBlock (float* left, float* right, int numFrames, CoreListener* listenerToTell, bool silenced)
{
    outputs[0] = left;
    outputs[1] = right;
    listener = listenerToTell;
    silent = silenced;
    blockLength = std::max (0, numFrames);
    renderedFrames = 0;
    midi.clear();
    editorEvents.playInto (engine);
}

void InstrumentCore::play (const CoreEvent& event)
{
    const int frame = frameOf (event);
    switch (event.kind)
    {
        case CoreEvent::Kind::midi:      playMidi (event, frame); break;
        case CoreEvent::Kind::pad:       playPad (event.pad, frame); break;
        case CoreEvent::Kind::choke:     chokeNote (event.note, frame); break;
        case CoreEvent::Kind::transport: followSong (event.song, frame); break;
        case CoreEvent::Kind::tuning:
        case CoreEvent::Kind::pressure:  expressNote (event, frame); break;
        case CoreEvent::Kind::parameter:
            if (const auto legal = event.parameter < parameterSpecs.size()
                                       ? legalValue (parameterSpecs[event.parameter], event.value) : std::nullopt;
                legal && *legal != playing[event.parameter])
            {
                renderUpTo (frame);
                applyValue (event.parameter, *legal);
            }
            break;
    }
}

void InstrumentCore::endBlock()
{
    renderUpTo (blockLength);
    listener = nullptr;
}

bool InstrumentCore::setValueBetweenBlocks (size_t parameter, double value)
{
    if (parameter >= parameterSpecs.size())
        return false;
    return applyValue (parameter, value);
}

int InstrumentCore::frameOf (const CoreEvent& event) const
{
    return std::clamp (event.frame, renderedFrames, blockLength);
}

// Only whole channel messages are played (see MidiBytes.h). A controller
// that moves a parameter moves it from its own frame; the engine still hears
// every controller, as it answers the wheels, the pedal and the mode messages.
void InstrumentCore::playMidi (const CoreEvent& event, int frame)
{
    const int length = MidiBytes::wholeChannelMessageLength (event.bytes.data(), event.numBytes);
    if (length == 0)
        return;
    if ((event.bytes[0] & 0xf0) == 0xb0)
    {
        respondToController (event.bytes[1], event.bytes[2], frame);
        respondToRegisteredParameter (event.bytes[0] & 0x0f, event.bytes[1], event.bytes[2], frame);
    }
    addMidi (event.bytes.data(), length, frame);
}

// Pitch-bend sensitivity (RPN 0: semitones, then cents) sets the Bend Range
// as a controller would, told to the host; to the nearest whole semitone.
// Under MPE only the manager channel's does: a member channel's is its own,
// which the engine keeps.
void InstrumentCore::respondToRegisteredParameter (int channel, int controller, int value, int frame)
{
    const auto entry = registeredParameters.hear (channel, controller, value);
    const bool mpe = playing[ParameterIndex::mpe] > 0.5f;
    if (! entry || entry->number != 0 || (mpe && channel != 0))
        return;
    if (moveByController (ParameterIndex::bendRange, (double) entry->coarse + (double) entry->fine / 100.0, frame))
        controllers.markMoved (ParameterIndex::bendRange, playing[ParameterIndex::bendRange]);
}

bool InstrumentCore::moveByController (size_t parameter, double value, int frame)
{
    const auto legal = legalValue (parameterSpecs[parameter], value);
    if (! legal || *legal == playing[parameter])
        return false;
    renderUpTo (frame);
    applyValue (parameter, *legal);
    if (listener != nullptr)
        listener->controllerMoved (parameter, *legal, frame);
    return true;
}

void InstrumentCore::expressNote (const CoreEvent& event, int frame)
{
    renderUpTo (frame);
    const int note = event.note >= 0 ? event.note : engine.getCurrentNote();
    if (event.kind == CoreEvent::Kind::tuning)
        engine.tuneKey (note, event.value);
    else
        engine.pressKey (note, (float) event.value);
}

void InstrumentCore::respondToController (int controller, int value, int frame)
{
    const auto move = controllers.respond (controller, value, playing);

    if (const auto learnt = controllers.mapChangeCount(); learnt != learntSeen)
    {
        learntSeen = learnt;
        if (listener != nullptr)
            listener->controllersLearnt();
    }

    if (move)
        moveByController (move->parameter, move->value, frame);
}

// A value outside its range is clamped and a NaN keeps the last good value,
// so nothing a host sends can reach the engine unplayable.
bool InstrumentCore::applyValue (size_t parameter, double value)
{
    const auto legal = legalValue (parameterSpecs[parameter], value);
    if (! legal || *legal == playing[parameter])
        return false;
    playing[parameter] = *legal;
    engine.params = EngineParams::from (playing);
    return true;
}

void InstrumentCore::followSong (const SongTransport& song, int frame)
{
    renderUpTo (frame);
    engine.followSong (song);
}

void InstrumentCore::playPad (int pad, int frame)
{
    if (pad < 0 || pad >= PadRecordings::numPads)
        return;
    renderUpTo (frame);
    engine.hitPad (pad);
}

// The note the voice plays at the frame is known only once the block has
// been played up to it: a note begun earlier in the block may have taken over.
void InstrumentCore::chokeNote (int note, int frame)
{
    renderUpTo (frame);
    if (note >= 0 && note != engine.getCurrentNote())
        return;
    const uint8_t allSoundOff[] { 0xb0, 120, 0 };
    addMidi (allSoundOff, 3, frame);
}

// When the buffer has no room for one more message, or the message lies past
// the longest part that can be rendered at once, the block is played up to
// its frame first, rather than the buffer grown on the audio thread or a
// message lost: a note-off after a flood of controllers still ends its note,
// on its frame.
void InstrumentCore::addMidi (const uint8_t* bytes, int length, int frame)
{
    const auto bytesNeeded = (int) (sizeof (int32_t) + sizeof (uint16_t)) + length;
    const bool intoSilentOutput = outputs[0] == nullptr;
    if (midi.data.size() + bytesNeeded > midiBufferBytes
        || (intoSilentOutput && frame - renderedFrames >= silentOutput.getNumSamples()))
        renderUpTo (frame);
    midi.addEvent (bytes, length, frame - renderedFrames);
}

// Every message gathered lies within the first part rendered, so a stretch
// longer than the silent output takes is rendered in parts.
void InstrumentCore::renderUpTo (int frame)
{
    const int longestPart = outputs[0] != nullptr ? std::numeric_limits<int>::max()
                                                  : std::max (1, silentOutput.getNumSamples());
    do
    {
        renderPart (std::min (frame - renderedFrames, longestPart));
    } while (renderedFrames < frame);
}

void InstrumentCore::renderPart (int numFrames)
{
    if (numFrames > 0 || ! midi.isEmpty())
    {
        if (outputs[0] != nullptr)
        {
            const bool stereo = outputs[1] != nullptr && outputs[1] != outputs[0];
            float* channels[2] = { outputs[0], stereo ? outputs[1] : nullptr };
            juce::AudioBuffer<float> part (channels, stereo ? 2 : 1, renderedFrames, numFrames);
            engine.renderBlock (part, midi);
            if (silent)
                part.clear();
        }
        else if (silentOutput.getNumSamples() > 0)
        {
            juce::AudioBuffer<float> part (silentOutput.getArrayOfWritePointers(), 1, 0, numFrames);
            engine.renderBlock (part, midi);
        }
    }
    renderedFrames += std::max (0, numFrames);
    midi.clear();
}
