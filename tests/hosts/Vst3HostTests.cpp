// The VST3 bundle as a VST3 host sees it, through JUCE's own VST3 hosting:
// the factory's description, the parameters and texts the host shows, and
// instances played block by block.

#include "HostTestSupport.h"

#include "Controllers/ControllerPickup.h"
#include "Controllers/UserControllerDefaults.h"
#include "Parameters/ParameterText.h"
#include "Parameters/ParameterValues.h"

#include <gtest/gtest.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>

#include <functional>
#include <limits>
#include <thread>

using namespace HostTest;

namespace juce
{
    // JUCE's Linux message loop (juce_linux_Messaging.cpp): dispatches one
    // message, or returns false when none is waiting.
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
    // The bundle built beside the tests, or another (an installed one) named
    // in the environment.
    juce::String bundleUnderTest()
    {
        // The path compiled in is only the fallback; a value in the environment wins.
        return juce::SystemStats::getEnvironmentVariable ("CRUMBOTRON_VST3_BUNDLE", CRUMBOTRON_VST3_BUNDLE);
    }

    struct Vst3Fixture : ::testing::Test
    {
        static inline std::unique_ptr<juce::PluginDescription> description;

        static void SetUpTestSuite()
        {
            juce::VST3PluginFormat format;
            juce::OwnedArray<juce::PluginDescription> found;
            format.findAllTypesForFile (found, bundleUnderTest());
            // With no plug-in type or several in the bundle the description stays null. SetUp then
            // fails each test before its body runs, so instantiate never dereferences a null
            // description.
            if (found.size() == 1)
                description = std::make_unique<juce::PluginDescription> (*found[0]);
        }

        static void TearDownTestSuite() { description.reset(); }

        void SetUp() override { ASSERT_NE (description, nullptr) << "no single plug-in in " << bundleUnderTest(); }

        // Prepared to play unless asked otherwise (a host can ask an inactive
        // plug-in which bus layouts it takes), with the longest block the host promises.
        static std::unique_ptr<juce::AudioPluginInstance> instantiate (bool prepared = true, int promisedBlock = blockSize)
        {
            juce::VST3PluginFormat format;
            juce::String error;
            auto instance = format.createInstanceFromDescription (*description, sampleRate, promisedBlock, error);
            EXPECT_NE (instance, nullptr) << error;
            if (instance != nullptr && prepared)
                instance->prepareToPlay (sampleRate, promisedBlock);
            return instance;
        }
    };

    // The instrument's own parameters, in host order, without the ones the
    // VST3 wrapper adds: bypass, the program list and one per MIDI controller
    // (VST3 hosts deliver controllers such as all-notes-off only that way).
    std::vector<juce::AudioProcessorParameter*> ownParameters (juce::AudioPluginInstance& instance)
    {
        // Filtering keeps the host's order, and the helpers below depend on that: entry i of the
        // result is taken to be entry i of the expected table.
        std::vector<juce::AudioProcessorParameter*> own;
        for (auto* parameter : instance.getParameters())
        {
            const auto name = parameter->getName (64);
            if (parameter != instance.getBypassParameter() && name != "Program" && ! name.startsWith ("MIDI CC "))
                own.push_back (parameter);
        }
        return own;
    }

    juce::AudioProcessorParameter* parameterNamed (juce::AudioPluginInstance& instance, const char* id)
    {
        // The id is looked up in the expected table and its index used on the instance's own
        // parameters, as the host-side objects are matched by position and not by id. An unknown
        // id gives null; an instance with too few parameters makes at() throw.
        for (size_t i = 0; i < parameters.size(); ++i)
            if (juce::String (parameters[i].id) == id)
                return ownParameters (instance).at (i);
        return nullptr;
    }

    // Hosts deal in values from 0 to 1, the table in plain units. In a range from -1 to 1, for
    // example, a plain 0.5 becomes (0.5 + 1) / 2 = 0.75.
    float normalised (const ExpectedParameter& expected, float plainValue)
    {
        return (plainValue - expected.minimum) / (expected.maximum - expected.minimum);
    }

    // What the processor, and every other format, shows for a plain value.
    juce::String processorText (const ExpectedParameter& expected, float plainValue)
    {
        const auto& spec = parameterSpecs[*parameterIndexOf (expected.id)];
        return ParameterText::of (spec, *legalValue (spec, plainValue));
    }

    // Sets the parameter as a host would, through its normalised value. An id that is not in the
    // table changes nothing and reports nothing.
    void setPlain (juce::AudioPluginInstance& instance, const char* id, float plainValue)
    {
        for (const auto& expected : parameters)
            if (juce::String (expected.id) == id)
                parameterNamed (instance, id)->setValueNotifyingHost (normalised (expected, plainValue));
    }

    // Reads the values from the host's side of the plug-in, undoing what normalised does. Compare
    // savedValues, which reads them from the saved state: a test that uses both checks that the
    // two sides agree.
    Values valuesOf (juce::AudioPluginInstance& instance)
    {
        Values values;
        const auto own = ownParameters (instance);
        for (size_t i = 0; i < parameters.size() && i < own.size(); ++i)
            values[parameters[i].id] = parameters[i].minimum + own[i]->getValue() * (parameters[i].maximum - parameters[i].minimum);
        return values;
    }

