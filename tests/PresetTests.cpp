#include "Presets/FactoryPresets.h"
#include "Presets/PresetCategories.h"
#include "Presets/PresetManager.h"
#include "Processor/PluginProcessor.h"

#include "BinaryData.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    struct FactoryRow
    {
        const char* name;
        const char* resource;
        int size;
        uint64_t bytesHash;   // FNV-1a of the file as shipped
        // chaosMode, filterCutoff, glitchAmount, lfoRate, masterTune, pulseWidth, release, resonance, waveSelect
        std::array<float, 9> values;
    };

    // Pairs with FactoryRow::values by index, so both must change together: entry 7 is
    // "resonance", which makes values[7] of "Dark sea" its resonance, 0.
    const char* const documentOrder[] { "chaosMode", "filterCutoff", "glitchAmount", "lfoRate", "masterTune",
                                        "pulseWidth", "release", "resonance", "waveSelect" };

    const FactoryRow factoryRows[] {
        { "Bad connection", "Bad_connection_xml", 507, 0x71d453c8853614d1ull, { 0, 0.827f, 1, 0.087f, 0.732f, 0.341f, 0.441f, 1, 0 } },
        { "Dark covid conspiracy bass", "Dark_covid_conspiracy_bass_xml", 493, 0xb6230ebcb6932842ull, { 0, 0.353f, 0, 1, -1, 0.447f, 0.087f, 0.563f, 0 } },
        { "Dark sea", "Dark_sea_xml", 507, 0xd8264b838577cc0bull, { 0, 0.409f, 0.591f, 0, -0.827f, 0.461f, 0.449f, 0, 1 } },
        { "Depleated", "Depleated_xml", 507, 0x2cb69ffca7f4aaefull, { 0, 0.353f, 1, 0.559f, -1, 0.408f, 0.441f, 0.563f, 0 } },
        { "Grandma Death", "Grandma_Death_xml", 508, 0x7f3629a362158fecull, { 0, 0.827f, 0.024f, 0.299f, 1, 0.064f, 0.488f, 1, 0 } },
        { "Killer lead", "Killer_lead_xml", 491, 0xed572be9103eb190ull, { 0, 1, 0.472f, 0.835f, 1, 0.408f, 0, 0.563f, 0 } },
        { "See you behind the drugs", "See_you_behind_the_drugs_xml", 477, 0x0db8d667b8c9f3f0ull, { 0, 0.827f, 0, 1, -1, 0.341f, 0.504f, 1, 0 } },
        { "Terror bass", "Terror_bass_xml", 477, 0xf9da96122162b94aull, { 0, 0.386f, 0, 0.071f, -1, 0.44f, 0, 0, 0 } },
    };

    // The presets added after the eight released ones, in program order.
    const char* const laterFactoryNames[] {
        "Overdraft bass", "Landlord bass", "Last cigarette lead", "Whining neighbour", "Static in the hallway",
        "Dial tone funeral", "Waiting room", "Fridge at three", "Knocking upstairs", "Broken metronome",
        "Aunt on the phone", "Seance hotline", "Tuesday forever", "Lukewarm heaven", "Falling down the stairs", "Unpaid siren",
    };

    constexpr int factoryCount = (int) (std::size (factoryRows) + std::size (laterFactoryNames));

    juce::StringArray allFactoryNames()
    {
        juce::StringArray names;
        for (const auto& row : factoryRows)
            names.add (row.name);
        for (const auto* name : laterFactoryNames)
            names.add (name);
        return names;
    }

    uint64_t fnv1a (const juce::MemoryBlock& bytes)
    {
        uint64_t hash = 14695981039346656037ull;
        for (size_t i = 0; i < bytes.getSize(); ++i)
            hash = (hash ^ (uint8_t) bytes[i]) * 1099511628211ull;
        return hash;
    }

    // A processor's presets, kept in a folder of the test's own.
    struct ProcessorPresets
    {
        // Replaces the manager the processor made for itself, so from here on its loads and saves
        // go to the given folder. The processor owns the new manager, which therefore outlives
        // this wrapper.
        ProcessorPresets (CrumbotronAudioProcessor& p, const juce::File& folder) : processor (p)
        {
            processor.presetManager = std::make_unique<PresetManager> (folder);
        }

        // Loading and saving go through the processor, because they read or change its parameters;
        // deleting and listing concern files alone and go straight to the manager.
        bool loadPreset (const juce::String& name) { return processor.loadPreset (name); }
        bool savePreset (const juce::String& name) { return processor.savePreset (name); }
        bool deletePreset (const juce::String& name) { return processor.presetManager->deletePreset (name); }
        juce::StringArray getPresetList() const { return processor.presetManager->getPresetList(); }
        const juce::File& getFolder() const { return processor.presetManager->getFolder(); }

        // Not owned: the processor must outlive this object.
        CrumbotronAudioProcessor& processor;
    };

    // Members are built in the order they are declared: folder is derived from scratch, so scratch
    // has to stay above it.
    struct PresetFixture : ::testing::Test
    {
        juce::TemporaryFile scratch;
        // Only a path so far; nothing is created on disk until a manager or a test does it.
        juce::File folder = scratch.getFile().getChildFile ("Presets");
        CrumbotronAudioProcessor processor;

        // A second call in one test acts as a restart: a new manager meets the folder as the first
        // one left it, while the parameters keep their values.
        std::unique_ptr<ProcessorPresets> store() { return std::make_unique<ProcessorPresets> (processor, folder); }

        // Gives the plain value, not the 0 to 1 form a host uses; masterTune, for one, reaches
        // down to -1. The id must exist, since an unknown one yields a null pointer here.
        float value (const char* id) { return processor.parameters.getRawParameterValue (id)->load(); }

        // Takes a plain value as value() returns it and converts it, because the host-side setter
        // works in the 0 to 1 form.
        void set (const char* id, float plainValue)
        {
            auto* parameter = processor.parameters.getParameter (id);
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
        }

        // TemporaryFile deletes its path as a single file or empty folder, which fails for a
        // folder with content. This body runs before the members are destroyed, so scratch is
        // still valid.
        ~PresetFixture() override { scratch.getFile().deleteRecursively(); }
    };

    // Copies an embedded resource. An unknown name leaves the size at 0 and gives an empty block,
    // which then fails the comparison with the written file.
    juce::MemoryBlock resourceBytes (const char* name)
    {
        int size = 0;
        const char* data = BinaryData::getNamedResource (name, size);
        return { data, (size_t) juce::jmax (0, size) };
    }
}

