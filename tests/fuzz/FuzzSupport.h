#pragma once

#include "Processor/PluginProcessor.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

// What every fuzz target shares: a JUCE runtime and a home of its own (the
// processor installs presets under it), one processor kept for the whole run,
// and a check that stops the run, so libFuzzer keeps the input that broke it.
namespace fuzzsupport
{
    // The most the instrument can put out. Each ladder stage moves towards a
    // saturated value of at most 1, which holds the stages within +-3; the
    // glitch stage's quantised or bit-flipped copy adds less than 0.2.
    constexpr float outputBound = 3.2f;

    inline void require (bool condition, const char* what)
    {
        if (! condition)
        {
            std::fprintf (stderr, "fuzz check failed: %s\n", what);
            std::abort();
        }
    }

    // A new folder in the temporary folder, removed when the fuzzer exits
    // (but not when it stops on a fault, whose files may tell something).
    inline juce::File scratchFolder (const char* prefix)
    {
        static std::vector<std::string> folders;
        auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile (prefix + juce::Uuid().toString());
        folder.createDirectory();
        if (folders.empty())
            std::atexit ([] {
                for (const auto& path : folders)
                {
                    std::error_code ignored;
                    std::filesystem::remove_all (path, ignored);
                }
            });
        folders.push_back (folder.getFullPathName().toStdString());
        return folder;
    }

    inline void initialise()
    {
        static const auto home = [] {
            auto folder = scratchFolder ("crumbotron-fuzz-");
            setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
            return folder;
        }();
        // Kept until the process ends, never torn down: libFuzzer leaves
        // through exit(), where JUCE's shutdown order cannot be relied on.
        static auto* runtime = new juce::ScopedJuceInitialiser_GUI();
        juce::ignoreUnused (home, runtime);
    }

    inline CrumbotronAudioProcessor& processor()
    {
        static auto* instance = new CrumbotronAudioProcessor();
        return *instance;
    }

    // Any bytes as the text of a state chunk, framed as the processor frames its own.
    inline juce::MemoryBlock wrappedAsChunk (const uint8_t* data, size_t size)
    {
        juce::MemoryOutputStream out;
        out.write ("VC2!", 4);
        out.writeInt ((int) size);
        out.write (data, size);
        out.writeByte (0);
        return out.getMemoryBlock();
    }

    inline std::vector<float> parameterValues (CrumbotronAudioProcessor& p)
    {
        std::vector<float> values;
        for (auto* parameter : p.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
                values.push_back (p.parameters.getRawParameterValue (ranged->getParameterID())->load());
        return values;
    }

    inline juce::MemoryBlock stateOf (CrumbotronAudioProcessor& p)
    {
        juce::MemoryBlock chunk;
        p.getStateInformation (chunk);
        return chunk;
    }

    inline void requireFiniteAndBounded (const juce::AudioBuffer<float>& buffer)
    {
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        {
            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                const float y = buffer.getSample (channel, i);
                require (std::isfinite (y), "output is finite");
                require (std::abs (y) <= outputBound, "output stays within the stated bound");
            }
        }
    }

    inline void requireSilent (const juce::AudioBuffer<float>& buffer)
    {
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                require (buffer.getSample (channel, i) == 0.0f, "silence after all notes off");
    }

    // A few blocks of one note, the way a host would play the instrument.
    inline void playANote (CrumbotronAudioProcessor& p, int blockSize, int numBlocks)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 57, (juce::uint8) 110), 0);
        for (int block = 0; block < numBlocks; ++block)
        {
            p.processBlock (buffer, midi);
            requireFiniteAndBounded (buffer);
            midi.clear();
        }
    }
}
