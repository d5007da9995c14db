#pragma once

#include <cstdint>
#include <random>

// The engine's single generator: every hiss sample, noise-oscillator value, drift
// target, bit flip and chaos decision is drawn from it, so one seed reproduces a
// whole performance exactly.
class RandomSource
{
public:
    RandomSource() : generator (std::random_device {}()) {}

    void seed (uint32_t newSeed)
    {
        generator.seed (newSeed);
        bipolarNoise.reset();
        unitNoise.reset();
    }

    float bipolar() { return bipolarNoise (generator); }
    float unit()    { return unitNoise (generator); }

private:
    std::mt19937 generator;
    std::uniform_real_distribution<float> bipolarNoise { -1.0f, 1.0f };
    std::uniform_real_distribution<float> unitNoise { 0.0f, 1.0f };
};