// The released eight keep their bytes: sessions and hosts recall them by
// their sound. Every factory file reaches a clean folder as compiled in.
TEST_F (PresetFixture, CleanFolderReceivesEveryFactoryFileByteForByte)
{
    auto presets = store();
    ASSERT_TRUE (folder.isDirectory());

    for (const auto& row : factoryRows)
    {
        juce::MemoryBlock written;
        ASSERT_TRUE (folder.getChildFile (juce::String (row.name) + ".xml").loadFileAsData (written)) << row.name;
        EXPECT_EQ ((int) written.getSize(), row.size) << row.name;
        EXPECT_EQ (fnv1a (written), row.bytesHash) << row.name;
    }
    for (const auto& preset : factoryPresets())
    {
        juce::MemoryBlock written;
        ASSERT_TRUE (folder.getChildFile (juce::String (preset.displayName) + ".xml").loadFileAsData (written)) << preset.displayName;
        EXPECT_EQ (written, juce::MemoryBlock (preset.data, (size_t) preset.size)) << preset.displayName;
    }
    auto expectedNames = allFactoryNames();
    expectedNames.sort (false);
    EXPECT_EQ (presets->getPresetList(), expectedNames);
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), factoryCount);
}

// Presets are loaded one after another into the same processor, so a value that a load failed to
// set would still hold the number from the row before.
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

// Hosts list the factory presets as programs, the released eight first in
// their places, then "Custom"; choosing a preset must give the preset of that
// name, and each sounds unlike every other, as the current program is told
// by its sound.
TEST_F (PresetFixture, EachProgramIsAFactoryPresetByNameThenCustom)
{
    ASSERT_EQ (processor.getNumPrograms(), factoryCount + 1);
    EXPECT_EQ (processor.getProgramName (factoryCount), "Custom");

    const auto names = allFactoryNames();
    for (int index = 0; index < factoryCount; ++index)
    {
        EXPECT_EQ (processor.getProgramName (index), names[index]);
        processor.setCurrentProgram (index);
        EXPECT_EQ (processor.getCurrentProgram(), index) << names[index];
    }

    for (int index = 0; index < (int) std::size (factoryRows); ++index)
    {
        const auto& row = factoryRows[index];
        EXPECT_EQ (processor.getProgramName (index), row.name);
        processor.setCurrentProgram (index);
        EXPECT_EQ (processor.getCurrentProgram(), index);
        for (size_t i = 0; i < row.values.size(); ++i)
            EXPECT_NEAR (value (documentOrder[i]), row.values[i], 1.0e-6f) << row.name << ": " << documentOrder[i];
    }
}

