#pragma once

#include "Processor/BlockSongSource.h"

#include <atomic>

// The stand-alone app's song, where no host plays one: always playing, at
// the tempo the player sets, from when the instrument started; or, while
// another source tells a song (the JACK transport's master), that one.
class AppSong : public BlockSongSource
{
public:
    static constexpr double slowest = 20.0, fastest = 300.0, defaultTempo = 120.0;

    // Before the song is played.
    void preferWhileItTells (BlockSongSource* source) { preferred = source; }

    // From the message thread.
    void setTempo (double beatsPerMinute) { tempo.store (beatsPerMinute < slowest ? slowest : (beatsPerMinute > fastest ? fastest : beatsPerMinute)); }
    double currentTempo() const { return tempo.load(); }

    std::optional<SongTransport> songForBlock (int numFrames) noexcept override
    {
        if (preferred != nullptr)
            if (auto song = preferred->songForBlock (numFrames))
                return song;

        // Told as a song that is stopped, the instrument's clock runs on at
        // this tempo from wherever it stands, so a new tempo never jumps the sweep.
        SongTransport song;
        song.beatsPerMinute = tempo.load();
        song.playing = false;
        return song;
    }

private:
    std::atomic<double> tempo { defaultTempo };
    BlockSongSource* preferred = nullptr;
};
