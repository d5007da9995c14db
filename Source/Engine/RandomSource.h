#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>

// The engine's single generator: every hiss sample, noise-oscillator value, drift
// target, bit flip and chaos decision is drawn from it, so one seed reproduces a
// whole performance exactly.
//
// It is the standard 32-bit Mersenne Twister read through the standard uniform
// float distributions, to the bit, written out for speed: two draws a sample
// are a large part of the chain. The state is kept in 32-bit words (the
// library keeps 64-bit ones), so refilling it vectorises, and a draw is scaled
// by 2^-32 with one conversion instead of the library's general path.
class RandomSource
{
public:
    RandomSource() { seed (freshSeed()); }

    void seed (uint32_t newSeed)
    {
        words[0] = newSeed;
        for (uint32_t i = 1; i < stateSize; ++i)
            words[i] = 1812433253u * (words[i - 1] ^ (words[i - 1] >> 30)) + i;
        next = stateSize;
    }

    float bipolar() { return unit() * 2.0f + -1.0f; }

    float unit()
    {
        constexpr float belowOne = 0.99999994f;   // the largest float under 1
        const float scaled = (float) draw() * 2.3283064365386963e-10f;   // 2^-32
        return scaled < 1.0f ? scaled : belowOne;
    }

private:
    static constexpr uint32_t stateSize = 624, shift = 397;

    // A seed no other generator in the process started from, and unlikely to
    // be one another process started from: the count of generators made so
    // far, offset by the time and by where this library was loaded, spread
    // over the word by SplitMix64's mix. Not std::random_device: starting one
    // costs more than all the rest of an instance (in a virtual machine each
    // processor query it makes traps to the hypervisor), and a hiss needs no
    // secret seed, only one of its own.
    static uint32_t freshSeed()
    {
        static std::atomic<uint64_t> seedsGiven { 0 };
        const auto now = (uint64_t) std::chrono::steady_clock::now().time_since_epoch().count();
        const auto here = (uint64_t) reinterpret_cast<uintptr_t> (&seedsGiven);

        uint64_t z = (now ^ here) + 0x9e3779b97f4a7c15ull * (seedsGiven.fetch_add (1, std::memory_order_relaxed) + 1);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return (uint32_t) (z ^ (z >> 31));
    }

    uint32_t draw()
    {
        if (next >= stateSize)
            refill();

        uint32_t y = words[next++];
        y ^= y >> 11;
        y ^= (y << 7) & 0x9d2c5680u;
        y ^= (y << 15) & 0xefc60000u;
        return y ^ (y >> 18);
    }

    static uint32_t twist (uint32_t current, uint32_t following, uint32_t distant)
    {
        const uint32_t y = (current & 0x80000000u) | (following & 0x7fffffffu);
        return distant ^ (y >> 1) ^ ((following & 1u) * 0x9908b0dfu);
    }

    void refill()
    {
        uint32_t i = 0;
        for (; i < stateSize - shift; ++i)
            words[i] = twist (words[i], words[i + 1], words[i + shift]);
        for (; i < stateSize - 1; ++i)
            words[i] = twist (words[i], words[i + 1], words[i + shift - stateSize]);
        words[stateSize - 1] = twist (words[stateSize - 1], words[0], words[shift - 1]);
        next = 0;
    }

    std::array<uint32_t, stateSize> words {};
    uint32_t next = stateSize;
};
