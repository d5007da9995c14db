#include "PadRecordings.h"

#include "DenormalFlush.h"

#include <algorithm>
#include <cmath>

namespace
{
    // How many recorded samples a juce::ResamplingAudioSource asks its input
    // for, at least, to render a block of this many samples.
    int64_t resamplerLookahead (int numSamples, double ratio)
    {
        return juce::roundToInt ((double) numSamples * ratio) + 3;
    }
}

void PadRecordings::load (int pad, std::shared_ptr<const DecodedRecording> recording)
{
    if (pad < 0 || pad >= numPads)
        return;

    recordings[(size_t) pad] = std::move (recording);
    playbacks[(size_t) pad] = {};

    if (sampleRate > 0.0)
        resample ((size_t) pad);
}

void PadRecordings::prepare (double newSampleRate, int newMaxBlockSize)
{
    sampleRate = newSampleRate;
    maxBlockSize = newMaxBlockSize;

    for (size_t pad = 0; pad < (size_t) numPads; ++pad)
    {
        playbacks[pad] = {};
        resample (pad);
    }
}

// The recordings used to play through juce::AudioTransportSource, which
// resampled them block by block on the audio thread. Its resampler's output
// does not depend on how the blocks fall, so rendering it once here gives
// the very same samples. Where the transport stopped did depend on them: it
// stopped after the block in which the resampler had read more than one
// sample past the recording's end, and the samples up to there included the
// resampler's tail. Both are kept, so the recordings sound as they did.
void PadRecordings::resample (size_t pad)
{
    const auto* recording = recordings[pad].get();
    auto& target = resampled[pad];

    if (recording == nullptr || recording->recordedRate <= 0.0 || sampleRate <= 0.0)
    {
        target = {};
        return;
    }

    target.ratio = recording->recordedRate / sampleRate;
    target.recordedLength = recording->decoded.getNumSamples();

    // The transport stops in the block in which the resampler's lookahead
    // passes the end; by then no more than this has been played.
    const auto length = (int) std::ceil ((double) (target.recordedLength + 2) / target.ratio) + maxBlockSize + 2;

    target.inputConsumed.resize ((size_t) length + 1);
    double subSampleOffset = 0.0;
    int32_t consumed = 0;

    for (size_t i = 0; i <= (size_t) length; ++i)
    {
        target.inputConsumed[i] = consumed;
        subSampleOffset += target.ratio;

        while (subSampleOffset >= 1.0)
        {
            ++consumed;
            subSampleOffset -= 1.0;
        }
    }

    // JUCE's memory source asks for a buffer it could write to and only reads
    // it: it is given a view of its own onto the shared samples, so nothing
    // another engine reads at the same time is ever written.
    auto* shared = const_cast<float*> (recording->decoded.getReadPointer (0));
    juce::AudioBuffer<float> view (&shared, 1, (int) target.recordedLength);

    // As the audio thread rendered it, with denormals flushed.
    const ScopedDenormalFlush flushDenormals;
    juce::MemoryAudioSource input (view, false);
    juce::ResamplingAudioSource resampler (&input, false, 1);
    resampler.setResamplingRatio (target.ratio);
    resampler.prepareToPlay (maxBlockSize, sampleRate);

    juce::AudioBuffer<float> output (1, length);
    for (int done = 0; done < length; done += maxBlockSize)
        resampler.getNextAudioBlock (juce::AudioSourceChannelInfo (&output, done, std::min (maxBlockSize, length - done)));

    target.samples.assign (output.getReadPointer (0), output.getReadPointer (0) + length);
}

bool PadRecordings::isLoaded (int pad) const
{
    return pad >= 0 && pad < numPads && ! resampled[(size_t) pad].samples.empty();
}

void PadRecordings::restart (int pad)
{
    if (isLoaded (pad))
        playbacks[(size_t) pad] = { true, 0, 0 };
}

bool PadRecordings::renderAdding (float* destination, int numSamples)
{
    bool anySlotPlayed = false;

    for (size_t pad = 0; pad < (size_t) numPads; ++pad)
    {
        if (! playbacks[pad].playing)
            continue;

        // Each pad is added, so recordings fired together are all heard.
        renderPad (pad, destination, numSamples);
        anySlotPlayed = true;
    }

    return anySlotPlayed;
}

void PadRecordings::renderPad (size_t pad, float* destination, int numSamples)
{
    const auto& source = resampled[pad];
    auto& playback = playbacks[pad];

    const int available = std::clamp ((int) source.samples.size() - playback.position, 0, numSamples);
    juce::FloatVectorOperations::add (destination, source.samples.data() + playback.position, available);

    playback.inputRead = std::max (playback.inputRead, source.inputConsumed[(size_t) playback.position]
                                                           + resamplerLookahead (numSamples, source.ratio));
    playback.position += available;

    if (playback.inputRead > source.recordedLength + 1 || available < numSamples)
        playback.playing = false;
}
