#pragma once

#include "Engine/SongClock.h"

#include <optional>

// The song the processor follows when its wrapper's play head tells no
// tempo, as JUCE's stand-alone player's never does: the stand-alone app's
// own. Asked on the audio thread at each block's start.
class BlockSongSource
{
public:
    virtual ~BlockSongSource() = default;

    // Where the song stands at the start of a block of numFrames frames, or
    // nothing to leave the song running on as it was.
    virtual std::optional<SongTransport> songForBlock (int numFrames) noexcept = 0;
};
