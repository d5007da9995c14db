/*
 * Decodes a WAV held in memory into a one-channel buffer with its sample rate, and returns nothing
 * when the bytes cannot be used.
 */
#include "RecordingDecoding.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <limits>
#include <memory>

std::optional<DecodedRecording> decodeRecording (const void* data, size_t numBytes)
{
    if (data == nullptr || numBytes == 0)
        return std::nullopt;

    juce::WavAudioFormat wav;
    // The stream reads the caller's bytes in place. The reader owns the stream, and the final true
    // deletes it if opening fails.
    const std::unique_ptr<juce::AudioFormatReader> reader (
        wav.createReaderFor (new juce::MemoryInputStream (data, numBytes, false), true));

    // Up to 536870911 samples pass, so the length fits an int even when counted in four-byte
    // floats.
    if (reader == nullptr || reader->lengthInSamples > std::numeric_limits<int>::max() / 4)
        return std::nullopt;

    DecodedRecording recording;
    recording.decoded.setSize (1, (int) reader->lengthInSamples);
    reader->read (&recording.decoded, 0, (int) reader->lengthInSamples, 0, true, true);
    recording.recordedRate = reader->sampleRate;
    return recording;
}
