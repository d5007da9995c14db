#pragma once

// What the LV2 fuzz targets share as their host: the plug-in's entry point
// and a URID map of the host's own.
#include <lv2/core/lv2.h>
#include <lv2/urid/urid.h>

#include <map>
#include <string>

extern "C" const LV2_Descriptor* lv2_descriptor (uint32_t index);

namespace fuzzsupport
{
    struct UridMap
    {
        std::map<std::string, LV2_URID> ids;
        LV2_URID_Map feature { this, [] (LV2_URID_Map_Handle handle, const char* uri) -> LV2_URID {
            auto& known = static_cast<UridMap*> (handle)->ids;
            return known.emplace (uri, (LV2_URID) known.size() + 1).first->second;
        } };

        LV2_URID operator() (const std::string& uri) { return feature.map (this, uri.c_str()); }
    };
}
