/*
 * Checks which events a reader gets from the queue, and in which block, in three situations:
 * blocks taken regularly, a backlog spread over seconds, and a queue filled past its capacity.
 * Each test walks a table of cases, gives every case a fresh queue, pushes the posted events and
 * compares what comes out with the expected text. Events are turned into short strings first, so a
 * failed comparison prints readable lists.
 */
#include "EditorEvents/EditorEventQueue.h"

#include <gtest/gtest.h>

#include <chrono>

#include <string>
#include <vector>

// What the on-screen keyboard posts and what the audio thread then takes from
// the queue at the start of a block, written as "on 60", "off 60", "pad 2".
namespace
{
    using Event = EditorEventQueue::Event;

    // The velocity 102 reappears in the expected strings as "vel 102", so changing it here means
    // changing the tables too.
    Event on (int note)      { return Event::midiMessage (0x90, (uint8_t) note, 102); }
    Event off (int note)     { return Event::midiMessage (0x80, (uint8_t) note, 0); }
    Event allNotesOff()      { return Event::midiMessage (0xb0, 123, 0); }
    Event pad (int pad)     { return Event::padHitOn (pad); }

    // Anything that is neither a pad hit nor a note is labelled by its second byte, which is how
    // all notes off becomes "cc 123". Velocity is written for presses only, so the tables don't
    // check a release's velocity.
    std::string describe (const Event& event)
    {
        if (event.isPadHit())
            return "pad " + std::to_string (event.pad);
        if (event.isNoteOn())
            return "on " + std::to_string (event.note()) + " vel " + std::to_string (event.bytes[2]);
        if (event.isNoteOff())
            return "off " + std::to_string (event.note());
        return "cc " + std::to_string (event.bytes[1]);
    }

    // One call stands for one audio block. An empty result means the queue handed over nothing.
    std::vector<std::string> drain (EditorEventQueue& queue)
    {
        std::vector<std::string> taken;
        queue.drain ([&] (const Event& event) { taken.push_back (describe (event)); });
        return taken;
    }

    using Taken = std::vector<std::string>;
}

TEST (EditorEventQueue, EachBlockKeepsThePlayersOrder)
{
    struct Case
    {
        const char* what;
        std::vector<Event> posted;
        std::vector<Taken> blocks;   // what each block takes, until nothing waits
    };

    // A release may not share a block with its own press, and whatever was posted behind it waits
    // too, so order is kept. With on 60, off 60, on 62, off 62, the first block ends before off
    // 60, the second takes off 60 and on 62, and the third takes off 62.
    const Case cases[] {
        { "a press is played", { on (60) }, { { "on 60 vel 102" } } },
        { "a release is passed on", { off (60) }, { { "off 60" } } },
        { "a tap within one block sounds for a block", { on (60), off (60) }, { { "on 60 vel 102" }, { "off 60" } } },
        { "quick taps all sound, one block each",
          { on (60), off (60), on (62), off (62), on (64), off (64) },
          { { "on 60 vel 102" }, { "off 60", "on 62 vel 102" }, { "off 62", "on 64 vel 102" }, { "off 64" } } },
        { "a drag across keys plays every key on the way",
          { on (60), off (60), on (62), off (62), on (64) },
          { { "on 60 vel 102" }, { "off 60", "on 62 vel 102" }, { "off 62", "on 64 vel 102" } } },
        { "the key left is let go, the key arrived at played",
          { off (60), on (62), off (62) }, { { "off 60", "on 62 vel 102" }, { "off 62" } } },
        { "pads hit together all fire", { pad (0), pad (3), pad (1) }, { { "pad 0", "pad 3", "pad 1" } } },
        { "a pad hit and a held key both count", { pad (2), on (50) }, { { "pad 2", "on 50 vel 102" } } },
        { "pads around a tap keep their places", { pad (1), on (60), pad (2), off (60), pad (3) },
          { { "pad 1", "on 60 vel 102", "pad 2" }, { "off 60", "pad 3" } } },
        { "all notes off after a press waits a block", { on (60), allNotesOff() }, { { "on 60 vel 102" }, { "cc 123" } } },
        { "a press after all notes off is played", { allNotesOff(), on (60) }, { { "cc 123", "on 60 vel 102" } } },
    };

    for (const auto& c : cases)
    {
        EditorEventQueue queue;
        for (const auto& event : c.posted)
            queue.push (event);

        std::vector<Taken> blocks;
        // The size check stops a queue that never empties from hanging the test: with two events
        // posted, the loop gives up after three blocks and the comparison fails.
        for (auto taken = drain (queue); ! taken.empty() && blocks.size() <= c.posted.size(); taken = drain (queue))
            blocks.push_back (taken);

        EXPECT_EQ (blocks, c.blocks) << c.what;
    }
}

