#pragma once

#include "ParameterHandOver.h"

#include "Controllers/ControllerResponder.h"

#include "Editor/Instrument.h"
#include "EditorEvents/EditorEventQueue.h"
#include "Engine/CrumbotronEngine.h"

#include <functional>

// The CLAP plug-in as its editor plays it: values and gestures go to the
// audio thread through the hand-over, which tells the host of them; keys and
// pads through the same queue the VST3's editor uses. While the host is not
// processing, it is asked to flush, so a move still reaches it. The audio
// thread answers the controllers; a map the player changes here is handed on
// to be kept.
class ClapInstrument final : public Instrument
{
public:
    ClapInstrument (ParameterHandOver& parameters, EditorEventQueue& keys, CrumbotronEngine& engine,
                    ControllerResponder& controllers, std::function<void()> askHostToFlush,
                    std::function<void()> mapChanged);

    void playKey (int note, uint8_t velocity) override;
    void releaseKey (int note) override;
    void hitPad (int slot) override;
    void touchReleaseSlider() override;
    Voice voice() const override;

    float value (size_t parameter) const override;
    void beginGesture (size_t parameter) override;
    void setValue (size_t parameter, float plainValue) override;
    void endGesture (size_t parameter) override;

    bool answersControllers() const override { return true; }
    int controllerOf (size_t parameter) const override;
    void learnController (size_t parameter) override;
    bool isLearningController (size_t parameter) const override;
    void forgetController (size_t parameter) override;
    void restoreDefaultController (size_t parameter) override;

private:
    ParameterHandOver& parameters;
    EditorEventQueue& keys;
    CrumbotronEngine& engine;
    ControllerResponder& controllers;
    std::function<void()> askHostToFlush;
    std::function<void()> mapChanged;
};
