#pragma once

#include "UndoableInstrument.h"

// The A/B comparison: two slots, one of which the controls show. Showing
// the other keeps the sound of the one left and sets the other's sound (a
// slot never filled holds the sound it was left with); copying puts the
// sound shown into the other slot. The slots live in the instrument, so the
// session keeps them.
namespace SoundComparison
{
    bool showsB (const Instrument& instrument);
    void show (UndoableInstrument& instrument, bool slotB);
    void copyToOther (UndoableInstrument& instrument);
}
