/*
 * Passes keyboard events through a ring, with the held key and two flags travelling beside it as
 * atomics. The writer updates the held key and checks for a stalled reader before it adds an
 * event, so a reader that finds the event also sees both. The reader copies its batch into
 * `taken`, in order or, once a flag is up, cut down to the latest state. Both routes go through
 * deliver, which keeps `soundingKey` in step with what was handed out.
 */
#include "EditorEventQueue.h"

void EditorEventQueue::push (const Event& event, Clock::time_point now)
{
    followHeldKey (event);
    noticeWhetherAudioRuns (now);

    if (! fifo.push (event))
        overflowed.store (true, std::memory_order_release);
}

void EditorEventQueue::postMidi (const juce::MidiMessage& message)
{
    if (const auto event = Event::wholeMidiMessage (message.getRawData(), message.getRawDataSize()))
        push (*event);
}

void EditorEventQueue::postPad (int pad)
{
    push (Event::padHitOn (pad));
}

EditorEventQueue::Block EditorEventQueue::takeBlock()
{
    numTaken = 0;
    // Only the reader writes this counter, so a load and a store do without an atomic increment.
    blocksTaken.store (blocksTaken.load (std::memory_order_relaxed) + 1, std::memory_order_relaxed);

    // Nearly every block finds nothing posted: plain loads and a store, and
    // none of the read-modify-writes and fences that taking a batch costs.
    if (fifo.numReady() == 0 && ! overflowed.load (std::memory_order_relaxed))
        return {};

    // Cleared before the ring is read: a loss that comes later raises the flag again for the next
    // block.
    const bool somethingWasLost = overflowed.exchange (false, std::memory_order_acquire);
    const bool pileUp = audioPaused.exchange (false, std::memory_order_acquire);

    if (somethingWasLost || pileUp)
        takeLatestState (somethingWasLost);
    else
        takeInOrder();

    return { taken.data(), taken.data() + numTaken };
}

// Everything up to the release of a key pressed in this same batch, which
// waits for the next block so the tap is heard.
void EditorEventQueue::takeInOrder()
{
    const int numReady = fifo.numReady();

    int count = 0;
    // Press 60, release 60, press 62: the first block takes one event, and the next starts again
    // at -1 and takes the other two.
    int pressedNow = -1;
    for (; count < numReady; ++count)
    {
        const auto& event = fifo.peek (count);
        if (pressedNow >= 0 && event.releases (pressedNow))
            break;
        if (event.isNoteOn())
            pressedNow = event.note();
        deliver (event);
    }

    fifo.pop (count);
}

void EditorEventQueue::takeLatestState (bool somethingWasLost)
{
    const int numReady = fifo.numReady();
    // After a loss both positions stay -1, so no queued press or pad hit passes; releases still
    // do.
    const auto survivors = somethingWasLost ? Survivors {} : survivorsOf (numReady);

    for (int position = 0; position < numReady; ++position)
    {
        const auto& event = fifo.peek (position);
        const bool superseded = (event.isNoteOn() && position != survivors.press)
                             || (event.isPadHit() && position != survivors.padHit);
        if (! superseded)
            deliver (event);
    }

    fifo.pop (numReady);

    if (somethingWasLost)
        matchHeldKey();
}

EditorEventQueue::Survivors EditorEventQueue::survivorsOf (int numReady) const
{
    // Press 60, pad 1, release 60, pad 2 gives press -1 and padHit 3, so only the release and pad
    // 2 are delivered.
    Survivors survivors;
    int heldNote = -1;

    for (int position = 0; position < numReady; ++position)
    {
        const auto& event = fifo.peek (position);

        if (event.isNoteOn())
        {
            survivors.press = position;
            heldNote = event.note();
        }
        else if (survivors.press >= 0 && event.releases (heldNote))
        {
            survivors.press = -1;
        }
        else if (event.isPadHit())
        {
            survivors.padHit = position;
        }
    }

    return survivors;
}

void EditorEventQueue::deliver (const Event& event)
{
    if (event.isNoteOn())
        soundingKey = event.note();
    else if (event.releases (soundingKey))
        soundingKey = -1;

    // Copied out because pop hands the ring's places back to the writer before the block is
    // played.
    taken[(size_t) numTaken++] = event;
}

void EditorEventQueue::matchHeldKey()
{
    const auto held = heldKey.load (std::memory_order_acquire);
    const int heldNote = held == noKey ? -1 : (int) ((held >> 8) & 0x7f);

    // The release goes first: with 60 sounding and 64 held, 60 ends and then 64 starts.
    if (soundingKey >= 0 && soundingKey != heldNote)
        deliver (Event::midiMessage ((uint8_t) (0x80 | ((held >> 16) & 0x0f)), (uint8_t) soundingKey, 0));

    if (heldNote >= 0 && heldNote != soundingKey)
        deliver (Event::midiMessage ((uint8_t) (held >> 16), (uint8_t) heldNote, (uint8_t) (held & 0x7f)));
}

// Remembers the key the keyboard holds after this event, whether or not the event fits.
void EditorEventQueue::followHeldKey (const Event& event)
{
    // One word keeps status, note and velocity together for the reader: 0x90 60 100 becomes
    // 0x01903c64.
    if (event.isNoteOn())
        heldKey.store ((1u << 24) | ((uint32_t) event.bytes[0] << 16) | ((uint32_t) event.note() << 8) | event.bytes[2],
                       std::memory_order_release);
    else if (event.releases (heldNoteOnWriterSide()))
        heldKey.store (noKey, std::memory_order_release);
}

// A gap between blocks longer than any host's block (8192 samples at
// 22.05 kHz is 0.37 s) means the audio has stopped.
void EditorEventQueue::noticeWhetherAudioRuns (Clock::time_point now)
{
    const auto blocks = blocksTaken.load (std::memory_order_relaxed);
    // Time is measured between pushes: if the count has not moved since a push 600 ms ago, the
    // audio counts as paused.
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

int EditorEventQueue::heldNoteOnWriterSide() const
{
    const auto held = heldKey.load (std::memory_order_relaxed);
    return held == noKey ? -1 : (int) ((held >> 8) & 0x7f);
}