    // The plug-in's own chunk inside the state JUCE's hosting keeps, both ways.
    juce::MemoryBlock componentState (juce::AudioPluginInstance& instance)
    {
        juce::MemoryBlock state;
        instance.getStateInformation (state);
        juce::MemoryBlock component;
        if (const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize()))
            component.fromBase64Encoding (xml->getChildElementAllSubText ("IComponent", {}));
        return component;
    }

    void setComponentState (juce::AudioPluginInstance& instance, const juce::MemoryBlock& component)
    {
        juce::XmlElement state ("VST3PluginState");
        state.createNewChildElement ("IComponent")->addTextElement (component.toBase64Encoding());
        juce::MemoryBlock wrapped;
        juce::AudioProcessor::copyXmlToBinary (state, wrapped);
        instance.setStateInformation (wrapped.getData(), (int) wrapped.getSize());
    }

    // The nine values in the state the plug-in hands the host to keep.
    Values savedValues (juce::AudioPluginInstance& instance)
    {
        return valuesInChunk (componentState (instance));
    }

    // Runs both message loops (the host's here, the plug-in's on its own
    // thread) until the condition holds, or gives up after a generous while.
    template <typename Condition>
    bool pumpMessagesUntil (Condition condition)
    {
        // Up to 1000 rounds of at least 5 ms, so five seconds or more. The condition is asked
        // again after the loop, which counts a success during the last sleep; it must therefore
        // stay true once met and have no side effects.
        for (int i = 0; i < 1000 && ! condition(); ++i)
        {
            while (juce::dispatchNextMessageOnSystemQueue (true)) {}
            juce::Thread::sleep (5);
        }
        return condition();
    }

    // The sound a fresh instance should have, taken from the table so that the tests need no
    // second list of defaults.
    Values defaults()
    {
        Values values;
        for (const auto& expected : parameters)
            values[expected.id] = expected.defaultValue;
        return values;
    }

    // Channel 0 of a held note, both channels checked equal.
    std::vector<float> renderNote (juce::AudioPluginInstance& instance, int note, double seconds)
    {
        std::vector<float> out;
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 110), 0);
        // Rounded up to whole blocks, so the result can be a little longer than asked. At 48000 Hz
        // and 512 samples a block, one second is 93.75 blocks, so 94 are played and 48128 samples
        // returned.
        const auto blocks = (int) std::ceil (seconds * sampleRate / blockSize);
        for (int b = 0; b < blocks; ++b)
        {
            instance.processBlock (buffer, midi);
            // The note-on belongs to the first block only; left in the buffer, it would strike the
            // note again in every block.
            midi.clear();
            for (int i = 0; i < blockSize; ++i)
            {
                EXPECT_EQ (buffer.getSample (0, i), buffer.getSample (1, i));
                out.push_back (buffer.getSample (0, i));
            }
        }
        // Lets go of the note in one more block, whose sound is not returned, so that the same
        // instance can be asked for another note afterwards.
        midi.addEvent (juce::MidiMessage::allNotesOff (1), 0);
        instance.processBlock (buffer, midi);
        return out;
    }

    double pitchOfNote (juce::AudioPluginInstance& instance, int note)
    {
        // One second is rendered, but the first settleSeconds are left out of the measurement, so
        // the start of the note does not disturb the pitch found.
        return frequencyOf (renderNote (instance, note, 1.0), (size_t) (settleSeconds * sampleRate), sampleRate);
    }
}

// Checks first what a scan tells the host without an instance, then what an instance reports about
// MIDI, tail, latency and buses.
TEST_F (Vst3Fixture, FactoryDescribesTheInstrument)
{
    EXPECT_EQ (description->name, "Crumbotron");
    EXPECT_EQ (description->manufacturerName, "TALLOWMERE LABS");
    EXPECT_EQ (description->version, CRUMBOTRON_VERSION);
    EXPECT_EQ (description->category, "Instrument|Synth");
    EXPECT_TRUE (description->isInstrument);
    EXPECT_EQ (description->numInputChannels, 0);
    EXPECT_EQ (description->numOutputChannels, 2);

    auto instance = instantiate (false);
    ASSERT_NE (instance, nullptr);
    EXPECT_TRUE (instance->acceptsMidi());
    EXPECT_FALSE (instance->producesMidi());
    EXPECT_EQ (instance->getTailLengthSeconds(), 0.0);
    EXPECT_EQ (instance->getLatencySamples(), 0);
    ASSERT_EQ (instance->getBusCount (false), 1);
    EXPECT_EQ (instance->getBus (false, 0)->getName(), "Output");
    // The first list holds the input buses, here none, and the second the outputs: one mono output
    // must be accepted and one 5.1 output refused.
    EXPECT_TRUE (instance->checkBusesLayoutSupported ({ {}, { juce::AudioChannelSet::mono() } }));
    EXPECT_FALSE (instance->checkBusesLayoutSupported ({ {}, { juce::AudioChannelSet::create5point1() } }));
}

TEST_F (Vst3Fixture, ShowsTheParametersWithTheProcessorsTextsAndSteps)
{
    auto instance = instantiate();
    ASSERT_NE (instance, nullptr);
    const auto own = ownParameters (*instance);
    ASSERT_EQ (own.size(), parameters.size());

    for (size_t i = 0; i < parameters.size(); ++i)
    {
        const auto& expected = parameters[i];
        auto& shown = *own[i];
        EXPECT_EQ (shown.getName (64), expected.name);
        EXPECT_TRUE (shown.isAutomatable()) << expected.id;
        EXPECT_NEAR (shown.getDefaultValue(), normalised (expected, expected.defaultValue), 1.0e-6f) << expected.id;
        // A stepped parameter's count of whole values, as JUCE's VST3 hosting reads the plug-in's step count.
        if (expected.isStepped())
        {
            EXPECT_EQ (shown.getNumSteps(), juce::roundToInt (expected.maximum - expected.minimum) + 1) << expected.id;
        }

        for (float plain : { expected.minimum, expected.defaultValue, 0.5f * (expected.minimum + expected.maximum), expected.maximum })
            EXPECT_EQ (shown.getText (normalised (expected, plain), 64), processorText (expected, plain)) << expected.id << " at " << plain;
    }
}

TEST_F (Vst3Fixture, ListsTheFactoryPresetsAsProgramsThenCustom)
{
    auto instance = instantiate();
    ASSERT_NE (instance, nullptr);
    juce::StringArray names;
    for (int i = 0; i < instance->getNumPrograms(); ++i)
        names.add (instance->getProgramName (i));
    // A copy, so that adding Custom leaves the shared programNames as it is.
    auto expected = programNames;
    expected.add ("Custom");
    EXPECT_EQ (names, expected);
}

// The host shows the program the plug-in reports and JUCE's wrapper only
// loads a program that differs from it: the report must follow the sound, on
// a fresh instance and after an edit, and every choice must load its preset.
// A choice that reaches the plug-in on a thread other than its message
// thread (on Linux the host's own) loads from the message thread a moment later.
TEST_F (Vst3Fixture, TheProgramShownIsWhatPlaysAndEveryChoiceLoads)
{
    auto instance = instantiate();
    ASSERT_NE (instance, nullptr);
    const auto choose = [&] (int program) {
        const auto before = savedValues (*instance);
        instance->setCurrentProgram (program);
        pumpMessagesUntil ([&] { return savedValues (*instance) != before; });
    };
    // The plug-in tells the host from its message thread, a moment later:
    // what the host shows once it has been told, or after a few seconds.
    const auto shown = [&] (const juce::String& expected) {
        const auto name = [&] { return instance->getProgramName (instance->getCurrentProgram()); };
        for (const auto end = juce::Time::getMillisecondCounter() + 5000; name() != expected && juce::Time::getMillisecondCounter() < end;)
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (5);
        return name();
    };
    const auto badConnection = programNames.indexOf ("Bad connection"), killer = programNames.indexOf ("Killer lead");

    EXPECT_EQ (shown ("Custom"), "Custom") << "a fresh instance plays the default sound";
    expectValues (savedValues (*instance), defaults());

    choose (badConnection);
    EXPECT_EQ (shown ("Bad connection"), "Bad connection");
    EXPECT_NEAR (savedValues (*instance)["resonance"], 1.0f, 1.0e-6f) << "the first preset loads on a fresh instance";

    choose (killer);
    expectValues (savedValues (*instance), killerLead);
    setPlain (*instance, "masterTune", -0.5f);
    EXPECT_EQ (shown ("Custom"), "Custom") << "an edited preset is no longer that preset";

    choose (killer);
    EXPECT_EQ (shown ("Killer lead"), "Killer lead");
    expectValues (savedValues (*instance), killerLead);
    EXPECT_NEAR (semitonesBetween (pitchOfNote (*instance, 57), 880.0), 0.0, pitchTolerance) << "the preset plays again";
}

