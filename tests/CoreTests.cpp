// The instrument below the formats, played as a shell plays it: outputs
// connected, events handed over in time order, what it tells listened to.
#include "EngineInspector.h"
#include "Core/InstrumentCore.h"
#include "Core/SoundState.h"
#include "Recordings/EmbeddedRecordings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace
{
    using Events = std::vector<CoreEvent>;

    struct HeardMove
    {
        size_t parameter;
        float value;
        int frame;
    };

    struct Listener : CoreListener
    {
        void controllerMoved (size_t parameter, float value, int frame) override { moves.push_back ({ parameter, value, frame }); }
        void controllersLearnt() override { ++learnt; }
        std::vector<HeardMove> moves;
        int learnt = 0;
    };

    // A seeded instrument and the two channels it renders into.
    struct CoreRig
    {
        explicit CoreRig (int preparedBlock = 512, double rate = 48000.0)
        {
            loadEmbeddedRecordings (core.engine);
            core.engine.setSeed (7);
            core.prepare (rate, preparedBlock);
        }

        std::vector<float> block (int numFrames, const Events& events, bool withOutputs = true, bool silent = false)
        {
            std::vector<float> left ((size_t) numFrames, 0.0f), right ((size_t) numFrames, 0.0f);
            core.beginBlock (withOutputs ? left.data() : nullptr, withOutputs ? right.data() : nullptr, numFrames,
                             &listener, silent);
            for (const auto& event : events)
                core.play (event);
            core.endBlock();
            return left;
        }

        InstrumentCore core;
        Listener listener;
    };

    CoreEvent noteOn (int frame, int note = 57) { return CoreEvent::midi (frame, 0x90, (uint8_t) note, 110); }
    CoreEvent noteOff (int frame, int note = 57) { return CoreEvent::midi (frame, 0x80, (uint8_t) note, 0); }
    CoreEvent cc (int frame, int number, int value) { return CoreEvent::midi (frame, 0xb0, (uint8_t) number, (uint8_t) value); }

    float rms (const std::vector<float>& samples, size_t from, size_t to)
    {
        double sum = 0.0;
        for (auto i = from; i < to; ++i)
            sum += (double) samples[i] * samples[i];
        return (float) std::sqrt (sum / (double) std::max<size_t> (1, to - from));
    }

    size_t firstDifference (const std::vector<float>& a, const std::vector<float>& b)
    {
        for (size_t i = 0; i < std::min (a.size(), b.size()); ++i)
            if (a[i] != b[i])
                return i;
        return std::min (a.size(), b.size());
    }
}

// The cutoff's controller (CC 74) is caught by sweeping past the knob: at 127
// it has not reached the knob yet, at 0 it has crossed it, and from that
// frame the sound is the one a host's own value change at that frame gives.
TEST (InstrumentCore, AControllersMoveSoundsFromItsOwnFrameAsTheHostsValueWould)
{
    const auto cutoff = parameterIndex (ParameterIDs::filterCutoff);
    constexpr int moveFrame = 300;

    CoreRig byController, byHost, untouched;
    const auto heard = byController.block (1024, { noteOn (0), cc (0, 74, 127), cc (moveFrame, 74, 0) });
    const auto hostMoved = byHost.block (1024, { noteOn (0), CoreEvent::parameterValue (moveFrame, cutoff, 0.0) });
    const auto plain = untouched.block (1024, { noteOn (0) });

    EXPECT_EQ (firstDifference (heard, hostMoved), heard.size()) << "the controller's move is the host's move at its frame";
    EXPECT_EQ (firstDifference (heard, plain), (size_t) moveFrame) << "nothing changes before the controller's frame";

    ASSERT_EQ (byController.listener.moves.size(), 1u);
    EXPECT_EQ (byController.listener.moves[0].parameter, cutoff);
    EXPECT_EQ (byController.listener.moves[0].value, 0.0f);
    EXPECT_EQ (byController.listener.moves[0].frame, moveFrame);
    EXPECT_EQ (byController.core.values()[cutoff], 0.0f);
}

