#include "EditorEvents/SingleProducerFifo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <iterator>
#include <thread>

// A ring of four, so a few pushes already run past its end and the items
// ready at once lie across it.
TEST (SingleProducerFifo, KeepsOrderAcrossTheEndOfTheRingAndRefusesWhenFull)
{
    SingleProducerFifo<int, 4> fifo;
    std::deque<int> expected;
    int next = 0;

    EXPECT_EQ (fifo.numReady(), 0);

    // Pushes and pops in uneven steps, so the front visits every place in the ring.
    const int pushes[] { 3, 2, 4, 1, 4, 3, 2 };
    const int pops[]   { 2, 1, 4, 0, 3, 4, 2 };
    for (size_t step = 0; step < std::size (pushes); ++step)
    {
        for (int i = 0; i < pushes[step]; ++i)
        {
            const bool fits = expected.size() < 4;
            EXPECT_EQ (fifo.push (next), fits) << "step " << step;
            if (fits)
                expected.push_back (next);
            ++next;
        }

        ASSERT_EQ (fifo.numReady(), (int) expected.size()) << "step " << step;
        for (int position = 0; position < fifo.numReady(); ++position)
            EXPECT_EQ (fifo.peek (position), expected[(size_t) position]) << "step " << step;

        const int count = std::min (pops[step], fifo.numReady());
        fifo.pop (count);
        expected.erase (expected.begin(), expected.begin() + count);
        EXPECT_EQ (fifo.numReady(), (int) expected.size()) << "step " << step;
    }
}

// A writer and a reader on two threads: every item arrives once, in order.
// Under the ThreadSanitizer build this also shows a missing fence.
TEST (SingleProducerFifo, HandsEveryItemAcrossThreadsInOrder)
{
    constexpr int numItems = 100000;
    SingleProducerFifo<int, 8> fifo;

    std::thread writer ([&fifo]
    {
        for (int item = 0; item < numItems; )
            if (fifo.push (item))
                ++item;
            else
                std::this_thread::yield();
    });

    int expected = 0;
    int outOfOrder = 0;
    while (expected < numItems)
    {
        const int ready = fifo.numReady();
        if (ready == 0)
        {
            std::this_thread::yield();
            continue;
        }
        for (int position = 0; position < ready; ++position)
            outOfOrder += fifo.peek (position) != expected++ ? 1 : 0;
        fifo.pop (ready);
    }

    writer.join();
    EXPECT_EQ (outOfOrder, 0);
    EXPECT_EQ (fifo.numReady(), 0);
}
