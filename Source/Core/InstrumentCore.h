#pragma once

#include "CoreEvent.h"

#include "Controllers/ControllerResponder.h"
#include "EditorEvents/EditorEventQueue.h"
#include "Engine/CrumbotronEngine.h"
#include "Parameters/ParameterValues.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

// What the instrument tells the shell that plays it, from inside a block on
// the audio thread. A shell passes on what its host can hear of and leaves
// the rest.
class CoreListener
{
public:
    virtual ~CoreListener() = default;

    // A MIDI controller moved a parameter: the sound has the value from this
    // frame on. For the host it is one gesture (begin, value, end).
    virtual void controllerMoved (size_t parameter, float value, int frame) = 0;

    // A learn changed the controllers' map, for the message thread to keep.
    virtual void controllersLearnt() {}
};

// The instrument below every format's shell: the engine, the values it plays
// (each kept legal), the MIDI controllers that move them, the queue of the
// editor's keys and pads, and the playing of a block with every event on its
// own frame. A shell connects its outputs, hands over its events in time
// order and passes on what it is told; nothing here knows a format.
//
// Threads: `prepare`, `reset` and `setValueBetweenBlocks` come from the
// thread that renders, or from another while no block renders; a block
// (`beginBlock`, `play`, `endBlock`) from the audio thread, which allocates
// nothing and waits for nothing, however many events the block brings. The
// editor's queue and the responder's learning are the message thread's.
class InstrumentCore
{
public:
    explicit InstrumentCore (const ControllerMap& controllersMap = ControllerMap::defaults());

    void prepare (double sampleRate, int maxBlockSize);

    // Lets go of everything: notes, pedal, wheels, recordings; the values stay.
    void reset();

    // A block of `numFrames` into the outputs given. Either may be null: with
    // no left output nothing is heard, but every event is still played, so a
    // note-off is never lost. A host may give both channels the same buffer.
    // `silent` plays the block and clears what it rendered (bypass), so a
    // note let go meanwhile does not come back. Editor events play at its start.
    void beginBlock (float* left, float* right, int numFrames, CoreListener* listener = nullptr, bool silent = false);

    // Events in time order; a frame out of order or past the block's end is
    // taken as the nearest frame that can still be played.
    void play (const CoreEvent& event);

    // Renders what is left of the block.
    void endBlock();

    // A host's value while no block renders (a flush between blocks): it
    // takes effect at the start of the next. Returns whether it changed anything.
    bool setValueBetweenBlocks (size_t parameter, double value);

    // The values the engine plays, as the audio thread last left them.
    const ParameterValues& values() const { return playing; }

    CrumbotronEngine engine;
    ControllerResponder controllers;
    EditorEventQueue editorEvents;

private:
    void playMidi (const CoreEvent& event, int frame);
    void respondToController (int controller, int value, int frame);
    void respondToRegisteredParameter (int channel, int controller, int value, int frame);
    bool moveByController (size_t parameter, double value, int frame);
    void expressNote (const CoreEvent& event, int frame);
    bool applyValue (size_t parameter, double value);
    void playPad (int pad, int frame);
    void followSong (const SongTransport& song, int frame);
    void chokeNote (int note, int frame);
    void addMidi (const uint8_t* bytes, int length, int frame);
    void renderUpTo (int frame);
    void renderPart (int numFrames);
    int frameOf (const CoreEvent& event) const;

    // Reserved when an instance is made: room for 900 short messages. A block
    // that brings more is played in parts, each as long as its messages fill this.
    static constexpr int midiBufferBytes = 8192;

    ParameterValues playing = defaultParameterValues();
    RegisteredParameters registeredParameters;   // RPN 0 moves the Bend Range
    juce::MidiBuffer midi;   // the messages of the part of the block not yet rendered, placed from its start
    juce::AudioBuffer<float> silentOutput;   // where a block without outputs renders, in parts at most this long
    float* outputs[2] {};
    CoreListener* listener = nullptr;
    bool silent = false;
    int blockLength = 0;
    int renderedFrames = 0;
    uint32_t learntSeen = 0;
};