// A host shows the program the processor reports and only asks for one that
// differs from it, so the report must follow the sound: a preset edited is no
// longer that preset, and choosing it again must bring it back.
TEST_F (PresetFixture, TheCurrentProgramIsTheSoundThatPlays)
{
    const int custom = factoryCount, killerLead = 5;
    auto presets = store();
    ASSERT_EQ (processor.getProgramName (killerLead), "Killer lead");

    struct Step
    {
        const char* what;
        std::function<void()> act;
        int reported;
        float resonance;   // what the sound holds afterwards
    };
    const Step steps[] {
        { "a fresh instance plays the default sound", [] {}, custom, 0.0f },
        { "the first preset chosen", [&] { processor.setCurrentProgram (0); }, 0, 1.0f },
        { "another preset chosen", [&] { processor.setCurrentProgram (killerLead); }, killerLead, 0.563f },
        { "an edit", [&] { set ("resonance", 0.25f); }, custom, 0.25f },
        { "the edited preset chosen again", [&] { processor.setCurrentProgram (killerLead); }, killerLead, 0.563f },
        { "Custom chosen keeps the sound", [&] { processor.setCurrentProgram (custom); }, killerLead, 0.563f },
        { "the edit undone by hand", [&] { set ("resonance", 0.3f); set ("resonance", 0.563f); }, killerLead, 0.563f },
        { "a preset loaded by name", [&] { presets->loadPreset ("Bad connection"); }, 0, 1.0f },
    };

    for (const auto& step : steps)
    {
        step.act();
        EXPECT_EQ (processor.getCurrentProgram(), step.reported) << step.what;
        EXPECT_NEAR (value ("resonance"), step.resonance, 1.0e-6f) << step.what;
    }
}

TEST_F (PresetFixture, ProgramIndexesOutsideTheListChangeNothing)
{
    processor.setCurrentProgram (2);
    set ("resonance", 0.25f);
    for (int index : { -1, factoryCount + 1, 1000 })
    {
        processor.setCurrentProgram (index);
        EXPECT_EQ (processor.getCurrentProgram(), factoryCount) << index;
        EXPECT_FLOAT_EQ (value ("resonance"), 0.25f) << index;
        EXPECT_EQ (processor.getProgramName (index), juce::String()) << index;
    }
}

namespace
{
    // A saved preset without the lines of parameters that a factory file
    // does not name (added after it was made); each of those must hold its
    // default, as the factory file loaded it.
    std::string withoutParametersAddedSince (const std::string& saved, const juce::XmlElement& factory)
    {
        std::string kept;
        std::istringstream lines (saved);
        for (std::string line; std::getline (lines, line);)
        {
            const auto element = juce::parseXML (juce::String (line).trim());
            const auto id = element != nullptr && element->hasTagName ("PARAM") ? element->getStringAttribute ("id") : juce::String();
            const auto row = parameterIndexOf (id.toRawUTF8());
            if (row && factory.getChildByAttribute ("id", id) == nullptr)
            {
                EXPECT_EQ ((float) element->getDoubleAttribute ("value"), parameterSpecs[*row].defaultValue) << id;
                continue;
            }
            kept += line + (lines.eof() ? "" : "\n");
        }
        return kept;
    }
}

// Saving what a factory preset loaded must give the factory file again: same
// layout, same value texts, and for a released one only a later parameter's
// default besides.
TEST_F (PresetFixture, SavedPresetHasTheFactoryLayout)
{
    auto presets = store();
    for (const auto& row : factoryRows)
    {
        ASSERT_TRUE (presets->loadPreset (row.name));
        ASSERT_TRUE (presets->savePreset ("copy"));
        const auto saved = folder.getChildFile ("copy.xml").loadFileAsString().toStdString();
        const auto factoryText = resourceBytes (row.resource).toString();
        const auto factory = juce::parseXML (factoryText);
        ASSERT_NE (factory, nullptr) << row.name;
        EXPECT_EQ (withoutParametersAddedSince (saved, *factory), factoryText.toStdString()) << row.name << ":\n" << saved;
    }

    // A later one names every parameter and its category: saved over itself, it is its file again.
    for (size_t index = std::size (factoryRows); index < factoryPresets().size(); ++index)
    {
        const auto& preset = factoryPresets()[index];
        ASSERT_TRUE (presets->loadPreset (preset.displayName)) << preset.displayName;
        ASSERT_TRUE (presets->savePreset (preset.displayName)) << preset.displayName;
        EXPECT_EQ (folder.getChildFile (juce::String (preset.displayName) + ".xml").loadFileAsString(),
                   juce::String::fromUTF8 (preset.data, preset.size)) << preset.displayName;
    }
}

