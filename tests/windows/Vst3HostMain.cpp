#include <juce_events/juce_events.h>
#include <gtest/gtest.h>

// The VST3 host tests built for Windows and run under Wine. The plug-in keeps
// its presets in the Wine prefix's application data, which is the tests' own.
int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
