#pragma once

#include "Parameters/ParameterTable.h"

#include <optional>

// Where a controller's 0-127 puts a parameter: the whole range in even steps,
// landing on the parameter's own step; a switch is on from 64.
float controllerTarget (const ParameterSpec& spec, int controllerValue);

// One parameter's catch of its hardware controller. A knob's controller moves
// it only once it has come to the value the parameter holds (within one of
// its 127 steps, or by passing it), so a preset's value is not snapped to
// wherever the hardware happens to stand; once the parameter is moved by
// anything else (a preset, the host, the mouse) it has to come again. A
// switch follows its controller at once: it has two positions, and a toggle
// on the hardware that had to catch up would need pressing twice.
class ControllerPickup
{
public:
    // The value the controller gives the parameter now, or nothing while it
    // has not caught it (or the parameter is already there).
    std::optional<float> follow (const ParameterSpec& spec, int controller, int controllerValue, float current);

    // Whether the controller is moving the parameter (for tests and displays).
    bool isCaught() const { return caught; }

private:
    bool movedElsewhere (float current) const;

    int controllerHeard = -1;
    bool caught = false;
    bool heardBefore = false;
    float lastHeard = 0.0f;
    float lastSet = 0.0f;
};
