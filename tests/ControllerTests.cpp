/*
 * Checks how MIDI controllers come to move parameters, from the assignment table up to the
 * responder that handles incoming messages. The map tests cover which controller belongs to which
 * parameter, and how that survives as text and in a settings file. The target and pickup tests
 * cover what value a controller position stands for and when a knob starts to follow it. The
 * responder tests join the two: a message is looked up in the map, or learnt into it, and then has
 * to pass the pickup before it yields a move.
 */
#include "Controllers/ControllerResponder.h"
#include "Controllers/UserControllerDefaults.h"
#include "Parameters/ParameterValues.h"

#include <gtest/gtest.h>

#include <set>

TEST (ControllerMap, TheDefaultTableGivesEachParameterItsOwnControllerNoneOfTheEngines)
{
    const auto map = ControllerMap::defaults();
    std::set<int> seen;
    for (size_t parameter = 0; parameter < parameterSpecs.size(); ++parameter)
    {
        const int number = map.controllerOf (parameter);
        // A parameter without a default is checked and then skipped, because several of them share
        // the value none and would be reported as duplicates in the set.
        if (! parameterSpecs[parameter].hasDefaultController())
        {
            EXPECT_EQ (number, ControllerNumbers::none) << parameterSpecs[parameter].id;
            continue;
        }
        EXPECT_TRUE (ControllerNumbers::canMoveAParameter (number)) << parameterSpecs[parameter].id;
        EXPECT_TRUE (seen.insert (number).second) << number << " given twice";
    }

    // The loop above would still pass if two parameters swapped controllers, so the familiar
    // assignments are pinned here by number.
    struct Row { size_t parameter; int number; };
    for (const auto row : { Row { ParameterIndex::filterCutoff, 74 }, Row { ParameterIndex::resonance, 71 },
                            Row { ParameterIndex::release, 72 }, Row { ParameterIndex::lfoRate, 76 },
                            Row { ParameterIndex::pulseWidth, 70 }, Row { ParameterIndex::masterTune, 94 },
                            Row { ParameterIndex::glideTime, 5 }, Row { ParameterIndex::glide, 65 },
                            Row { ParameterIndex::legato, 68 }, Row { ParameterIndex::bendRange, ControllerNumbers::none } })
        EXPECT_EQ (map.controllerOf (row.parameter), row.number) << parameterSpecs[row.parameter].id;
}

TEST (ControllerMap, AControllerMovesOneParameterAndTheEnginesOwnAreRefused)
{
    auto map = ControllerMap::defaults();
    // In the default table 74 belongs to the cutoff and 71 to the resonance. Assigning 74 to the
    // resonance therefore has two side effects, checked below: the cutoff is left with none, and
    // 71 moves nothing.
    ASSERT_TRUE (map.assign (ParameterIndex::resonance, 74));
    EXPECT_EQ (map.controllerOf (ParameterIndex::resonance), 74);
    EXPECT_EQ (map.controllerOf (ParameterIndex::filterCutoff), ControllerNumbers::none) << "74 was taken from the cutoff";
    EXPECT_EQ (map.parameterOf (71), std::nullopt) << "the resonance let go of 71";

    // A refusal has to leave the map as it was, so the LFO rate is checked for its old 76 after
    // each one. The last two numbers, 128 and -2, lie outside the range of MIDI controllers.
    for (const int engines : { 1, 6, 38, 64, 98, 99, 100, 101, 120, 121, 123, 127, 128, -2 })
    {
        EXPECT_FALSE (map.assign (ParameterIndex::lfoRate, engines)) << engines;
        EXPECT_EQ (map.controllerOf (ParameterIndex::lfoRate), 76) << engines;
    }

    map.forget (ParameterIndex::lfoRate);
    EXPECT_EQ (map.controllerOf (ParameterIndex::lfoRate), ControllerNumbers::none);
    // Restoring works like an assignment: the cutoff takes 74 back from the resonance, which ends
    // with none and does not return to its own default of 71.
    map.restoreDefault (ParameterIndex::filterCutoff);
    EXPECT_EQ (map.controllerOf (ParameterIndex::filterCutoff), 74);
    EXPECT_EQ (map.controllerOf (ParameterIndex::resonance), ControllerNumbers::none) << "the default took 74 back";
}

