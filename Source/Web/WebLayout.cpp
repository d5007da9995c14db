// The editor's layout table, keyboard regions and computer keys as JSON, so
// the page lays its picture out, finds each control's parameter and picture,
// and is played from the computer keyboard, from the very tables the
// plug-in's editor uses.

#include "Editor/ComputerKeys.h"
#include "Editor/EditorLayout.h"
#include "Editor/KeyRegions.h"

#include <emscripten/emscripten.h>

namespace
{
    // Gives the four members without braces, so controlEntry can add its own members to the same
    // JSON object; rectangle closes them into an object by themselves. An integer area at 10, 20
    // sized 30 by 40 gives "x":10,"y":20,"width":30,"height":40.
    template <typename Number>
    juce::String rectangleFields (const juce::Rectangle<Number>& area)
    {
        return "\"x\":" + juce::String (area.getX()) + ",\"y\":" + juce::String (area.getY())
             + ",\"width\":" + juce::String (area.getWidth()) + ",\"height\":" + juce::String (area.getHeight());
    }

    template <typename Number>
    juce::String rectangle (const juce::Rectangle<Number>& area)
    {
        return "{" + rectangleFields (area) + "}";
    }

    // Each region becomes an object whose "code" is the region's note as a number and whose
    // "isBlack" is a bare JSON true or false, not a quoted word.
    juce::String keyRegions()
    {
        const KeyRegions table;
        juce::StringArray regions;
        for (const auto& region : table.regions())
            regions.add ("{\"bounds\":" + rectangle (region.bounds) + ",\"code\":" + juce::String (region.note)
                         + ",\"isBlack\":" + (region.isBlack ? "true" : "false") + "}");
        // Joining puts commas only between entries, so there is no trailing comma, which JSON
        // forbids, and an empty list still gives a valid "[]".
        return "[" + regions.joinIntoString (",") + "]";
    }

    // A control's area with the parameter it moves and its picture's name.
    juce::String controlEntry (const EditorLayout::Control& control)
    {
        // Both strings go in as they stand, without escaping, so a parameter ID or picture name
        // must hold no quote or backslash, or the whole text stops parsing.
        return "{" + rectangleFields (control.area) + ",\"parameter\":\"" + control.parameterId
             + "\",\"picture\":\"" + control.picture + "\"}";
    }

    juce::String controlList (const std::vector<EditorLayout::Control>& controls)
    {
        juce::StringArray entries;
        for (const auto& control : controls)
            entries.add (controlEntry (control));
        return "[" + entries.joinIntoString (",") + "]";
    }

    // The array's length is deduced, so the same code serves the note keys and the pad keys
    // whatever their counts; the codes keep the table's order.
    template <size_t size>
    juce::String keyCodes (const std::array<ComputerKeys::Key, size>& keys)
    {
        juce::StringArray codes;
        for (const auto& key : keys)
            codes.add (juce::String (key.code).quoted());
        return "[" + codes.joinIntoString (",") + "]";
    }

    juce::String computerKeys()
    {
        using namespace ComputerKeys;
        return "{\"notes\":" + keyCodes (notes) + ",\"pads\":" + keyCodes (pads)
             + ",\"octaveDown\":" + juce::String (octaveDown.code).quoted()
             + ",\"octaveUp\":" + juce::String (octaveUp.code).quoted()
             + ",\"startingNote\":" + juce::String (startingNote)
             + ",\"lowestStartingNote\":" + juce::String (lowestStartingNote)
             + ",\"highestStartingNote\":" + juce::String (highestStartingNote)
             + ",\"velocity\":" + juce::String (velocity) + "}";
    }

    juce::String sharedKnobs()
    {
        juce::StringArray entries;
        // The table holds indices into parameterSpecs, unchecked here, so each must be below its
        // size. The page gets the parameters' IDs instead, which don't depend on the table's
        // order.
        for (const auto& sharing : EditorLayout::sharedKnobs)
            entries.add (juce::String ("{\"knob\":\"") + parameterSpecs[sharing.knob].id + "\",\"whileOn\":\""
                         + parameterSpecs[sharing.whileOn].id + "\",\"moves\":\"" + parameterSpecs[sharing.moves].id + "\"}");
        return "[" + entries.joinIntoString (",") + "]";
    }

    juce::String layout()
    {
        using namespace EditorLayout;
        // The member names are what a reader of the JSON looks up, and they need not match the C++
        // names: levers go out as "switches".
        return "{\"width\":" + juce::String (width) + ",\"height\":" + juce::String (height)
             + ",\"knobs\":" + controlList (knobs)
             + ",\"switches\":" + controlList (levers)
             + ",\"sliders\":" + controlList (sliders)
             + ",\"settings\":" + controlList (settings)
             + ",\"sharedKnobs\":" + sharedKnobs()
             + ",\"settingsButton\":" + rectangle (settingsButton)
             + ",\"settingsPanel\":" + rectangle (settingsPanel)
             + ",\"activityLight\":" + rectangle (activityLight)
             + ",\"presetBox\":" + rectangle (presetBox)
             + ",\"saveButton\":" + rectangle (saveButton)
             + ",\"deleteButton\":" + rectangle (deleteButton)
             + ",\"keyRegions\":" + keyRegions()
             + ",\"computerKeys\":" + computerKeys() + "}";
    }
}

extern "C" EMSCRIPTEN_KEEPALIVE const char* crumbotron_layout()
{
    // Built at the first call and kept for the life of the program, so the pointer returned stays
    // valid and later calls return the same text. It bypasses the buffer that handOut overwrites,
    // and the caller must not free it.
    static const auto text = layout();
    return text.toRawUTF8();
}
