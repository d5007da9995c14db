/*
 * Drives the editor's preset bar through its combo box and buttons and checks what reaches the
 * parameters, the list and the preset folder. A test that needs an editor builds its own
 * PresetBarRig over a new temporary folder, so a preset saved or deleted in one test is not there
 * in the next. Names are chosen with a synchronous notification, which means the sound has already
 * been loaded when the next line reads it. Save and delete run the buttons' handlers directly and
 * act on the name the box shows.
 */
#include "EditorTestRig.h"

using namespace editortest;

namespace
{
    // In name order, as the bar lists them.
    const juce::StringArray factoryNames { "Aunt on the phone", "Bad connection", "Broken metronome", "Dark covid conspiracy bass",
                                           "Dark sea", "Depleated", "Dial tone funeral", "Falling down the stairs",
                                           "Fridge at three", "Grandma Death", "Killer lead", "Knocking upstairs",
                                           "Landlord bass", "Last cigarette lead", "Lukewarm heaven", "Overdraft bass",
                                           "Seance hotline", "See you behind the drugs", "Static in the hallway", "Terror bass",
                                           "Tuesday forever", "Unpaid siren", "Waiting room", "Whining neighbour" };

    struct PresetBarRig
    {
        PresetBarRig() : folder (juce::File::createTempFile ("presets")), rig (folder) {}
        ~PresetBarRig() { folder.deleteRecursively(); }

        juce::ComboBox& box()   { return rig.panel().getPresetBar().presetBox; }
        void clickSave()        { rig.panel().getPresetBar().saveButton.onClick(); }
        void clickDelete()      { rig.panel().getPresetBar().deleteButton.onClick(); }
        // The synchronous notification runs the box's change handler before setText returns, as
        // when a player confirms typed text. Text equal to a listed item selects that item; other
        // text stays in the box with no item selected.
        void commitText (const juce::String& text) { box().setText (text, juce::sendNotificationSync); }

        juce::StringArray listed()
        {
            juce::StringArray names;
            for (int i = 0; i < box().getNumItems(); ++i)
            {
                // A ComboBox keeps id 0 for nothing selected, so ids start at 1. The tests depend
                // on this when they turn a list index into an id by adding 1.
                EXPECT_EQ (box().getItemId (i), i + 1);
                names.add (box().getItemText (i));
            }
            return names;
        }

        float tune()              { return rig.processor.parameters.getRawParameterValue ("masterTune")->load(); }
        // The host's setter takes a value from 0 to 1, so the plain value is converted first;
        // tune() reads back in plain units.
        void setTune (float value)
        {
            auto* parameter = rig.processor.parameters.getParameter ("masterTune");
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        }

        juce::File fileOf (const juce::String& name) const { return folder.getChildFile (name + ".xml"); }

        // Declared before rig because members are built in this order and the rig is given the
        // folder.
        const juce::File folder;
        EditorRig rig;
    };
}

TEST (EditorPresetBar, FirstOpenListsTheFactoryPresetsUnderAnEmptyBox)
{
    PresetBarRig bar;
    EXPECT_EQ (bar.listed(), factoryNames);
    EXPECT_EQ (bar.box().getText(), "");
    EXPECT_EQ (bar.box().getTextWhenNothingSelected(), "Presets...");
    EXPECT_EQ (bar.box().getTextWhenNoChoicesAvailable(), "None");
    EXPECT_TRUE (bar.box().isTextEditable());
}

TEST (EditorPresetBar, PickingOrTypingAnExactNameLoadsThatPreset)
{
    struct Case { const char* what; std::function<void (PresetBarRig&)> choose; bool loads; };
    const Case cases[] {
        { "picked from the list", [] (PresetBarRig& bar) { bar.box().setSelectedId (factoryNames.indexOf ("Terror bass") + 1, juce::sendNotificationSync); }, true },
        { "typed exactly", [] (PresetBarRig& bar) { bar.commitText ("Terror bass"); }, true },
        { "typed in other letters", [] (PresetBarRig& bar) { bar.commitText ("terror Bass"); }, false },
        { "a new name", [] (PresetBarRig& bar) { bar.commitText ("Something new"); }, false },
    };

    for (const auto& c : cases)
    {
        PresetBarRig bar;
        // Terror bass holds a tune of -1, so starting from 0.5 tells a loaded preset from one that
        // was passed over.
        bar.setTune (0.5f);
        c.choose (bar);
        EXPECT_NEAR (bar.tune(), c.loads ? -1.0f : 0.5f, 1e-6f) << c.what;
        EXPECT_EQ (bar.listed(), factoryNames) << c.what << ": choosing never changes the list";
    }
}

