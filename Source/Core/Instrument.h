#pragma once

#include "Parameters/ParameterTable.h"
#include "State/Comparison.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

// The instrument as the editor sees it, and all the editor knows of it: the
// instrument core behind the processor in the VST3 and the stand-alone app
// and behind the CLAP (CoreInstrument), the LV2 plug-in's ports in the LV2
// editor. Everything is called on the message thread and returns at once.
class Instrument
{
public:
    virtual ~Instrument() = default;

    // The on-screen keys and pads.
    virtual void playKey (int note, uint8_t velocity) = 0;
    virtual void releaseKey (int note) = 0;
    virtual void hitPad (int pad) = 0;

    // A touch of the worn release slider, which crackles.
    virtual void touchReleaseSlider() = 0;

    // The note the voice plays (-1 for none) and whether it sounds.
    struct Voice
    {
        int note = -1;
        bool sounding = false;
    };
    virtual Voice voice() const = 0;

    // The parameters, by index in host order, as plain values. A move
    // of a control is bracketed by a gesture, so the host records it as it
    // records its own controls. Gestures on one parameter may nest (a
    // screen reader's move or a MIDI controller's while the knob is held):
    // the host hears only the outermost, one begin and one end, as hosts expect.
    virtual float value (size_t parameter) const = 0;
    virtual void setValue (size_t parameter, float plainValue) = 0;

    void beginGesture (size_t parameter)
    {
        if (gesturesOpen[parameter]++ == 0)
            gestureBegins (parameter);
    }

    void endGesture (size_t parameter)
    {
        if (gesturesOpen[parameter] > 0 && --gesturesOpen[parameter] == 0)
            gestureEnds (parameter);
    }

    // The MIDI controllers (CC numbers, any channel) that move the
    // parameters, where the instrument answers to them: which one moves a
    // parameter (-1 for none), learning the next one to arrive, forgetting
    // it, and going back to the default table's.
    virtual bool answersControllers() const { return false; }
    virtual int controllerOf (size_t) const { return -1; }
    virtual void learnController (size_t) {}
    virtual bool isLearningController (size_t) const { return false; }
    virtual void forgetController (size_t) {}
    virtual void restoreDefaultController (size_t) {}

    // The editor closes: a learn it armed is called off, so the next
    // controller to arrive (an expression pedal, say) takes nothing.
    virtual void cancelControllerLearning() {}

    // The editor's A/B comparison (nothing before the player first switches
    // or copies), kept in the session where the format keeps one, else for as
    // long as this instrument lives.
    virtual std::optional<Comparison> comparison() const { return keptComparison; }
    virtual void keepComparison (const Comparison& comparison) { keptComparison = comparison; }

protected:
    // The host's gesture on a parameter; begins and ends alternate.
    virtual void gestureBegins (size_t parameter) = 0;
    virtual void gestureEnds (size_t parameter) = 0;

private:
    std::array<int, parameterSpecs.size()> gesturesOpen {};
    std::optional<Comparison> keptComparison;
};