namespace
{
    // The program list as a parameter, which JUCE's VST3 wrapper adds.
    juce::AudioProcessorParameter* programParameter (juce::AudioPluginInstance& instance)
    {
        for (auto* parameter : instance.getParameters())
            if (parameter->getName (64) == "Program")
                return parameter;
        return nullptr;
    }

    float programChoice (juce::AudioPluginInstance& instance, int program)
    {
        return (float) program / (float) (instance.getNumPrograms() - 1);
    }

    bool sameValues (const Values& a, const Values& b)
    {
        return std::equal (a.begin(), a.end(), b.begin(), b.end(), [] (const auto& x, const auto& y) {
            return x.first == y.first && std::abs (x.second - y.second) <= 1.0e-5f;
        });
    }

    // One of the parameter's own values, at random: a value between two of
    // its steps would play, and be saved, as the nearer one.
    float randomStep (const ExpectedParameter& expected, juce::Random& random)
    {
        const auto step = expected.isStepped() ? 1.0f : parameterStep;
        const auto steps = juce::roundToInt ((expected.maximum - expected.minimum) / step);
        return (float) random.nextInt (steps + 1) / (float) steps;
    }

    // pluginval's check of a state: the values the host holds when it saves
    // one come back when it restores it over others. Each time the host sets
    // every parameter, the program among them, and JUCE's hosting hands the
    // values set on a thread of its own to the plug-in only as it saves or
    // restores a state: after the nine, the program.
    void expectStateRestoresTheHostsValues (juce::AudioPluginInstance& instance, juce::Random& random)
    {
        const auto setEveryParameter = [&] {
            const auto own = ownParameters (instance);
            for (size_t i = 0; i < own.size(); ++i)
                own[i]->setValue (randomStep (parameters[i], random));
            programParameter (instance)->setValue (random.nextFloat());
        };

        std::thread (setEveryParameter).join();
        juce::MemoryBlock state;
        instance.getStateInformation (state);
        const auto held = valuesOf (instance);

        std::thread (setEveryParameter).join();
        instance.setStateInformation (state.getData(), (int) state.getSize());
        SCOPED_TRACE ("restored over other values");
        expectValues (valuesOf (instance), held);
    }
}

// A host that chooses a program through the Program parameter from a thread
// of its own (pluginval does) has JUCE's wrapper hand it to the plug-in on
// the thread the value reaches it on, which is not the plug-in's message
// thread (on Linux the plug-in runs one of its own until an editor opens):
// the program must still load, the host must come to hold every value it
// set, as the plug-in plays and saves them, and a state saved then must
// bring back the values the host holds.
TEST_F (Vst3Fixture, AProgramChosenFromAHostsThreadLeavesTheHostHoldingItsValues)
{
    auto instance = instantiate();
    ASSERT_NE (instance, nullptr);
    auto* program = programParameter (*instance);
    ASSERT_NE (program, nullptr);
    const auto hostHoldsWhatPlays = [&] { return sameValues (valuesOf (*instance), savedValues (*instance)); };
    juce::Random random (1);

    for (int index = 0; index < programNames.size(); ++index)
    {
        SCOPED_TRACE (programNames[index]);
        // Where the plug-in's message thread is the host's (Windows), the
        // program a round trip chose at random loaded then, and choosing it
        // again would change nothing: first a sound no program holds.
        setPlain (*instance, "masterTune", 0.5f);
        const auto previous = savedValues (*instance);
        std::thread ([&] { program->setValue (programChoice (*instance, index)); }).join();

        // No block is played: the program loads all the same.
        pumpMessagesUntil ([&] { return ! sameValues (savedValues (*instance), previous) && hostHoldsWhatPlays(); });
        const auto playing = savedValues (*instance);
        EXPECT_FALSE (sameValues (playing, previous)) << "the program loads";
        expectValues (valuesOf (*instance), playing);
        if (programNames[index] == "Killer lead")
            expectValues (playing, killerLead);

        expectStateRestoresTheHostsValues (*instance, random);
        if (HasFailure())
            return;
    }
}

TEST_F (Vst3Fixture, ANoteSoundsAtItsPitchAndAParameterChangesIt)
{
    // Two instances live side by side, and only one is edited. The other must keep its pitch and
    // its saved values, which would fail if they shared any state.
    auto changed = instantiate(), untouched = instantiate();
    ASSERT_TRUE (changed != nullptr && untouched != nullptr);
    expectValues (valuesOf (*changed), defaults());

    // Notes 57 and 69 lie an octave apart, at 220 and 440 Hz. They are played one after the other
    // on the same instance, which works because renderNote lets go of its note.
    for (int note : { 57, 69 })
        EXPECT_NEAR (semitonesBetween (pitchOfNote (*changed, note), noteFrequency (note)), 0.0, pitchTolerance) << note;

    setPlain (*changed, "masterTune", 0.5f);
    EXPECT_NEAR (semitonesBetween (pitchOfNote (*changed, 57), 440.0), 0.0, pitchTolerance) << "up an octave";
    EXPECT_NEAR (semitonesBetween (pitchOfNote (*untouched, 57), 220.0), 0.0, pitchTolerance) << "the other instance";
    expectValues (savedValues (*untouched), defaults());
}

// The values travel from one live instance to another through the same bytes a host would keep in
// its session.
TEST_F (Vst3Fixture, StateSavedAndRestoredKeepsTheNineValues)
{
    auto original = instantiate(), restored = instantiate();
    ASSERT_TRUE (original != nullptr && restored != nullptr);

    // The first seven values all differ from each other, so one restored into another's place
    // would be noticed.
    const Values chosen { { "masterTune", -0.25f }, { "pulseWidth", 0.2f }, { "filterCutoff", 0.35f },
                          { "resonance", 0.7f }, { "lfoRate", 0.9f }, { "glitchAmount", 0.45f },
                          { "release", 0.125f }, { "waveSelect", 1.0f }, { "chaosMode", 1.0f } };
    for (const auto& [id, value] : chosen)
        setPlain (*original, id.toRawUTF8(), value);

    juce::MemoryBlock state;
    original->getStateInformation (state);
    restored->setStateInformation (state.getData(), (int) state.getSize());
    // Checked before the copy, so a value that never reached the original is not mistaken for one
    // lost in the state.
    expectValues (valuesOf (*original), chosen);
    expectValues (savedValues (*restored), chosen);
    SCOPED_TRACE ("as the host shows them");
    expectValues (valuesOf (*restored), chosen);
}

