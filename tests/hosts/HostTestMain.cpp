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

    juce::ScopedJuceInitialiser_GUI juceRuntime;
    ::testing::InitGoogleTest (&argc, argv);
    const int result = RUN_ALL_TESTS();
    home.deleteRecursively();
    return result;
}
