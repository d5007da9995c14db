#pragma once

#include "Engine/MidiBytes.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>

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
    struct Event
    {
        enum class Kind : uint8_t { midi, sampleTrigger };

        Kind kind = Kind::midi;
        uint8_t numBytes = 0;
        std::array<uint8_t, 3> bytes {};
        int slot = 0;

        static Event midiMessage (uint8_t status, uint8_t data1, uint8_t data2)
        {
            Event event;
            event.numBytes = 3;
            event.bytes = { status, data1, data2 };
            return event;
        }

        // Only a whole channel message becomes an event; anything else
        // (short, running status, SysEx, real-time) is no event at all.
        static std::optional<Event> wholeMidiMessage (const uint8_t* data, int numBytes)
        {
            const int length = MidiBytes::wholeChannelMessageLength (data, numBytes);
            if (length == 0)
                return std::nullopt;

            Event event;
            event.numBytes = (uint8_t) length;
            std::copy_n (data, length, event.bytes.begin());
            return event;
        }

        static Event sampleTriggerFor (int slotToStart)
        {
            Event event;
            event.kind = Kind::sampleTrigger;
            event.slot = slotToStart;
            return event;
        }

        bool isNoteOn() const   { return isMidiWithStatus (0x90) && bytes[2] > 0; }
        bool isNoteOff() const  { return isMidiWithStatus (0x80) || (isMidiWithStatus (0x90) && bytes[2] == 0); }
        bool isSampleTrigger() const { return kind == Kind::sampleTrigger; }
        int note() const        { return bytes[1]; }

        bool silencesEverything() const
        {
            return isMidiWithStatus (0xb0) && (bytes[1] == 123 || bytes[1] == 120);
        }

        bool releases (int heldNote) const
        {
            return silencesEverything() || (isNoteOff() && note() == heldNote);
        }

    private:
        bool isMidiWithStatus (uint8_t status) const
        {
            return kind == Kind::midi && numBytes == 3 && (bytes[0] & 0xf0) == status;
        }
    };

    using Clock = std::chrono::steady_clock;

    // Message thread; `now` is when the player did it.
    void push (const Event& event, Clock::time_point now = Clock::now())
    {
        followHeldKey (event);
        noticeWhetherAudioRuns (now);

        const auto scope = fifo.write (1);

        if (scope.blockSize1 + scope.blockSize2 == 0)
        {
            overflowed.store (true, std::memory_order_release);
            return;
        }

        events[(size_t) (scope.blockSize1 > 0 ? scope.startIndex1 : scope.startIndex2)] = event;
    }

    // Message thread: a key's message, if it is a whole channel message, and a pad hit.
    void postMidi (const juce::MidiMessage& message)
    {
        if (const auto event = Event::wholeMidiMessage (message.getRawData(), message.getRawDataSize()))
            push (*event);
    }

    void postPad (int slot) { push (Event::sampleTriggerFor (slot)); }

    // Audio thread, once a block: plays what waits into the engine.
    template <typename Engine>
    void playInto (Engine& engine)
    {
        drain ([&engine] (const Event& event)
        {
            if (event.isSampleTrigger())
                engine.triggerSample (event.slot);
            else
                engine.handleMidi (juce::MidiMessage (event.bytes.data(), event.numBytes));
        });
    }

    // Audio thread, once a block: hands what waits to `handle`, in the order it was posted.
    template <typename Handler>
    void drain (Handler&& handle)
    {
        blocksTaken.store (blocksTaken.load (std::memory_order_relaxed) + 1, std::memory_order_relaxed);

        // Nearly every block finds nothing posted: plain loads and a store, and
        // none of the read-modify-writes and fences that taking a batch costs.
        if (fifo.getNumReady() == 0 && ! overflowed.load (std::memory_order_relaxed))
            return;

        const bool somethingWasLost = overflowed.exchange (false, std::memory_order_acquire);
        const bool pileUp = audioPaused.exchange (false, std::memory_order_acquire);

        if (somethingWasLost || pileUp)
            takeLatestState (handle, somethingWasLost);
        else
            takeInOrder (handle);
    }