// The editor's A/B comparison lives in the session: a session saved with
// B shown reopens with B's values playing and A's sound kept in the other slot.
TEST_F (Vst3Fixture, ASessionReopensWithBothSlotsOfTheComparison)
{
    auto original = instantiate(), reopened = instantiate();
    ASSERT_TRUE (original != nullptr && reopened != nullptr);
    const Values slotB { { "filterCutoff", 0.35f }, { "resonance", 0.7f }, { "chaosMode", 1.0f } };
    const Values slotA { { "masterTune", -0.25f }, { "glitchAmount", 0.45f }, { "waveSelect", 1.0f } };

    setComponentState (*original, chunkComparing (slotB, "B", slotA));
    juce::MemoryBlock session;
    original->getStateInformation (session);
    reopened->setStateInformation (session.getData(), (int) session.getSize());

    expectValues (valuesOf (*reopened), slotB);
    const auto kept = comparisonInChunk (componentState (*reopened));
    EXPECT_EQ (kept.shown, "B");
    expectValues (kept.other, slotA);

    setComponentState (*reopened, chunkWith (slotA));
    EXPECT_EQ (comparisonInChunk (componentState (*reopened)).shown, "") << "a session without one holds none";
}

// A host bypasses the instrument through its bypass parameter: the output is
// silent meanwhile, and the notes played and let go meanwhile still count
// when it comes back, so a note released during the bypass does not return.
TEST_F (Vst3Fixture, BypassSilencesTheOutputButFollowsTheNotes)
{
    struct Row
    {
        const char* what;
        // Only three seconds are played, so the 10.0 in the second row is never reached: that note
        // stays held to the end.
        double noteOn, noteOff;    // seconds; bypassed from 0.5 s to 1 s
        bool soundsAfterwards;
    };
    const Row rows[] {
        { "a note let go during the bypass stays let go", 0.1, 0.7, false },
        { "a note struck during the bypass sounds after it", 0.7, 10.0, true },
        { "a note struck and let go during the bypass stays silent", 0.6, 0.8, false },
    };

    for (const auto& row : rows)
    {
        auto instance = instantiate();
        ASSERT_NE (instance, nullptr);
        auto* bypass = instance->getBypassParameter();
        ASSERT_NE (bypass, nullptr);
        // With the release at 0, a note that was let go leaves no tail to be mistaken for a held
        // one in the window from 1.5 s on.
        setPlain (*instance, "release", 0.0f);

        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        std::vector<float> out;
        for (int start = 0; start < (int) (3.0 * sampleRate); start += blockSize)
        {
            // True for the one block that contains the moment, so each event is sent once. At
            // 48000 Hz and 512 samples a block, 0.1 s is sample 4800, which falls in the block
            // starting at 4608, and the note goes in at offset 192.
            const auto atBlock = [&] (double seconds) {
                const auto sample = (int) (seconds * sampleRate);
                return sample >= start && sample < start + blockSize;
            };
            midi.clear();
            if (atBlock (row.noteOn))
                midi.addEvent (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 110), (int) (row.noteOn * sampleRate) - start);
            if (atBlock (row.noteOff))
                midi.addEvent (juce::MidiMessage::noteOff (1, 69), (int) (row.noteOff * sampleRate) - start);
            // A parameter set here applies to the whole of the next block, not from the exact
            // sample. The switch can thus come up to a block early, which is why the silence is
            // measured from 0.51 to 0.99 s. With 512-sample blocks at 48000 Hz, the bypass ends at
            // sample 47616, or 0.992 s.
            if (atBlock (0.5))
                bypass->setValueNotifyingHost (1.0f);
            if (atBlock (1.0))
                bypass->setValueNotifyingHost (0.0f);

            instance->processBlock (buffer, midi);
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
        }

        // The root mean square of the output between two times in seconds. Times up to 3.0 are in
        // range, because the loop above plays every block that starts before then.
        const auto level = [&] (double from, double to) {
            double sum = 0.0;
            for (auto i = (size_t) (from * sampleRate); i < (size_t) (to * sampleRate); ++i)
                sum += (double) out[i] * out[i];
            return std::sqrt (sum / ((to - from) * sampleRate));
        };
        // Exactly zero is asked for, so even a faint remainder of the note during the bypass
        // fails.
        EXPECT_EQ (level (0.51, 0.99), 0.0) << row.what << ": silent while bypassed";
        if (row.soundsAfterwards)
        {
            EXPECT_GT (level (1.5, 3.0), 0.2) << row.what;
        }
        else
        {
            // The window opens half a second after the bypass ends. The two limits, 0.05 for
            // silence and 0.2 for sound, lie far enough apart that a level between them fails
            // either way.
            EXPECT_LT (level (1.5, 3.0), 0.05) << row.what;
        }
    }
}

namespace
{
    // Both channels of blocks of one length, each block's MIDI from the caller.
    struct Played
    {
        std::vector<float> left, right;
    };

    Played play (juce::AudioPluginInstance& instance, int blockLength, int numBlocks,
                 const std::function<void (int block, juce::MidiBuffer&)>& midiOfBlock)
    {
        Played played;
        juce::AudioBuffer<float> buffer (2, blockLength);
        for (int block = 0; block < numBlocks; ++block)
        {
            juce::MidiBuffer midi;
            midiOfBlock (block, midi);
            instance.processBlock (buffer, midi);
            played.left.insert (played.left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockLength);
            played.right.insert (played.right.end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + blockLength);
        }
        return played;
    }

    float largestDifference (const std::vector<float>& a, const std::vector<float>& b)
    {
        float largest = a.size() == b.size() ? 0.0f : std::numeric_limits<float>::infinity();
        for (size_t i = 0; i < std::min (a.size(), b.size()); ++i)
            largest = std::max (largest, std::abs (a[i] - b[i]));
        return largest;
    }

    double rmsOf (const std::vector<float>& samples, size_t from, size_t to)
    {
        double sum = 0.0;
        for (size_t i = from; i < to; ++i)
            sum += (double) samples[i] * samples[i];
        return std::sqrt (sum / (double) (to - from));
    }
}

