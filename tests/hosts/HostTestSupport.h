#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include "../SweepMeasure.h"

#include <array>
#include <cmath>
#include <iterator>
#include <map>
#include <numeric>
#include <vector>

namespace juce
{
    // Sizes and areas as GoogleTest prints them when a check fails.
    inline void PrintTo (const Rectangle<int>& area, std::ostream* out) { *out << area.toString(); }
}

// What every host must see of the instrument, and how a test listens to it.
namespace HostTest
{
    // How a host shows a parameter's values: along a range, as a switch, as
    // whole numbers, or as a list of names.
    enum class Steps { none, onOff, whole, choice };

    struct ExpectedParameter
    {
        const char* id;
        const char* name;
        float minimum, maximum, defaultValue;
        Steps steps;

        bool isSwitch() const { return steps == Steps::onOff; }
        bool isStepped() const { return steps != Steps::none; }
    };

    // Host order.
    inline const std::array<ExpectedParameter, 20> parameters { {
        { "masterTune", "Master Tune", -1.0f, 1.0f, 0.0f, Steps::none },
        { "pulseWidth", "Pulse Width", 0.05f, 0.95f, 0.5f, Steps::none },
        { "filterCutoff", "Filter Cutoff", 0.0f, 1.0f, 0.8f, Steps::none },
        { "resonance", "Resonance", 0.0f, 1.0f, 0.0f, Steps::none },
        { "lfoRate", "LFO Rate", 0.0f, 1.0f, 0.1f, Steps::none },
        { "glitchAmount", "Glitch Amount", 0.0f, 1.0f, 0.0f, Steps::none },
        { "release", "Release", 0.0f, 1.0f, 0.5f, Steps::none },
        { "waveSelect", "Wave Select", 0.0f, 1.0f, 0.0f, Steps::onOff },
        { "chaosMode", "Chaos Mode", 0.0f, 1.0f, 0.0f, Steps::onOff },
        { "noteMemory", "Note Memory", 0.0f, 3.0f, 0.0f, Steps::choice },
        { "legato", "Legato", 0.0f, 1.0f, 0.0f, Steps::onOff },
        { "glide", "Glide", 0.0f, 1.0f, 0.0f, Steps::onOff },
        { "glideTime", "Glide Time", 0.0f, 1.0f, 0.37f, Steps::none },
        { "glideMode", "Glide Mode", 0.0f, 1.0f, 1.0f, Steps::choice },
        { "bendRange", "Bend Range", 1.0f, 24.0f, 2.0f, Steps::whole },
        { "pressureTarget", "Pressure To", 0.0f, 3.0f, 0.0f, Steps::choice },
        { "pressureAmount", "Pressure Amount", 0.0f, 1.0f, 0.5f, Steps::none },
        { "mpe", "MPE", 0.0f, 1.0f, 0.0f, Steps::onOff },
        { "lfoSync", "LFO Sync", 0.0f, 1.0f, 0.0f, Steps::onOff },
        { "lfoNote", "LFO Note Value", 0.0f, 16.0f, 8.0f, Steps::choice },
    } };

    // The released eight in their places, then the later ones.
    inline const juce::StringArray programNames { "Bad connection", "Dark covid conspiracy bass", "Dark sea", "Depleated",
                                                  "Grandma Death", "Killer lead", "See you behind the drugs", "Terror bass",
                                                  "Overdraft bass", "Landlord bass", "Last cigarette lead", "Whining neighbour",
                                                  "Static in the hallway", "Dial tone funeral", "Waiting room", "Fridge at three",
                                                  "Knocking upstairs", "Broken metronome", "Aunt on the phone", "Seance hotline",
                                                  "Tuesday forever", "Lukewarm heaven", "Falling down the stairs", "Unpaid siren" };

    // "Killer lead", as its preset file holds it.
    inline const std::map<juce::String, float> killerLead { { "masterTune", 1.0f }, { "pulseWidth", 0.408f },
                                                            { "filterCutoff", 1.0f }, { "resonance", 0.563f },
                                                            { "lfoRate", 0.835f }, { "glitchAmount", 0.472f },
                                                            { "release", 0.0f }, { "waveSelect", 0.0f },
                                                            { "chaosMode", 0.0f } };

    using Values = std::map<juce::String, float>;

    // The plain values a state document holds, by parameter ID.
    inline Values valuesInDocument (const juce::XmlElement* document)
    {
        Values values;
        if (document != nullptr)
            for (const auto* param : document->getChildWithTagNameIterator ("PARAM"))
                values[param->getStringAttribute ("id")] = (float) param->getDoubleAttribute ("value");
        return values;
    }

