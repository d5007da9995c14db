/*
 * Copies the matching entries into a new list and sorts that, leaving the caller's list as it was.
 */
#include "PresetSearch.h"

#include <algorithm>

namespace
{
    bool matches (const PresetSearch::Entry& entry, const PresetSearch::Query& query)
    {
        // Trimmed, so that typing only spaces hides nothing.
        const auto text = query.text.trim();
        return (query.category.isEmpty() || entry.category.equalsIgnoreCase (query.category))
            && (! query.favouritesOnly || entry.favourite)
            && (text.isEmpty() || entry.name.containsIgnoreCase (text) || entry.category.containsIgnoreCase (text));
    }
}

std::vector<PresetSearch::Entry> PresetSearch::find (const std::vector<Entry>& entries, const Query& query)
{
    std::vector<Entry> found;
    std::copy_if (entries.begin(), entries.end(), std::back_inserter (found),
                  [&query] (const Entry& entry) { return matches (entry, query); });
    std::stable_sort (found.begin(), found.end(), [] (const Entry& a, const Entry& b)
    {
        // The star decides before the name. compareNatural puts "Pad 2" before "Pad 10", and the
        // stable sort leaves equal names in their incoming order.
        if (a.favourite != b.favourite)
            return a.favourite;
        return a.name.compareNatural (b.name) < 0;
    });
    return found;
}
