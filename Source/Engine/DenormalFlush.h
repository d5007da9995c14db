#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#if JUCE_USE_SSE_INTRINSICS
 #include <xmmintrin.h>

// Denormals flushed to zero for as long as this lives, like
// juce::ScopedNoDenormals, except that the control register is only written
// when the flags are not set already. Most hosts render with them set, and
// writing the register on the way in and out of every block would cost more
// than a whole silent block.
class ScopedDenormalFlush
{
public:
    ScopedDenormalFlush() noexcept
    {
        if ((previous & flushFlags) != flushFlags)
            _mm_setcsr (previous | flushFlags);
    }

    ~ScopedDenormalFlush()
    {
        if ((previous & flushFlags) != flushFlags)
            _mm_setcsr (previous);
    }

    ScopedDenormalFlush (const ScopedDenormalFlush&) = delete;
    ScopedDenormalFlush& operator= (const ScopedDenormalFlush&) = delete;

private:
    static constexpr unsigned int flushFlags = 0x8040;   // flush-to-zero and denormals-are-zero
    const unsigned int previous = _mm_getcsr();
};
#else
using ScopedDenormalFlush = juce::ScopedNoDenormals;
#endif
