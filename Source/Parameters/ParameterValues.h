#pragma once

#include "ParameterTable.h"

#include <array>
#include <optional>

// The plain values, in host order: what a preset, a state document, an
// LV2 port set and the editor's controls all hold.
using ParameterValues = std::array<float, parameterSpecs.size()>;

ParameterValues defaultParameterValues();

// The parameter an ID names, in host order.
std::optional<size_t> parameterIndexOf (const char* id);

// A plain value as the parameter keeps it: inside its range, on its step, a
// switch either 0 or 1, an infinity at the end it points to. Nothing for a
// NaN, which the engine could not play: the previous value stays.
std::optional<float> legalValue (const ParameterSpec& spec, double value);
