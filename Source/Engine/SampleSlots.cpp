#include "SampleSlots.h"

SampleSlots::SampleSlots()
{
    formatManager.registerBasicFormats();
    slotRegion.setSize (1, 512);
}

void SampleSlots::load (int slot, const void* data, size_t numBytes)
{
    if (slot < 0 || slot >= numSlots || data == nullptr || numBytes == 0)
        return;

    auto stream = std::make_unique<juce::MemoryInputStream> (data, numBytes, false);
    auto* reader = formatManager.createReaderFor (std::move (stream));

    if (reader == nullptr)
        return;

    const double recordedRate = reader->sampleRate;
    auto source = std::make_unique<juce::AudioFormatReaderSource> (reader, true);

    // No read-ahead thread: the recordings are in memory, and restarting one
    // must never wait on another thread.
    transports[(size_t) slot].setSource (source.get(), 0, nullptr, recordedRate, 2);
    readerSources[(size_t) slot] = std::move (source);
}

void SampleSlots::prepare (double sampleRate, int maxBlockSize)
{
    slotRegion.setSize (1, maxBlockSize);

    // A transport hands its resampler the new rate only after preparing it,
    // so a single call sizes the resampler's buffer for the previous rate and
    // the first playback would grow it on the audio thread. The second call
    // prepares with the ratio the first one set.
    for (auto& transport : transports)
    {
        transport.prepareToPlay (maxBlockSize, sampleRate);
        transport.prepareToPlay (maxBlockSize, sampleRate);
        transport.setLooping (false);
    }
}

bool SampleSlots::isLoaded (int slot) const
{
    return slot >= 0 && slot < numSlots && readerSources[(size_t) slot] != nullptr;
}

void SampleSlots::restart (int slot)
{
    if (! isLoaded (slot))
        return;

    // Rewind and start, never stop(): stop() waits for a render that a
    // skipped slot never performs, so it would hang the calling thread.
    auto& transport = transports[(size_t) slot];
    transport.setPosition (0.0);
    transport.start();
    slotActive[(size_t) slot] = true;
}

bool SampleSlots::renderAdding (float* destination, int numSamples)
{
    bool anySlotPlayed = false;

    for (size_t slot = 0; slot < (size_t) numSlots; ++slot)
    {
        if (! slotActive[slot])
            continue;

        if (! transports[slot].isPlaying())
        {
            slotActive[slot] = false;
            continue;
        }

        // Each slot renders into its own region and is added, so recordings
        // fired together are all heard.
        const juce::AudioSourceChannelInfo region (&slotRegion, 0, numSamples);
        transports[slot].getNextAudioBlock (region);
        juce::FloatVectorOperations::add (destination, slotRegion.getReadPointer (0), numSamples);
        anySlotPlayed = true;
    }

    return anySlotPlayed;
}