// Played while the reader took no block for a second at a time, as when the
// audio has stopped: the next block takes the keyboard's latest state, not a
// burst of its history.
TEST (EditorEventQueue, EventsPiledUpWhileNoAudioRanTakeTheLatestState)
{
    struct Case
    {
        const char* what;
        std::vector<Event> posted;
        Taken taken;
    };

    // Presses of keys no longer held are dropped but their releases still come through, and of
    // several pad hits only the last survives.
    const Case cases[] {
        { "a press let go again is not played", { on (60), off (60) }, { "off 60" } },
        { "a drag across keys plays only the key it ends on",
          { on (60), off (60), on (62), off (62), on (64) }, { "off 60", "off 62", "on 64 vel 102" } },
        { "the key left is let go even when the key arrived at is not played",
          { off (60), on (62), off (62) }, { "off 60", "off 62" } },
        { "pad hits piled up restart only the latest pad", { pad (0), pad (3), pad (1) }, { "pad 1" } },
        { "a pad hit and a held key both count", { pad (2), on (50) }, { "pad 2", "on 50 vel 102" } },
        { "all notes off lets go of the press before it", { on (60), allNotesOff() }, { "cc 123" } },
    };

    for (const auto& c : cases)
    {
        EditorEventQueue queue;
        // The reader takes one empty block before the first event is posted.
        drain (queue);
        // Passing explicit times puts the events a second apart without the test having to sleep.
        auto when = EditorEventQueue::Clock::now();
        for (const auto& event : c.posted)
        {
            queue.push (event, when);
            when += std::chrono::seconds (1);
        }

        EXPECT_EQ (drain (queue), c.taken) << c.what;
        EXPECT_TRUE (drain (queue).empty()) << c.what << ": the block takes everything that waits";

        // Both events carry the same time, so the normal rule applies again: the press comes out
        // alone and its release stays behind for a later block.
        queue.push (on (70), when);
        queue.push (off (70), when);
        EXPECT_EQ (drain (queue), Taken { "on 70 vel 102" }) << c.what << ": in order again once blocks come";
    }
}

TEST (EditorEventQueue, AFullQueueNeverLosesARelease)
{
    // Must stay above the queue's capacity, or the queue never fills and the cases below test
    // nothing special.
    constexpr int moreThanFits = 1000;

    struct Case
    {
        const char* what;
        std::vector<Event> playedEarlier;   // taken by an earlier block
        std::vector<Event> before;          // posted before the queue fills up with pad hits
        std::vector<Event> after;           // posted once it is full
        Taken taken;
    };

    // Once the queue has overflowed, the waiting events are not replayed, which is why no pad
    // appears in any expected list. The block instead gets the difference between the keys
    // sounding and the keys held: 60 sounding and 64 held gives off 60, on 64, while 60 sounding
    // and 60 held again gives nothing.
    const Case cases[] {
        { "the release of a key sounding since an earlier block", { on (60) }, {}, { off (60) }, { "off 60" } },
        { "the release of a key pressed just before the queue filled", {}, { on (60) }, { off (60) }, {} },
        { "a key pressed once the queue is full is played", {}, { on (60) }, { off (60), on (62) }, { "on 62 vel 102" } },
        { "a key let go and pressed again stays held", { on (60) }, {}, { off (60), on (60) }, {} },
        { "the key sounding is let go for the one held now", { on (60) }, {}, { off (60), on (64) }, { "off 60", "on 64 vel 102" } },
    };

    for (const auto& c : cases)
    {
        EditorEventQueue queue;
        for (const auto& event : c.playedEarlier)
            queue.push (event);
        // The result is ignored; this block only makes the earlier presses count as sounding.
        drain (queue);

        for (const auto& event : c.before)
            queue.push (event);
        for (int i = 0; i < moreThanFits; ++i)
            queue.push (pad (i % 4));
        for (const auto& event : c.after)
            queue.push (event);

        EXPECT_EQ (drain (queue), c.taken) << c.what;

        // Key 72 was never pressed, so comparing sounding and held keys would yield nothing for
        // it. Seeing its release come out shows that events are passed on one by one again.
        queue.push (off (72));
        EXPECT_EQ (drain (queue), Taken { "off 72" }) << c.what << ": the queue works as before once emptied";
    }
}
