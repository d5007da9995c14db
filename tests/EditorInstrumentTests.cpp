// The panel over the one small interface it knows the instrument by, with an
// instrument that only records what it is told: what the LV2 editor's port
// instrument and the processor both stand behind.
#include "Editor/InstrumentPanel.h"
#include "EditorTestRig.h"
#include "HostWindows/HostDrivenMessages.h"
#include "Parameters/ParameterValues.h"
#include "Presets/PresetManager.h"
#include "State/StateChunk.h"

using namespace editortest;

namespace
{
    class RecordingInstrument final : public Instrument
    {
    public:
        void playKey (int note, uint8_t velocity) override { heard.push_back ("play " + std::to_string (note) + " " + std::to_string (velocity)); }
        void releaseKey (int note) override { heard.push_back ("release " + std::to_string (note)); }
        void hitPad (int pad) override { heard.push_back ("pad " + std::to_string (pad)); }
        void touchReleaseSlider() override { heard.push_back ("crackle"); }
        Voice voice() const override { return shownVoice; }

        float value (size_t parameter) const override { return values[parameter]; }
        void gestureBegins (size_t parameter) override { heard.push_back ("begin " + id (parameter)); }
        void setValue (size_t parameter, float plainValue) override
        {
            values[parameter] = plainValue;
            heard.push_back ("set " + id (parameter) + " " + juce::String (plainValue, 3).toStdString());
        }
        void gestureEnds (size_t parameter) override { heard.push_back ("end " + id (parameter)); }

        static std::string id (size_t parameter) { return parameterSpecs[parameter].id; }

        ParameterValues values = defaultParameterValues();
        Voice shownVoice;
        std::vector<std::string> heard;
    };

    size_t indexOf (const char* id) { return parameterIndexOf (id).value(); }

    struct PanelRig
    {
        PanelRig() : folder (juce::File::createTempFile ("presets")), presets (folder), panel (instrument, &presets) {}
        ~PanelRig() { folder.deleteRecursively(); }

        const juce::File folder;
        RecordingInstrument instrument;
        PresetManager presets;
        InstrumentPanel panel;
    };
}

// A preset chosen in the bar moves each of the values in a gesture of its
// own, as a player would (one the preset leaves out to its default); a save
// keeps the values the instrument reports.
TEST (EditorOverItsInstrument, ThePresetBarLoadsBySettingTheNineValuesAndSavesTheValuesShown)
{
    PanelRig rig;
    rig.panel.getPresetBar().presetBox.setText ("Killer lead", juce::sendNotificationSync);

    // Every gesture opens before the first value moves, so the whole load is one change.
    std::vector<std::string> begins, sets, ends;
    const std::map<std::string, const char*> killerLead { { "masterTune", "1.000" }, { "pulseWidth", "0.408" },
        { "filterCutoff", "1.000" }, { "resonance", "0.563" }, { "lfoRate", "0.835" }, { "glitchAmount", "0.472" },
        { "release", "0.000" }, { "waveSelect", "0.000" }, { "chaosMode", "0.000" } };
    for (const auto& spec : parameterSpecs)
    {
        const auto named = killerLead.find (spec.id);
        const auto value = named != killerLead.end() ? juce::String (named->second) : juce::String (spec.defaultValue, 3);
        begins.push_back (std::string ("begin ") + spec.id);
        sets.push_back ("set " + std::string (spec.id) + " " + value.toStdString());
        ends.push_back (std::string ("end ") + spec.id);
    }
    auto expected = begins;
    expected.insert (expected.end(), sets.begin(), sets.end());
    expected.insert (expected.end(), ends.begin(), ends.end());
    EXPECT_EQ (rig.instrument.heard, expected);

    rig.instrument.values[indexOf ("resonance")] = 0.25f;
    rig.panel.getPresetBar().presetBox.setText ("mine", juce::dontSendNotification);
    rig.panel.getPresetBar().saveButton.onClick();
    const auto saved = rig.presets.loadPreset ("mine");
    ASSERT_NE (saved, nullptr);
    auto expectedValues = rig.instrument.values;
    EXPECT_EQ (StateDocument::valuesIn (*saved, defaultParameterValues()), std::make_optional (expectedValues));
    EXPECT_EQ (saved->toString(), StateDocument::documentWith (expectedValues)->toString());
}

// While a control is held, what the instrument reports for it (a host's echo
// of the move, or its automation) does not move it; once let go, it does.
TEST (EditorOverItsInstrument, AHeldControlIgnoresTheValuesReportedForIt)
{
    PanelRig rig;
    auto& knob = rig.panel.getKnob (2);
    const auto cutoff = indexOf ("filterCutoff");
    const juce::Point<int> centre { knob.getWidth() / 2, knob.getHeight() / 2 };

    send (knob, Press::down, centre);
    send (knob, Press::drag, centre.translated (0, -25), centre);
    const auto dragged = knob.getValue();
    EXPECT_NEAR (dragged, 0.8 + 0.1, 0.005) << "25 pixels up";

    rig.instrument.values[cutoff] = 0.2f;
    rig.panel.timerCallback();
    EXPECT_EQ (knob.getValue(), dragged) << "the report does not move the held knob";

    send (knob, Press::up, centre.translated (0, -25), centre);
    rig.panel.timerCallback();
    EXPECT_NEAR (knob.getValue(), 0.2, 1e-6) << "let go, it shows the instrument's value";

    ASSERT_GE (rig.instrument.heard.size(), 3u);
    EXPECT_EQ (rig.instrument.heard.front(), "begin filterCutoff");
    EXPECT_EQ (rig.instrument.heard.back(), "end filterCutoff");
}

// The LV2 editor runs JUCE's messages when the host calls it; JUCE offers
// that only through a function of its own, which this holds to its promise.
TEST (HostDrivenMessages, PendingMessagesRunWhenAskedOnTheCallingThread)
{
    bool ran = false;
    juce::MessageManager::callAsync ([&ran] { ran = true; });
    EXPECT_FALSE (ran);
    HostDrivenMessages::dispatchPending();
    EXPECT_TRUE (ran);
    EXPECT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());
}