// The editor's preset bar, in every format's editor, loads a whole sound: a
// preset written before a parameter existed sets it to its default.
TEST (EditorPresetBar, APresetMissingAParameterSetsItToItsDefault)
{
    PresetBarRig bar;
    bar.fileOf ("Older").replaceWithText (R"(<GrittleState><PARAM id="resonance" value="0.25"/></GrittleState>)");
    // Moved off its default first; a load that skipped missing parameters would leave the 0.5
    // standing.
    bar.setTune (0.5f);
    bar.commitText ("Older");
    EXPECT_NEAR (bar.rig.processor.parameters.getRawParameterValue ("resonance")->load(), 0.25f, 1e-6f);
    EXPECT_EQ (bar.tune(), parameterSpecs[ParameterIndex::masterTune].defaultValue);
}

TEST (EditorPresetBar, SavingAnEmptyBoxNamesThePresetAfterTheDateAndTime)
{
    PresetBarRig bar;
    const auto before = juce::Time::getCurrentTime();
    bar.clickSave();

    const auto names = bar.listed();
    ASSERT_EQ (names.size(), factoryNames.size() + 1);
    const auto saved = names.indexOf ("Unpaid siren") + 1;   // "User Preset ..." comes next in name order
    auto others = names;
    // With the one new name taken out, the rest must equal the factory list in content and order.
    others.remove (saved);
    EXPECT_EQ (others, factoryNames);
    EXPECT_TRUE (names[saved].startsWith ("User Preset " + juce::String (before.getDayOfMonth()) + " ")) << names[saved];
    EXPECT_TRUE (bar.fileOf (names[saved]).existsAsFile());
    EXPECT_EQ (bar.box().getText(), names[saved]);
    EXPECT_EQ (bar.box().getSelectedId(), saved + 1) << "shown selected";
}

TEST (EditorPresetBar, TheDefaultNameAvoidsColonsWhereFileNamesForbidThem)
{
    struct Case { int hour, minute, second; bool colonsAllowed; const char* expected; };
    const Case cases[] {
        { 15, 7, 9, true, "User Preset 14 Dec 2025 3:07:09pm" },
        { 0, 30, 0, true, "User Preset 14 Dec 2025 12:30:00am" },
        { 15, 7, 9, false, "User Preset 14 Dec 2025 3.07.09pm" },
        { 11, 59, 59, false, "User Preset 14 Dec 2025 11.59.59am" },
    };

    for (const auto& c : cases)
    {
        // juce::Time counts months from 0, so 11 is December. Hours become twelve-hour without
        // padding while minutes and seconds keep two digits: 15, 7, 9 gives 3:07:09pm, and hour 0
        // gives 12.
        const juce::Time when (2025, 11, 14, c.hour, c.minute, c.second, 0, true);
        EXPECT_EQ (PresetBar::defaultPresetName (when, c.colonsAllowed), c.expected);
    }
}

TEST (EditorPresetBar, SavingATypedOrChosenNameWritesThatPreset)
{
    PresetBarRig bar;
    // No preset has this name yet, so committing it loads nothing and only leaves the name for the
    // save.
    bar.commitText ("My bass");
    bar.setTune (0.25f);
    bar.clickSave();
    EXPECT_TRUE (bar.fileOf ("My bass").existsAsFile());
    EXPECT_EQ (bar.listed().size(), factoryNames.size() + 1);
    EXPECT_EQ (bar.box().getSelectedId(), bar.listed().indexOf ("My bass") + 1);

    bar.box().setSelectedId (bar.listed().indexOf ("Dark sea") + 1, juce::sendNotificationSync);
    // Set after the choice, since choosing Dark sea loads its own tune. The two presets get
    // different tunes, 0.25 and 0.125, to show later which file was read.
    bar.setTune (0.125f);
    bar.clickSave();
    EXPECT_EQ (bar.listed().size(), factoryNames.size() + 1) << "overwriting adds nothing";

    // A third value, so the 0.25 below can only have come from the file.
    bar.setTune (0.0f);
    bar.commitText ("My bass");
    EXPECT_NEAR (bar.tune(), 0.25f, 1e-6f);
    bar.box().setSelectedId (bar.listed().indexOf ("Dark sea") + 1, juce::sendNotificationSync);
    EXPECT_NEAR (bar.tune(), 0.125f, 1e-6f) << "the chosen preset was overwritten without asking";
}

TEST (EditorPresetBar, DeletingRemovesTheShownPresetAndEmptiesTheBox)
{
    PresetBarRig bar;
    // Nothing has been chosen yet, so there is no name to delete.
    bar.clickDelete();
    EXPECT_EQ (bar.listed(), factoryNames) << "an empty box deletes nothing";

    bar.box().setSelectedId (factoryNames.indexOf ("Dark sea") + 1, juce::sendNotificationSync);
    bar.clickDelete();

    auto remaining = factoryNames;
    remaining.removeString ("Dark sea");
    EXPECT_EQ (bar.listed(), remaining);
    EXPECT_FALSE (bar.fileOf ("Dark sea").exists());
    EXPECT_EQ (bar.box().getText(), "");
}