TEST (ControllerMap, TextRoundTripsAndSkipsWhatItCannotUse)
{
    auto map = ControllerMap::defaults();
    map.assign (ParameterIndex::glitchAmount, 20);
    map.forget (ParameterIndex::chaosMode);
    EXPECT_EQ (ControllerMap::fromText (map.toText()), map);
    // Empty text reads as a map without controllers, not as the default table; the settings test
    // below relies on the same difference.
    EXPECT_EQ (ControllerMap::fromText ({}), ControllerMap());

    // A bad entry is dropped without spoiling its neighbours, and -1 means the cutoff has no
    // controller; it does not fall back to 74. Ids are matched by case. In the row that gives 30
    // twice the later entry wins, so the resonance takes it from the cutoff.
    struct Row { const char* text; int cutoffController; };
    for (const auto& row : { Row { "74:filterCutoff", 74 }, Row { "74:filterCutoff 9:laterKnob", 74 },
                             Row { "64:filterCutoff", -1 }, Row { "300:filterCutoff", -1 }, Row { "-3:filterCutoff", -1 },
                             Row { "7a:filterCutoff", -1 }, Row { "74:filtercutoff", -1 }, Row { "  30:filterCutoff\n", 30 },
                             Row { "30:filterCutoff 30:resonance", -1 }, Row { "garbage", -1 } })
        EXPECT_EQ (ControllerMap::fromText (row.text).controllerOf (ParameterIndex::filterCutoff), row.cutoffController) << row.text;
}

TEST (UserControllerDefaults, AMissingSettingMeansTheTableAnEmptyOneMeansNoControllers)
{
    juce::TemporaryFile scratch;
    const UserSettings settings (scratch.getFile());
    // Nothing has been kept yet, so the read falls back to the table. After the empty map is kept
    // below, the same read must return that empty map, or a user who removed all controllers would
    // get them back.
    EXPECT_EQ (UserControllerDefaults::read (settings), ControllerMap::defaults());

    ASSERT_TRUE (UserControllerDefaults::keep (settings, ControllerMap()));
    EXPECT_EQ (UserControllerDefaults::read (settings), ControllerMap());

    auto taught = ControllerMap::defaults();
    taught.assign (ParameterIndex::release, 12);
    ASSERT_TRUE (UserControllerDefaults::keep (settings, taught));
    // Reads through a new UserSettings on the same file, so the map has to come from what was kept
    // there and not from the first object.
    EXPECT_EQ (UserControllerDefaults::read (UserSettings (scratch.getFile())), taught);
}

TEST (ControllerTarget, SpansTheRangeOnTheParametersStepAndSwitchesFlipAtTheMiddle)
{
    const auto& tune = parameterSpecs[ParameterIndex::masterTune];
    EXPECT_EQ (controllerTarget (tune, 0), -1.0f);
    EXPECT_EQ (controllerTarget (tune, 127), 1.0f);
    // No controller value lands on the exact middle of the range: 64 gives -1 + 128 / 127, about
    // 0.0079, which is then put on the parameter's step. The switch below divides the same way,
    // between 63 and 64.
    EXPECT_EQ (controllerTarget (tune, 64), *legalValue (tune, -1.0 + 2.0 * 64.0 / 127.0));
    const auto& wave = parameterSpecs[ParameterIndex::waveSelect];
    EXPECT_EQ (controllerTarget (wave, 63), 0.0f);
    EXPECT_EQ (controllerTarget (wave, 64), 1.0f);
}

// Each row plays a run of controller values against a parameter that holds
// `start` and says what it holds afterwards.
TEST (ControllerPickup, AKnobMovesOnlyOnceItsControllerReachesItsValue)
{
    struct Row
    {
        const char* name;
        size_t parameter;
        float start;
        std::vector<int> values;
        float expected;
    };
    const auto cutoff = ParameterIndex::filterCutoff;
    // Expected values come from the same conversion the pickup uses, so they can be compared
    // exactly, without a tolerance.
    const auto level = [] (int value) { return controllerTarget (parameterSpecs[ParameterIndex::filterCutoff], value); };
    // A crossing takes two messages, one on either side of the value, which is why a lone 127 does
    // nothing. In the third row 40 is still below 0.5 and 70 is past it, so the knob is caught
    // there and ends at the last message, 90.
    const std::vector<Row> rows {
        { "far below does nothing", cutoff, 0.8f, { 0, 10, 20 }, 0.8f },
        { "far above does nothing", cutoff, 0.2f, { 127, 120, 100 }, 0.2f },
        { "crossing the value catches it", cutoff, 0.5f, { 20, 40, 70, 90 }, level (90) },
        { "crossing downwards too", cutoff, 0.5f, { 120, 90, 50, 30 }, level (30) },
        { "within a step catches at once", cutoff, level (64), { 65 }, level (65) },
        { "one message far away is no crossing", cutoff, 0.5f, { 127 }, 0.5f },
        { "a switch takes the controller at once", ParameterIndex::chaosMode, 0.0f, { 127 }, 1.0f },
        { "a switch goes off below 64", ParameterIndex::waveSelect, 1.0f, { 63 }, 0.0f },
    };

    for (const auto& row : rows)
    {
        // A new pickup for each row, so that no row starts out caught or remembers the position of
        // the one before.
        ControllerPickup pickup;
        float value = row.start;
        const auto& spec = parameterSpecs[row.parameter];
        // A move is written back into value before the next message, as the pickup is told the
        // parameter's present value each time. No result means the value stays. The controller
        // number 20 is arbitrary but has to stay the same within a row.
        for (const int controllerValue : row.values)
            if (const auto moved = pickup.follow (spec, 20, controllerValue, value))
                value = *moved;
        EXPECT_EQ (value, row.expected) << row.name;
    }
}