private:
    static constexpr int capacity = 256;
    static constexpr uint32_t noKey = 0;
    static constexpr Clock::duration longestPauseBetweenBlocks = std::chrono::milliseconds (500);

    // Positions within one batch of the press and the pad hit that still count.
    struct Survivors
    {
        int press = -1;
        int padHit = -1;
    };

    // Everything up to the release of a key pressed in this same batch, which
    // waits for the next block so the tap is heard.
    template <typename Handler>
    void takeInOrder (Handler& handle)
    {
        int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
        fifo.prepareToRead (fifo.getNumReady(), start1, size1, start2, size2);

        int taken = 0;
        int pressedNow = -1;
        for (int i = 0; i < size1 + size2; ++i, ++taken)
        {
            const auto& event = events[(size_t) (i < size1 ? start1 + i : start2 + i - size1)];
            if (pressedNow >= 0 && event.releases (pressedNow))
                break;
            if (event.isNoteOn())
                pressedNow = event.note();
            deliver (event, handle);
        }

        fifo.finishedRead (taken);
    }

    template <typename Handler>
    void takeLatestState (Handler& handle, bool somethingWasLost)
    {
        {
            const auto scope = fifo.read (fifo.getNumReady());
            const auto survivors = somethingWasLost ? Survivors {} : survivorsOf (scope);

            int position = 0;
            scope.forEach ([&] (int index)
            {
                const auto& event = events[(size_t) index];
                const bool superseded = (event.isNoteOn() && position != survivors.press)
                                     || (event.isSampleTrigger() && position != survivors.padHit);
                ++position;

                if (! superseded)
                    deliver (event, handle);
            });
        }

        if (somethingWasLost)
            matchHeldKey (handle);
    }

    template <typename Scope>
    Survivors survivorsOf (const Scope& scope) const
    {
        Survivors survivors;
        int heldNote = -1;
        int position = 0;

        scope.forEach ([&] (int index)
        {
            const auto& event = events[(size_t) index];

            if (event.isNoteOn())
            {
                survivors.press = position;
                heldNote = event.note();
            }
            else if (survivors.press >= 0 && event.releases (heldNote))
            {
                survivors.press = -1;
            }
            else if (event.isSampleTrigger())
            {
                survivors.padHit = position;
            }

            ++position;
        });

        return survivors;
    }

    template <typename Handler>
    void deliver (const Event& event, Handler& handle)
    {
        if (event.isNoteOn())
            soundingKey = event.note();
        else if (event.releases (soundingKey))
            soundingKey = -1;

        handle (event);
    }

    template <typename Handler>
    void matchHeldKey (Handler& handle)
    {
        const auto held = heldKey.load (std::memory_order_acquire);
        const int heldNote = held == noKey ? -1 : (int) ((held >> 8) & 0x7f);

        if (soundingKey >= 0 && soundingKey != heldNote)
            deliver (Event::midiMessage ((uint8_t) (0x80 | ((held >> 16) & 0x0f)), (uint8_t) soundingKey, 0), handle);

        if (heldNote >= 0 && heldNote != soundingKey)
            deliver (Event::midiMessage ((uint8_t) (held >> 16), (uint8_t) heldNote, (uint8_t) (held & 0x7f)), handle);
    }

    // Remembers the key the keyboard holds after this event, whether or not the event fits.
    void followHeldKey (const Event& event)
    {
        if (event.isNoteOn())
            heldKey.store ((1u << 24) | ((uint32_t) event.bytes[0] << 16) | ((uint32_t) event.note() << 8) | event.bytes[2],
                           std::memory_order_release);
        else if (event.releases (heldNoteOnWriterSide()))
            heldKey.store (noKey, std::memory_order_release);
    }

    // A gap between blocks longer than any host's block (8192 samples at
    // 22.05 kHz is 0.37 s) means the audio has stopped.
    void noticeWhetherAudioRuns (Clock::time_point now)
    {
        const auto blocks = blocksTaken.load (std::memory_order_relaxed);
        if (blocks != blocksSeen)
        {
            blocksSeen = blocks;
            blocksLastMovedAt = now;
        }
        else if (now - blocksLastMovedAt > longestPauseBetweenBlocks)
        {
            audioPaused.store (true, std::memory_order_release);
        }
    }

    int heldNoteOnWriterSide() const
    {
        const auto held = heldKey.load (std::memory_order_relaxed);
        return held == noKey ? -1 : (int) ((held >> 8) & 0x7f);
    }

    juce::AbstractFifo fifo { capacity };
    std::array<Event, capacity> events;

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
};
