#include <juce_events/juce_events.h>
#include <gtest/gtest.h>

#include <cstdlib>

// Each plug-in instance installs its presets under the user's application-data
// folder; give this run a home of its own. The JUCE runtime here is the host's;
// the plug-ins bring their own.
int main (int argc, char** argv)
{
    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("crumbotron-host-tests-" + juce::Uuid().toString());
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    // Without DISPLAY, JUCE tries display :0, which may be a stand-alone
    // test's Xvfb that is gone a moment later. The plug-ins need no display;
    // the stand-alone test names its own.
    setenv ("DISPLAY", ":65535", 0);

    juce::ScopedJuceInitialiser_GUI juceRuntime;
    ::testing::InitGoogleTest (&argc, argv);
    const int result = RUN_ALL_TESTS();
    home.deleteRecursively();
    return result;
}