TEST (ControllerPickup, AMoveFromElsewhereAsksForPickupAgainAndANewControllerStartsAfresh)
{
    const auto& spec = parameterSpecs[ParameterIndex::resonance];
    ControllerPickup pickup;
    float value = controllerTarget (spec, 30);
    // 31 is one step from the held value, so it catches at once. The rest of the test needs this
    // caught state, hence the two assertions.
    value = pickup.follow (spec, 20, 31, value).value_or (value);
    ASSERT_TRUE (pickup.isCaught());
    ASSERT_EQ (value, controllerTarget (spec, 31));

    value = 0.9f;   // a preset, the host or the mouse
    // The value passed in is no longer the one the last move gave, and 33 is far from 0.9, so the
    // pickup lets go.
    EXPECT_EQ (pickup.follow (spec, 20, 33, value), std::nullopt);
    EXPECT_FALSE (pickup.isCaught());
    EXPECT_EQ (pickup.follow (spec, 20, 127, value), controllerTarget (spec, 127)) << "passing 0.9 catches it again";

    value = controllerTarget (spec, 127);
    // The parameter still stands where controller 20 left it. If the catch carried over to
    // controller 21, its 0 would throw the knob from the top of its range to the bottom.
    EXPECT_EQ (pickup.follow (spec, 21, 0, value), std::nullopt) << "another controller has not caught it";
}

TEST (ControllerResponder, LearningGivesTheNextUsableControllerToTheArmedParameter)
{
    ControllerResponder responder;
    auto values = defaultParameterValues();
    // Only a difference from this count is checked later, not by how much it rose.
    const auto learnt = responder.mapChangeCount();

    responder.armLearning (ParameterIndex::lfoRate);
    EXPECT_EQ (responder.parameterLearning(), ParameterIndex::lfoRate);
    for (const int engines : { 1, 64, 123 })
        EXPECT_EQ (responder.respond (engines, 100, values), std::nullopt);
    EXPECT_EQ (responder.parameterLearning(), ParameterIndex::lfoRate) << "the engine's controllers are not learnt";

    // The message that teaches is used up by the learning. Afterwards 74 belongs to the LFO rate,
    // the cutoff has lost it, and the LFO rate's former 76 is free, as the last check shows.
    EXPECT_EQ (responder.respond (74, 100, values), std::nullopt) << "the learning message moves nothing";
    EXPECT_EQ (responder.parameterLearning(), std::nullopt);
    EXPECT_NE (responder.mapChangeCount(), learnt);
    EXPECT_EQ (responder.map().controllerOf (ParameterIndex::lfoRate), 74);
    EXPECT_EQ (responder.map().controllerOf (ParameterIndex::filterCutoff), ControllerNumbers::none);
    EXPECT_EQ (responder.map().controllerOf (ParameterIndex::lfoRate), 74);

    // The LFO rate holds 0.1: controller value 13 is within a step of it.
    const auto move = responder.respond (74, 13, values);
    ASSERT_TRUE (move.has_value());
    EXPECT_EQ (move->parameter, ParameterIndex::lfoRate);
    // A move is returned by respond and also left as a mark for a second reader. Taking the mark
    // clears it, so the next take finds nothing.
    EXPECT_EQ (responder.takeMoved (ParameterIndex::lfoRate), move->value);
    EXPECT_EQ (responder.takeMoved (ParameterIndex::lfoRate), std::nullopt) << "the mark is taken once";
    EXPECT_EQ (responder.respond (76, 13, values), std::nullopt) << "76 no longer moves anything";
}

TEST (ControllerResponder, ANewMapAsksForPickupAgain)
{
    ControllerResponder responder;
    auto values = defaultParameterValues();
    const auto& spec = parameterSpecs[ParameterIndex::filterCutoff];
    values[ParameterIndex::filterCutoff] = controllerTarget (spec, 100);
    // The cutoff stands at the level of 100, so 101 is within a step and catches at once.
    ASSERT_TRUE (responder.respond (74, 101, values).has_value());

    responder.useMap (ControllerMap::defaults());
    // The test applies the move itself, so that the value agrees with the controller's last
    // position and only the new map can be the reason for the refusal below. A knob still caught
    // would have followed to 110.
    values[ParameterIndex::filterCutoff] = controllerTarget (spec, 101);
    EXPECT_EQ (responder.respond (74, 110, values), std::nullopt);
}