// JUCE's VST3 wrapper hands the plug-in its outputs in a buffer it makes for
// the longest block the host promised. A host that then hands longer blocks
// still hears each whole: the note at its pitch to every block's end, on both
// channels alike (the instrument is mono). Written past the wrapper's buffer,
// the right channel would land beyond it, corrupting the host's heap, and
// come back as the left one a promised block later.
TEST_F (Vst3Fixture, BlocksLongerThanTheHostPromisedAreHeardWhole)
{
    for (const int longBlock : { 512, 4096 })
    {
        auto instance = instantiate (true, blockSize);
        ASSERT_NE (instance, nullptr);
        const int numBlocks = (int) (sampleRate / longBlock) + 1;
        const auto heard = play (*instance, longBlock, numBlocks, [] (int block, juce::MidiBuffer& midi) {
            if (block == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 57, (juce::uint8) 110), 0);
        });

        EXPECT_EQ (largestDifference (heard.left, heard.right), 0.0f) << "blocks of " << longBlock;
        EXPECT_NEAR (semitonesBetween (frequencyOf (heard.left, (size_t) (settleSeconds * sampleRate), sampleRate), noteFrequency (57)),
                     0.0, pitchTolerance) << "blocks of " << longBlock;
        for (int block = 1; block < numBlocks; ++block)
        {
            const auto end = (size_t) ((block + 1) * longBlock);
            EXPECT_GT (rmsOf (heard.left, end - (size_t) blockSize, end), 0.1) << "blocks of " << longBlock << ", the end of block " << block;
        }
    }
}

// What a host does with text typed into a parameter's field: it asks the
// plug-in for the value the text names, and shows the value's text. A bare
// number is in the unit shown; a text that names no value changes nothing,
// though the VST3 cannot refuse it (nullptr: the text shown before).
TEST_F (Vst3Fixture, TypedTextSetsTheValueThatShowsItOrChangesNothing)
{
    auto instance = instantiate();
    ASSERT_NE (instance, nullptr);

    struct Row { const char* id; const char* typed; const char* shown; };
    const Row rows[] { { "filterCutoff", "1000", "1.00 kHz" }, { "filterCutoff", "6.4k", "6.40 kHz" },
                       { "filterCutoff", "6,4 kHz", "6.40 kHz" }, { "filterCutoff", "1200 Hz", "1.20 kHz" },
                       { "lfoRate", "2.5Hz", "2.50 Hz" },       { "lfoRate", "5", "4.99 Hz" },
                       { "resonance", "50", "50%" },             { "pulseWidth", "30", "30%" },
                       { "release", "20 %", "20%" },             { "masterTune", "12", "12.0 st" },
                       { "masterTune", "+0.5 st", "0.5 st" },    { "waveSelect", "On", "On" },
                       { "filterCutoff", "abc", nullptr },       { "filterCutoff", "", nullptr },
                       { "lfoRate", "abc", nullptr },            { "resonance", "loud", nullptr },
                       { "masterTune", "12 Hz", nullptr },       { "chaosMode", "maybe", nullptr } };
    for (const auto& row : rows)
    {
        auto* parameter = parameterNamed (*instance, row.id);
        ASSERT_NE (parameter, nullptr) << row.id;
        // From a value in the middle (a switch on), which no refused text would keep by chance.
        parameter->setValueNotifyingHost (parameter->getNumSteps() == 2 ? 1.0f : 0.37f);
        const auto before = parameter->getCurrentValueAsText();
        parameter->setValueNotifyingHost (parameter->getValueForText (row.typed));
        EXPECT_EQ (parameter->getCurrentValueAsText(), row.shown != nullptr ? juce::String (row.shown) : before)
            << row.id << " typed \"" << row.typed << "\"";
    }
}

#if JUCE_LINUX
// X11 after JUCE: its macros (KeyPress and others) would break JUCE's headers.
#include "HostProcesses.h"

namespace
{
    // The hosted editor needs a display, named before JUCE on either side of
    // the plug-in's boundary opens one. JUCE on both sides keeps its
    // connection until the process ends, so the display outlives them.
    VirtualDisplay& sharedScreen()
    {
        static VirtualDisplay screen;
        // Statics inside the function start the display on first use and only once, however many
        // suites ask for it. If it fails to start, DISPLAY is left alone and SetUp reports the
        // failure.
        static const bool started = screen.start();
        if (started)
            setenv ("DISPLAY", screen.name.toRawUTF8(), 1);
        return screen;
    }

    struct Vst3EditorFixture : Vst3Fixture
    {
        static inline VirtualDisplay* screen = nullptr;

        static void SetUpTestSuite()
        {
            // The display comes first because the scan loads the bundle, and with it the plug-in's
            // own JUCE. The base's function is called by hand, since this one hides it; its
            // TearDownTestSuite is inherited and needs no such call.
            screen = &sharedScreen();
            Vst3Fixture::SetUpTestSuite();
        }

        void SetUp() override
        {
            ASSERT_NE (screen->display, nullptr) << screen->failure;
            Vst3Fixture::SetUp();
            // A zoom stored by an earlier test would decide the size at which the next editor
            // opens, so each test starts and ends without the file.
            userSettingsFile().deleteFile();
        }

        void TearDown() override { userSettingsFile().deleteFile(); }

        // The host's message loop, which also runs the plug-in's timers and messages, for a while.
        static void settle()
        {
            // Forty rounds of 5 ms, so at least 0.2 s, with all waiting messages dispatched in
            // each. XSync waits until the server has handled what this connection sent, and keeps
            // any events that arrived.
            for (int i = 0; i < 40; ++i)
            {
                while (juce::dispatchNextMessageOnSystemQueue (true)) {}
                XSync (screen->display, False);
                juce::Thread::sleep (5);
            }
        }

        static void xdotool (const juce::StringArray& arguments)
        {
            juce::StringArray command { "xdotool" };
            command.addArray (arguments);
            juce::StringPairArray environment;
            environment.set ("DISPLAY", screen->name);
            Process tool (command, environment);
            // A failed ASSERT leaves only this helper, so the test itself goes on. On success,
            // settle lets the editor react before the caller looks at it.
            ASSERT_EQ (tool.waitForExit (30), std::optional<int> (0)) << "xdotool (Debian: xdotool) " << arguments.joinIntoString (" ");
            settle();
        }
    };
}

