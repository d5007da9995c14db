/*
 * Checks the settings store through real files: where its default file lies, how values are shared
 * and removed, and what happens with refused keys or a damaged or blocked file. Apart from the
 * default-place test, the cases use a fixture that gives each of them a fresh path in the
 * temporary folder. No state passes between cases, so they can run in any order.
 */
#include "Settings/UserSettings.h"

#include <gtest/gtest.h>

namespace
{
    struct UserSettingsFixture : ::testing::Test
    {
        juce::TemporaryFile scratch { "", juce::TemporaryFile::useHiddenFile };
        juce::File folder = scratch.getFile();
        // Neither folder exists at the start, so a first set that succeeds has also had to create
        // them.
        juce::File file = folder.getChildFile ("nested/Settings.xml");

        // This body runs before the members are destroyed, so the whole tree is gone before
        // scratch tidies up its own path, which may by now be a folder with content.
        ~UserSettingsFixture() override { folder.deleteRecursively(); }
    };
}

TEST (UserSettingsPlace, SitsBesideThePresetFolderInTheUsersApplicationData)
{
    const auto expected = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                              .getChildFile ("TALLOWMERE LABS/Crumbotron/Settings.xml");
    EXPECT_EQ (UserSettings::defaultFile(), expected);
    EXPECT_EQ (UserSettings().file(), expected);
}

TEST_F (UserSettingsFixture, AValueSetIsWhatEveryInstanceReadsAndOtherKeysStay)
{
    const UserSettings first (file), second (file);
    EXPECT_EQ (first.get ("zoom", "100"), "100") << "no file yet: the fallback";

    ASSERT_TRUE (first.set ("zoom", "150"));
    // Written through the other instance on purpose: if second saved only what it knew when it was
    // made, zoom would be lost here.
    ASSERT_TRUE (second.set ("controllers", "74:filterCutoff 71:resonance"));

    EXPECT_EQ (second.get ("zoom"), "150") << "a second instance sees the first one's choice";
    EXPECT_EQ (first.get ("controllers"), "74:filterCutoff 71:resonance");

    ASSERT_TRUE (first.remove ("zoom"));
    EXPECT_EQ (second.get ("zoom", "100"), "100");
    EXPECT_EQ (second.get ("controllers"), "74:filterCutoff 71:resonance");
}

TEST_F (UserSettingsFixture, KeysThatCannotBeStoredAreRefused)
{
    const UserSettings settings (file);
    // None of these can be an XML attribute name, and values are kept as attributes of the root
    // element.
    for (const auto* key : { "", "two words", "1st", "<tag>" })
    {
        EXPECT_FALSE (settings.set (key, "x")) << key;
        EXPECT_EQ (settings.get (key, "fallback"), "fallback") << key;
    }
    EXPECT_FALSE (file.exists());
}

// What a crash, another program or a user's hand may leave at the place:
// it counts as no settings, and the next choice replaces it whole.
TEST_F (UserSettingsFixture, AnUnreadableFileGivesTheFallbackAndIsReplacedByTheNextChoice)
{
    const struct
    {
        const char* what;
        std::function<void (const juce::File&)> make;
    } rows[] {
        { "half a document", [] (const juce::File& f) { f.replaceWithText ("<CrumbotronSettings zoom=\"1"); } },
        { "another document", [] (const juce::File& f) { f.replaceWithText ("<Other zoom=\"150\"/>"); } },
        { "bytes that are no text", [] (const juce::File& f) { f.replaceWithData ("\xff\xfe\x00\x01", 4); } },
        { "too large", [] (const juce::File& f) {
              // Well-formed and holding zoom 150, so only its size can lead to the fallback: the
              // padding alone fills largestFileBytes, and the markup takes it over.
              f.replaceWithText ("<CrumbotronSettings zoom=\"150\" pad=\""
                                 + juce::String::repeatedString ("x", (int) UserSettings::largestFileBytes) + "\"/>");
          } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        // Nothing has been set before the first row, so the nested folder must be made here.
        file.getParentDirectory().createDirectory();
        row.make (file);
        const UserSettings settings (file);
        EXPECT_EQ (settings.get ("zoom", "100"), "100");
        ASSERT_TRUE (settings.set ("zoom", "125"));
        EXPECT_EQ (settings.get ("zoom"), "125");
        file.deleteFile();
    }
}

TEST_F (UserSettingsFixture, AFolderInThePlaceOfTheFileIsLeftAloneAndTheChoiceFails)
{
    file.createDirectory();
    file.getChildFile ("inside.txt").replaceWithText ("kept");
    const UserSettings settings (file);

    EXPECT_EQ (settings.get ("zoom", "100"), "100");
    EXPECT_FALSE (settings.set ("zoom", "150"));
    // Catches a set that reports failure but has already cleared the path to make room.
    EXPECT_EQ (file.getChildFile ("inside.txt").loadFileAsString(), "kept");
}
