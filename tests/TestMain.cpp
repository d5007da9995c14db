#include <juce_events/juce_events.h>
#include <gtest/gtest.h>

#include <cstdlib>

// Every processor made by a test installs its presets under the user's
// application-data folder; point that at a scratch folder of this run.
int main (int argc, char** argv)
{
    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("crumbotron-tests-" + juce::String (juce::Time::currentTimeMillis()));
    home.createDirectory();
    setenv ("XDG_CONFIG_HOME", home.getFullPathName().toRawUTF8(), 1);

    juce::ScopedJuceInitialiser_GUI juceRuntime;
    ::testing::InitGoogleTest (&argc, argv);
    const int result = RUN_ALL_TESTS();
    home.deleteRecursively();
    return result;
}
