#pragma once

#include "InstrumentCore.h"
#include "SoundState.h"

#include "Instrument.h"

// What every editor that sits beside the instrument core asks of it alike:
// keys and pads through the core's queue, the slider's crackle, the voice,
// the MIDI controllers' map, and the A/B comparison in the session's state.
// The values and their gestures are the format's (its host keeps them), and
// so is keeping a map the player changed.
class CoreInstrument : public Instrument
{
public:
    CoreInstrument (InstrumentCore& core, SoundState& sessionState);

    void playKey (int note, uint8_t velocity) override;
    void releaseKey (int note) override;
    void hitPad (int pad) override;
    void touchReleaseSlider() override;
    Voice voice() const override;

    bool answersControllers() const override { return true; }
    int controllerOf (size_t parameter) const override;
    void learnController (size_t parameter) override;
    bool isLearningController (size_t parameter) const override;
    void forgetController (size_t parameter) override;
    void restoreDefaultController (size_t parameter) override;
    void cancelControllerLearning() override;

    std::optional<Comparison> comparison() const override { return sessionState.comparison(); }
    void keepComparison (const Comparison& comparison) override;

protected:
    // The map after the player forgot or restored a controller (message thread).
    virtual void controllersChanged (const ControllerMap& map) = 0;

    // The session holds something new to save (message thread).
    virtual void sessionChanged() {}

    InstrumentCore& core;
    SoundState& sessionState;
};
