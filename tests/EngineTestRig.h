#pragma once

#include "Engine/CrumbotronEngine.h"
#include "Recordings/EmbeddedRecordings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

// A seeded engine fed with MIDI at chosen sample positions, and the measures
// a listener would take of what comes out.
namespace enginetest
{
    using Samples = std::vector<float>;

    inline juce::MidiMessage noteOn (int note, int velocity = 100, int channel = 1)
    {
        return juce::MidiMessage::noteOn (channel, note, (juce::uint8) velocity);
    }

    inline juce::MidiMessage noteOff (int note, int channel = 1)
    {
        return juce::MidiMessage::noteOff (channel, note, (juce::uint8) 0);
    }

    inline juce::MidiMessage controller (int number, int channel = 1)
    {
        return juce::MidiMessage::controllerEvent (channel, number, 0);
    }

    inline juce::MidiMessage controllerValue (int number, int value, int channel = 1)
    {
        return juce::MidiMessage::controllerEvent (channel, number, value);
    }

    inline juce::MidiMessage pitchWheel (int value, int channel = 1)
    {
        return juce::MidiMessage::pitchWheel (channel, value);
    }

    class EngineRig
    {
    public:
        explicit EngineRig (double rate = 44100.0, uint32_t seed = 1, int blockLength = 512)
            : sampleRate (rate), blockSize (blockLength)
        {
            loadEmbeddedRecordings (engine);
            engine.setSeed (seed);
            engine.prepare (rate, blockSize);
        }

        // Lets the voice through a fully open filter with the LFO stopped, for
        // measurements of the voice itself.
        EngineRig& openFilter()
        {
            engine.params.filterCutoff = 1.0f;
            engine.params.lfoRate = 0.0f;
            return *this;
        }

        // Schedules a message at a sample position counted from the start of the next render().
        EngineRig& at (int position, const juce::MidiMessage& message)
        {
            pending.emplace_back (position, message);
            return *this;
        }

        EngineRig& now (const juce::MidiMessage& message) { return at (0, message); }

        Samples render (int numSamples, int channels = 1)
        {
            Samples out;
            out.reserve ((size_t) numSamples);
            juce::AudioBuffer<float> buffer (channels, blockSize);

            for (int done = 0; done < numSamples; done += blockSize)
            {
                const int length = std::min (blockSize, numSamples - done);
                buffer.setSize (channels, length, false, false, true);
                renderOneBlock (buffer, done, length);
                out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + length);
            }

            shiftPending (numSamples);
            return out;
        }

        // Applies what is scheduled at position 0 through a block of no samples.
        void applyWithoutRendering()
        {
            juce::AudioBuffer<float> empty (1, 0);
            renderOneBlock (empty, 0, 0);
            shiftPending (0);
            pending.erase (std::remove_if (pending.begin(), pending.end(), [] (const auto& event) { return event.first == 0; }),
                           pending.end());
        }

        Samples renderSeconds (double seconds) { return render (samples (seconds)); }

        int samples (double seconds) const { return (int) std::lround (seconds * sampleRate); }

        // A note that wakes the engine but leaves the synthesized voice silent:
        // on and off at the same sample, so its envelope never rises.
        EngineRig& silentNote (int note = 60) { return now (noteOn (note)).now (noteOff (note)); }

        CrumbotronEngine engine;
        const double sampleRate;
        const int blockSize;

    private:
        void renderOneBlock (juce::AudioBuffer<float>& buffer, int offset, int length)
        {
            juce::MidiBuffer midi;

            for (const auto& [position, message] : pending)
                if (position >= offset && (position < offset + length || (length == 0 && position == offset)))
                    midi.addEvent (message, position - offset);

            engine.renderBlock (buffer, midi);
        }

        void shiftPending (int numSamples)
        {
            std::vector<std::pair<int, juce::MidiMessage>> later;

            for (auto& [position, message] : pending)
                if (position >= numSamples)
                    later.emplace_back (position - numSamples, message);

            pending = std::move (later);
        }

        std::vector<std::pair<int, juce::MidiMessage>> pending;
    };

    // Names each row of a parameterised table after its own name field.
    struct RowName
    {
        template <typename Row>
        std::string operator() (const ::testing::TestParamInfo<Row>& row) const { return row.param.name; }
    };

    //==========================================================================
    inline float peak (const Samples& y, int begin, int end)
    {
        float result = 0.0f;
        for (int i = begin; i < end; ++i)
            result = std::max (result, std::abs (y[(size_t) i]));
        return result;
    }

    inline double rms (const Samples& y, int begin, int end)
    {
        double sum = 0.0;
        for (int i = begin; i < end; ++i)
            sum += (double) y[(size_t) i] * y[(size_t) i];
        return std::sqrt (sum / std::max (1, end - begin));
    }

    inline int firstOver (const Samples& y, float threshold, int from = 0)
    {
        for (int i = from; i < (int) y.size(); ++i)
            if (std::abs (y[(size_t) i]) > threshold)
                return i;
        return -1;
    }

    // Frequency from upward zero crossings, interpolated between samples.
    inline double frequencyOf (const Samples& y, int begin, int end, double sampleRate)
    {
        double first = -1.0, last = -1.0;
        int crossings = 0;

        for (int i = begin + 1; i < end; ++i)
        {
            const double a = y[(size_t) i - 1], b = y[(size_t) i];

            if (a <= 0.0 && b > 0.0)
            {
                const double at = (i - 1) + (-a) / (b - a);
                if (crossings == 0)
                    first = at;
                last = at;
                ++crossings;
            }
        }

        return crossings < 2 ? 0.0 : (crossings - 1) * sampleRate / (last - first);
    }

    inline double semitonesBetween (double frequency, double reference)
    {
        return 12.0 * std::log2 (frequency / reference);
    }

    inline double noteFrequency (double note)
    {
        return 440.0 * std::pow (2.0, (note - 69.0) / 12.0);
    }

    // With the filter wide open and no resonance the ladder settles to its
    // input saturator, v (27 + v^2) / (27 + 9 v^2); undoing it turns an output
    // level back into what went in.
    inline double inverseSaturate (double y)
    {
        const double target = std::clamp (std::abs (y), 0.0, 0.999999);
        double low = 0.0, high = 3.0;

        for (int i = 0; i < 60; ++i)
        {
            const double mid = 0.5 * (low + high);
            const double shaped = mid * (27.0 + mid * mid) / (27.0 + 9.0 * mid * mid);
            (shaped < target ? low : high) = mid;
        }

        return std::copysign (0.5 * (low + high), y);
    }

    // The level of a pulse voice around one moment, taken as the median
    // magnitude so edges, hiss and hum do not move it.
    inline double voiceLevelAt (const Samples& y, int centre, int halfWidth = 16)
    {
        std::vector<float> magnitudes;
        for (int i = centre - halfWidth; i <= centre + halfWidth; ++i)
            magnitudes.push_back (std::abs (y[(size_t) i]));
        std::nth_element (magnitudes.begin(), magnitudes.begin() + (long) magnitudes.size() / 2, magnitudes.end());
        return inverseSaturate (magnitudes[magnitudes.size() / 2]);
    }
}
