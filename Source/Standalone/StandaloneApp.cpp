// The stand-alone app: JUCE's stand-alone window around the processor, with
// the app's own JACK (JackDeviceType) in place of JUCE's, so the app is
// played from JACK MIDI as well as from ALSA MIDI, the panel and the keys,
// and a song of its own at the tempo on its title bar, or the JACK
// transport's where a timebase master tells one.

#include "AppSong.h"
#include "Processor/PluginProcessor.h"
#include "TempoField.h"

#if JUCE_LINUX
 #include "JackDeviceType.h"
#endif

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

namespace
{
    juce::PropertiesFile::Options settingsOptions()
    {
        juce::PropertiesFile::Options options;
        options.applicationName = JucePlugin_Name;
        options.filenameSuffix = ".settings";
        options.osxLibrarySubFolder = "Application Support";
       #if JUCE_LINUX || JUCE_BSD
        options.folderName = "~/.config";
       #endif
        return options;
    }

    // A setup that opens no device at all.
    juce::XmlElement noAudioDevice()
    {
        juce::XmlElement setup ("DEVICESETUP");
        setup.setAttribute ("audioOutputDeviceName", "");
        setup.setAttribute ("audioInputDeviceName", "");
        return setup;
    }

    // JUCE's window with the tempo field beside its Options button.
    class AppWindow : public juce::StandaloneFilterWindow
    {
    public:
        AppWindow (const juce::String& title, juce::Colour background, juce::PropertySet& settings, AppSong& song)
            : juce::StandaloneFilterWindow (title, background, &settings, false), tempo (song, settings)
        {
            juce::Component::addAndMakeVisible (tempo);
            resized();
        }

        void resized() override
        {
            juce::StandaloneFilterWindow::resized();
            // Right of the Options button, as tall as it.
            tempo.setBounds (76, 6, 84, getTitleBarHeight() - 8);
        }

    private:
        TempoField tempo;
    };

    class CrumbotronApp : public juce::JUCEApplication
    {
    public:
        CrumbotronApp() { properties.setStorageParameters (settingsOptions()); }

        const juce::String getApplicationName() override { return JucePlugin_Name; }
        const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
        bool moreThanOneInstanceAllowed() override { return true; }
        void anotherInstanceStarted (const juce::String&) override {}

        void initialise (const juce::String&) override
        {
            song.setTempo (TempoField::keptTempo (*properties.getUserSettings()));
           #if JUCE_LINUX
            song.preferWhileItTells (&jackTransport);
           #endif
            CrumbotronAudioProcessor::followSongOf (&song);
            openWindowWithoutAudio();
            auto& holder = *window->getPluginHolder();
           #if JUCE_LINUX
            // The device manager has scanned the types it made; this one it would not.
            auto jack = std::make_unique<JackDeviceType> (jackMidi, jackTransport);
            jack->scanForDevices();
            holder.deviceManager.addAudioDeviceType (std::move (jack));
            CrumbotronAudioProcessor::playMidiAlsoFrom (&jackMidi);
           #endif
            holder.reloadAudioDeviceState (false, {}, nullptr);
            window->setVisible (true);
        }

        void shutdown() override
        {
            window = nullptr;
           #if JUCE_LINUX
            CrumbotronAudioProcessor::playMidiAlsoFrom (nullptr);
           #endif
            CrumbotronAudioProcessor::followSongOf (nullptr);
            properties.saveIfNeeded();
        }

        void systemRequestedQuit() override
        {
            if (window != nullptr)
                window->getPluginHolder()->savePluginState();

            if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
                juce::Timer::callAfterDelay (100, [] {
                    if (auto* app = JUCEApplicationBase::getInstance())
                        app->systemRequestedQuit();
                });
            else
                quit();
        }

    private:
        // JUCE's window opens the saved audio device as it is made, before the
        // app's JACK can be offered; it is made with none, and the saved one
        // is opened once every device type is there.
        void openWindowWithoutAudio()
        {
            auto* settings = properties.getUserSettings();
            const auto savedSetup = settings->getXmlValue ("audioSetup");
            const auto none = noAudioDevice();
            settings->setValue ("audioSetup", &none);

            const auto background = juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
            window = std::make_unique<AppWindow> (getApplicationName(), background, *settings, song);

            if (savedSetup != nullptr)
                settings->setValue ("audioSetup", savedSetup.get());
            else
                settings->removeValue ("audioSetup");
        }

        juce::ApplicationProperties properties;
        AppSong song;   // outlives the window, whose processors follow it
       #if JUCE_LINUX
        JackMidiInput jackMidi;   // outlives the window, whose processors read it
        JackTransport jackTransport;
       #endif
        std::unique_ptr<AppWindow> window;
    };
}

juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new CrumbotronApp();
}
