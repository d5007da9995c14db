#include "ControllerPickup.h"

#include "Parameters/ParameterValues.h"

#include <cmath>

float controllerTarget (const ParameterSpec& spec, int controllerValue)
{
    if (spec.isSwitch())
        return controllerValue >= 64 ? 1.0f : 0.0f;
    const double share = (double) controllerValue / 127.0;
    return *legalValue (spec, (double) spec.minimum + share * (double) (spec.maximum - spec.minimum));
}

std::optional<float> ControllerPickup::follow (const ParameterSpec& spec, int controller, int controllerValue, float current)
{
    // Another hardware control now has this parameter: what the last one did says nothing.
    if (controller != controllerHeard)
    {
        controllerHeard = controller;
        caught = heardBefore = false;
    }

    if (caught && movedElsewhere (current))
        caught = false;

    const float target = controllerTarget (spec, controllerValue);
    // A stepped parameter jumps from one whole value to the next anyway.
    if (spec.isStepped())
    {
        caught = true;
    }
    else if (! caught)
    {
        // A controller's step, and the parameter's own that its values land on.
        const float oneStep = (spec.maximum - spec.minimum) / 127.0f + parameterStep;
        const bool within = std::abs (target - current) <= oneStep;
        const bool passed = heardBefore && (lastHeard - current) * (target - current) <= 0.0f;
        caught = within || passed;
    }

    lastHeard = target;
    heardBefore = true;
    if (! caught)
        return std::nullopt;

    lastSet = target;
    if (target == current)
        return std::nullopt;
    return target;
}

bool ControllerPickup::movedElsewhere (float current) const
{
    // lastSet has a meaning only while caught, which follow checks first.
    return std::abs (current - lastSet) > 0.5f * parameterStep;
}