// Every factory preset is of a kind a player can choose; a later one's file
// names the kind its table row does, and between them every kind has one.
TEST_F (PresetFixture, EachFactoryPresetHasAKnownCategoryAndItsFileAgrees)
{
    auto presets = store();
    std::set<juce::String> kinds;
    for (size_t index = 0; index < factoryPresets().size(); ++index)
    {
        const auto& preset = factoryPresets()[index];
        EXPECT_TRUE (PresetCategories::all().contains (preset.category)) << preset.displayName << ": " << preset.category;
        kinds.insert (preset.category);
        const auto document = juce::parseXML (juce::String::fromUTF8 (preset.data, preset.size));
        ASSERT_NE (document, nullptr) << preset.displayName;
        const auto named = PresetCategories::in (*document);
        EXPECT_EQ (named, index < std::size (factoryRows) ? juce::String() : juce::String (preset.category)) << preset.displayName;
        EXPECT_EQ (presets->processor.presetManager->categoryOf (preset.displayName), preset.category) << preset.displayName;
    }
    EXPECT_EQ ((int) kinds.size(), PresetCategories::all().size());
}

// A preset holds a whole sound: one written before a parameter existed loads
// it at its default, whatever the sound before it had.
TEST_F (PresetFixture, APresetMissingSomeParametersLoadsThemAtTheirDefaults)
{
    auto presets = store();
    folder.getChildFile ("Older.xml").replaceWithText (R"(<?xml version="1.0" encoding="UTF-8"?>)" "\n"
                                                       R"(<GrittleState><PARAM id="filterCutoff" value="0.3"/><PARAM id="chaosMode" value="1"/></GrittleState>)");
    for (const auto& spec : parameterSpecs)
        set (spec.id, spec.isSwitch() ? 1.0f - spec.defaultValue : spec.minimum + 0.37f * (spec.maximum - spec.minimum));

    ASSERT_TRUE (presets->loadPreset ("Older"));
    for (const auto& spec : parameterSpecs)
    {
        const auto expected = juce::String (spec.id) == "filterCutoff" ? 0.3f
                            : juce::String (spec.id) == "chaosMode"    ? 1.0f
                                                                       : spec.defaultValue;
        EXPECT_NEAR (value (spec.id), expected, 1.0e-6f) << spec.id;
    }
}

TEST_F (PresetFixture, UserEditsSurviveAndDeletedFactoryFilesReturn)
{
    auto presets = store();
    set ("resonance", 0.123f);
    ASSERT_TRUE (presets->savePreset ("Killer lead"));
    ASSERT_TRUE (presets->deletePreset ("Dark sea"));
    EXPECT_FALSE (presets->getPresetList().contains ("Dark sea"));
    EXPECT_EQ (presets->getPresetList().size(), factoryCount - 1);

    const auto edited = folder.getChildFile ("Killer lead.xml").loadFileAsString();
    presets = store();
    EXPECT_EQ (folder.getChildFile ("Killer lead.xml").loadFileAsString(), edited);
    EXPECT_TRUE (presets->getPresetList().contains ("Dark sea"));

    set ("resonance", 0.9f);
    ASSERT_TRUE (presets->loadPreset ("Killer lead"));
    EXPECT_NEAR (value ("resonance"), 0.123f, 1.0e-6f);
}

// Upper case sorts before lower case: 'Z' is 0x5A and 'a' is 0x61, so "Zebra" precedes "a.b". A
// sort that ignores case would turn them round.
TEST_F (PresetFixture, ListingTakesOnlyXmlFilesSortedByCodePoint)
{
    auto presets = store();
    folder.getChildFile ("notes.txt").replaceWithText ("not a preset");
    // Only the last extension may be cut off, leaving "a.b" and not "a".
    folder.getChildFile ("a.b.xml").replaceWithText ("<GrittleState/>");
    folder.getChildFile ("Zebra.xml").replaceWithText ("<GrittleState/>");
    // Ends in .xml but is a folder, so matching the name alone is not enough for the listing.
    folder.getChildFile ("folder.xml").createDirectory();

    const auto list = presets->getPresetList();
    EXPECT_FALSE (list.contains ("notes"));
    EXPECT_FALSE (list.contains ("folder"));
    EXPECT_TRUE (list.contains ("a.b"));
    EXPECT_LT (list.indexOf ("Zebra"), list.indexOf ("a.b"));
    EXPECT_LT (list.indexOf ("Dark covid conspiracy bass"), list.indexOf ("Dark sea"));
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
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), factoryCount) << "no temporary file may be left behind";
}

TEST (PresetStore, ProcessorUsesTheUsersApplicationDataFolder)
{
    CrumbotronAudioProcessor processor;
    const auto expected = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                              .getChildFile ("TALLOWMERE LABS/Crumbotron/Presets");
    EXPECT_EQ (processor.presetManager->getFolder(), expected);
    EXPECT_EQ (processor.presetManager->getPresetList().size(), factoryCount);
}

