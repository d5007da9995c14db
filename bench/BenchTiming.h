#pragma once

#include "Engine/LadderFilter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <vector>

// Every sound case is reported per output frame, beside the cost of the
// ladder recurrence alone written literally (the floor: what the chain would
// cost if everything around the ladder were free), and as a multiple of real
// time at the benchmark rate.
namespace benchtiming
{
    constexpr double sampleRate = 48000.0;

    // Frames per timed batch: enough that reading the clock is lost in the
    // noise even at the smallest block size.
    constexpr int framesPerBatch = 16384;

    // The benchmark thread's own CPU time: on a machine shared with other work
    // the wall clock also counts the time this thread sat waiting for a core.
    inline double threadSeconds()
    {
        timespec now {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
        return (double) now.tv_sec + 1.0e-9 * (double) now.tv_nsec;
    }

    // The four saturating stages alone, one sample after another, each stage
    // needing the one before, with the five saturations in a row as written.
    class LadderFloor
    {
    public:
        LadderFloor() : input ((size_t) framesPerBatch), output ((size_t) framesPerBatch)
        {
            uint32_t noise = 1;
            for (auto& x : input)
            {
                noise = noise * 1664525u + 1013904223u;
                x = (float) ((double) noise / 4294967296.0 - 0.5);
            }
        }

        void runBatch()
        {
            for (size_t i = 0; i < input.size(); ++i)
                output[i] = process (input[i]);
            benchmark::DoNotOptimize (output.data());
        }

    private:
        // Double precision, the rational saturation with its division, each
        // stage's saturated value kept for the next sample: the yardstick stays
        // put whatever the instrument's own ladder is made of.
        float process (float x)
        {
            const double g = coefficients.g;
            const double drive = LadderFilter::saturate ((double) x - coefficients.feedback * stages[3]);
            stages[0] += g * (LadderFilter::saturate (drive) - saturated[0]);
            saturated[0] = LadderFilter::saturate (stages[0]);
            stages[1] += g * (saturated[0] - saturated[1]);
            saturated[1] = LadderFilter::saturate (stages[1]);
            stages[2] += g * (saturated[1] - saturated[2]);
            saturated[2] = LadderFilter::saturate (stages[2]);
            stages[3] += g * (saturated[2] - saturated[3]);
            saturated[3] = LadderFilter::saturate (stages[3]);
            return (float) stages[3];
        }

        std::vector<float> input, output;
        double stages[4] {}, saturated[4] {};
        LadderFilter::Coefficients coefficients = LadderFilter::coefficientsFor (0.6f, 0.5f, sampleRate);
    };

    // Times batches of blocks through the benchmark's own loop and reports ns
    // per frame, the multiple of the floor and the realtime factor. Batches of
    // the floor are interleaved with the case's, taking about as much time in
    // all, so a slow spell on a shared machine weighs on both sides of the
    // ratio alike.
    template <typename RenderBlock>
    void timeFrames (benchmark::State& state, int blockSize, RenderBlock&& renderBlock)
    {
        const int blocksPerBatch = std::max (1, framesPerBatch / blockSize);
        LadderFloor floorLadder;
        double seconds = 0.0, floorSeconds = 0.0;
        int floorBatches = 0;

        for (auto _ : state)
        {
            if (floorSeconds <= seconds)
            {
                const double floorStart = threadSeconds();
                floorLadder.runBatch();
                floorSeconds += threadSeconds() - floorStart;
                ++floorBatches;
            }

            const double start = threadSeconds();
            for (int block = 0; block < blocksPerBatch; ++block)
                renderBlock();
            const double elapsed = threadSeconds() - start;
            state.SetIterationTime (elapsed);
            seconds += elapsed;
        }

        const double iterations = (double) state.iterations();
        const double floor = floorSeconds * 1.0e9 / ((double) floorBatches * framesPerBatch);
        const double nsPerFrame = seconds * 1.0e9 / (iterations * blocksPerBatch * blockSize);

        state.counters["ns_per_frame"] = nsPerFrame;
        state.counters["x_floor"] = nsPerFrame / floor;
        state.counters["realtime_x"] = 1.0e9 / sampleRate / nsPerFrame;
        state.counters["floor_ns"] = floor;
    }
}
