#include "WholeFileWriter.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>

#ifdef _WIN32
 #include <wchar.h>
#else
 #include <unistd.h>
#endif

namespace
{
   #ifdef _WIN32
    using NativeChar = wchar_t;
    const NativeChar* nativePath (const juce::String& path) { return path.toWideCharPointer(); }
    void removeNow (const NativeChar* path) { _wremove (path); }
   #else
    using NativeChar = char;
    const NativeChar* nativePath (const juce::String& path) { return path.toRawUTF8(); }
    void removeNow (const NativeChar* path) { ::unlink (path); }
   #endif

    // The paths of the temporary files being written, kept where a signal
    // handler can read them without allocating or locking. A slot is read
    // only while it is marked ready, and is marked so only once its path is whole.
    struct UnfinishedSlot
    {
        enum State : int { unused, filling, ready };
        std::atomic<int> state { unused };
        std::array<NativeChar, 4096> path {};
    };

    std::array<UnfinishedSlot, 8> unfinishedSlots;

    int rememberUnfinished (const juce::String& path)
    {
        const auto* native = nativePath (path);
        size_t length = 0;
        while (native[length] != 0)
            ++length;

        for (size_t i = 0; i < unfinishedSlots.size(); ++i)
        {
            auto& slot = unfinishedSlots[i];
            int expected = UnfinishedSlot::unused;
            if (length >= slot.path.size() || ! slot.state.compare_exchange_strong (expected, UnfinishedSlot::filling))
                continue;
            std::copy (native, native + length + 1, slot.path.begin());
            slot.state.store (UnfinishedSlot::ready);
            return (int) i;
        }
        return -1;
    }

    void forgetUnfinished (int index)
    {
        if (index >= 0)
            unfinishedSlots[(size_t) index].state.store (UnfinishedSlot::unused);
    }
}

// Buffered here rather than by JUCE's stream, whose flush drops the outcome
// of the write it makes, and whose status does not record a write cut short
// (as the last one before a disk fills up is): every write's outcome is kept.
class WholeFileWriter::CheckedStream final : public juce::FileOutputStream
{
public:
    explicit CheckedStream (const juce::File& target) : juce::FileOutputStream (target, 0) { pending.preallocate (bufferBytes); }

    bool write (const void* data, size_t size) override
    {
        if (pending.getDataSize() + size > bufferBytes && ! writePending())
            return false;
        if (size >= bufferBytes)
            return noted (juce::FileOutputStream::write (data, size));
        return pending.write (data, size);
    }

    bool setPosition (juce::int64 position) override
    {
        return writePending() && noted (juce::FileOutputStream::setPosition (position));
    }

    juce::int64 getPosition() override
    {
        return juce::FileOutputStream::getPosition() + (juce::int64) pending.getDataSize();
    }

    void flush() override
    {
        writePending();
        juce::FileOutputStream::flush();
    }

    bool everyWriteSucceeded() const { return ! anyFailed; }

private:
    static constexpr size_t bufferBytes = 1 << 16;

    bool writePending()
    {
        const bool written = pending.getDataSize() == 0
                             || noted (juce::FileOutputStream::write (pending.getData(), pending.getDataSize()));
        pending.reset();
        return written;
    }

    bool noted (bool succeeded)
    {
        anyFailed = anyFailed || ! succeeded;
        return succeeded;
    }

    juce::MemoryOutputStream pending;
    bool anyFailed = false;
};

WholeFileWriter::WholeFileWriter (const juce::File& target, Visibility visibility)
    : temporary (target, visibility == Visibility::hidden ? juce::TemporaryFile::useHiddenFile : 0)
{
    unfinishedSlot = rememberUnfinished (temporary.getFile().getFullPathName());
    output = std::make_unique<CheckedStream> (temporary.getFile());
}

WholeFileWriter::~WholeFileWriter()
{
    output.reset();
    temporary.deleteTemporaryFile();
    forgetUnfinished (unfinishedSlot);
}

bool WholeFileWriter::openedOk() const
{
    return output->openedOk();
}

juce::OutputStream& WholeFileWriter::stream()
{
    return *output;
}

bool WholeFileWriter::finish()
{
    if (! output->openedOk())
        return false;

    // JUCE's flush syncs the file to the disk, so a full disk shows here at the latest.
    output->flush();
    const bool whole = output->everyWriteSucceeded() && output->getStatus().wasOk();
    output.reset();
    return whole && temporary.overwriteTargetFileWithTemporary();
}

bool WholeFileWriter::replace (const juce::File& target, const void* data, size_t size, Visibility visibility)
{
    WholeFileWriter writer (target, visibility);
    return writer.openedOk() && writer.stream().write (data, size) && writer.finish();
}

void WholeFileWriter::removeUnfinishedFiles() noexcept
{
    for (auto& slot : unfinishedSlots)
        if (slot.state.load() == UnfinishedSlot::ready)
            removeNow (slot.path.data());
}
