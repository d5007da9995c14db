#pragma once

#include "Lv2Protocol.h"

#include "Core/Instrument.h"

#include <juce_events/juce_events.h>
#include <lv2/ui/ui.h>

#include <array>
#include <functional>

// The LV2 plug-in as its editor plays it, through the host: the values are
// the ones the host reports for the control ports, a moved control is
// written to its port, bracketed by the host's touch where it offers one, and
// keys, pads and the slider's crackle go on the "in" port. The voice comes
// back on the "out" port, and so do a MIDI controller's moves, which are
// written to the ports as the player's, each in the host's touch.
class PortInstrument final : public Instrument,
                             private juce::Timer
{
public:
    // What the host hands the editor to reach the plug-in. Touch is optional.
    struct Lv2Host
    {
        LV2UI_Write_Function write;
        LV2UI_Controller controller;
        const LV2UI_Touch* touch;
        LV2_URID_Map& map;
    };

    explicit PortInstrument (const Lv2Host& host);

    // What the host reports from the plug-in's ports.
    void portEvent (uint32_t port, uint32_t size, uint32_t format, const void* buffer);

    // Asks the plug-in to say what its voice is doing, as it does whenever that changes.
    void askForVoice();

    void playKey (int note, uint8_t velocity) override;
    void releaseKey (int note) override;
    void hitPad (int pad) override;
    void touchReleaseSlider() override;
    Voice voice() const override { return shownVoice; }

    float value (size_t parameter) const override { return values[parameter]; }
    void setValue (size_t parameter, float plainValue) override;

    // The plug-in learns, forgets and restores; the editor shows the map it
    // reports, and keeps each change the player asked for as their default.
    // While a learn it armed waits, it tells the plug-in so, and calls the
    // learn off when it closes.
    bool answersControllers() const override { return true; }
    int controllerOf (size_t parameter) const override { return shownControllers[parameter]; }
    void learnController (size_t parameter) override;
    bool isLearningController (size_t parameter) const override { return learning == (int) parameter; }
    void forgetController (size_t parameter) override;
    void restoreDefaultController (size_t parameter) override;
    void cancelControllerLearning() override;

    // The A/B comparison, kept by the plug-in in the session's state; the
    // editor shows the one the plug-in last told (after a restore, and when
    // the editor opens and asks).
    std::optional<Comparison> comparison() const override { return shownComparison; }
    void keepComparison (const Comparison& comparison) override;

private:
    void gestureBegins (size_t parameter) override;
    void gestureEnds (size_t parameter) override;
    void showVoice (const LV2_Atom_Object* voiceObject);
    void writeControllerMove (const LV2_Atom_Object* move);
    void showControllers (const LV2_Atom_Object* map);
    void askAboutController (LV2_URID request, size_t parameter);
    void stopLearning();
    void timerCallback() override;
    void touch (size_t parameter, bool grabbed);
    void sendMidi (uint8_t status, uint8_t data1, uint8_t data2);
    void sendObject (LV2_URID type, const std::function<void()>& writeBody = {});
    void sendMessage();

    LV2UI_Write_Function write;
    LV2UI_Controller controller;
    const LV2UI_Touch* hostTouch;
    Lv2Protocol::Urids urids;
    LV2_Atom_Forge forge {};
    alignas (8) std::array<uint8_t, 256> message {};

    ParameterValues values = defaultParameterValues();
    Voice shownVoice;
    std::array<int, parameterSpecs.size()> shownControllers;
    std::optional<Comparison> shownComparison;
    int learning = -1;
    bool playerChangedControllers = false;
};
