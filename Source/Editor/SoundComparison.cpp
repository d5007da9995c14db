/*
 * Swaps the shown sound with the one kept beside it, reaching both through the instrument.
 */
#include "SoundComparison.h"

bool SoundComparison::showsB (const Instrument& instrument)
{
    const auto comparison = instrument.comparison();
    return comparison && comparison->showingB;
}

void SoundComparison::show (UndoableInstrument& instrument, bool slotB)
{
    const auto shown = instrument.sound();
    const auto comparison = instrument.comparison().value_or (Comparison { false, shown });
    if (comparison.showingB == slotB)
        return;
    // The other sound was already copied out above, so overwriting the kept pair here cannot lose
    // it.
    instrument.keepComparison ({ slotB, shown });
    instrument.changeSound (comparison.otherSound);
}

void SoundComparison::copyToOther (UndoableInstrument& instrument)
{
    instrument.keepComparison ({ showsB (instrument), instrument.sound() });
}
