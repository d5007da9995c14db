#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// A file written under a temporary name beside its target and moved over the
// target only once every byte is on the disk, so that a full disk, a failed
// write or an interruption never leaves a partial file where the target is.
// JUCE's replaceWithData moves its temporary file into place without asking
// whether the writes reached the disk.
class WholeFileWriter
{
public:
    enum class Visibility { shown, hidden };

    WholeFileWriter (const juce::File& target, Visibility visibility = Visibility::shown);
    ~WholeFileWriter();  // a file not finished is removed

    bool openedOk() const;
    juce::OutputStream& stream();

    // Flushes, and moves the file into place when every write reached the
    // disk; false (the target left as it was) otherwise.
    bool finish();

    const juce::File& temporaryFile() const { return temporary.getFile(); }

    // Writes the bytes whole in place of the target, or leaves it as it was.
    static bool replace (const juce::File& target, const void* data, size_t size,
                         Visibility visibility = Visibility::shown);

    // Removes every temporary file still being written. Only async-signal-safe
    // calls: a program's SIGINT or SIGTERM handler calls it before ending.
    static void removeUnfinishedFiles() noexcept;

private:
    class CheckedStream;

    juce::TemporaryFile temporary;
    std::unique_ptr<CheckedStream> output;
    int unfinishedSlot = -1;

    JUCE_DECLARE_NON_COPYABLE (WholeFileWriter)
};
