// The editor's layout table and keyboard regions as JSON, so the page lays
// its picture out from the very table the plug-in's editor uses.

#include "Editor/EditorLayout.h"
#include "Editor/KeyRegions.h"

#include <emscripten/emscripten.h>

namespace
{
    template <typename Number>
    juce::String rectangle (const juce::Rectangle<Number>& area)
    {
        return "{\"x\":" + juce::String (area.getX()) + ",\"y\":" + juce::String (area.getY())
             + ",\"width\":" + juce::String (area.getWidth()) + ",\"height\":" + juce::String (area.getHeight()) + "}";
    }

    juce::String keyRegions()
    {
        const KeyRegions table;
        juce::StringArray regions;
        for (const auto& region : table.regions())
            regions.add ("{\"bounds\":" + rectangle (region.bounds) + ",\"code\":" + juce::String (region.note)
                         + ",\"isBlack\":" + (region.isBlack ? "true" : "false") + "}");
        return "[" + regions.joinIntoString (",") + "]";
    }

    juce::String layout()
    {
        using namespace EditorLayout;
        juce::StringArray knobAreas;
        for (const auto& knob : knobs)
            knobAreas.add (rectangle (knob));

        return "{\"width\":" + juce::String (width) + ",\"height\":" + juce::String (height)
             + ",\"knobs\":[" + knobAreas.joinIntoString (",") + "]"
             + ",\"waveSwitch\":" + rectangle (waveSwitch)
             + ",\"chaosSwitch\":" + rectangle (chaosSwitch)
             + ",\"releaseSlider\":" + rectangle (releaseSlider)
             + ",\"activityLight\":" + rectangle (activityLight)
             + ",\"presetBox\":" + rectangle (presetBox)
             + ",\"saveButton\":" + rectangle (saveButton)
             + ",\"deleteButton\":" + rectangle (deleteButton)
             + ",\"keyRegions\":" + keyRegions() + "}";
    }
}

extern "C" EMSCRIPTEN_KEEPALIVE const char* crumbotron_layout()
{
    static const auto text = layout();
    return text.toRawUTF8();
}
