/*
 * Turns the bar, beat and tick of a cycle's start into quarter notes, then moves that position on
 * by the frames already handed out, so startCycle() must come before the cycle's songForBlock()
 * calls.
 */
#include "JackTransport.h"

void JackTransport::startCycle (jack_transport_state_t state, const jack_position_t& position) noexcept
{
    framesPlayed = 0;
    const bool masterTells = (position.valid & JackPositionBBT) != 0 && position.beats_per_minute > 0.0
                             && position.beat_type > 0.0f && position.beats_per_bar > 0.0f && position.ticks_per_beat > 0.0
                             && position.frame_rate > 0;
    if (! masterTells)
    {
        song.reset();
        return;
    }

    // JACK counts in the metre's own beats, from bar 1 and beat 1; the
    // instrument in quarter notes from the song's start.
    const double quartersPerBeat = 4.0 / position.beat_type;
    const double barStartBeats = (double) (position.bar - 1) * position.beats_per_bar;
    // In 6/8, bar 2, beat 4, tick 0 gives 6 + 3 = 9 eighths, which is 4.5 quarters.
    const double beats = barStartBeats + (double) (position.beat - 1) + position.tick / position.ticks_per_beat;

    SongTransport master;
    master.beatsPerMinute = position.beats_per_minute * quartersPerBeat;
    master.quarters = beats * quartersPerBeat;
    master.barStartQuarters = barStartBeats * quartersPerBeat;
    master.playing = state == JackTransportRolling;
    song = master;
    // Zero while stopped, so the cycle's blocks all report the same position.
    quartersPerFrame = master.playing ? master.beatsPerMinute / (60.0 * position.frame_rate) : 0.0;
}

std::optional<SongTransport> JackTransport::songForBlock (int numFrames) noexcept
{
    if (! song)
        return std::nullopt;
    auto now = *song;
    // At 120 quarters a minute and 48000 Hz, 480 frames add 0.02 quarters.
    now.quarters += framesPlayed * quartersPerFrame;
    framesPlayed += numFrames;
    return now;
}