TEST (InstrumentCore, HostValuesAreKeptLegalAndANaNChangesNothing)
{
    const auto resonance = parameterIndex (ParameterIDs::resonance);
    const auto wave = parameterIndex (ParameterIDs::waveSelect);
    const struct { size_t parameter; double sent; float kept; } cases[] {
        { resonance, 0.25, 0.25f },
        { resonance, 7.0, 1.0f },
        { resonance, -3.0, 0.0f },
        { resonance, std::numeric_limits<double>::quiet_NaN(), 0.0f },   // the value before it stays
        { resonance, std::numeric_limits<double>::infinity(), 1.0f },
        { wave, 0.7, 1.0f },
        { wave, 0.2, 0.0f },
    };
    for (const auto& row : cases)
    {
        CoreRig rig;
        rig.block (64, { CoreEvent::parameterValue (10, row.parameter, row.sent) });
        EXPECT_EQ (rig.core.values()[row.parameter], row.kept) << "sent " << row.sent;
        EXPECT_EQ (rig.core.engine.params.resonance, rig.core.values()[resonance]);
    }
}

// However many messages a block brings, the note-off after them still ends
// the note on its frame, as it would alone.
TEST (InstrumentCore, EveryMessageOfAFloodPlaysAndTheNoteOffAfterItStillEndsTheNote)
{
    for (const int floodSize : { 10, 900, 5000 })
    {
        CoreRig flooded, plain;
        Events events { noteOn (0) };
        for (int i = 0; i < floodSize; ++i)
            events.push_back (cc (100, 1, 0));
        events.push_back (noteOff (100));
        flooded.block (512, events);
        plain.block (512, { noteOn (0), noteOff (100) });

        std::vector<float> afterFlood, afterPlain;
        for (int i = 0; i < 20; ++i)
        {
            afterFlood = flooded.block (512, {});
            afterPlain = plain.block (512, {});
        }
        EXPECT_EQ (firstDifference (afterFlood, afterPlain), afterFlood.size()) << floodSize << " messages";
        EXPECT_FALSE (EngineInspector::isGateOpen (flooded.core.engine));
    }
}

// A host may call with no output at all, or with a block longer than it
// said it would give: every event is still played, on its frame.
TEST (InstrumentCore, ABlockWithoutOutputsOrLongerThanPreparedStillPlaysItsEvents)
{
    const struct { const char* name; int preparedBlock; int length; bool outputs; } cases[] {
        { "no outputs", 256, 256, false },
        { "no outputs, longer than prepared", 256, 4096, false },
        { "outputs, longer than prepared", 256, 4096, true },
    };
    for (const auto& row : cases)
    {
        CoreRig rig (row.preparedBlock), reference (4096);
        const Events events { noteOn (0), cc (row.length / 2, 1, 90), noteOff (row.length - 10) };
        const auto rendered = rig.block (row.length, events, row.outputs);
        const auto expected = reference.block (row.length, events);
        if (row.outputs)
            EXPECT_EQ (firstDifference (rendered, expected), rendered.size()) << row.name;
        else
            EXPECT_EQ (rms (rendered, 0, rendered.size()), 0.0f) << row.name;

        EXPECT_FALSE (EngineInspector::isGateOpen (rig.core.engine)) << row.name << ": the note-off was played";
        const auto next = rig.block (512, {});
        const auto expectedNext = reference.block (512, {});
        EXPECT_EQ (firstDifference (next, expectedNext), next.size()) << row.name << ": the voice is where it would be";
    }
}

TEST (InstrumentCore, ASilentBlockIsQuietButTheNoteLetGoInItStaysLetGo)
{
    CoreRig rig;
    rig.block (512, { noteOn (0) });
    const auto silent = rig.block (512, { noteOff (200) }, true, true);
    EXPECT_EQ (rms (silent, 0, silent.size()), 0.0f);
    EXPECT_FALSE (EngineInspector::isGateOpen (rig.core.engine));
}

// A choke stops the note the voice plays at its frame at once, release and
// all; a note begun earlier in the same block is the one playing by then.
TEST (InstrumentCore, AChokeSilencesTheNotePlayingAtItsFrameAndNoOther)
{
    const struct { const char* name; Events events; bool soundsAfter; } cases[] {
        { "the note playing", { noteOn (0, 57), CoreEvent::noteChoke (100, 57) }, false },
        { "the note playing, let go", { noteOn (0, 57), noteOff (50, 57), CoreEvent::noteChoke (100, 57) }, false },
        { "whatever plays", { noteOn (0, 57), CoreEvent::noteChoke (100, -1) }, false },
        { "another note", { noteOn (0, 57), CoreEvent::noteChoke (100, 60) }, true },
        { "a note the block's later note took over from", { noteOn (0, 57), noteOn (50, 60), CoreEvent::noteChoke (100, 57) }, true },
    };
    for (const auto& row : cases)
    {
        CoreRig rig;
        rig.core.setValueBetweenBlocks (parameterIndex (ParameterIDs::release), 1.0);   // the longest tail a note-off leaves
        const auto played = rig.block (4096, row.events);
        EXPECT_GT (rms (played, 0, 100), 0.05f) << row.name;
        EXPECT_EQ (rms (played, 200, played.size()) > 0.01f, row.soundsAfter) << row.name;
    }
}

