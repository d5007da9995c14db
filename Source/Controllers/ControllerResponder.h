#pragma once

#include "ControllerMap.h"
#include "ControllerPickup.h"
#include "Parameters/ParameterValues.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>

// The controllers as a plug-in plays them, shared by every format: the map in
// atomics the audio thread reads without a lock, learning armed from the
// message thread and answered by the audio thread, and each parameter's
// pickup. The audio thread calls only `respond`, which allocates nothing and
// waits for nothing.
//
// A format's glue, per block: for each controller message, `respond`; apply
// a move to the sound at once and tell the host from wherever it may be told
// (the message thread in JUCE's wrappers: `takeMoved`; the audio thread's own
// output events in formats that have them). After a learn, `mapChangeCount`
// changes: the message thread then reads `map()` to keep it.
class ControllerResponder
{
public:
    explicit ControllerResponder (const ControllerMap& initialMap = ControllerMap::defaults());

    // Message thread. A new map: pickup is required again for every parameter.
    void useMap (const ControllerMap& map);
    ControllerMap map() const;

    // Message thread. One parameter's controller taken away, or given back
    // the default table's; learning stops. The map now in use.
    ControllerMap forget (size_t parameter);
    ControllerMap restoreDefault (size_t parameter);

    // Message thread. The next controller that may move a parameter is given
    // to this one (and taken from any other); one parameter learns at a time.
    void armLearning (size_t parameter);
    void cancelLearning();
    std::optional<size_t> parameterLearning() const;

    // Any thread: grows with every change a learn made to the map.
    uint32_t mapChangeCount() const { return learnedCount.load (std::memory_order_acquire); }

    struct Move
    {
        size_t parameter;
        float value;
    };

    // Audio thread: a controller message on any channel, against the values
    // the parameters hold now. A move to make, or nothing (an engine
    // controller, an unmapped one, one not yet caught, or the one just learnt).
    std::optional<Move> respond (int controller, int value, const ParameterValues& current);

    // Audio thread: a move the MIDI made by another way than a controller of
    // the map (RPN 0's of the bend range), for takeMoved to tell as one.
    void markMoved (size_t parameter, float value);

    // Any thread: whether a controller moved the parameter since the last
    // call, with the value it last gave; clears the mark.
    std::optional<float> takeMoved (size_t parameter);

private:
    bool learn (int controller);
    void writeMap (const ControllerMap& map);

    static constexpr int notLearning = -1;

    std::array<std::atomic<int8_t>, ControllerNumbers::count> parameterOfController;
    std::atomic<int> learningParameter { notLearning };
    std::atomic<uint32_t> learnedCount { 0 };
    std::atomic<uint32_t> mapGeneration { 0 };

    std::array<ControllerPickup, parameterSpecs.size()> pickups {};
    uint32_t pickupGeneration = 0;   // audio thread: the map generation the pickups belong to

    std::array<std::atomic<bool>, parameterSpecs.size()> moved {};
    std::array<std::atomic<float>, parameterSpecs.size()> movedTo {};
};
