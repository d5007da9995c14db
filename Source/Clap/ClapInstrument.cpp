/*
 * Passes the editor's gestures and moves to the hand-over, asking the host for a flush after each,
 * and keeps a changed controller map in one place, whether the player edited it or the responder
 * learnt it.
 */
#include "ClapInstrument.h"

#include "Controllers/UserControllerDefaults.h"

ClapInstrument::ClapInstrument (InstrumentCore& coreToPlay, SoundState& state, ParameterHandOver& handOver,
                                std::function<void()> flush, std::function<void()> markChanged)
    : CoreInstrument (coreToPlay, state), parameters (handOver), askHostToFlush (std::move (flush)),
      markSessionChanged (std::move (markChanged))
{
}

float ClapInstrument::value (size_t parameter) const
{
    return parameters.value (parameter);
}

void ClapInstrument::gestureBegins (size_t parameter)
{
    parameters.beginGesture (parameter);
    askHostToFlush();
}

void ClapInstrument::setValue (size_t parameter, float plainValue)
{
    // A value that legalValue refuses is dropped, though the flush is still asked for.
    if (const auto legal = legalValue (parameterSpecs[parameter], (double) plainValue))
        parameters.setByPlayer (parameter, *legal);
    askHostToFlush();
}

void ClapInstrument::gestureEnds (size_t parameter)
{
    parameters.endGesture (parameter);
    askHostToFlush();
}

void ClapInstrument::keepLearntControllers()
{
    // The count is compared with the last one kept, so a repeated callback with no new learn saves
    // nothing.
    if (const auto learnt = core.controllers.mapChangeCount(); learnt != learntKept)
    {
        learntKept = learnt;
        controllersChanged (core.controllers.map());
    }
}

void ClapInstrument::controllersChanged (const ControllerMap& map)
{
    UserControllerDefaults::keep (UserSettings(), map);
    markSessionChanged();
}
