#include "Presets/PresetManager.h"
#include "Processor/PluginProcessor.h"

#include "BinaryData.h"

#include <gtest/gtest.h>

namespace
{
    struct FactoryRow
    {
        const char* name;
        const char* resource;
        int size;
        // chaosMode, filterCutoff, glitchAmount, lfoRate, masterTune, pulseWidth, release, resonance, waveSelect
        std::array<float, 9> values;
    };

    const char* const documentOrder[] { "chaosMode", "filterCutoff", "glitchAmount", "lfoRate", "masterTune",
                                        "pulseWidth", "release", "resonance", "waveSelect" };

    const FactoryRow factoryRows[] {
        { "Bad connection", "Bad_connection_xml", 507, { 0, 0.827f, 1, 0.087f, 0.732f, 0.341f, 0.441f, 1, 0 } },
        { "Dark covid conspiracy bass", "Dark_covid_conspiracy_bass_xml", 493, { 0, 0.353f, 0, 1, -1, 0.447f, 0.087f, 0.563f, 0 } },
        { "Dark sea", "Dark_sea_xml", 507, { 0, 0.409f, 0.591f, 0, -0.827f, 0.461f, 0.449f, 0, 1 } },
        { "Depleated", "Depleated_xml", 507, { 0, 0.353f, 1, 0.559f, -1, 0.408f, 0.441f, 0.563f, 0 } },
        { "Grandma Death", "Grandma_Death_xml", 508, { 0, 0.827f, 0.024f, 0.299f, 1, 0.064f, 0.488f, 1, 0 } },
        { "Killer lead", "Killer_lead_xml", 491, { 0, 1, 0.472f, 0.835f, 1, 0.408f, 0, 0.563f, 0 } },
        { "See you behind the drugs", "See_you_behind_the_drugs_xml", 477, { 0, 0.827f, 0, 1, -1, 0.341f, 0.504f, 1, 0 } },
        { "Terror bass", "Terror_bass_xml", 477, { 0, 0.386f, 0, 0.071f, -1, 0.44f, 0, 0, 0 } },
    };

    struct PresetFixture : ::testing::Test
    {
        juce::TemporaryFile scratch;
        juce::File folder = scratch.getFile().getChildFile ("Presets");
        GrittleAudioProcessor processor;

        std::unique_ptr<PresetManager> store() { return std::make_unique<PresetManager> (processor.parameters, folder); }

        float value (const char* id) { return processor.parameters.getRawParameterValue (id)->load(); }

        void set (const char* id, float plainValue)
        {
            auto* parameter = processor.parameters.getParameter (id);
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
        }

        ~PresetFixture() override { scratch.getFile().deleteRecursively(); }
    };

    juce::MemoryBlock resourceBytes (const char* name)
    {
        int size = 0;
        const char* data = BinaryData::getNamedResource (name, size);
        return { data, (size_t) juce::jmax (0, size) };
    }
}

TEST_F (PresetFixture, CleanFolderReceivesTheEightFactoryFilesByteForByte)
{
    auto presets = store();
    ASSERT_TRUE (folder.isDirectory());

    juce::StringArray expectedNames;
    for (const auto& row : factoryRows)
    {
        expectedNames.add (row.name);
        const auto file = folder.getChildFile (juce::String (row.name) + ".xml");
        juce::MemoryBlock written;
        ASSERT_TRUE (file.loadFileAsData (written)) << row.name;
        EXPECT_EQ ((int) written.getSize(), row.size) << row.name;
        EXPECT_EQ (written, resourceBytes (row.resource)) << row.name;
    }
    EXPECT_EQ (presets->getPresetList(), expectedNames);
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 8);
}

TEST_F (PresetFixture, EachFactoryPresetLoadsItsValues)
{
    auto presets = store();
    for (const auto& row : factoryRows)
    {
        ASSERT_TRUE (presets->loadPreset (row.name)) << row.name;
        for (size_t i = 0; i < row.values.size(); ++i)
            EXPECT_NEAR (value (documentOrder[i]), row.values[i], 1.0e-6f) << row.name << ": " << documentOrder[i];
    }
}

// Hosts list the factory presets as programs; choosing one must give the
// preset of that name.
TEST_F (PresetFixture, EachProgramIsAFactoryPresetByName)
{
    ASSERT_EQ (processor.getNumPrograms(), (int) std::size (factoryRows));

    for (int index = 0; index < processor.getNumPrograms(); ++index)
    {
        const auto& row = factoryRows[index];
        EXPECT_EQ (processor.getProgramName (index), row.name);
        processor.setCurrentProgram (index);
        EXPECT_EQ (processor.getCurrentProgram(), index);
        for (size_t i = 0; i < row.values.size(); ++i)
            EXPECT_NEAR (value (documentOrder[i]), row.values[i], 1.0e-6f) << row.name << ": " << documentOrder[i];
    }
}

TEST_F (PresetFixture, ProgramIndexesOutsideTheListChangeNothing)
{
    processor.setCurrentProgram (2);
    set ("resonance", 0.25f);
    for (int index : { -1, 8, 1000 })
    {
        processor.setCurrentProgram (index);
        EXPECT_EQ (processor.getCurrentProgram(), 2) << index;
        EXPECT_FLOAT_EQ (value ("resonance"), 0.25f) << index;
        EXPECT_EQ (processor.getProgramName (index), juce::String()) << index;
    }
}

// Saving what a factory preset loaded must give the factory file again: same
// layout, same value texts.
TEST_F (PresetFixture, SavedPresetHasTheFactoryLayout)
{
    auto presets = store();
    for (const auto& row : factoryRows)
    {
        ASSERT_TRUE (presets->loadPreset (row.name));
        ASSERT_TRUE (presets->savePreset ("copy"));
        juce::MemoryBlock saved;
        ASSERT_TRUE (folder.getChildFile ("copy.xml").loadFileAsData (saved));
        EXPECT_EQ (saved, resourceBytes (row.resource)) << row.name << ":\n" << saved.toString();
    }
}