// The host's view is the size of the player's zoom, follows a zoom chosen in
// the editor, settles on the nearest step when the host resizes it, and is
// multiplied by the host's content scale.
TEST_F (Vst3EditorFixture, TheHostedEditorFollowsTheZoomAndAHostsResizeSettlesOnAStep)
{
    ASSERT_TRUE (userSettingsFile().getParentDirectory().createDirectory());
    // Written before the instance exists, so the editor finds the stored zoom when it opens: 750 x
    // 500 at 150 % is 1125 x 750.
    ASSERT_TRUE (userSettingsFile().replaceWithText ("<CrumbotronSettings editorZoom=\"150\"/>"));

    auto instance = instantiate();
    ASSERT_NE (instance, nullptr);
    std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditor());
    ASSERT_NE (editor, nullptr);
    // With no title bar and placed in the screen's corner, the editor's coordinates are also
    // screen coordinates, which is what xdotool is given below.
    editor->addToDesktop (0);
    editor->setTopLeftPosition (0, 0);
    editor->setVisible (true);
    settle();
    EXPECT_EQ (editor->getLocalBounds(), juce::Rectangle<int> (1125, 750)) << "opens at the 150 % chosen before";

    // Over the maker's name on the panel, clear of every control.
    const auto bareSpot = (juce::Point<float> (180.0f, 135.0f) * 1.5f).roundToInt();
    // The click comes before the key, because xdotool sends a key to whichever window has the
    // focus.
    xdotool ({ "mousemove", juce::String (bareSpot.x), juce::String (bareSpot.y), "click", "1" });
    xdotool ({ "key", "ctrl+minus" });
    // 750 x 1.25 is 937.5, rounded up to 938; 500 x 1.25 is exactly 625.
    EXPECT_EQ (editor->getLocalBounds(), juce::Rectangle<int> (938, 625)) << "Ctrl - in the editor: 125 %, and the host is told";
    EXPECT_EQ (storedEditorZoom(), "125");

    // 1400 / 750 is about 1.87 and 900 / 500 is 1.8, so neither side fits a step and the editor
    // must correct the size itself. The next resize, 700 x 500, gives 0.93 and 1.0 and has to end
    // at 100 %.
    editor->setSize (1400, 900);
    settle();
    EXPECT_EQ (editor->getLocalBounds(), juce::Rectangle<int> (1500, 1000)) << "the host's resize settles on 200 %";
    editor->setSize (700, 500);
    settle();
    EXPECT_EQ (editor->getLocalBounds(), juce::Rectangle<int> (750, 500)) << "and on 100 %";
    EXPECT_EQ (storedEditorZoom(), "125") << "a host's resize is not the player's choice";

    // Set while the zoom is 100 %, so the doubled size can only come from the host's scale.
    editor->setScaleFactor (2.0f);
    settle();
    EXPECT_EQ (editor->getLocalBounds(), juce::Rectangle<int> (1500, 1000)) << "100 % at the host's scale 2";
    // JUCE wants an editor deleted before its processor. The messages left by the closing window
    // are then run while the instance still exists.
    editor.reset();
    settle();
}
#endif

namespace
{
    // What the host hears of one parameter: gestures and values, told on
    // whichever thread the plug-in's wrapper tells them.
    struct HostEar : juce::AudioProcessorParameter::Listener
    {
        // Listens from construction to destruction and keeps a reference to the parameter, so it
        // has to go before the instance that owns the parameter. In the test it is declared after
        // the instance, which ensures that.
        explicit HostEar (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
        ~HostEar() override { parameter.removeListener (this); }
        void parameterValueChanged (int, float value) override
        {
            lastValue = value;
            changes++;
            (gestureOpen ? changesInGesture : changesOutside)++;
        }
        void parameterGestureChanged (int, bool starting) override
        {
            // The flag is set before the count goes up, so whoever sees a new end already finds
            // the gesture closed.
            gestureOpen = starting;
            (starting ? begins : ends)++;
        }

        juce::AudioProcessorParameter& parameter;
        std::atomic<int> begins { 0 }, ends { 0 }, changes { 0 }, changesInGesture { 0 }, changesOutside { 0 };
        std::atomic<bool> gestureOpen { false };
        // -1 lies outside the 0 to 1 of real values, so it means that nothing has been heard yet.
        std::atomic<float> lastValue { -1.0f };
    };

    // Plays one block with a single controller message at its first sample. The sound is thrown
    // away, as only the effect on the parameters matters.
    void sendController (juce::AudioPluginInstance& instance, int number, int value)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::controllerEvent (5, number, value), 0);
        instance.processBlock (buffer, midi);
    }

    // The expected value comes from the plug-in's own mapping function, so the tests check that it
    // arrives, not how it is computed. They compare it with both the normalised and the saved
    // plain value, which works only while those two are the same number for the cutoff.
    float cutoffControllerValue (int value) { return controllerTarget (parameterSpecs[ParameterIndex::filterCutoff], value); }

    struct Vst3ControllerFixture : Vst3Fixture
    {
        void SetUp() override
        {
            Vst3Fixture::SetUp();
            // A controller map left in the settings would be picked up by the next new instance,
            // so the key is removed before a test creates one and again afterwards.
            settings.remove (UserControllerDefaults::settingsKey);
        }
        void TearDown() override { settings.remove (UserControllerDefaults::settingsKey); }

        UserSettings settings;
    };
}

TEST_F (Vst3ControllerFixture, ADefaultControllerMovesItsParameterOncePickedUpAsOneHostGesture)
{
    auto instance = instantiate();
    ASSERT_NE (instance, nullptr);
    auto& cutoff = *parameterNamed (*instance, ParameterIDs::filterCutoff);
    HostEar ear (cutoff);
    const float before = cutoff.getValue();

    sendController (*instance, 74, 0);
    sendController (*instance, 74, 20);
    EXPECT_EQ (cutoff.getValue(), before) << "far below the cutoff's value, the controller has not caught it";

    // From 20 to 127 the controller passes the cutoff's present value and so catches it; from then
    // on the parameter follows, and 120 is where it comes to rest.
    sendController (*instance, 74, 127);
    sendController (*instance, 74, 120);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ear.ends >= 1; })) << "the gesture ends after the controller rests";
    EXPECT_EQ (ear.begins, 1);
    EXPECT_EQ (ear.ends, 1);
    EXPECT_GE (ear.changesInGesture, 1);
    EXPECT_EQ (ear.changesOutside, 0) << "every value the host hears comes inside the gesture";
    EXPECT_NEAR (cutoff.getValue(), cutoffControllerValue (120), 1e-6);
    EXPECT_NEAR (savedValues (*instance)["filterCutoff"], cutoffControllerValue (120), 1e-6);

    // Moved by the host, the parameter asks for pickup again.
    cutoff.setValueNotifyingHost (0.2f);
    // The controller moves from 120 to 119, still far above the 0.2 the host has just set, so it
    // must not take hold.
    sendController (*instance, 74, 119);
    EXPECT_NEAR (cutoff.getValue(), 0.2f, 1e-6);
    for (const int engines : { 1, 64 })
    {
        // 26 of 127 is about 0.205, right beside the cutoff's 0.2, so a controller tied to the
        // cutoff could catch it here. Controllers 1 and 64 are the modulation wheel and the
        // sustain pedal, and neither may move it.
        sendController (*instance, engines, 26);
        EXPECT_NEAR (cutoff.getValue(), 0.2f, 1e-6) << engines;
    }
}

