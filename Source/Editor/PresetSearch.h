#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// Which presets the browser lists for what the player asks: those whose name
// or category holds the typed text in any case, of the category chosen (all
// when none is), only the favourites if asked, and the favourites first,
// each part in name order.
namespace PresetSearch
{
    struct Entry
    {
        juce::String name, category;
        bool favourite = false;
    };

    struct Query
    {
        juce::String text, category;
        bool favouritesOnly = false;
    };

    std::vector<Entry> find (const std::vector<Entry>& entries, const Query& query);
}
