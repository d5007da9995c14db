// The preset browser as a player uses it: opened from the panel, searched,
// filtered, a preset starred and given a category, files imported and
// exported, in an editor over a real processor.
#include "EditorTestRig.h"

#include "HostWindows/HostDrivenMessages.h"
#include "Presets/FactoryPresets.h"
#include "Presets/PresetCategories.h"
#include "State/StateChunk.h"

using namespace editortest;

namespace
{
    // An editor with its preset browser already open, and with the file dialog and the yes-or-no
    // question replaced by callbacks that answer at once. Tests set fileToGive and answerYes
    // before they click, then read asked and questions to see what the browser wanted to know. The
    // folder belongs to the caller, so two rigs can follow each other over the same presets.
    struct BrowserRig
    {
        explicit BrowserRig (const juce::File& presetFolder) : rig (presetFolder)
        {
            // Comes first because browser() dereferences the panel's pointer, and the two
            // callbacks below are set on that browser.
            rig.panel().getBrowseButton().setToggleState (true, juce::sendNotification);
            browser().askForFile = [this] (PresetBrowser::FilePurpose purpose, const juce::String& suggested, std::function<void (juce::File)> chosen)
            {
                asked.push_back ({ purpose, suggested });
                // A default File plays the part of a cancelled dialog: the request is recorded but
                // chosen is never called.
                if (fileToGive != juce::File())
                    chosen (fileToGive);
            };
            browser().askQuestion = [this] (const juce::String& question, std::function<void (bool)> answered)
            {
                questions.add (question);
                answered (answerYes);
            };
        }

        PresetBrowser& browser() { return *rig.panel().getPresetBrowser(); }

        // Names in the order the browser shows them, after its search text and filters have been
        // applied, so a preset that is filtered out is missing here too.
        juce::StringArray listed()
        {
            juce::StringArray names;
            for (const auto& entry : browser().listed())
                names.add (entry.name);
            return names;
        }

        // The name has to be in the list as it is filtered now. The result refers to an entry
        // rather than copying it, so read it before doing anything that changes the list.
        const PresetSearch::Entry& entryOf (const juce::String& name)
        {
            const auto& entries = browser().listed();
            const auto at = std::find_if (entries.begin(), entries.end(), [&name] (const auto& e) { return e.name == name; });
            EXPECT_NE (at, entries.end()) << name;
            return *at;
        }

        // As a player types: the browser hears of it once the message loop runs.
        void search (const juce::String& text)
        {
            browser().searchBox.setText (text, true);
            HostDrivenMessages::dispatchPending();
        }

        void pickCategory (juce::ComboBox& box, const juce::String& category)
        {
            // Ids 0 and 1 are taken by nothing selected and by the row before the categories, so
            // the category at index 0 has id 2. A name that is no category gives -1 + 2 = 1, which
            // in the filter box means no filter.
            box.setSelectedId (PresetCategories::all().indexOf (category) + 2, juce::sendNotificationSync);
        }

        // Acts on the picked preset, so pick one first. A toggle button that already has the
        // wanted state sends no notification, and then nothing changes.
        void star (bool on) { browser().favouriteButton.setToggleState (on, juce::sendNotification); }

        float valueOf (const char* id) { return rig.processor.parameters.getRawParameterValue (id)->load(); }

        EditorRig rig;
        struct Ask { PresetBrowser::FilePurpose purpose; juce::String suggested; };
        std::vector<Ask> asked;
        juce::File fileToGive;
        juce::StringArray questions;
        // No by default, so a test that expects a replacement has to say so.
        bool answerYes = false;
    };

    // Holds the folders for as long as the test runs, longer than a rig made in its body. That
    // lets a test close one instance and open another over the same files.
    struct PresetBrowserTest : ::testing::Test
    {
        PresetBrowserTest()
        {
            // createTempFile only picks an unused name, so both directories still have to be made.
            folder.createDirectory();
            elsewhere.createDirectory();
        }

