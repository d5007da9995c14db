#pragma once

#include <cstdint>
#include <random>

// The engine's single generator: every hiss sample, noise-oscillator value, drift
// target, bit flip and chaos decision is drawn from it, so one seed reproduces a
// whole performance exactly.
//
// The draws are the standard library's uniform float distributions to the bit
// (a 32-bit output scaled by 2^-32, kept below 1), written out so that the
// conversion is one instruction instead of the library's general
// unsigned-64-bit path: two draws a sample are a large part of the chain.
class RandomSource
{
public:
    RandomSource() : generator (std::random_device {}()) {}

    void seed (uint32_t newSeed) { generator.seed (newSeed); }

    float bipolar() { return unit() * 2.0f + -1.0f; }

    float unit()
    {
        constexpr float belowOne = 0.99999994f;   // the largest float under 1
        const float scaled = (float) (uint32_t) generator() * 2.3283064365386963e-10f;   // 2^-32
        return scaled < 1.0f ? scaled : belowOne;
    }

private:
    std::mt19937 generator;
};
