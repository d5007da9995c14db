#pragma once

#include <juce_core/juce_core.h>

// A progress line on stderr for renders long enough to wait for, shown only
// when stderr is a terminal, so logs and pipes stay clean.
class RenderProgress
{
public:
    explicit RenderProgress (juce::int64 totalSamples);
    ~RenderProgress();

    void update (juce::int64 samplesDone);

private:
    const juce::int64 totalSamples;
    const bool enabled;
    const juce::uint32 startedMs;
    juce::uint32 lastShownMs = 0;
    bool shown = false;
};