    // A WAV file's samples; no channels when it cannot be read.
    inline juce::AudioBuffer<float> readWav (const juce::File& file)
    {
        juce::WavAudioFormat wav;
        juce::AudioBuffer<float> audio;
        if (std::unique_ptr<juce::AudioFormatReader> reader { wav.createReaderFor (file.createInputStream().release(), true) })
        {
            audio.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
            reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
        }
        return audio;
    }

    // The nine plain values inside a host state chunk.
    inline Values valuesInChunk (const juce::MemoryBlock& chunk)
    {
        return valuesInDocument (juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize()).get());
    }

    // Values pass through text and the parameters' 0.001 steps on their way.
    // A chunk as JUCE's processors write it, holding a state document with these values.
    inline juce::MemoryBlock chunkWith (const Values& values)
    {
        juce::XmlElement state ("GrittleState");
        for (const auto& [id, value] : values)
        {
            auto* param = state.createNewChildElement ("PARAM");
            param->setAttribute ("id", id);
            param->setAttribute ("value", (double) value);
        }
        juce::MemoryBlock chunk;
        juce::AudioProcessor::copyXmlToBinary (state, chunk);
        return chunk;
    }

    // A session's chunk holding the editor's A/B comparison beside the
    // values shown: which slot they are ("A" or "B") and the other slot's sound.
    inline juce::MemoryBlock chunkComparing (const Values& shown, const char* slotShown, const Values& other)
    {
        const auto withValues = [] (const Values& values, juce::XmlElement& state)
        {
            for (const auto& [id, value] : values)
            {
                auto* param = state.createNewChildElement ("PARAM");
                param->setAttribute ("id", id);
                param->setAttribute ("value", (double) value);
            }
        };
        juce::XmlElement state ("GrittleState");
        withValues (shown, state);
        auto* comparison = state.createNewChildElement ("Comparison");
        comparison->setAttribute ("shown", slotShown);
        withValues (other, *comparison->createNewChildElement ("GrittleState"));
        juce::MemoryBlock chunk;
        juce::AudioProcessor::copyXmlToBinary (state, chunk);
        return chunk;
    }

    // The comparison a chunk holds: the slot shown (empty for none) and the other slot's values.
    struct ComparisonSeen
    {
        juce::String shown;
        Values other;
    };

    inline ComparisonSeen comparisonInChunk (const juce::MemoryBlock& chunk)
    {
        const auto document = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
        const auto* comparison = document != nullptr ? document->getChildByName ("Comparison") : nullptr;
        if (comparison == nullptr)
            return {};
        return { comparison->getStringAttribute ("shown"), valuesInDocument (comparison->getChildByName ("GrittleState")) };
    }

    // Every parameter holds the value expected, and one the sound expected
    // leaves out (a preset or state written before it existed) its default.
    inline void expectValues (const Values& actual, const Values& expected)
    {
        ASSERT_EQ (actual.size(), parameters.size());
        for (const auto& parameter : parameters)
        {
            const auto found = actual.find (parameter.id);
            ASSERT_NE (found, actual.end()) << parameter.id;
            const auto wanted = expected.find (parameter.id);
            EXPECT_NEAR (found->second, wanted != expected.end() ? wanted->second : parameter.defaultValue, 1.0e-5f) << parameter.id;
        }
        for (const auto& [id, value] : expected)
            EXPECT_NE (actual.find (id), actual.end()) << "no parameter " << id;
    }

    inline double noteFrequency (int note)
    {
        return 440.0 * std::pow (2.0, (note - 69) / 12.0);
    }

    // Frequency from upward zero crossings, interpolated between samples.
    inline double frequencyOf (const std::vector<float>& y, size_t begin, double sampleRate)
    {
        double first = -1.0, last = -1.0;
        int crossings = 0;
        for (size_t i = begin + 1; i < y.size(); ++i)
        {
            const double a = y[i - 1], b = y[i];
            if (a <= 0.0 && b > 0.0)
            {
                const double at = (double) (i - 1) + (-a) / (b - a);
                if (crossings++ == 0)
                    first = at;
                last = at;
            }
        }
        return crossings < 2 ? 0.0 : (crossings - 1) * sampleRate / (last - first);
    }

    // The RMS level of a stretch of a render.
    template <typename Iterator>
    double levelOf (Iterator begin, Iterator end)
    {
        return std::sqrt (std::inner_product (begin, end, begin, 0.0) / (double) std::distance (begin, end));
    }

    inline double semitonesBetween (double frequency, double reference)
    {
        return 12.0 * std::log2 (frequency / reference);
    }

    // The per-user choices every instance starts from, beside the preset
    // folder in the application data of the run's home (or of the app's under test).
    inline juce::File userSettingsFile (const juce::File& applicationData = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory))
    {
        return applicationData.getChildFile ("TALLOWMERE LABS/Crumbotron/Settings.xml");
    }

    // The editor's zoom the player chose last, as a percentage ("" when none).
    inline juce::String storedEditorZoom (const juce::File& applicationData = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory))
    {
        const auto document = juce::parseXML (userSettingsFile (applicationData));
        return document != nullptr ? document->getStringAttribute ("editorZoom") : juce::String();
    }

    inline constexpr double sampleRate = 48000.0;
    inline constexpr int blockSize = 256;

    // A held note settles within a tenth of a second; vibrato and drift keep
    // the pitch inside this many semitones of the note.
    inline constexpr double settleSeconds = 0.1;
    inline constexpr double pitchTolerance = 0.2;

    // A host's song in 4/4 as the tests play it: its tempo and place in
    // quarter notes, moved on block by block while it plays.
    struct HostSong
    {
        double beatsPerMinute = 120.0;
        double quarters = 0.0;
        bool playing = true;

        double barStart() const { return 4.0 * std::floor (quarters / 4.0); }

        void advance (int frames)
        {
            if (playing)
                quarters += (double) frames * beatsPerMinute / (60.0 * sampleRate);
        }
    };

    // The sound whose filter sweep shows the LFO in time: a held A3 through a
    // low cutoff the LFO at its deepest sweeps, the sync on at a quarter note.
    inline const std::map<juce::String, float> sweptInTime { { "filterCutoff", 0.25f }, { "lfoRate", 1.0f },
                                                             { "lfoSync", 1.0f } };
    inline constexpr int sweptNote = 57;

    // How long the sweep takes to come round, measured from some way into a render.
    inline double sweepPeriod (const std::vector<float>& y, double fromSeconds, double expectedSeconds)
    {
        const std::vector<float> part (y.begin() + (long) (fromSeconds * sampleRate), y.end());
        return sweepmeasure::meanPeriod (sweepmeasure::risingMoments (part, sampleRate, 0.5 * expectedSeconds));
    }

    // A song each format's host plays the swept note in, and the sweep's period it must give.
    struct SongCase
    {
        const char* name;
        double beatsPerMinute;
        bool playing;
        double expectedSeconds;
    };

    inline void PrintTo (const SongCase& row, std::ostream* os) { *os << row.name; }

    inline const std::array<SongCase, 3> songCases { {
        { "At120", 120.0, true, 0.5 },
        { "At90", 90.0, true, 2.0 / 3.0 },
        { "StoppedAt90", 90.0, false, 2.0 / 3.0 },
    } };

    // Chaos in time heard in a high pulse note through the open filter: the
    // stretches, in samples from the render's start, in which its pitch leaps
    // by more than half a semitone (a chaos jump; vibrato and drift move it
    // far less). The pitch is taken over eight cycles either side of each
    // upward zero crossing, as the naive pulse's edges fall on whole samples
    // and one cycle alone is a sample longer or shorter than the next; a
    // stretch runs over the sixteen cycles of the first pair that leaps.
    inline const std::map<juce::String, float> chaosInTime { { "filterCutoff", 1.0f }, { "lfoRate", 0.0f },
                                                             { "lfoSync", 1.0f }, { "chaosMode", 1.0f } };
    inline constexpr int chaosNote = 96;

    inline std::vector<std::pair<double, double>> pitchLeaps (const std::vector<float>& y)
    {
        std::vector<double> crossings;
        for (size_t i = 1; i < y.size(); ++i)
            if (y[i - 1] <= 0.0f && y[i] > 0.0f)
                crossings.push_back ((double) (i - 1) + (double) -y[i - 1] / (double) (y[i] - y[i - 1]));

        constexpr size_t cycles = 8;
        std::vector<std::pair<double, double>> leaps;
        for (size_t i = cycles; i + cycles < crossings.size(); ++i)
        {
            const double before = crossings[i] - crossings[i - cycles], after = crossings[i + cycles] - crossings[i];
            if (std::abs (12.0 * std::log2 (before / after)) > 0.5 && (leaps.empty() || crossings[i - cycles] > leaps.back().second))
                leaps.emplace_back (crossings[i - cycles], crossings[i + cycles]);
        }
        return leaps;
    }

    // Whether a line of the song's sixteenths falls in a stretch of samples,
    // for a song at a steady tempo that stood at `startQuarters` at sample 0.
    inline bool holdsASixteenth (const std::pair<double, double>& stretch, const HostSong& start)
    {
        const double sixteenthsPerSample = start.beatsPerMinute / (60.0 * sampleRate) * 4.0;
        const double from = start.quarters * 4.0 + stretch.first * sixteenthsPerSample;
        const double to = start.quarters * 4.0 + stretch.second * sixteenthsPerSample;
        return std::floor (to) >= std::ceil (from);
    }

    struct SongCaseName
    {
        std::string operator() (const ::testing::TestParamInfo<SongCase>& row) const { return row.param.name; }
    };
}