namespace
{
    // A second of a note on a channel with the wheel at full up.
    double pitchBentFullUp (juce::AudioPluginInstance& instance, int note, int channel)
    {
        std::vector<float> out;
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (channel, note, (juce::uint8) 110), 0);
        midi.addEvent (juce::MidiMessage::pitchWheel (channel, 16383), 0);
        for (int b = 0; b < (int) std::ceil (sampleRate / blockSize); ++b)
        {
            instance.processBlock (buffer, midi);
            midi.clear();
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
        }
        midi.addEvent (juce::MidiMessage::allNotesOff (channel), 0);
        instance.processBlock (buffer, midi);
        return frequencyOf (out, (size_t) (settleSeconds * sampleRate), sampleRate);
    }
}

// RPN 0 (CC 101 and 100 at 0, then data entry) reaches the plug-in through
// the host's MIDI and moves the Bend Range as the host sees it, as a
// controller's gesture; the wheel then bends by it. Another RPN moves nothing.
TEST_F (Vst3ControllerFixture, RpnZeroMovesTheBendRangeTheHostSeesAndTheWheelBendsByIt)
{
    auto instance = instantiate();
    ASSERT_NE (instance, nullptr);
    auto& range = *parameterNamed (*instance, ParameterIDs::bendRange);
    HostEar ear (range);

    for (const auto& [number, value] : { std::pair { 101, 0 }, { 100, 0 }, { 6, 7 } })
        sendController (*instance, number, value);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ear.ends >= 1; }));
    EXPECT_EQ (ear.begins, 1);
    EXPECT_EQ (ear.changesOutside, 0);
    EXPECT_EQ (savedValues (*instance)["bendRange"], 7.0f);
    EXPECT_NEAR (semitonesBetween (pitchBentFullUp (*instance, 57, 5), noteFrequency (57)), 7.0, pitchTolerance);

    for (const auto& [number, value] : { std::pair { 101, 0 }, { 100, 2 }, { 6, 12 } })
        sendController (*instance, number, value);
    EXPECT_EQ (savedValues (*instance)["bendRange"], 7.0f) << "RPN 2 is coarse tuning, not the bend range";
}

// Under MPE a note on a member channel bends by its own channel's wheel, 48
// semitones at full, whatever the Bend Range.
TEST_F (Vst3Fixture, AnMpeNoteBendsByItsOwnChannel)
{
    auto instance = instantiate();
    ASSERT_NE (instance, nullptr);
    setPlain (*instance, ParameterIDs::mpe, 1.0f);
    EXPECT_NEAR (semitonesBetween (pitchBentFullUp (*instance, 33, 2), noteFrequency (33)), 48.0, pitchTolerance);
    EXPECT_NEAR (semitonesBetween (pitchBentFullUp (*instance, 33, 1), noteFrequency (33)), 2.0, pitchTolerance)
        << "the manager channel bends by the Bend Range";
}

TEST_F (Vst3ControllerFixture, ANewInstanceStartsFromThePlayersMapAndASessionKeepsItsOwn)
{
    // Stored before the instance is made, since a new instance takes over the player's map as it
    // starts.
    ASSERT_TRUE (settings.set (UserControllerDefaults::settingsKey, "20:filterCutoff"));
    auto taught = instantiate();
    ASSERT_NE (taught, nullptr);
    sendController (*taught, 74, 101);
    // On a straight scale the default cutoff of 0.8 lies at 101.6 of 127, so 101 to 102 steps
    // across it. A controller tied to the cutoff would catch it here, which makes the unchanged
    // value meaningful.
    sendController (*taught, 74, 102);
    EXPECT_NEAR (savedValues (*taught)["filterCutoff"], 0.8f, 1e-6) << "74 is not the cutoff's for this player";
    sendController (*taught, 20, 101);
    sendController (*taught, 20, 105);
    EXPECT_NEAR (savedValues (*taught)["filterCutoff"], cutoffControllerValue (105), 1e-6);

    juce::MemoryBlock session;
    // The state is taken while controller 20 is tied to the cutoff, so it carries the map as well
    // as the values.
    taught->getStateInformation (session);
    taught.reset();

    ASSERT_TRUE (settings.set (UserControllerDefaults::settingsKey, ""));
    auto untaught = instantiate();
    sendController (*untaught, 20, 101);
    // The same crossing on another instance leaves the cutoff at its default: what the first
    // instance was taught did not spread to this one.
    sendController (*untaught, 20, 103);
    EXPECT_NEAR (savedValues (*untaught)["filterCutoff"], 0.8f, 1e-6);

    auto reopened = instantiate();
    reopened->setStateInformation (session.getData(), (int) session.getSize());
    EXPECT_NEAR (savedValues (*reopened)["filterCutoff"], cutoffControllerValue (105), 1e-6);
    // Begins one step from the 105 that the session restored, because a controller far from the
    // value would first have to catch it.
    sendController (*reopened, 20, 106);
    sendController (*reopened, 20, 110);
    EXPECT_NEAR (savedValues (*reopened)["filterCutoff"], cutoffControllerValue (110), 1e-6) << "the session's map came back with it";
}

namespace
{
    // One change of one parameter at its frame, as a VST3 host that times its
    // changes hands it over. Lives as long as the block it is handed in.
    class TimedChange final : public Steinberg::Vst::IParameterChanges
    {
    public:
        TimedChange (Steinberg::Vst::ParamID id, int frame, double value) : queue (id, frame, value) {}

        Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID, void** object) override { *object = nullptr; return Steinberg::kNoInterface; }
        Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
        Steinberg::uint32 PLUGIN_API release() override { return 1; }
        Steinberg::int32 PLUGIN_API getParameterCount() override { return 1; }
        Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData (Steinberg::int32 index) override { return index == 0 ? &queue : nullptr; }
        Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData (const Steinberg::Vst::ParamID&, Steinberg::int32&) override { return nullptr; }

