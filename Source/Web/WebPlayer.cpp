/*
 * Renders the core block by block into an owned buffer, noting controller moves reported to the
 * listener that beginBlock passes; prepare must come first, as it sets the channel count.
 */
#include "WebPlayer.h"

#include "Recordings/EmbeddedRecordings.h"

WebPlayer::WebPlayer (uint32_t seed)
{
    core.engine.setSeed (seed);
    loadEmbeddedRecordings (core.engine);
}

void WebPlayer::prepare (double sampleRate, int maxBlockSize, int numChannels)
{
    output.setSize (numChannels, maxBlockSize);
    core.prepare (sampleRate, maxBlockSize);
}

void WebPlayer::beginBlock (int numFrames)
{
    // Keeps the memory prepare allocated, so a block within the prepared size allocates nothing.
    output.setSize (output.getNumChannels(), numFrames, false, false, true);
    movesMade = 0;
    learnt = false;
    const bool stereo = output.getNumChannels() > 1;
    core.beginBlock (output.getWritePointer (0), stereo ? output.getWritePointer (1) : nullptr, numFrames, this);
}

void WebPlayer::endBlock()
{
    core.endBlock();
}

void WebPlayer::controllerMoved (size_t parameter, float value, int)
{
    for (int i = 0; i < movesMade; ++i)
    {
        if (moves[(size_t) i].parameter == parameter)
        {
            moves[(size_t) i].value = value;
            return;
        }
    }
    // A parameter takes one entry at most, so a slot per parameter is enough.
    moves[(size_t) movesMade++] = { parameter, value };
}
