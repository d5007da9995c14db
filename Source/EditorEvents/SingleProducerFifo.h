#pragma once

#include <array>
#include <atomic>
#include <cstdint>

// A ring of items handed from one writer thread to one reader thread, with no
// lock and no allocation: neither thread ever waits for the other. The writer
// adds at the back; the reader looks at what is ready, front to back, and then
// removes as many from the front as it is done with.
template <typename Item, uint32_t capacity>
class SingleProducerFifo
{
    // The counters run on past 2^32 and wrap; only a power of two divides that
    // evenly, so an index taken modulo the capacity stays in order across it.
    static_assert (capacity > 0 && (capacity & (capacity - 1)) == 0, "the capacity must be a power of two");

public:
    // Writer: false, and nothing written, when the ring is full.
    bool push (const Item& item)
    {
        const auto written = writeCount.load (std::memory_order_relaxed);
        if (written - readCount.load (std::memory_order_acquire) == capacity)
            return false;

        items[written % capacity] = item;
        writeCount.store (written + 1, std::memory_order_release);
        return true;
    }

    // Reader: how many items wait.
    int numReady() const
    {
        return (int) (writeCount.load (std::memory_order_acquire) - readCount.load (std::memory_order_relaxed));
    }

    // Reader: the item `position` places from the front, for a position below numReady().
    const Item& peek (int position) const
    {
        return items[(readCount.load (std::memory_order_relaxed) + (uint32_t) position) % capacity];
    }

    // Reader: removes the first `count` items, no more than numReady(); their
    // places are then the writer's again.
    void pop (int count)
    {
        readCount.store (readCount.load (std::memory_order_relaxed) + (uint32_t) count, std::memory_order_release);
    }

private:
    std::array<Item, capacity> items {};
    std::atomic<uint32_t> writeCount { 0 };
    std::atomic<uint32_t> readCount { 0 };
};
