/*
 * Queues one cycle's MIDI messages and deals them out in blocks: startCycle() empties the queue,
 * add() fills it, and nextFrames() walks through it once.
 */
#include "JackMidiInput.h"

#include <algorithm>

void JackMidiInput::startCycle() noexcept
{
    count = 0;
    nextToPlay = 0;
    framesPlayed = 0;
}

void JackMidiInput::add (int frame, const uint8_t* bytes, size_t size) noexcept
{
    if (size == 0 || size > 3 || count == capacity)
        return;
    auto& message = messages[count++];
    message.frame = frame;
    message.size = (int) size;
    std::copy (bytes, bytes + size, message.bytes.begin());
}

BlockMidiSource::Messages JackMidiInput::nextFrames (int numFrames) noexcept
{
    const auto firstFrame = framesPlayed;
    framesPlayed += numFrames;
    const auto first = nextToPlay;
    // Frames become relative to the block: with 256 frames already played, a message at 300 lands
    // at 44.
    for (; nextToPlay < count && messages[nextToPlay].frame < framesPlayed; ++nextToPlay)
        messages[nextToPlay].frame = std::max (0, messages[nextToPlay].frame - firstFrame);
    return { messages.data() + first, nextToPlay - first };
}
