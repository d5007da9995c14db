/*
 * Rewrites one percentage line on stderr in place while samples are rendered, and erases it on
 * destruction.
 */
#include "RenderProgress.h"

#include <cstdio>
#include <unistd.h>

namespace
{
    // Short renders finish before a line would be worth reading.
    constexpr juce::uint32 quietStartMs = 1000, refreshMs = 200;
}

// The minimum of 1 keeps update's division valid for an empty render.
RenderProgress::RenderProgress (juce::int64 total)
    : totalSamples (std::max<juce::int64> (1, total)),
      enabled (isatty (STDERR_FILENO) != 0),
      startedMs (juce::Time::getMillisecondCounter())
{
}

RenderProgress::~RenderProgress()
{
    if (shown)
        std::fputs ("\r\033[K", stderr);
}

void RenderProgress::update (juce::int64 samplesDone)
{
    if (! enabled)
        return;
    const auto now = juce::Time::getMillisecondCounter();
    // The first line waits only for quietStartMs; later ones also keep refreshMs apart.
    if (now - startedMs < quietStartMs || (shown && now - lastShownMs < refreshMs))
        return;

    std::fprintf (stderr, "\rrendering %3d%%", (int) (100 * samplesDone / totalSamples));
    std::fflush (stderr);
    lastShownMs = now;
    shown = true;
}
