/*
 * Reads a whole regular file into memory under a byte limit, or returns the reason it would not.
 * The Windows and POSIX readers open the path first and then inspect the open handle, so what was
 * checked is what gets read. Each hands a small read callback to one shared loop, which enforces
 * the limit whatever size the system reported. The two yes-or-no queries instead ask about the
 * path without opening it, so their answer can be out of date by the time the file is read.
 */
#include "BoundedRead.h"

#ifdef _WIN32
 #ifndef WIN32_LEAN_AND_MEAN
  #define WIN32_LEAN_AND_MEAN
 #endif
 #ifndef NOMINMAX
  #define NOMINMAX
 #endif
 #include <windows.h>
#else
 #include <cerrno>
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace BoundedRead
{
namespace
{
    // Appends what the source gives, one byte past the limit at most so that
    // a file too large is told from one exactly at the limit. The source
    // returns the bytes it read, 0 at the end, or -1 on an error.
    template <typename ReadSome>
    Contents readUpTo (size_t largestBytes, size_t expectedBytes, ReadSome&& readSome)
    {
        Contents contents;
        const size_t wanted = largestBytes + 1;
        // The spare byte lets a file of the expected size reach its end without growing the
        // buffer: with 40 bytes expected and a limit of 100, 41 are allocated, 40 filled, and the
        // last read finds the end.
        contents.bytes.setSize (std::min (expectedBytes, largestBytes) + 1);
        size_t total = 0;

        while (total < wanted)
        {
            // Reached when the file holds more than was expected. With a limit of 100 the sizes
            // run 41, 82, 101. There is always room for at least one byte, so a read of 0 can only
            // mean the end.
            if (total == contents.bytes.getSize())
                contents.bytes.setSize (std::min (wanted, total * 2));

            // The address is fetched anew each time round, since growing the block may have moved
            // it.
            const auto got = readSome (static_cast<char*> (contents.bytes.getData()) + total,
                                       contents.bytes.getSize() - total);
            if (got < 0)
                return { {}, Refusal::unreadable };
            if (got == 0)
                break;
            total += (size_t) got;
        }

        // With a limit of 100, a total of 101 lands here, however much longer the file is.
        if (total > largestBytes)
            return { {}, Refusal::tooLarge };
        contents.bytes.setSize (total);
        return contents;
    }

   #ifdef _WIN32
    // Only a file on a disk: a device name ("CON", "NUL") or a pipe opens as something else.
    Contents readWindowsFile (const juce::File& file, size_t largestBytes)
    {
        // Full sharing lets other programs keep writing, renaming or deleting the file, so its
        // length may change during the read.
        const auto handle = CreateFileW (file.getFullPathName().toWideCharPointer(), GENERIC_READ,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE)
        {
            // Taken at once, before another system call can overwrite it.
            const auto error = GetLastError();
            if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
                return { {}, Refusal::missing };
            // Without backup semantics a directory fails to open, so it has to be recognised here.
            return { {}, file.isDirectory() ? Refusal::notARegularFile : Refusal::unreadable };
        }

        Contents contents;
        BY_HANDLE_FILE_INFORMATION information {};
        if (GetFileType (handle) != FILE_TYPE_DISK || ! GetFileInformationByHandle (handle, &information)
            || (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        {
            contents.refusal = Refusal::notARegularFile;
        }
        else
        {
            // The minimum is taken in 64 bits, so a size past 4 GiB cannot wrap when narrowed to
            // size_t.
            const auto reported = ((juce::uint64) information.nFileSizeHigh << 32) | information.nFileSizeLow;
            contents = readUpTo (largestBytes, (size_t) std::min<juce::uint64> (reported, largestBytes),
                                 [handle] (char* into, size_t room) -> long long {
                                     DWORD got = 0;
                                     // ReadFile counts in 32 bits, so each call asks for 1 MiB at
                                     // most; the loop gathers the pieces.
                                     const auto chunk = (DWORD) std::min<size_t> (room, 1 << 20);
                                     return ReadFile (handle, into, chunk, &got, nullptr) ? (long long) got : -1;
                                 });
        }
        CloseHandle (handle);
        return contents;
    }
   #elif ! defined (__EMSCRIPTEN__)
    Contents readPosixFile (const juce::File& file, size_t largestBytes)
    {
        // O_NONBLOCK: opening a FIFO for reading waits for a writer without it.
        const int descriptor = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        // ENOTDIR means a parent in the path is itself a file, so nothing can exist there.
        if (descriptor < 0)
            return { {}, errno == ENOENT || errno == ENOTDIR ? Refusal::missing : Refusal::unreadable };

        Contents contents;
        // The reported size is only a starting guess: a file that claims 0 bytes starts with a
        // one-byte buffer and grows.
        struct stat status {};
        if (::fstat (descriptor, &status) != 0)
            contents.refusal = Refusal::unreadable;
        else if (! S_ISREG (status.st_mode))
            contents.refusal = Refusal::notARegularFile;
        else
            contents = readUpTo (largestBytes, (size_t) std::max<off_t> (0, status.st_size),
                                 [descriptor] (char* into, size_t room) -> long long {
                                     // A signal can interrupt a read before any data arrives; that
                                     // is retried and not reported as an error.
                                     for (;;)
                                     {
                                         const auto got = ::read (descriptor, into, room);
                                         if (got >= 0 || errno != EINTR)
                                             return (long long) got;
                                     }
                                 });
        ::close (descriptor);
        return contents;
    }
   #endif

    enum class Kind { missing, regular, other };

    Kind kindOf (const juce::File& file)
    {
       #if defined (__EMSCRIPTEN__)
        juce::ignoreUnused (file);
        // With no file system, isRegularFile is always false and isRegularFileOrMissing always
        // true.
        return Kind::missing;
       #elif defined (_WIN32)
        const auto attributes = GetFileAttributesW (file.getFullPathName().toWideCharPointer());
        if (attributes == INVALID_FILE_ATTRIBUTES)
            return Kind::missing;
        return (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0 ? Kind::regular : Kind::other;
       #else
        // stat follows symbolic links, so a link to a regular file counts as regular.
        struct stat status {};
        if (::stat (file.getFullPathName().toRawUTF8(), &status) != 0)
            return errno == ENOENT ? Kind::missing : Kind::other;
        return S_ISREG (status.st_mode) ? Kind::regular : Kind::other;
       #endif
    }
}

Contents readRegularFile (const juce::File& file, size_t largestBytes)
{
    if (file == juce::File())
        return { {}, Refusal::missing };
   #if defined (__EMSCRIPTEN__)
    // The WebAssembly build runs with no file system at all (its renderer
    // refuses options that name files), and the system calls would be missing.
    juce::ignoreUnused (largestBytes);
    return { {}, Refusal::unreadable };
   #elif defined (_WIN32)
    return readWindowsFile (file, largestBytes);
   #else
    return readPosixFile (file, largestBytes);
   #endif
}

bool isRegularFile (const juce::File& file)
{
    return kindOf (file) == Kind::regular;
}

bool isRegularFileOrMissing (const juce::File& file)
{
    return kindOf (file) != Kind::other;
}

// Gives a phrase to follow the file's name. largestBytes matters only for tooLarge and should be
// the limit the read was given.
juce::String describe (Refusal refusal, size_t largestBytes)
{
    switch (refusal)
    {
        case Refusal::missing:          return "does not exist";
        case Refusal::notARegularFile:  return "is not a regular file";
        case Refusal::tooLarge:         return "is larger than " + juce::File::descriptionOfSizeInBytes ((juce::int64) largestBytes);
        case Refusal::unreadable:       break;
    }
    return "cannot be read";
}
}