TEST (InstrumentCore, EditorKeysAndPadsPlayAtTheStartOfTheNextBlock)
{
    CoreRig rig;
    rig.core.editorEvents.postMidi (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
    rig.core.editorEvents.postPad (2);
    rig.block (256, {});
    EXPECT_EQ (rig.core.engine.getCurrentNote(), 60);
    EXPECT_TRUE (EngineInspector::isGateOpen (rig.core.engine));
    EXPECT_TRUE (EngineInspector::isPadPlaying (rig.core.engine, 2));
}

TEST (InstrumentCore, ALearnIsToldOnceAndTheLearntControllerThenMovesItsParameter)
{
    const auto glitch = parameterIndex (ParameterIDs::glitchAmount);
    CoreRig rig;
    rig.core.controllers.armLearning (glitch);
    rig.block (128, { cc (5, 11, 64) });
    EXPECT_EQ (rig.listener.learnt, 1);
    EXPECT_EQ (rig.core.controllers.map().controllerOf (glitch), 11);

    rig.block (128, { cc (0, 11, 0), cc (40, 11, 127) });
    ASSERT_FALSE (rig.listener.moves.empty());
    EXPECT_EQ (rig.listener.moves.back().parameter, glitch);
    EXPECT_EQ (rig.listener.moves.back().frame, 40);
    EXPECT_EQ (rig.core.values()[glitch], 1.0f);
}

// A sound saved and read back is the same sound, with what a later version
// wrote kept; a document that leaves a parameter out gives it its default.
TEST (SoundState, ASavedSoundComesBackWholeWithItsForeignChildrenAndMap)
{
    auto values = defaultParameterValues();
    values[parameterIndex (ParameterIDs::masterTune)] = 0.5f;
    values[parameterIndex (ParameterIDs::chaosMode)] = 1.0f;

    SoundState reader;
    const juce::String later = "<GrittleState><PARAM id=\"resonance\" value=\"0.3\"/><LaterThing a=\"1\"/></GrittleState>";
    const auto document = StateDocument::parse (later);
    ASSERT_NE (document, nullptr);
    const auto fromLater = reader.read (*document);
    ASSERT_TRUE (fromLater.has_value());
    EXPECT_FLOAT_EQ (fromLater->values[parameterIndex (ParameterIDs::resonance)], 0.3f);
    EXPECT_EQ (fromLater->values[parameterIndex (ParameterIDs::filterCutoff)], parameterSpecs[parameterIndex (ParameterIDs::filterCutoff)].defaultValue);
    EXPECT_FALSE (fromLater->controllers.has_value());

    auto map = ControllerMap::defaults();
    map.forget (parameterIndex (ParameterIDs::filterCutoff));
    const auto chunk = reader.save (values, &map);

    SoundState other;
    const auto restored = other.load (chunk.getData(), chunk.getSize());
    ASSERT_TRUE (restored.has_value());
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_NEAR (restored->values[i], values[i], 1.0e-6f) << parameterSpecs[i].id;
    ASSERT_TRUE (restored->controllers.has_value());
    EXPECT_EQ (restored->controllers->toText(), map.toText());
    EXPECT_TRUE (other.documentOf (values)->getChildByName ("LaterThing") != nullptr);

    const char notAState[] = "VC2!junk";
    EXPECT_FALSE (other.load (notAState, sizeof (notAState)).has_value());
    EXPECT_TRUE (other.documentOf (values)->getChildByName ("LaterThing") != nullptr) << "a refused chunk keeps what was kept";
}

// A value that is no number says nothing of the sound: the instance keeps the
// value it holds, and without one given, the parameter's default.
TEST (SoundState, AValueThatIsNoNumberKeepsTheValueHeldNow)
{
    const auto resonance = parameterIndex (ParameterIDs::resonance), tune = parameterIndex (ParameterIDs::masterTune);
    auto held = defaultParameterValues();
    held[resonance] = 0.7f;
    const auto document = StateDocument::parse (R"(<GrittleState><PARAM id="resonance" value="nan"/><PARAM id="masterTune" value="0.5"/></GrittleState>)");
    ASSERT_NE (document, nullptr);

    SoundState sound;
    const auto overHeld = sound.read (*document, held);
    ASSERT_TRUE (overHeld.has_value());
    EXPECT_EQ (overHeld->values[resonance], 0.7f);
    EXPECT_FLOAT_EQ (overHeld->values[tune], 0.5f);

    juce::MemoryBlock chunk;
    StateDocument::writeChunk (*document, chunk);
    const auto fromNothing = sound.load (chunk.getData(), chunk.getSize());
    ASSERT_TRUE (fromNothing.has_value());
    EXPECT_EQ (fromNothing->values[resonance], parameterSpecs[resonance].defaultValue);
    EXPECT_EQ (sound.load (chunk.getData(), chunk.getSize(), held)->values[resonance], 0.7f);
}

// A host's transport in the middle of a block (a tempo change, as CLAP and
// LV2 hosts tell it) moves the LFO in time from its own frame, as it would
// at the start of a block that began there.
TEST (InstrumentCore, ATransportMidBlockTakesEffectAtItsFrame)
{
    constexpr int changeFrame = 300, length = 4096;
    const SongTransport at120 { 120.0, 0.0, 0.0, true };
    const SongTransport at90 { 90.0, changeFrame * 120.0 / (60.0 * 48000.0), 0.0, true };

    CoreRig midBlock, splitBlock, unchanged;
    for (auto* rig : { &midBlock, &splitBlock, &unchanged })
    {
        rig->core.engine.params.lfoSync = true;
        rig->core.engine.params.lfoRate = 1.0f;
        rig->core.engine.params.filterCutoff = 0.25f;
    }

    const auto heard = midBlock.block (length, { CoreEvent::transport (0, at120), noteOn (0),
                                                 CoreEvent::transport (changeFrame, at90) });
    auto split = splitBlock.block (changeFrame, { CoreEvent::transport (0, at120), noteOn (0) });
    const auto rest = splitBlock.block (length - changeFrame, { CoreEvent::transport (0, at90) });
    split.insert (split.end(), rest.begin(), rest.end());
    const auto plain = unchanged.block (length, { CoreEvent::transport (0, at120), noteOn (0) });

    EXPECT_EQ (firstDifference (heard, split), heard.size()) << "the same as a block that began at the change";
    const auto changed = firstDifference (heard, plain);
    EXPECT_GE (changed, (size_t) changeFrame);
    EXPECT_LT (changed, (size_t) changeFrame + 8) << "the slower sweep from the change's frame";
}

namespace
{
    // Data entry for a registered (101, 100) or non-registered (99, 98) parameter number.
    Events parameterNumber (int frame, int selectMsb, int msb, int selectLsb, int lsb, int coarse, int channel = 0,
                            std::optional<int> fine = std::nullopt)
    {
        const auto onChannel = [channel] (int f, int number, int value)
        { return CoreEvent::midi (f, (uint8_t) (0xb0 | channel), (uint8_t) number, (uint8_t) value); };
        Events events { onChannel (frame, selectMsb, msb), onChannel (frame, selectLsb, lsb), onChannel (frame, 6, coarse) };
        if (fine)
            events.push_back (onChannel (frame, 38, *fine));
        return events;
    }

    Events rpn (int frame, int number, int coarse, int channel = 0, std::optional<int> fine = std::nullopt)
    {
        return parameterNumber (frame, 101, number / 128, 100, number % 128, coarse, channel, fine);
    }
}

// RPN 0, pitch-bend sensitivity, moves the Bend Range as a controller moves
// a parameter, told from its frame; the cents round to the nearest semitone.
// Every other RPN, any NRPN and data entry after the null RPN move nothing.
TEST (InstrumentCore, RpnZeroMovesTheBendRangeAndNoOtherNumberMovesAnything)
{
    const auto bendRange = ParameterIndex::bendRange;
    struct Case { const char* name; Events events; float range; };
    auto nullThenEntry = rpn (0, 0, 12);
    nullThenEntry.push_back (cc (10, 101, 127));
    nullThenEntry.push_back (cc (10, 100, 127));
    nullThenEntry.push_back (cc (20, 6, 5));
    const Case cases[] {
        { "RPN 0 of 12 semitones", rpn (40, 0, 12), 12.0f },
        { "on channel 5", rpn (40, 0, 7, 4), 7.0f },
        { "7 semitones and 60 cents", rpn (40, 0, 7, 0, 60), 8.0f },
        { "past the range", rpn (40, 0, 99), 24.0f },
        { "RPN 1, fine tuning", rpn (40, 1, 12), 2.0f },
        { "RPN 2, coarse tuning", rpn (40, 2, 12), 2.0f },
        { "NRPN 0", parameterNumber (40, 99, 0, 98, 0, 12), 2.0f },
        { "data entry after the null RPN", nullThenEntry, 12.0f },
        { "data entry alone", { cc (40, 6, 12) }, 2.0f },
    };
    for (const auto& c : cases)
    {
        CoreRig rig;
        auto events = Events { noteOn (0) };
        events.insert (events.end(), c.events.begin(), c.events.end());
        rig.block (256, events);
        EXPECT_EQ (rig.core.values()[bendRange], c.range) << c.name;
        for (size_t other = 0; other < parameterSpecs.size(); ++other)
        {
            if (other != bendRange)
            {
                EXPECT_EQ (rig.core.values()[other], parameterSpecs[other].defaultValue) << c.name << ": " << parameterSpecs[other].id;
            }
        }

        std::vector<float> told;
        for (const auto& move : rig.listener.moves)
        {
            EXPECT_EQ (move.parameter, bendRange) << c.name;
            told.push_back (move.value);
        }
        const bool moved = c.range != 2.0f;
        ASSERT_EQ (told.empty(), ! moved) << c.name;
        if (moved)
        {
            EXPECT_EQ (told.back(), c.range) << c.name;
        }
    }
}

// The bend range the RPN set is the one the wheel then bends by: the same
// sound as the host's own value at that frame.
TEST (InstrumentCore, TheBendRangeAnRpnSetsIsTheHostsValueAtItsFrame)
{
    CoreRig byRpn, byHost;
    auto events = Events { noteOn (0), CoreEvent::midi (0, 0xe0, 0x7f, 0x7f) };
    auto rpnEvents = events;
    const auto entry = rpn (300, 0, 9);
    rpnEvents.insert (rpnEvents.end(), entry.begin(), entry.end());
    events.push_back (CoreEvent::parameterValue (300, ParameterIndex::bendRange, 9.0));
    const auto heard = byRpn.block (2048, rpnEvents), expected = byHost.block (2048, events);
    EXPECT_EQ (firstDifference (heard, expected), heard.size());
    ASSERT_FALSE (byRpn.listener.moves.empty());
    EXPECT_EQ (byRpn.listener.moves.back().frame, 300);
}

// Under MPE a member channel's RPN 0 is its own range, not the instrument's.
TEST (InstrumentCore, UnderMpeOnlyTheManagerChannelsRpnZeroMovesTheBendRange)
{
    CoreRig rig;
    rig.core.setValueBetweenBlocks (ParameterIndex::mpe, 1.0);
    auto events = rpn (0, 0, 12, 1);
    const auto manager = rpn (50, 0, 5, 0);
    events.insert (events.end(), manager.begin(), manager.end());
    rig.block (256, events);
    EXPECT_EQ (rig.core.values()[ParameterIndex::bendRange], 5.0f);
    ASSERT_EQ (rig.listener.moves.size(), 1u);
    EXPECT_EQ (rig.listener.moves[0].frame, 50);
}

// Portamento time (CC 5) and on/off (CC 65) and the legato pedal (CC 68)
// answer out of the box, as General MIDI 2 has them.
TEST (InstrumentCore, ThePortamentoAndLegatoControllersMoveTheirParameters)
{
    struct Case { int controller, value; size_t parameter; float expected; };
    const Case cases[] { { 65, 127, ParameterIndex::glide, 1.0f }, { 68, 127, ParameterIndex::legato, 1.0f },
                         { 5, 64, ParameterIndex::glideTime, *legalValue (parameterSpecs[ParameterIndex::glideTime], 64.0 / 127.0) } };
    for (const auto& c : cases)
    {
        CoreRig rig;
        rig.block (256, { cc (0, c.controller, c.value), cc (100, c.controller, c.value) });
        if (c.controller == 5)   // caught at the knob first, then moved
            rig.block (256, { cc (0, 5, 47), cc (10, 5, c.value) });
        EXPECT_EQ (rig.core.values()[c.parameter], c.expected) << c.controller;
        ASSERT_FALSE (rig.listener.moves.empty()) << c.controller;
        EXPECT_EQ (rig.listener.moves.back().parameter, c.parameter) << c.controller;
    }
}
