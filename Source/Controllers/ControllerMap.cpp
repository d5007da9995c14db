/*
 * Keeps one controller number per parameter and searches that array for the way back, so the two
 * directions cannot disagree. The defaults and the text form both start from an empty map and add
 * their pairs through assign, which keeps a controller from serving two parameters.
 */
#include "ControllerMap.h"

#include "Parameters/ParameterValues.h"

ControllerMap::ControllerMap()
{
    controllers.fill ((int8_t) ControllerNumbers::none);
}

ControllerMap ControllerMap::defaults()
{
    ControllerMap map;
    for (size_t i = 0; i < parameterSpecs.size(); ++i)
        map.assign (i, parameterSpecs[i].defaultController.number);
    return map;
}

std::optional<size_t> ControllerMap::parameterOf (int controller) const
{
    // Without this, none would match the first parameter that has no controller.
    if (controller == ControllerNumbers::none)
        return std::nullopt;
    for (size_t i = 0; i < controllers.size(); ++i)
        if (controllers[i] == controller)
            return i;
    return std::nullopt;
}

bool ControllerMap::assign (size_t parameter, int controller)
{
    if (parameter >= controllers.size())
        return false;
    if (controller != ControllerNumbers::none && ! ControllerNumbers::canMoveAParameter (controller))
        return false;

    // Clearing with none finds no previous holder, so other parameters keep theirs.
    if (const auto previous = parameterOf (controller))
        controllers[*previous] = (int8_t) ControllerNumbers::none;
    controllers[parameter] = (int8_t) controller;
    return true;
}

void ControllerMap::restoreDefault (size_t parameter)
{
    if (parameter < parameterSpecs.size())
        assign (parameter, parameterSpecs[parameter].defaultController.number);
}

juce::String ControllerMap::toText() const
{
    juce::StringArray pairs;
    for (size_t i = 0; i < controllers.size(); ++i)
        if (controllers[i] != ControllerNumbers::none)
            pairs.add (juce::String (controllers[i]) + ":" + parameterSpecs[i].id);
    return pairs.joinIntoString (" ");
}

ControllerMap ControllerMap::fromText (const juce::String& text)
{
    ControllerMap map;
    for (const auto& pair : juce::StringArray::fromTokens (text, " \t\r\n", ""))
    {
        const auto number = pair.upToFirstOccurrenceOf (":", false, false);
        const auto id = pair.fromFirstOccurrenceOf (":", false, false);
        const auto parameter = parameterIndexOf (id.toRawUTF8());
        // Three digits at most keep the conversion small; 999 still gets this far and is refused
        // by assign. When a controller or a parameter comes twice, the later pair wins: "74:a
        // 74:b" leaves a with nothing.
        if (! parameter || number.isEmpty() || ! number.containsOnly ("0123456789") || number.length() > 3)
            continue;
        map.assign (*parameter, number.getIntValue());
    }
    return map;
}