        ~PresetBrowserTest() override
        {
            folder.deleteRecursively();
            elsewhere.deleteRecursively();
            // Stars live in the user settings and not in the folder, so deleting the folder would
            // leave them behind. A star left over would put its preset first in the next test's
            // list.
            UserSettings().remove (PresetFavourites::settingsKey);
        }

        const juce::File folder = juce::File::createTempFile ("presets");
        const juce::File elsewhere = juce::File::createTempFile ("files");
    };

    // Reads the category from the file on disk rather than from the browser's entry. A file that
    // does not parse gives a text that is no category, so the failed comparison says why.
    juce::String categoryElementIn (const juce::File& file)
    {
        const auto document = juce::parseXML (file);
        return document != nullptr ? PresetCategories::in (*document) : juce::String ("(no document)");
    }
}

TEST_F (PresetBrowserTest, TheBrowseButtonOpensItAndCloseOrEscapeHideIt)
{
    BrowserRig bar (folder);
    EXPECT_TRUE (bar.browser().isVisible());
    EXPECT_EQ (bar.listed().size(), (int) factoryPresets().size()) << "every factory preset";

    bar.browser().closeButton.onClick();
    EXPECT_FALSE (bar.browser().isVisible());
    // The button must fall back to off on its own: setting it on again below would otherwise be no
    // change and would not reopen the browser.
    EXPECT_FALSE (bar.rig.panel().getBrowseButton().getToggleState());

    bar.rig.panel().getBrowseButton().setToggleState (true, juce::sendNotification);
    // A true result means the browser used the key itself.
    EXPECT_TRUE (bar.browser().keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (bar.browser().isVisible());
}

TEST_F (PresetBrowserTest, PickingAPresetPlaysItAndShowsItsName)
{
    BrowserRig bar (folder);
    bar.browser().pick ("Terror bass");
    EXPECT_NEAR (bar.valueOf ("masterTune"), -1.0f, 1e-6f);
    EXPECT_EQ (bar.rig.panel().getPresetBar().presetBox.getText(), "Terror bass");
}

TEST_F (PresetBrowserTest, TypedTextFindsNamesAndCategoriesInAnyCase)
{
    struct Case { const char* typed; juce::StringArray found; };
    // A match may come from the name or from the category. "Whining neighbour" is found by "lead"
    // and "Dark sea" by "drone" although neither name holds the word. The spaces around "lead"
    // must not count, and the results stay in name order.
    const Case cases[] {
        { "", { "Aunt on the phone", "Bad connection", "Broken metronome", "Dark covid conspiracy bass", "Dark sea", "Depleated",
                "Dial tone funeral", "Falling down the stairs", "Fridge at three", "Grandma Death", "Killer lead",
                "Knocking upstairs", "Landlord bass", "Last cigarette lead", "Lukewarm heaven", "Overdraft bass",
                "Seance hotline", "See you behind the drugs", "Static in the hallway", "Terror bass", "Tuesday forever",
                "Unpaid siren", "Waiting room", "Whining neighbour" } },
        { "DARK", { "Dark covid conspiracy bass", "Dark sea" } },
        { "dark SEA", { "Dark sea" } },
        { "  lead ", { "Killer lead", "Last cigarette lead", "Whining neighbour" } },
        { "Bass", { "Dark covid conspiracy bass", "Landlord bass", "Overdraft bass", "Terror bass" } },
        { "drone", { "Dark sea", "Fridge at three", "Waiting room" } },
        { "nothing like it", {} },
    };

    // One browser serves every row, so each search has to replace the one before it and not narrow
    // its result.
    BrowserRig bar (folder);
    for (const auto& c : cases)
    {
        bar.search (c.typed);
        EXPECT_EQ (bar.listed(), c.found) << "typed \"" << c.typed << "\"";
    }
}

TEST_F (PresetBrowserTest, ACategoryOrTheFavouritesFilterTheListAndFavouritesComeFirst)
{
    BrowserRig bar (folder);
    bar.browser().pick ("Terror bass");
    bar.star (true);
    EXPECT_EQ (bar.listed()[0], "Terror bass") << "a favourite comes first";
    EXPECT_EQ (bar.listed()[1], "Aunt on the phone") << "then the others in name order";
    // The star has just moved the preset from its place in name order to the top, so the pick must
    // follow the preset and not the row.
    EXPECT_EQ (bar.browser().pickedName(), "Terror bass") << "the picked preset stays picked";

    // Favourites come first within a category as well: by name alone, Terror bass would be the
    // last of these four.
    bar.pickCategory (bar.browser().categoryFilter, "bass");
    EXPECT_EQ (bar.listed(), juce::StringArray ({ "Terror bass", "Dark covid conspiracy bass", "Landlord bass", "Overdraft bass" }));

    // Both filters apply together, leaving the one preset that is a bass and a favourite.
    bar.browser().favouritesOnly.setToggleState (true, juce::sendNotification);
    EXPECT_EQ (bar.listed(), juce::StringArray ({ "Terror bass" }));

    // Id 1 lifts the category filter, so only the favourites filter is left on. Taking the star
    // from the picked preset must then empty the list at once.
    bar.browser().categoryFilter.setSelectedId (1, juce::sendNotificationSync);
    bar.star (false);
    EXPECT_TRUE (bar.listed().isEmpty()) << "no favourite left";
}

// The stars are the player's, kept in the settings every instance reads;
// the category is the preset's, kept in its file.
TEST_F (PresetBrowserTest, AStarAndACategorySurviveANewInstance)
{
    {
        // The inner scope destroys this instance before the next one opens, so what the later one
        // shows must come from the settings and the files.
        BrowserRig bar (folder);
        bar.browser().pick ("Dark sea");
        bar.star (true);
        // categoryChoice changes the picked preset's own category, while categoryFilter only
        // narrows the list. The change is expected in the file straight away, with no click on
        // save.
        bar.pickCategory (bar.browser().categoryChoice, "pad");
        EXPECT_EQ (bar.entryOf ("Dark sea").category, "pad");
        EXPECT_EQ (categoryElementIn (folder.getChildFile ("Dark sea.xml")), "pad");
    }

    BrowserRig later (folder);
    const auto& entry = later.entryOf ("Dark sea");
    EXPECT_TRUE (entry.favourite);
    EXPECT_EQ (entry.category, "pad");
    EXPECT_EQ (later.listed()[0], "Dark sea");

    // The star button and the category box describe the picked preset, so they are read only after
    // a pick.
    later.browser().pick ("Dark sea");
    EXPECT_TRUE (later.browser().favouriteButton.getToggleState()) << "the picked preset shows its star";
    EXPECT_EQ (later.browser().categoryChoice.getText(), "pad");
}

TEST_F (PresetBrowserTest, TheFactoryPresetsComeWithTheirCategoriesAndASaveKeepsOne)
{
    BrowserRig bar (folder);
    for (const auto& [name, category] : { std::pair { "Bad connection", "noise" }, std::pair { "Dark sea", "drone" },
                                          std::pair { "Killer lead", "lead" }, std::pair { "Terror bass", "bass" } })
        EXPECT_EQ (bar.entryOf (name).category, category) << name;

    auto& box = bar.rig.panel().getPresetBar().presetBox;
    // The exact name loads the preset and leaves it shown, so the save below writes over a file
    // that already has a category.
    box.setText ("Killer lead", juce::sendNotificationSync);
    bar.rig.panel().getPresetBar().saveButton.onClick();
    EXPECT_EQ (bar.entryOf ("Killer lead").category, "lead") << "saving over a preset keeps its category";

    box.setText ("Saved in the bar", juce::sendNotificationSync);
    bar.rig.panel().getPresetBar().saveButton.onClick();
    EXPECT_TRUE (bar.listed().contains ("Saved in the bar")) << "the open browser lists what the bar saves";
}

// A preset exported, deleted and imported again comes back whole: its sound,
// its category in the file and its star by its name.
TEST_F (PresetBrowserTest, AnExportedPresetImportsBackWithItsCategoryAndStar)
{
    BrowserRig bar (folder);
    auto& presetBar = bar.rig.panel().getPresetBar();
    // This setter takes the value from 0 to 1, and the check at the end reads the same scale with
    // getValue.
    bar.rig.processor.parameters.getParameter ("resonance")->setValueNotifyingHost (0.75f);
    presetBar.presetBox.setText ("Mine", juce::sendNotificationSync);
    presetBar.saveButton.onClick();
    bar.browser().pick ("Mine");
    bar.star (true);
    bar.pickCategory (bar.browser().categoryChoice, "percussive");

    // Given without an extension, so that the export has to add .xml itself.
    bar.fileToGive = elsewhere.getChildFile ("Mine");
    bar.browser().exportButton.onClick();
    ASSERT_EQ (bar.asked.size(), 1u);
    EXPECT_EQ (bar.asked[0].purpose, PresetBrowser::FilePurpose::exportTo);
    EXPECT_EQ (bar.asked[0].suggested, "Mine");
    const auto exported = elsewhere.getChildFile ("Mine.xml");
    ASSERT_TRUE (exported.existsAsFile()) << "written with the preset files' extension";
    EXPECT_EQ (categoryElementIn (exported), "percussive");

    // The bar deletes the preset its box shows, so the name is put there first.
    presetBar.presetBox.setText ("Mine", juce::sendNotificationSync);
    presetBar.deleteButton.onClick();
    EXPECT_FALSE (bar.listed().contains ("Mine")) << "nor what it deletes";

    // Moved away from the saved 0.75, so that value can only return through the import.
    bar.rig.processor.parameters.getParameter ("resonance")->setValueNotifyingHost (0.0f);
    bar.fileToGive = exported;
    bar.browser().importButton.onClick();
    EXPECT_TRUE (bar.questions.isEmpty()) << "nothing to replace, nothing asked";
    EXPECT_TRUE (bar.listed().contains ("Mine"));
    EXPECT_EQ (bar.entryOf ("Mine").category, "percussive");
    // The star was never removed with the preset: it is kept by name in the settings, and applies
    // again once a preset of that name exists.
    EXPECT_TRUE (bar.entryOf ("Mine").favourite);
    EXPECT_NEAR (bar.rig.processor.parameters.getParameter ("resonance")->getValue(), 0.75f, 1e-3f) << "the imported preset plays";
    EXPECT_TRUE (presetBar.presetBox.getText() == "Mine");
    EXPECT_EQ (presetBar.presetBox.getNumItems(), (int) factoryPresets().size() + 1) << "the bar's list has it too";
}

TEST_F (PresetBrowserTest, AnImportOverAPresetOfTheSameNameAsksFirst)
{
    const auto file = elsewhere.getChildFile ("Dark sea.xml");
    file.replaceWithText (R"(<GrittleState><PARAM id="resonance" value="0.125"/></GrittleState>)");
    BrowserRig bar (folder);
    // Read after the rig is built, because opening the editor is what puts the factory presets
    // into the new folder.
    const auto before = folder.getChildFile ("Dark sea.xml").loadFileAsString();
    bar.fileToGive = file;
    bar.answerYes = false;
    bar.browser().importButton.onClick();
    ASSERT_EQ (bar.questions.size(), 1);
    EXPECT_TRUE (bar.questions[0].contains ("\"Dark sea\"")) << bar.questions[0];
    EXPECT_EQ (folder.getChildFile ("Dark sea.xml").loadFileAsString(), before) << "a no leaves the preset as it was";

    // With Dark sea already in the box and picked, the import does not change the name shown. The
    // resonance of 0 set next proves that the sound is loaded again all the same.
    bar.browser().pick ("Dark sea");
    bar.rig.processor.parameters.getParameter ("resonance")->setValueNotifyingHost (0.0f);
    bar.answerYes = true;
    bar.browser().importButton.onClick();
    EXPECT_EQ (bar.questions.size(), 2);
    EXPECT_NEAR (bar.valueOf ("resonance"), 0.125f, 1e-6f) << "a yes replaces the preset, shown and picked already, and plays it";
    EXPECT_TRUE (folder.getChildFile ("Dark sea.xml").loadFileAsString().contains ("0.125")) << "the folder holds the imported preset";
}

TEST_F (PresetBrowserTest, AnImportRefusesWhatTheFolderWouldRefuse)
{
    struct Case { const char* what; const char* fileName; std::string bytes; };
    // The large file holds a full limit's worth of spaces plus 14 and 15 bytes of tags, so it is
    // 29 bytes over. In the last row the byte E9 would open a three-byte UTF-8 character, but a
    // space follows it.
    const Case cases[] {
        { "not XML", "Text.xml", "hello" },
        { "another root", "Other.xml", R"(<Other><PARAM id="resonance" value="0.5"/></Other>)" },
        { "naming no parameter", "Empty.xml", "<GrittleState/>" },
        { "far too large", "Large.xml", "<GrittleState>" + std::string (StateDocument::largestFileBytes, ' ') + "</GrittleState>" },
        { "bytes that are not UTF-8", "Latin.xml", "<GrittleState><PARAM id=\"resonance\" value=\"0.5\"/><!-- \xe9 --></GrittleState>" },
    };

    for (const auto& c : cases)
    {
        BrowserRig bar (folder);
        const auto file = elsewhere.getChildFile (c.fileName);
        // Written as raw bytes, since a text conversion could alter the invalid byte that the last
        // row needs.
        file.replaceWithData (c.bytes.data(), c.bytes.size());
        bar.fileToGive = file;
        bar.browser().importButton.onClick();
        EXPECT_EQ (bar.listed().size(), (int) factoryPresets().size()) << c.what;
        // The refused file must not be left in the preset folder either, or a later look at the
        // folder could meet it.
        EXPECT_FALSE (folder.getChildFile (c.fileName).exists()) << c.what;
        EXPECT_TRUE (bar.browser().status.getText().contains ("not a Crumbotron preset")) << c.what << ": " << bar.browser().status.getText();
    }
}

// An older version reads the values and passes over the category element
// (keeping it among the children it does not know): the file plays the same.
TEST_F (PresetBrowserTest, AFileWithACategoryPlaysTheSameSoundAsWithout)
{
    const auto plain = juce::parseXML (R"(<GrittleState><PARAM id="resonance" value="0.3"/><PARAM id="masterTune" value="0.2"/></GrittleState>)");
    // A copy of the plain document, so the category element is the only difference between the
    // two.
    auto categorised = std::make_unique<juce::XmlElement> (*plain);
    PresetCategories::set (*categorised, "noise");

    // Both readings start from the same values, so a difference could only come from the added
    // element.
    const auto current = defaultParameterValues();
    EXPECT_EQ (StateDocument::valuesIn (*categorised, current), StateDocument::valuesIn (*plain, current));
    const auto foreign = StateDocument::foreignChildrenOf (*categorised);
    ASSERT_EQ (foreign.getNumChildElements(), 1) << "kept as a child the reader does not know";
    EXPECT_EQ (PresetCategories::in (foreign), "noise");

    // Written before the editor opens, to take the same document through the folder and the bar as
    // a player would.
    folder.getChildFile ("Sorted.xml").replaceWithText (categorised->toString());
    BrowserRig bar (folder);
    bar.rig.panel().getPresetBar().presetBox.setText ("Sorted", juce::sendNotificationSync);
    EXPECT_NEAR (bar.valueOf ("resonance"), 0.3f, 1e-6f);
    EXPECT_NEAR (bar.valueOf ("masterTune"), 0.2f, 1e-6f);
}
