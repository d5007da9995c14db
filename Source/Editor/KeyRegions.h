#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

// One clickable area of the pictured keyboard or voice pads.
struct KeyRegion
{
    juce::Rectangle<float> bounds;
    int note;       // 48 to 73 for a key; -2 to -5 for voice pads 0 to 3
    bool isBlack;   // black keys and pads lie on top and light up blue
};

// The thirty areas over the picture's two octaves and four voice pads, built
// once: pads, then white keys, then black keys.
class KeyRegions
{
public:
    static constexpr int nothing = -1;

    KeyRegions();

    // The note or pad code under a point; black keys and pads win over the
    // white keys they cover. Left edges belong to a region, right edges do not.
    int hitTest (juce::Point<int> position) const;

    // The first region in table order with this code, or null.
    const KeyRegion* find (int code) const;

    static bool isPad (int code)  { return code <= -2 && code >= -5; }
    static int padNumber (int code) { return -2 - code; }
    static int padCode (int pad)    { return -2 - pad; }

    const std::vector<KeyRegion>& regions() const { return table; }

private:
    void setupKeyRegions();

    std::vector<KeyRegion> table;
};
