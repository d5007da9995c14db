#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// Reading the files a user names or leaves in a folder (presets, state
// chunks, MIDI files). The size a folder reports proves nothing: a link to
// /dev/zero reports 0 and never ends, a FIFO blocks whoever opens it, so only
// a regular file is read, and never more than a limit.
namespace BoundedRead
{
    enum class Refusal
    {
        missing,
        notARegularFile,  // a folder, a FIFO, a device, a socket
        tooLarge,
        unreadable
    };

    struct Contents
    {
        juce::MemoryBlock bytes;
        std::optional<Refusal> refusal;  // when set, bytes holds nothing
    };

    // The whole file, when it is a regular file of at most largestBytes.
    // Opening never waits, and the check that it is a regular file is made
    // on the file opened, so nothing can be put in its place in between.
    Contents readRegularFile (const juce::File& file, size_t largestBytes);

    // Whether the name leads (through any links) to a regular file. For
    // listing; reading checks again.
    bool isRegularFile (const juce::File& file);

    // Whether nothing is there yet or a regular file is: what may be
    // replaced by a file written in its place.
    bool isRegularFileOrMissing (const juce::File& file);

    // Why a file was refused, as the end of a sentence: "is not a regular file".
    juce::String describe (Refusal refusal, size_t largestBytes);
}