TEST_F (PresetFixture, UserEditsSurviveAndDeletedFactoryFilesReturn)
{
    auto presets = store();
    set ("resonance", 0.123f);
    ASSERT_TRUE (presets->savePreset ("Killer lead"));
    ASSERT_TRUE (presets->deletePreset ("Dark sea"));
    EXPECT_FALSE (presets->getPresetList().contains ("Dark sea"));
    EXPECT_EQ (presets->getPresetList().size(), 7);

    const auto edited = folder.getChildFile ("Killer lead.xml").loadFileAsString();
    presets = store();
    EXPECT_EQ (folder.getChildFile ("Killer lead.xml").loadFileAsString(), edited);
    EXPECT_TRUE (presets->getPresetList().contains ("Dark sea"));

    set ("resonance", 0.9f);
    ASSERT_TRUE (presets->loadPreset ("Killer lead"));
    EXPECT_NEAR (value ("resonance"), 0.123f, 1.0e-6f);
}

TEST_F (PresetFixture, ListingTakesOnlyXmlFilesSortedByCodePoint)
{
    auto presets = store();
    folder.getChildFile ("notes.txt").replaceWithText ("not a preset");
    folder.getChildFile ("a.b.xml").replaceWithText ("<GrittleState/>");
    folder.getChildFile ("Zebra.xml").replaceWithText ("<GrittleState/>");
    folder.getChildFile ("folder.xml").createDirectory();

    const auto list = presets->getPresetList();
    EXPECT_FALSE (list.contains ("notes"));
    EXPECT_FALSE (list.contains ("folder"));
    EXPECT_TRUE (list.contains ("a.b"));
    EXPECT_LT (list.indexOf ("Zebra"), list.indexOf ("a.b"));
    EXPECT_LT (list.indexOf ("Dark covid conspiracy bass"), list.indexOf ("Dark sea"));
}

TEST_F (PresetFixture, FilesThatAreNotPresetsChangeNothing)
{
    auto presets = store();
    set ("glitchAmount", 0.3f);
    folder.getChildFile ("Other root.xml").replaceWithText (R"(<Other><PARAM id="glitchAmount" value="0.9"/></Other>)");
    folder.getChildFile ("Broken.xml").replaceWithText (R"(<GrittleState><PARAM id="glitchAmount")");

    for (const char* name : { "Other root", "Broken", "Missing" })
    {
        EXPECT_FALSE (presets->loadPreset (name)) << name;
        EXPECT_NEAR (value ("glitchAmount"), 0.3f, 1.0e-6f) << name;
    }

    // A refused file must not change what the instrument takes afterwards.
    juce::MemoryBlock chunk;
    processor.getStateInformation (chunk);
    EXPECT_TRUE (processor.restoreState (chunk.getData(), (int) chunk.getSize()));
}

TEST_F (PresetFixture, NamesThatLeaveTheFolderAreRefused)
{
    auto presets = store();
    const auto outside = scratch.getFile().getChildFile ("escaped.xml");
    outside.replaceWithText (R"(<GrittleState><PARAM id="resonance" value="0.7"/></GrittleState>)");
    const auto absolute = outside.getFullPathName().upToLastOccurrenceOf (".xml", false, false);

    for (const auto& name : { juce::String ("../escaped"), absolute, juce::String ("sub/escaped"), juce::String() })
    {
        EXPECT_FALSE (presets->loadPreset (name)) << name;
        EXPECT_FALSE (presets->savePreset (name)) << name;
        EXPECT_FALSE (presets->deletePreset (name)) << name;
    }
    EXPECT_EQ (value ("resonance"), 0.0f);
    EXPECT_TRUE (outside.existsAsFile());
    EXPECT_FALSE (folder.getChildFile ("sub").exists());
    EXPECT_EQ (presets->getPresetList().size(), 8);
}

TEST_F (PresetFixture, AFolderThatCannotBeMadeFailsWithoutDamage)
{
    // A plain file where the folder should be: nothing can be created below it.
    scratch.getFile().createDirectory();
    const auto blocker = scratch.getFile().getChildFile ("blocker");
    blocker.replaceWithText ("in the way");
    PresetManager presets (processor.parameters, blocker.getChildFile ("Presets"));

    EXPECT_TRUE (presets.getPresetList().isEmpty());
    EXPECT_FALSE (presets.savePreset ("mine"));
    EXPECT_FALSE (presets.loadPreset ("Bad connection"));
    EXPECT_EQ (blocker.loadFileAsString(), "in the way");
}

TEST_F (PresetFixture, AFailedSaveLeavesTheOldPresetWhole)
{
    auto presets = store();
    // The target name is taken by a folder, so the finished file cannot be moved into place.
    const auto taken = folder.getChildFile ("taken.xml");
    taken.createDirectory();
    taken.getChildFile ("inside.txt").replaceWithText ("kept");

    EXPECT_FALSE (presets->savePreset ("taken"));
    EXPECT_EQ (taken.getChildFile ("inside.txt").loadFileAsString(), "kept");
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 8) << "no temporary file may be left behind";
}

TEST (PresetStore, ProcessorUsesTheUsersApplicationDataFolder)
{
    GrittleAudioProcessor processor;
    const auto expected = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                              .getChildFile ("TALLOWMERE LABS/Crumbotron/Presets");
    EXPECT_EQ (processor.presetManager->getFolder(), expected);
    EXPECT_EQ (processor.presetManager->getPresetList().size(), 8);
}