//==============================================================================
// Files as users and other programs leave them: whatever is refused leaves
// the values, what a save would write, and every other preset exactly as it was.
namespace
{
    // What a refused action must leave alone: the parameter values, the state a host would store,
    // and the content of the files. Two snapshots are compared with ==.
    struct Snapshot
    {
        std::vector<float> values;
        juce::MemoryBlock state;
        // Keyed by file name, so the order in which the directory is walked does not affect the
        // comparison.
        std::map<juce::String, juce::MemoryBlock> files;

        // Pass in except the name of the file under test when its content cannot or need not be
        // read. Subfolders are neither entered nor recorded, so a test that puts a folder in the
        // way checks its content separately.
        static Snapshot of (CrumbotronAudioProcessor& processor, const juce::File& folder, const juce::String& except = {})
        {
            Snapshot snapshot;
            for (auto* parameter : processor.getParameters())
                snapshot.values.push_back (parameter->getValue());
            processor.getStateInformation (snapshot.state);
            for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
            {
                // Has to come before the read: the excluded file may be a FIFO or a link to
                // /dev/zero, and reading it could block or never end.
                if (entry.getFile().getFileName() == except)
                    continue;
                juce::MemoryBlock bytes;
                entry.getFile().loadFileAsData (bytes);
                snapshot.files[entry.getFile().getFileName()] = bytes;
            }
            return snapshot;
        }

        bool operator== (const Snapshot& other) const
        {
            // Exact comparison of floats is right here, because an untouched value keeps its very
            // bits.
            return values == other.values && state == other.state && files == other.files;
        }
    };

    juce::MemoryBlock factoryText() { return resourceBytes ("Bad_connection_xml"); }

    // Stops at the first zero byte, so the row with a zero inside is assembled in a stream
    // instead.
    juce::MemoryBlock asBytes (const char* text) { return { text, std::strlen (text) }; }
}

TEST_F (PresetFixture, PresetFilesThatAreNotPresetsAreRefusedWithoutDamage)
{
    const auto valid = factoryText();
    auto truncated = valid;
    truncated.setSize (valid.getSize() / 2);

    juce::MemoryBlock binary (4096);
    juce::Random random (42);
    random.fillBitsRandomly (binary.getData(), binary.getSize());

    juce::MemoryOutputStream latin1;
    latin1 << R"(<?xml version="1.0" encoding="UTF-8"?><GrittleState><NOTE text="caf)";
    latin1.writeByte ((char) 0xe9);
    latin1 << R"("/><PARAM id="resonance" value="0.25"/></GrittleState>)";

    // An overlong 'A' in a tag, which JUCE's own UTF-8 check lets through.
    const char overlongText[] = "<GrittleState><P\xc1\x81RAM id=\"resonance\" value=\"0.25\"/></GrittleState>";
    const juce::MemoryBlock overlong (overlongText, sizeof (overlongText) - 1);

    juce::MemoryOutputStream zeroInside;
    zeroInside << R"(<GrittleState><PARAM id="resonance" value="0.25"/></GrittleState>)";
    zeroInside.writeByte (0);
    zeroInside << "trailing bytes";

    struct Row { const char* name; juce::MemoryBlock bytes; juce::int64 sparseSize; };
    const Row rows[] {
        { "huge", valid, 100 * 1024 * 1024 },
        { "truncated", truncated, 0 },
        { "binary", binary, 0 },
        { "not UTF-8", latin1.getMemoryBlock(), 0 },
        { "UTF-8 in an overlong form", overlong, 0 },
        { "zero byte inside", zeroInside.getMemoryBlock(), 0 },
        { "empty", juce::MemoryBlock(), 0 },
        { "processing instruction inside", juce::MemoryBlock ("<GrittleState><?x?>text</GrittleState>", 38), 0 },
        { "another root", asBytes (R"(<Other><PARAM id="resonance" value="0.9"/></Other>)"), 0 },
        { "cut short inside a PARAM", asBytes (R"(<GrittleState><PARAM id="resonance")"), 0 },
        { "naming no parameter", asBytes ("<GrittleState/>"), 0 },
        { "naming only a parameter this version lacks", asBytes (R"(<GrittleState><PARAM id="laterKnob" value="0.5"/></GrittleState>)"), 0 },
    };

    auto presets = store();
    set ("resonance", 0.6f);
    set ("release", 0.1f);
    for (const auto& row : rows)
    {
        // JUCE deletes a file it is asked to replace with no bytes: an empty file is made apart.
        const auto file = folder.getChildFile ("odd.xml");
        ASSERT_TRUE (row.bytes.isEmpty() ? file.create().wasOk()
                                         : file.replaceWithData (row.bytes.getData(), row.bytes.getSize())) << row.name;
        ASSERT_TRUE (file.existsAsFile()) << row.name;
        if (row.sparseSize > 0)
            std::filesystem::resize_file (file.getFullPathName().toStdString(), (std::uintmax_t) row.sparseSize);

        const auto before = Snapshot::of (processor, folder, file.getFileName());
        EXPECT_FALSE (presets->loadPreset ("odd")) << row.name;
        EXPECT_TRUE (Snapshot::of (processor, folder, file.getFileName()) == before) << row.name;
        EXPECT_EQ (file.getSize(), row.sparseSize > 0 ? row.sparseSize : (juce::int64) row.bytes.getSize()) << row.name;
        file.deleteFile();
    }

    const auto before = Snapshot::of (processor, folder);
    EXPECT_FALSE (presets->loadPreset ("missing"));
    EXPECT_TRUE (Snapshot::of (processor, folder) == before);

    // A refused file must not change what the instrument takes afterwards.
    EXPECT_TRUE (processor.restoreState (before.state.getData(), (int) before.state.getSize()));
}

