/*
 * Turns incoming controller values into parameter moves through an atomic table indexed by
 * controller, the reverse of ControllerMap's layout. respond first notices a replaced map, then
 * lets an armed parameter learn the controller, and only then asks the parameter's pickup for a
 * value. A move is both returned and left behind for takeMoved to collect.
 */
#include "ControllerResponder.h"

ControllerResponder::ControllerResponder (const ControllerMap& initialMap)
{
    writeMap (initialMap);
}

void ControllerResponder::useMap (const ControllerMap& map)
{
    writeMap (map);
    // Raised after the table is written, so when respond sees the new number it also sees the new
    // entries.
    mapGeneration.fetch_add (1, std::memory_order_release);
}

void ControllerResponder::writeMap (const ControllerMap& map)
{
    for (int controller = 0; controller < ControllerNumbers::count; ++controller)
    {
        const auto parameter = map.parameterOf (controller);
        parameterOfController[(size_t) controller].store (parameter ? (int8_t) *parameter : (int8_t) -1,
                                                          std::memory_order_relaxed);
    }
}

ControllerMap ControllerResponder::map() const
{
    ControllerMap map;
    for (int controller = 0; controller < ControllerNumbers::count; ++controller)
    {
        const int parameter = parameterOfController[(size_t) controller].load (std::memory_order_relaxed);
        if (parameter >= 0)
            map.assign ((size_t) parameter, controller);
    }
    return map;
}

void ControllerResponder::armLearning (size_t parameter)
{
    if (parameter < parameterSpecs.size())
        learningParameter.store ((int) parameter, std::memory_order_release);
}

ControllerMap ControllerResponder::forget (size_t parameter)
{
    auto changed = map();
    changed.forget (parameter);
    // Ends learning for whichever parameter is armed, before the changed map goes in, so the next
    // controller is not learnt on top of it.
    cancelLearning();
    useMap (changed);
    return changed;
}

ControllerMap ControllerResponder::restoreDefault (size_t parameter)
{
    auto changed = map();
    changed.restoreDefault (parameter);
    cancelLearning();
    useMap (changed);
    return changed;
}

void ControllerResponder::cancelLearning()
{
    learningParameter.store (notLearning, std::memory_order_release);
}

std::optional<size_t> ControllerResponder::parameterLearning() const
{
    const int parameter = learningParameter.load (std::memory_order_acquire);
    if (parameter == notLearning)
        return std::nullopt;
    return (size_t) parameter;
}

std::optional<ControllerResponder::Move> ControllerResponder::respond (int controller, int value, const ParameterValues& current)
{
    // Comes before learning, so a refused controller, such as the sustain pedal, leaves the
    // parameter armed, and the number is a valid table index from here on.
    if (! ControllerNumbers::canMoveAParameter (controller))
        return std::nullopt;

    // A new map (a state restored, a controller forgotten) starts every pickup afresh.
    const auto generation = mapGeneration.load (std::memory_order_acquire);
    if (generation != pickupGeneration)
    {
        pickupGeneration = generation;
        pickups.fill ({});
    }

    // The message that teaches the controller moves nothing; pickup starts with the next one.
    if (learn (controller))
        return std::nullopt;

    const int parameter = parameterOfController[(size_t) controller].load (std::memory_order_relaxed);
    if (parameter < 0 || parameter >= (int) parameterSpecs.size())
        return std::nullopt;

    const auto index = (size_t) parameter;
    const auto target = pickups[index].follow (parameterSpecs[index], controller, juce::jlimit (0, 127, value), current[index]);
    if (! target)
        return std::nullopt;

    markMoved (index, *target);
    return Move { index, *target };
}

void ControllerResponder::markMoved (size_t parameter, float value)
{
    movedTo[parameter].store (value, std::memory_order_relaxed);
    moved[parameter].store (true, std::memory_order_release);
}

// The controller learnt belongs to its parameter alone from now on.
bool ControllerResponder::learn (int controller)
{
    // Taking the request in one exchange lets a single message use it up.
    const int parameter = learningParameter.exchange (notLearning, std::memory_order_acq_rel);
    if (parameter == notLearning)
        return false;

    // With 71 moving parameter 2 and 74 moving 5, learning 2 from 74 empties 71's entry and
    // overwrites 74's, which leaves 5 without a controller.
    for (auto& entry : parameterOfController)
        if (entry.load (std::memory_order_relaxed) == parameter)
            entry.store (-1, std::memory_order_relaxed);
    parameterOfController[(size_t) controller].store ((int8_t) parameter, std::memory_order_relaxed);
    // Only this pickup starts afresh: the map generation is not raised here, so the other
    // parameters stay caught.
    pickups[(size_t) parameter] = {};
    learnedCount.fetch_add (1, std::memory_order_release);
    return true;
}

std::optional<float> ControllerResponder::takeMoved (size_t parameter)
{
    // The flag is cleared before the value is read, so a move arriving in between raises it again
    // and is not lost. Several moves between two calls come out as the latest.
    if (! moved[parameter].exchange (false, std::memory_order_acquire))
        return std::nullopt;
    return movedTo[parameter].load (std::memory_order_relaxed);
}
