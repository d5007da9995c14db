#pragma once

#include "EditorEvent.h"
#include "SingleProducerFifo.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>

// Notes and pad hits from the on-screen keyboard, handed from the message
// thread to the audio thread without either one ever waiting for the other.
// One writer, one reader.
//
// Every press, release and pad hit reaches the reader in the order the
// player made them, taken at the start of a block. A key pressed and let go
// again within one block sounds for that block: the release waits for the
// next. Pads hit together all fire, and their recordings mix.
//
// Only when events piled up while no audio ran (the reader took no block for
// longer than any block lasts) does the latest state of the keyboard replace
// their history, so they do not burst out at once when the audio resumes: a
// press let go again is not played, and of several pad hits only the latest
// restarts its recording.
//
// A full queue never loses a release: the writer keeps the key it holds now,
// and once anything has failed to fit, the reader skips the presses and pad
// hits that did reach the queue (old news by then) and brings the voice in
// line with the key held now instead.
class EditorEventQueue
{
public:
    using Event = EditorEvent;
    using Clock = std::chrono::steady_clock;

    // Message thread; `now` is when the player did it.
    void push (const Event& event, Clock::time_point now = Clock::now());

    // Message thread: a key's message, if it is a whole channel message, and a pad hit.
    void postMidi (const juce::MidiMessage& message);
    void postPad (int pad);

    // Audio thread, once a block: plays what waits into the engine.
    template <typename Engine>
    void playInto (Engine& engine)
    {
        drain ([&engine] (const Event& event)
        {
            if (event.isPadHit())
                engine.hitPad (event.pad);
            else
                engine.handleMidi (juce::MidiMessage (event.bytes.data(), event.numBytes));
        });
    }

    // Audio thread, once a block: hands what waits to `handle`, in the order it was posted.
    template <typename Handler>
    void drain (Handler&& handle)
    {
        const auto block = takeBlock();
        for (const auto* event = block.first; event != block.last; ++event)
            handle (*event);
    }

private:
    static constexpr uint32_t capacity = 256;
    static constexpr uint32_t noKey = 0;
    static constexpr Clock::duration longestPauseBetweenBlocks = std::chrono::milliseconds (500);

    struct Block
    {
        const Event* first = nullptr;
        const Event* last = nullptr;
    };

    // Positions within one batch of the press and the pad hit that still count.
    struct Survivors
    {
        int press = -1;
        int padHit = -1;
    };

    Block takeBlock();
    void takeInOrder();
    void takeLatestState (bool somethingWasLost);
    Survivors survivorsOf (int numReady) const;
    void deliver (const Event& event);
    void matchHeldKey();
    void followHeldKey (const Event& event);
    void noticeWhetherAudioRuns (Clock::time_point now);
    int heldNoteOnWriterSide() const;

    SingleProducerFifo<Event, capacity> fifo;

    // Written by the message thread: 0, or 1 << 24 | status << 16 | note << 8 | velocity.
    std::atomic<uint32_t> heldKey { noKey };
    std::atomic<bool> overflowed { false };
    std::atomic<bool> audioPaused { false };

    // Counted by the reader, watched by the writer: whether blocks still come.
    std::atomic<uint32_t> blocksTaken { 0 };
    uint32_t blocksSeen = ~0u;
    Clock::time_point blocksLastMovedAt;

    // Audio thread only: the note the queue's own events last started and have not let go.
    int soundingKey = -1;

    // Audio thread only: what the current block takes; bringing the voice in
    // line with the key held adds at most a release and a press to a full queue.
    std::array<Event, capacity + 2> taken;
    int numTaken = 0;
};