TEST_F (PresetFixture, APresetMarkedAsUtf16StillLoads)
{
    auto presets = store();
    const auto text = juce::String (R"(<?xml version="1.0"?><GrittleState><PARAM id="resonance" value="0.25"/></GrittleState>)");
    juce::MemoryOutputStream utf16;
    // FF FE is the byte order mark of little-endian UTF-16, and writeShort writes the low byte
    // first to match. FF cannot occur in UTF-8, so the mark has to be recognised before the bytes
    // are judged as UTF-8.
    utf16.writeByte ((char) 0xff);
    utf16.writeByte ((char) 0xfe);
    for (auto c : text)
        utf16.writeShort ((short) c);
    folder.getChildFile ("wide.xml").replaceWithData (utf16.getData(), utf16.getDataSize());

    EXPECT_TRUE (presets->loadPreset ("wide"));
    EXPECT_FLOAT_EQ (value ("resonance"), 0.25f);
}

TEST_F (PresetFixture, APresetReplacedByAFolderIsNeitherListedLoadedSavedNorDeleted)
{
    auto presets = store();
    const auto folderInTheWay = folder.getChildFile ("Killer lead.xml");
    // The factory file has to go first, or the folder could not take its name.
    folderInTheWay.deleteFile();
    folderInTheWay.createDirectory();
    folderInTheWay.getChildFile ("keep.txt").replaceWithText ("kept");
    // Differs from the 0.472 of "Killer lead", so a load that went through would change the
    // snapshot.
    set ("glitchAmount", 0.4f);
    const auto before = Snapshot::of (processor, folder);

    EXPECT_FALSE (presets->getPresetList().contains ("Killer lead"));
    EXPECT_FALSE (presets->loadPreset ("Killer lead"));
    EXPECT_FALSE (presets->savePreset ("Killer lead"));
    EXPECT_FALSE (presets->deletePreset ("Killer lead"));
    EXPECT_TRUE (Snapshot::of (processor, folder) == before);
    // Looked at separately, because the snapshot does not enter subfolders.
    EXPECT_EQ (folderInTheWay.getChildFile ("keep.txt").loadFileAsString(), "kept");
}

// A plain file where the folder is, or where one of its parents should be:
// nothing can be listed, saved, loaded or deleted, and nothing is damaged.
TEST_F (PresetFixture, APresetFolderBlockedByAFileFailsWithoutDamage)
{
    // Needed because store() is not called here and nothing else has made the scratch folder yet.
    scratch.getFile().createDirectory();
    const auto blocker = scratch.getFile().getChildFile ("blocker");
    struct Row { const char* name; juce::File presetFolder; };
    const Row rows[] {
        { "the folder is a file", blocker },
        { "a parent is a file", blocker.getChildFile ("Presets") },
    };

    for (const auto& row : rows)
    {
        // Written anew for each row, so damage done in one row cannot spoil the next.
        blocker.replaceWithText ("in the way");
        // Building a manager on a blocked path must not fail outright; it yields an empty list,
        // and the calls below return false.
        ProcessorPresets presets (processor, row.presetFolder);
        set ("release", 0.3f);
        // Compared by hand, as there is no preset folder from which a Snapshot could collect
        // files.
        std::vector<float> values;
        for (auto* parameter : processor.getParameters())
            values.push_back (parameter->getValue());

        EXPECT_TRUE (presets.getPresetList().isEmpty()) << row.name;
        EXPECT_FALSE (presets.savePreset ("mine")) << row.name;
        EXPECT_FALSE (presets.loadPreset ("Bad connection")) << row.name;
        EXPECT_FALSE (presets.deletePreset ("Bad connection")) << row.name;
        EXPECT_EQ (blocker.loadFileAsString(), "in the way") << row.name;
        for (size_t i = 0; i < values.size(); ++i)
            EXPECT_EQ (processor.getParameters()[(int) i]->getValue(), values[i]) << row.name;
    }
}

