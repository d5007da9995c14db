/*
 * Passes the editor's moves on to the wrapped instrument while collecting them into an open step.
 * The first touch of a parameter notes its old value, later values overwrite the new one, and when
 * the count of open gestures falls back to zero the step goes into the history. Undo and redo
 * write to the wrapped instrument directly, so they add no steps.
 */
#include "UndoableInstrument.h"

ParameterValues UndoableInstrument::sound() const
{
    ParameterValues values {};
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = instrument.value (i);
    return values;
}

void UndoableInstrument::changeSound (const ParameterValues& sound)
{
    // The three loops compare against this one snapshot, so the parameters whose gestures are
    // opened are exactly those closed, although the values change in between.
    const auto now = this->sound();
    for (size_t i = 0; i < sound.size(); ++i)
        if (sound[i] != now[i])
            beginGesture (i);
    for (size_t i = 0; i < sound.size(); ++i)
        if (sound[i] != now[i])
            setValue (i, sound[i]);
    for (size_t i = 0; i < sound.size(); ++i)
        if (sound[i] != now[i])
            endGesture (i);
}

// A value set outside a gesture is a step of its own.
void UndoableInstrument::setValue (size_t parameter, float plainValue)
{
    const bool ownStep = gesturesOpen == 0;
    if (ownStep)
        ++gesturesOpen;
    // This must come before the value is passed on, as it reads the old one from the instrument.
    touch (parameter);
    open.after[parameter] = plainValue;
    instrument.setValue (parameter, plainValue);
    if (ownStep && --gesturesOpen == 0)
        closeStep();
}

void UndoableInstrument::gestureBegins (size_t parameter)
{
    ++gesturesOpen;
    touch (parameter);
    instrument.beginGesture (parameter);
}

void UndoableInstrument::gestureEnds (size_t parameter)
{
    instrument.endGesture (parameter);
    if (--gesturesOpen == 0)
        closeStep();
}

void UndoableInstrument::touch (size_t parameter)
{
    // Only the first touch in a step counts: a drag from 0.2 through 0.5 to 0.7 keeps 0.2 as its
    // before and 0.7 as its after.
    if (open.moved[parameter])
        return;
    open.moved[parameter] = true;
    open.before[parameter] = open.after[parameter] = instrument.value (parameter);
}

// A gesture that ends where it began (a click on a knob) changes nothing to take back.
void UndoableInstrument::closeStep()
{
    for (size_t i = 0; i < open.before.size(); ++i)
        if (open.moved[i] && open.before[i] == open.after[i])
            open.moved[i] = false;

    // A step left with no moved parameter is dropped, which also spares the redo list that
    // recording would clear.
    if (open.moved.any())
        history.record (open);
    open = {};
}

// Nothing is taken back under a held control, which would fight the hand.
bool UndoableInstrument::undo()
{
    if (gesturesOpen > 0)
        return false;
    const auto step = history.undo();
    if (step)
        moveTo (*step, step->before);
    return step.has_value();
}

bool UndoableInstrument::redo()
{
    if (gesturesOpen > 0)
        return false;
    const auto step = history.redo();
    if (step)
        moveTo (*step, step->after);
    return step.has_value();
}

void UndoableInstrument::moveTo (const SoundHistory::Step& step, const ParameterValues& values)
{
    for (size_t i = 0; i < values.size(); ++i)
        if (step.moved[i])
        {
            instrument.beginGesture (i);
            instrument.setValue (i, values[i]);
            instrument.endGesture (i);
        }
}
