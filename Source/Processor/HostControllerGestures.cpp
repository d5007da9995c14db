/*
 * Polls the responder on a timer and passes what it finds to the host. Each tick reports moved
 * parameters, opening a gesture where none is open, then closes the quiet ones, and last compares
 * the map's change count with the one seen before. The inGesture flags keep every begin matched by
 * one end, at destruction too.
 */
#include "HostControllerGestures.h"

namespace
{
    constexpr int checksPerSecond = 30;
}

HostControllerGestures::HostControllerGestures (ControllerResponder& controllerResponder, const Parameters& hostParameters,
                                                Instrument& gestureTarget, std::function<void()> onMapLearnt)
    : responder (controllerResponder),
      parameters (hostParameters),
      gestures (gestureTarget),
      mapLearnt (std::move (onMapLearnt)),
      learntSeen (controllerResponder.mapChangeCount())
{
    startTimerHz (checksPerSecond);
}

HostControllerGestures::~HostControllerGestures()
{
    // Stopped first, so no later tick reopens a gesture the loop has ended.
    stopTimer();
    for (size_t i = 0; i < parameters.size(); ++i)
        if (inGesture[i])
            gestures.endGesture (i);
}

void HostControllerGestures::timerCallback()
{
    for (size_t i = 0; i < parameters.size(); ++i)
        tellHost (i);
    endQuietGestures();

    const auto learnt = responder.mapChangeCount();
    // Several changes between two ticks give one call.
    if (learnt != learntSeen)
    {
        learntSeen = learnt;
        if (mapLearnt)
            mapLearnt();
    }
}

// The host is told the value the parameter holds, which the audio thread has
// already set: writing the value again could put an older move back over a newer one.
void HostControllerGestures::tellHost (size_t parameter)
{
    if (! responder.takeMoved (parameter))
        return;

    auto* hostParameter = parameters[parameter];
    if (! inGesture[parameter])
    {
        gestures.beginGesture (parameter);
        inGesture[parameter] = true;
    }
    hostParameter->sendValueChangedMessageToListeners (hostParameter->getValue());
    lastMoveTime[parameter] = juce::Time::getMillisecondCounter();
}

void HostControllerGestures::endQuietGestures()
{
    const auto now = juce::Time::getMillisecondCounter();
    for (size_t i = 0; i < parameters.size(); ++i)
    {
        // Unsigned subtraction stays right when the millisecond counter wraps: last 4294967290 and
        // now 244 give 250, which ends the gesture.
        if (inGesture[i] && now - lastMoveTime[i] >= (juce::uint32) quietMilliseconds)
        {
            gestures.endGesture (i);
            inGesture[i] = false;
        }
    }
}
