/*
 * Gives each distinct URI a number and turns numbers back into text, reachable from C through two
 * feature structs whose handle is the object's own address.
 */
#pragma once

#include <lv2/urid/urid.h>

#include <deque>
#include <string>
#include <unordered_map>

namespace HostTest
{
    // The host's URI table, as lilv and every host keep one.
    class UridMap
    {
    public:
        LV2_URID map (const char* uri)
        {
            const auto found = ids.find (uri);
            if (found != ids.end())
                return found->second;
            uris.emplace_back (uri);
            // Counted after the append, so the first URI gets 1 and 0 stays free, LV2's mark for
            // no URID.
            return ids[uri] = (LV2_URID) uris.size();
        }

        const char* unmap (LV2_URID id) const { return id >= 1 && id <= uris.size() ? uris[id - 1].c_str() : nullptr; }

        LV2_URID_Map mapFeature { this, [] (LV2_URID_Map_Handle h, const char* uri) { return static_cast<UridMap*> (h)->map (uri); } };
        LV2_URID_Unmap unmapFeature { this, [] (LV2_URID_Unmap_Handle h, LV2_URID id) { return static_cast<UridMap*> (h)->unmap (id); } };

    private:
        std::unordered_map<std::string, LV2_URID> ids;
        // A deque grows without moving its strings, so pointers from unmap stay valid.
        std::deque<std::string> uris;
    };

}