    private:
        struct Queue final : Steinberg::Vst::IParamValueQueue
        {
            Queue (Steinberg::Vst::ParamID idToChange, int frameOfChange, double newValue)
                : id (idToChange), frame (frameOfChange), value (newValue) {}

            Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID, void** object) override { *object = nullptr; return Steinberg::kNoInterface; }
            Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
            Steinberg::uint32 PLUGIN_API release() override { return 1; }
            Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return id; }
            Steinberg::int32 PLUGIN_API getPointCount() override { return 1; }
            Steinberg::tresult PLUGIN_API getPoint (Steinberg::int32 index, Steinberg::int32& sampleOffset, Steinberg::Vst::ParamValue& pointValue) override
            {
                if (index != 0)
                    return Steinberg::kResultFalse;
                sampleOffset = frame;
                pointValue = value;
                return Steinberg::kResultTrue;
            }
            Steinberg::tresult PLUGIN_API addPoint (Steinberg::int32, Steinberg::Vst::ParamValue, Steinberg::int32&) override { return Steinberg::kResultFalse; }

            Steinberg::Vst::ParamID id;
            int frame;
            double value;
        };

        Queue queue;
    };

    // JUCE's hosting hands every MIDI controller to the plug-in at the start
    // of the block, as a change of the parameter the plug-in maps it to. A
    // VST3 host may time that change: this plays one block through the
    // plug-in's own IAudioProcessor, with a controller (channel 1) at its frame.
    std::vector<float> playControllerAt (juce::AudioPluginInstance& instance, int blockLength, int controller, int value, int frame)
    {
        std::optional<Steinberg::Vst::ParamID> mapped;
        for (auto* parameter : instance.getParameters())
            if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter);
                hosted != nullptr && hosted->getName (64) == "MIDI CC 0|" + juce::String (controller))
                mapped = (Steinberg::Vst::ParamID) hosted->getParameterID().getLargeIntValue();
        EXPECT_TRUE (mapped.has_value()) << "the plug-in maps controller " << controller << " to no parameter";

        struct ComponentOf final : juce::ExtensionsVisitor
        {
            void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
            Steinberg::Vst::IComponent* component = nullptr;
        } visitor;
        instance.getExtensions (visitor);
        auto* component = visitor.component;
        Steinberg::Vst::IAudioProcessor* processor = nullptr;
        if (! mapped || component == nullptr
            || component->queryInterface (Steinberg::Vst::IAudioProcessor_iid, (void**) &processor) != Steinberg::kResultOk)
        {
            ADD_FAILURE() << "no audio processor in the plug-in";
            return {};
        }

        juce::AudioBuffer<float> output (2, blockLength);
        TimedChange change (*mapped, frame, value / 127.0);
        Steinberg::Vst::AudioBusBuffers bus {};
        bus.numChannels = output.getNumChannels();
        float* channels[] { output.getWritePointer (0), output.getWritePointer (1) };
        bus.channelBuffers32 = channels;
        Steinberg::Vst::ProcessData data {};
        data.processMode = Steinberg::Vst::kRealtime;
        data.symbolicSampleSize = Steinberg::Vst::kSample32;
        data.numSamples = blockLength;
        data.numOutputs = 1;
        data.outputs = &bus;
        data.inputParameterChanges = &change;
        EXPECT_EQ (processor->process (data), Steinberg::kResultTrue);
        processor->release();
        return { output.getReadPointer (0), output.getReadPointer (0) + blockLength };
    }
}

// A controller's move sounds from its own frame, as a note does: caught in
// the middle of a block, it leaves the frames before it as they were. Each
// instance has hiss of its own, so the sound is compared by its level: the
// cutoff shut, then opened by the controller at frame 600 of a block of 1024.
TEST_F (Vst3ControllerFixture, AControllersMoveSoundsFromItsOwnFrameInsideTheBlock)
{
    constexpr int longBlock = 1024, movedAt = 600, blocksBefore = 3;
    const auto render = [&] (bool opened) {
        auto instance = instantiate (true, longBlock);
        setPlain (*instance, "filterCutoff", 0.0f);
        auto heard = play (*instance, longBlock, blocksBefore, [] (int block, juce::MidiBuffer& midi) {
            if (block == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 45, (juce::uint8) 110), 0);
            if (block == 1)
                midi.addEvent (juce::MidiMessage::controllerEvent (1, 74, 0), 0);   // caught where the cutoff stands
        }).left;
        const auto moved = playControllerAt (*instance, longBlock, 74, opened ? 127 : 0, movedAt);
        heard.insert (heard.end(), moved.begin(), moved.end());
        return heard;
    };
    const auto opened = render (true), shut = render (false);
    ASSERT_EQ (opened.size(), (size_t) ((blocksBefore + 1) * longBlock));
    ASSERT_EQ (shut.size(), opened.size());

    const auto blockStart = (size_t) (blocksBefore * longBlock), moveFrame = blockStart + (size_t) movedAt;
    const auto decibelsApart = [&] (size_t from, size_t to) {
        return juce::Decibels::gainToDecibels (rmsOf (opened, from, to) / rmsOf (shut, from, to));
    };
    EXPECT_NEAR (decibelsApart (blockStart, moveFrame), 0.0, 1.0) << "the frames before the move sound as without it";
    EXPECT_GT (decibelsApart (moveFrame + 64, blockStart + (size_t) longBlock), 20.0) << "from the move on, the filter is open";
}

//==============================================================================
// In time with the host's song, told by the play head JUCE's VST3 hosting
// hands the plug-in as its process context.
namespace
{
    struct SongPlayHead final : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo position;
            position.setBpm (song.beatsPerMinute);
            position.setPpqPosition (song.quarters);
            position.setPpqPositionOfLastBarStart (song.barStart());
            position.setTimeSignature (TimeSignature { 4, 4 });
            position.setIsPlaying (song.playing);
            return position;
        }

        HostSong song;
    };

    std::vector<float> renderInSong (juce::AudioPluginInstance& instance, const std::map<juce::String, float>& sound, int note,
                                     HostSong song, double seconds)
    {
        for (const auto& [id, value] : sound)
            setPlain (instance, id.toRawUTF8(), value);
        SongPlayHead head;
        head.song = song;
        instance.setPlayHead (&head);

        std::vector<float> out;
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 110), 0);
        for (int b = 0; b < (int) std::ceil (seconds * sampleRate / blockSize); ++b)
        {
            instance.processBlock (buffer, midi);
            midi.clear();
            head.song.advance (blockSize);
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
        }
        instance.setPlayHead (nullptr);
        return out;
    }

    class Vst3InTime : public Vst3Fixture, public ::testing::WithParamInterface<SongCase> {};
}

TEST_P (Vst3InTime, TheSweepRepeatsOnceAQuarterOfTheSong)
{
    const auto& row = GetParam();
    auto instance = instantiate();
    ASSERT_NE (instance, nullptr);
    const auto out = renderInSong (*instance, sweptInTime, sweptNote, { row.beatsPerMinute, 0.0, row.playing }, 5.0);
    EXPECT_NEAR (sweepPeriod (out, 0.5, row.expectedSeconds), row.expectedSeconds, 0.01 * row.expectedSeconds);
}

INSTANTIATE_TEST_SUITE_P (Vst3, Vst3InTime,
                          ::testing::ValuesIn (songCases), SongCaseName());

// Chaos in time: every leap of its pitch jumps starts where a sixteenth of the
// host's song begins, within the pulse's cycle that holds it.
TEST_F (Vst3Fixture, ChaosInTimeLeapsOnTheSongsSixteenths)
{
    auto instance = instantiate();
    ASSERT_NE (instance, nullptr);
    const HostSong start { 132.0, 0.37 };
    const auto leaps = pitchLeaps (renderInSong (*instance, chaosInTime, chaosNote, start, 40.0));
    EXPECT_GE (leaps.size(), 3u);
    for (const auto& leap : leaps)
        EXPECT_TRUE (holdsASixteenth (leap, start)) << "a leap between samples " << leap.first << " and " << leap.second;
}
