/*
 * Keeps two stacks of steps, moving a step from one to the other as it is undone or redone.
 */
#include "SoundHistory.h"

void SoundHistory::record (const Step& step)
{
    undone.clear();
    done.push_back (step);
    // With 100 steps held, the next drops the oldest.
    if (done.size() > depth)
        done.pop_front();
}

std::optional<SoundHistory::Step> SoundHistory::undo()
{
    if (done.empty())
        return std::nullopt;
    const auto step = done.back();
    done.pop_back();
    undone.push_back (step);
    return step;
}

std::optional<SoundHistory::Step> SoundHistory::redo()
{
    if (undone.empty())
        return std::nullopt;
    const auto step = undone.back();
    undone.pop_back();
    done.push_back (step);
    return step;
}
