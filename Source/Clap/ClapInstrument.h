#pragma once

#include "ParameterHandOver.h"

#include "Core/CoreInstrument.h"

#include <functional>

// The CLAP plug-in as its editor plays it, over the instrument core: the
// values and their gestures go to the audio thread through the hand-over,
// which tells the host of them; while the host is not processing, it is
// asked to flush, so a move still reaches it. A map of controllers the
// player changed, here or by a learn, is kept for every new instance, and
// the host's session marked as changed.
class ClapInstrument final : public CoreInstrument
{
public:
    ClapInstrument (InstrumentCore& core, SoundState& sessionState, ParameterHandOver& parameters, std::function<void()> askHostToFlush,
                    std::function<void()> markSessionChanged);

    float value (size_t parameter) const override;
    void setValue (size_t parameter, float plainValue) override;

    // Main thread, once the audio thread has told of a learn.
    void keepLearntControllers();

private:
    void gestureBegins (size_t parameter) override;
    void gestureEnds (size_t parameter) override;
    void controllersChanged (const ControllerMap& map) override;
    void sessionChanged() override { markSessionChanged(); }

    ParameterHandOver& parameters;
    std::function<void()> askHostToFlush;
    std::function<void()> markSessionChanged;
    uint32_t learntKept = 0;   // the responder's last learn kept
};
