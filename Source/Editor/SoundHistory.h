#pragma once

#include "Parameters/ParameterValues.h"

#include <bitset>
#include <cstddef>
#include <deque>
#include <optional>

// The player's changes to the sound, oldest first, to be taken back and
// done again. A step names the parameters it moved with their values
// before and after, so taking it back leaves alone whatever else moved
// meanwhile (a host's automation, a MIDI controller).
class SoundHistory
{
public:
    struct Step
    {
        std::bitset<parameterSpecs.size()> moved;
        ParameterValues before {}, after {};
    };

    // A new step forgets the steps taken back; the oldest go beyond the depth.
    void record (const Step& step);

    // The step to take back, or to do again, now moved to the other list.
    std::optional<Step> undo();
    std::optional<Step> redo();

    bool canUndo() const { return ! done.empty(); }
    bool canRedo() const { return ! undone.empty(); }

    static constexpr size_t depth = 100;

private:
    std::deque<Step> done, undone;
};
