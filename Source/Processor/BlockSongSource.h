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

    // Where the song stands at the block's start, or nothing to leave the
    // song running on as it was.
    virtual std::optional<SongTransport> songForBlock() noexcept = 0;
};
