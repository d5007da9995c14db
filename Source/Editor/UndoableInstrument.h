#pragma once

#include "SoundHistory.h"
#include "Core/Instrument.h"

// The instrument as the editor's controls move it, keeping each of the
// player's changes as one step to take back and do again. Whatever moves
// while any of the editor's gestures is open is one step: a drag, or a whole
// sound set at once (every parameter's gesture opened before the first
// value is set). A host's automation and a MIDI controller's moves never pass
// through here, so they are not the player's to undo. Taking a step back or
// doing it again moves each parameter it names in a gesture of its own, so
// the host's own undo and automation record it too. Message thread only.
class UndoableInstrument final : public Instrument
{
public:
    explicit UndoableInstrument (Instrument& instrumentToMove) : instrument (instrumentToMove) {}

    bool undo();
    bool redo();
    bool canUndo() const { return history.canUndo(); }
    bool canRedo() const { return history.canRedo(); }

    // The sound as the editor shows it, and a whole new one as one step.
    ParameterValues sound() const;
    void changeSound (const ParameterValues& sound);

    void playKey (int note, uint8_t velocity) override        { instrument.playKey (note, velocity); }
    void releaseKey (int note) override                       { instrument.releaseKey (note); }
    void hitPad (int pad) override                            { instrument.hitPad (pad); }
    void touchReleaseSlider() override                        { instrument.touchReleaseSlider(); }
    Voice voice() const override                              { return instrument.voice(); }

    float value (size_t parameter) const override             { return instrument.value (parameter); }
    void setValue (size_t parameter, float plainValue) override;

    bool answersControllers() const override                  { return instrument.answersControllers(); }
    int controllerOf (size_t parameter) const override        { return instrument.controllerOf (parameter); }
    void learnController (size_t parameter) override          { instrument.learnController (parameter); }
    bool isLearningController (size_t parameter) const override { return instrument.isLearningController (parameter); }
    void forgetController (size_t parameter) override         { instrument.forgetController (parameter); }
    void restoreDefaultController (size_t parameter) override { instrument.restoreDefaultController (parameter); }
    void cancelControllerLearning() override                  { instrument.cancelControllerLearning(); }

    std::optional<Comparison> comparison() const override     { return instrument.comparison(); }
    void keepComparison (const Comparison& comparison) override { instrument.keepComparison (comparison); }

private:
    void gestureBegins (size_t parameter) override;
    void gestureEnds (size_t parameter) override;

    void touch (size_t parameter);
    void closeStep();
    void moveTo (const SoundHistory::Step& step, const ParameterValues& values);

    Instrument& instrument;
    SoundHistory history;
    SoundHistory::Step open;
    int gesturesOpen = 0;
};