// Two instruments in one session saving under the same name at the same time:
// a reader never sees a half-written file, the last file standing is one of
// the two whole documents, and no temporary file is left behind.
TEST_F (PresetFixture, TwoProcessorsSavingTheSameNameAtOnceLeaveOneWholeFile)
{
    auto presets = store();
    CrumbotronAudioProcessor other;
    ProcessorPresets otherPresets (other, folder);
    set ("resonance", 0.25f);
    other.parameters.getParameter ("resonance")->setValueNotifyingHost (0.75f);

    ASSERT_TRUE (presets->savePreset ("shared"));
    const auto mine = folder.getChildFile ("shared.xml").loadFileAsString();
    ASSERT_TRUE (otherPresets.savePreset ("shared"));
    const auto theirs = folder.getChildFile ("shared.xml").loadFileAsString();
    ASSERT_NE (mine, theirs);

    std::atomic<bool> saving { true };
    std::atomic<int> failedSaves { 0 }, halfWritten { 0 };
    std::thread first ([&] { for (int i = 0; i < 200; ++i) failedSaves += presets->savePreset ("shared") ? 0 : 1; });
    std::thread second ([&] { for (int i = 0; i < 200; ++i) failedSaves += otherPresets.savePreset ("shared") ? 0 : 1; });
    // Read through one open file: asking the path for the size separately
    // could pair the old file's bytes with the new file's length.
    const auto path = folder.getChildFile ("shared.xml").getFullPathName().toStdString();
    std::thread reader ([&] {
        while (saving)
        {
            std::ifstream in (path, std::ios::binary);
            const std::string bytes { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
            const auto text = juce::String::fromUTF8 (bytes.data(), (int) bytes.size());
            halfWritten += (text == mine || text == theirs) ? 0 : 1;
        }
    });
    first.join();
    second.join();
    saving = false;
    reader.join();

    EXPECT_EQ (failedSaves.load(), 0);
    EXPECT_EQ (halfWritten.load(), 0);
    const auto last = folder.getChildFile ("shared.xml").loadFileAsString();
    EXPECT_TRUE (last == mine || last == theirs);
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), factoryCount + 1);
}

//==============================================================================
// What a folder holds that is not a preset file to read: a link to /dev/zero
// reports no size and never ends, a FIFO blocks whoever opens it to read.
namespace
{
    // A preset that sets resonance to 0.25, padded with spaces to the given size.
    juce::MemoryBlock presetOfSize (size_t size)
    {
        // The markup takes 50 + 15 = 65 bytes, so size must be at least 65, or the unsigned
        // subtraction wraps round. For 1048576 bytes the padding is 1048511 spaces.
        const std::string head = R"(<GrittleState><PARAM id="resonance" value="0.25"/>)", tail = "</GrittleState>";
        const auto text = head + std::string (size - head.size() - tail.size(), ' ') + tail;
        return { text.data(), text.size() };
    }

    bool linkTo (const char* target, const juce::File& link)
    {
        std::error_code error;
        // The overload with an error code reports failure as a return value instead of throwing.
        std::filesystem::create_symlink (target, link.getFullPathName().toStdString(), error);
        return ! error;
    }

    // Runs the load on a thread of its own. Should it block, the FIFO is
    // opened for writing and closed, which wakes the reader with an empty
    // file, so the test fails instead of hanging.
    bool loadWithoutHanging (ProcessorPresets& presets, const juce::String& name, const juce::File& possibleFifo)
    {
        // Shared with the thread, so the promise lives as long as either side uses it. presets is
        // captured by reference, which holds because the thread is joined before this function
        // returns.
        auto loaded = std::make_shared<std::promise<bool>>();
        auto result = loaded->get_future();
        std::thread loader ([&presets, name, loaded] { loaded->set_value (presets.loadPreset (name)); });
        if (result.wait_for (std::chrono::seconds (30)) != std::future_status::ready)
        {
            ADD_FAILURE() << "loading " << name << " blocked";
            // With O_NONBLOCK the open fails at once if nobody is reading, so the rescue cannot
            // block in its turn.
            const int writer = ::open (possibleFifo.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0)
                ::close (writer);
        }
        // After the join the result is ready. A load that had to be woken still returns its
        // answer, but the test has already been marked as failed.
        loader.join();
        return result.get();
    }
}

