#include <juce_events/juce_events.h>
#include <gtest/gtest.h>

#include <cstdlib>

// Every processor made by a test installs its presets under the user's
// application-data folder (~/.config on Linux); give this run a home of its
// own, which the renderer it starts inherits.
int main (int argc, char** argv)
{
    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("crumbotron-tests-" + juce::Uuid().toString());
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    // Without DISPLAY, JUCE tries display :0, which may be another test's
    // Xvfb that is gone a moment later. The editor tests need no display;
    // those that show a window start a server of their own.
    setenv ("DISPLAY", ":65535", 0);

    juce::ScopedJuceInitialiser_GUI juceRuntime;
    ::testing::InitGoogleTest (&argc, argv);
    const int result = RUN_ALL_TESTS();
    home.deleteRecursively();
    return result;
}
