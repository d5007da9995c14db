/*
 * Builds the table that links areas of the panel picture to codes, and answers which code lies
 * under a point. Setup runs once, from the constructor, and adds pads, white keys and black keys
 * in that order. hitTest and find then read the table without changing it.
 */
#include "KeyRegions.h"

#include "EditorLayout.h"

namespace
{
    bool isEorB (int note) { return note % 12 == 4 || note % 12 == 11; }

    // E and B have no black key above them, so the next white note is one semitone up: 52 (E)
    // gives 53, while 48 (C) gives 50.
    int nextWhiteNote (int note) { return note + (isEorB (note) ? 1 : 2); }

    bool contains (const juce::Rectangle<float>& area, juce::Point<float> point)
    {
        return area.getX() <= point.x && point.x < area.getRight()
            && area.getY() <= point.y && point.y < area.getBottom();
    }
}

KeyRegions::KeyRegions()
{
    setupKeyRegions();
}

void KeyRegions::setupKeyRegions()
{
    using namespace EditorLayout;
    table.reserve (30);

    // Codes start at -2 because -1 means nothing: pad 0 gets -2 and pad 3 gets -5.
    for (int pad = 0; pad < (int) padWidths.size(); ++pad)
        table.push_back ({ { padX, firstPadY + padSpacing * (float) pad, padWidths[(size_t) pad], padHeight }, -2 - pad, true });

    const auto whiteKeyX = [] (int key) { return firstWhiteKeyX + whiteKeyWidth * (float) key; };

    for (int key = 0, note = lowestNote; key < numWhiteKeys; ++key, note = nextWhiteNote (note))
        table.push_back ({ { whiteKeyX (key), keyTop, whiteKeyWidth, whiteKeyHeight }, note, false });

    for (int key = 0, note = lowestNote; key < numWhiteKeys; ++key, note = nextWhiteNote (note))
        if (! isEorB (note))
            table.push_back ({ { whiteKeyX (key) + blackKeyOffset, keyTop, blackKeyWidth, blackKeyHeight }, note + 1, true });
}

int KeyRegions::hitTest (juce::Point<int> position) const
{
    const auto point = position.toFloat();

    for (auto region = table.rbegin(); region != table.rend(); ++region)
        if (region->isBlack && contains (region->bounds, point))
            return region->note;

    for (const auto& region : table)
        if (! region.isBlack && contains (region.bounds, point))
            return region.note;

    return nothing;
}

const KeyRegion* KeyRegions::find (int code) const
{
    for (const auto& region : table)
        if (region.note == code)
            return &region;

    return nullptr;
}
