#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

// A recording as samples: the engine plays samples and leaves file formats
// to whoever hands it the recording (Source/Recordings decodes the WAVs).
// Never changed once decoded, so every engine in a process can share one.
struct DecodedRecording
{
    juce::AudioBuffer<float> decoded;   // the first channel, at its own rate
    double recordedRate = 0.0;
};

// The four one-shot voice recordings. Each is resampled once to the engine rate when prepared, so playing one on the
// audio thread is a copy from memory, with no lock and no framework player.
class PadRecordings
{
public:
    static constexpr int numPads = 4;

    // Not while rendering. Replaces the pad's recording, which is shared, not copied.
    void load (int pad, std::shared_ptr<const DecodedRecording> recording);

    // Not while rendering: resamples every recording to this rate, and
    // silences any that was playing.
    void prepare (double sampleRate, int maxBlockSize);

    bool isLoaded (int pad) const;
    bool isPlaying (int pad) const { return playbacks[(size_t) pad].playing; }
    void restart (int pad);

    // Adds every playing pad into destination[0, numSamples); true if any played.
    // numSamples is at most the prepared block size.
    bool renderAdding (float* destination, int numSamples);

private:
    // A recording at the engine rate: the samples a JUCE resampler plays from
    // it, and how far that resampler has read into the recording after each
    // of them, which decides the block after which the recording has ended.
    struct Resampled
    {
        std::vector<float> samples;
        std::vector<int32_t> inputConsumed;   // whole recorded samples stepped past before each output sample
        double ratio = 1.0;                   // recorded samples per output sample
        int64_t recordedLength = 0;
    };

    struct Playback
    {
        bool playing = false;
        int position = 0;
        int64_t inputRead = 0;   // recorded samples the resampler would have read so far
    };

    void resample (size_t pad);
    void renderPad (size_t pad, float* destination, int numSamples);

    std::array<std::shared_ptr<const DecodedRecording>, numPads> recordings;
    std::array<Resampled, numPads> resampled;
    std::array<Playback, numPads> playbacks {};
    double sampleRate = 0.0;
    int maxBlockSize = 512;
};
