/*
 * Decodes a whole WAV from memory into a one-channel buffer, kept at the rate it was recorded.
 */
#include "RecordingDecoding.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <limits>

std::shared_ptr<const DecodedRecording> decodeRecording (const void* data, size_t numBytes)
{
    if (data == nullptr || numBytes == 0)
        return nullptr;

    juce::WavAudioFormat wav;
    // The stream reads the caller's bytes in place, so they must last until the return.
    const std::unique_ptr<juce::AudioFormatReader> reader (
        wav.createReaderFor (new juce::MemoryInputStream (data, numBytes, false), true));

    // The length is 64-bit, so it is bounded before the casts to int.
    if (reader == nullptr || reader->lengthInSamples > std::numeric_limits<int>::max() / 4)
        return nullptr;

    auto recording = std::make_shared<DecodedRecording>();
    recording->decoded.setSize (1, (int) reader->lengthInSamples);
    reader->read (&recording->decoded, 0, (int) reader->lengthInSamples, 0, true, true);
    recording->recordedRate = reader->sampleRate;
    return recording;
}