TEST_F (PresetFixture, PresetFilesThatAreNotRegularOrTooLargeAreRefusedUnread)
{
    // 1048576 bytes. The last table row is one byte above it and must be refused; the file at the
    // end is exactly this long and must load.
    constexpr size_t limit = 1 << 20;
    const auto odd = folder.getChildFile ("odd.xml");
    // make() creates the object under the name odd.xml when the loop reaches the row, after
    // store() has made the folder and the previous object is gone.
    struct Row { const char* name; std::function<bool()> make; };
    const Row rows[] {
        { "link to /dev/zero", [&] { return linkTo ("/dev/zero", odd); } },
        { "FIFO", [&] { return ::mkfifo (odd.getFullPathName().toRawUTF8(), 0600) == 0; } },
        { "folder", [&] { return odd.createDirectory().wasOk(); } },
        { "one byte past the limit", [&] { const auto bytes = presetOfSize (limit + 1);
                                           return odd.replaceWithData (bytes.getData(), bytes.getSize()); } },
    };

    auto presets = store();
    set ("resonance", 0.6f);
    for (const auto& row : rows)
    {
        ASSERT_TRUE (row.make()) << row.name;
        // odd.xml is excluded, since taking the snapshot would otherwise read the endless or
        // blocking object itself.
        const auto before = Snapshot::of (processor, folder, odd.getFileName());
        EXPECT_FALSE (presets->getPresetList().contains ("odd")) << row.name;
        EXPECT_FALSE (loadWithoutHanging (*presets, "odd", odd)) << row.name;
        EXPECT_TRUE (Snapshot::of (processor, folder, odd.getFileName()) == before) << row.name;
        // Removes a link and not what it points to, and also handles a FIFO and an empty folder,
        // so the name is free for the next row.
        std::filesystem::remove (odd.getFullPathName().toStdString());
    }

    // The limit itself is a size a preset may have.
    const auto atLimit = presetOfSize (limit);
    ASSERT_TRUE (odd.replaceWithData (atLimit.getData(), atLimit.getSize()));
    EXPECT_TRUE (presets->getPresetList().contains ("odd"));
    EXPECT_TRUE (presets->loadPreset ("odd"));
    EXPECT_FLOAT_EQ (value ("resonance"), 0.25f);
}

// A name becomes a file name in the folder and a line in a menu: one that
// leads out of the folder, holds a control character or a path separator, or
// is longer than the file system allows is refused for every action, and no
// file is made, changed or removed, inside the folder or out of it.
TEST_F (PresetFixture, NamesThatAreNotAFileInTheFolderAreRefused)
{
    auto presets = store();
    // Lies beside the preset folder, exactly where "../escaped" leads once ".xml" is added.
    const auto outside = scratch.getFile().getChildFile ("escaped.xml");
    outside.replaceWithText (R"(<GrittleState><PARAM id="resonance" value="0.7"/></GrittleState>)");
    // Without the extension, because a preset name is given without it; joined to the folder, an
    // absolute path would replace the folder altogether.
    const auto absolute = outside.getFullPathName().upToLastOccurrenceOf (".xml", false, false);
    set ("pulseWidth", 0.2f);
    const auto before = Snapshot::of (processor, folder);

    // The fourth name is empty. The last two come to 300 and 400 bytes before the extension, since
    // the accented letter takes two bytes in UTF-8.
    const juce::String names[] {
        "../escaped", absolute, "sub/escaped", {},
        "two\nlines", "tab\there", "back\\slash", "bell\a", "escape\x1b[31m", "delete\x7f",
        juce::String::repeatedString ("x", 300),                                      // too many bytes
        juce::String::repeatedString (juce::CharPointer_UTF8 ("\xc3\xa9"), 200),     // too many characters
    };
    for (const auto& name : names)
    {
        // Loading comes first, while the outside file is sure to hold 0.7; had it been read,
        // resonance would differ in the snapshot below.
        EXPECT_FALSE (presets->loadPreset (name)) << name;
        EXPECT_FALSE (presets->savePreset (name)) << name;
        EXPECT_FALSE (presets->deletePreset (name)) << name;
    }
    EXPECT_TRUE (Snapshot::of (processor, folder) == before);
    EXPECT_EQ (outside.loadFileAsString(), R"(<GrittleState><PARAM id="resonance" value="0.7"/></GrittleState>)");
    // Saving "sub/escaped" must not create the missing subfolder on the way.
    EXPECT_FALSE (folder.getChildFile ("sub").exists());
}
