#pragma once

#include "Parameters/ParameterValues.h"

// The editor's A/B comparison as a session keeps it: which of the two slots
// the parameters' values are, and the sound held in the other.
struct Comparison
{
    bool showingB = false;
    ParameterValues otherSound {};
};
