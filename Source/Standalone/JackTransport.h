#pragma once

#include "Processor/BlockSongSource.h"

#include <jack/transport.h>

// The JACK transport's song, when a timebase master tells one (bar, beat and
// tick, with a tempo): taken at each cycle's start and handed, moved on
// through the cycle, to the blocks that play it. On JACK's process thread alone.
class JackTransport : public BlockSongSource
{
public:
    void startCycle (jack_transport_state_t state, const jack_position_t& position) noexcept;

    // The server's cycles have stopped: no master tells the song any more.
    void leave() noexcept { song.reset(); }

    // Where the master's song stands at the next of the cycle's frames, then
    // numFrames on; nothing without a master.
    std::optional<SongTransport> songForBlock (int numFrames) noexcept override;

private:
    std::optional<SongTransport> song;
    double quartersPerFrame = 0.0;
    int framesPlayed = 0;
};
