/*
 * Offers each JACK client that takes audio in as an output device, and plays the app into the
 * chosen one through one output port for each of its inputs. The device type's scan fills the list
 * of names that device creation checks against, so a scan has to come first. A device holds its
 * JACK client from constructor to destructor; opening picks the channels, and starting and
 * stopping join and leave the server's graph. While it is in the graph, JACK's process thread
 * takes MIDI, then the transport, then audio in each cycle, and shares the callback pointer with
 * the controlling thread through an atomic.
 */
#include "JackDeviceType.h"

#include "JackLibrary.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

namespace
{
    // The name every JACK of this app's has shown: its ports are "Crumbotron:out_1" and so on.
    const char* const clientName = "Crumbotron";
    const char* const midiPortName = "midi_in";

    // The audio ports of a kind, by full name ("system:playback_1").
    juce::StringArray audioPorts (const JackLibrary& jack, jack_client_t* client, unsigned long flags)
    {
        juce::StringArray names;
        // JACK returns null, not an empty array, when no port matches; otherwise a null entry ends
        // the array.
        if (const char** ports = jack.getPorts (client, nullptr, JACK_DEFAULT_AUDIO_TYPE, flags))
        {
            for (auto** port = ports; *port != nullptr; ++port)
                names.add (juce::String::fromUTF8 (*port));
            // The array is the caller's to release, through JACK's own allocator; the names were
            // copied out above.
            jack.free (ports);
        }
        return names;
    }

    // "system:playback_1" gives "system"; a name without a colon comes back whole.
    juce::String clientOf (const juce::String& port) { return port.upToFirstOccurrenceOf (":", false, false); }

    // The ports of a client that take audio in, which the app's outputs feed.
    juce::StringArray inputsOf (const JackLibrary& jack, jack_client_t* client, const juce::String& owner)
    {
        juce::StringArray ports;
        for (const auto& port : audioPorts (jack, client, JackPortIsInput))
            if (clientOf (port) == owner)
                ports.add (port);
        return ports;
    }

    class JackDevice : public juce::AudioIODevice
    {
    public:
        JackDevice (const JackLibrary& library, JackMidiInput& midi, JackTransport& song, const juce::String& outputDevice)
            : AudioIODevice (outputDevice, "JACK"), jack (library), midiInput (midi), transport (song)
        {
            // With no server running this fails instead of launching one, and the null client
            // makes open() report the error.
            client = jack.clientOpen (clientName, JackNoStartServer, nullptr);
            if (client == nullptr)
                return;
            destinations = inputsOf (jack, client, outputDevice);
            // Port i feeds destination i throughout, so a failed registration keeps its place as a
            // null entry instead of shifting the ports after it.
            for (int i = 0; i < destinations.size(); ++i)
                outputPorts.push_back (jack.portRegister (client, ("out_" + juce::String (i + 1)).toRawUTF8(),
                                                          JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0));
            midiPort = jack.portRegister (client, midiPortName, JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
            // Sized here for every port, so the process thread never has to allocate.
            outputBuffers.resize (outputPorts.size());
            // JACK takes callbacks only from a client that is not yet active, so they are set
            // before start() can activate it.
            jack.setProcessCallback (client, processCallback, this);
            jack.setXrunCallback (client, xrunCallback, this);
            jack.onShutdown (client, shutdownCallback, this);
        }

        ~JackDevice() override
        {
            // Leaves the graph and tells the callback it has stopped while the client still
            // exists.
            close();
            if (client != nullptr)
                jack.clientClose (client);
        }

        juce::StringArray getOutputChannelNames() override
        {
            juce::StringArray names;
            for (const auto& port : destinations)
                names.add (port.fromFirstOccurrenceOf (":", false, false));
            return names;
        }

        juce::StringArray getInputChannelNames() override { return {}; }

        juce::Array<double> getAvailableSampleRates() override
        {
            return { getCurrentSampleRate() };
        }

        juce::Array<int> getAvailableBufferSizes() override { return { getCurrentBufferSizeSamples() }; }
        int getDefaultBufferSize() override { return getCurrentBufferSizeSamples(); }
        // Asked of the server each time, since it can change the cycle's length; 0 without a
        // usable server.
        int getCurrentBufferSizeSamples() override { return isUsable() ? (int) jack.bufferSize (client) : 0; }
        double getCurrentSampleRate() override { return isUsable() ? (double) jack.sampleRate (client) : 0.0; }
        int getCurrentBitDepth() override { return 32; }

        // The server decides the rate and the cycle's length; the app takes them.
        juce::String open (const juce::BigInteger&, const juce::BigInteger& outputChannels, double, int) override
        {
            // Closing first takes the process thread out of the graph before activeOutputs, which
            // it reads without a lock, is rewritten.
            close();
            if (! isUsable())
                return lastError = "No JACK server is running";
            lastError.clear();
            activeOutputs.clear();
            // Channels beyond the ports are ignored and unregistered ports stay out: with two good
            // ports, a request for channels 0 to 3 activates 0 and 1. The cycle can then use an
            // active port without a null check.
            for (int i = 0; i < (int) outputPorts.size(); ++i)
                if (outputChannels[i] && outputPorts[(size_t) i] != nullptr)
                    activeOutputs.setBit (i);
            opened = true;
            return {};
        }

        void close() override
        {
            stop();
            opened = false;
        }

        bool isOpen() override { return opened; }

        // The client joins the server's graph only with a callback to play,
        // and leaves it before the callback is told it has stopped, so the
        // process thread never plays a callback that has gone.
        void start (juce::AudioIODeviceCallback* newCallback) override
        {
            if (! opened || newCallback == nullptr || newCallback == callback.load())
                return;
            stop();
            // The callback prepares for the rate and block size here, before activation can bring
            // its first cycle.
            newCallback->audioDeviceAboutToStart (this);
            callback.store (newCallback);
            joinTheGraph();
        }

        void stop() override
        {
            auto* stopped = callback.load();
            if (stopped == nullptr)
                return;
            // Deactivating waits for a running cycle to end, so nothing below races with
            // process(). It also drops the ports' connections, which is why each start makes them
            // again.
            if (isUsable())
                jack.deactivate (client);
            transport.leave();
            callback.store (nullptr);
            stopped->audioDeviceStopped();
        }

        bool isPlaying() override { return callback.load() != nullptr && isUsable(); }
        juce::String getLastError() override { return lastError; }
        int getXRunCount() const noexcept override { return xruns.load(); }
        juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
        juce::BigInteger getActiveInputChannels() const override { return {}; }
        int getInputLatencyInSamples() override { return 0; }

        int getOutputLatencyInSamples() override
        {
            jack_latency_range_t range {};
            jack_nframes_t latency = 0;
            // The slowest path counts: ports reporting up to 256 and 512 frames give 512.
            for (auto* port : outputPorts)
                if (port != nullptr && isUsable())
                {
                    jack.portLatencyRange (port, JackPlaybackLatency, &range);
                    latency = std::max (latency, range.max);
                }
            return (int) latency;
        }

    private:
        bool isUsable() const { return client != nullptr && ! serverGone.load(); }

        // The outputs go where a saved setup (or the first start) said; the
        // MIDI input waits for whoever connects to it.
        void joinTheGraph()
        {
            // JACK refuses connections to a client's ports until it is active, so this comes
            // first.
            jack.activate (client);
            for (int i = 0; i < (int) outputPorts.size(); ++i)
                if (activeOutputs[i])
                    jack.connect (client, jack.portName (outputPorts[(size_t) i]), destinations[i].toRawUTF8());
        }

        void process (jack_nframes_t frames)
        {
            // MIDI and transport are taken in before the callback runs, so what it finds there
            // belongs to this cycle.
            readMidi (frames);
            jack_position_t position {};
            const auto state = jack.transportQuery (client, &position);
            transport.startCycle (state, position);
            // Active buffers are packed together, as JUCE expects: with outputs 0 and 2 active,
            // they land in slots 0 and 1 and numOutputs is 2.
            int numOutputs = 0;
            for (size_t i = 0; i < outputPorts.size(); ++i)
                if (activeOutputs[(int) i])
                    outputBuffers[(size_t) numOutputs++] = static_cast<float*> (jack.portBuffer (outputPorts[i], frames));

            // JACK does not clear output buffers, so without a callback silence has to be written.
            if (auto* playing = callback.load())
                playing->audioDeviceIOCallbackWithContext (nullptr, 0, outputBuffers.data(), numOutputs, (int) frames, {});
            else
                for (int i = 0; i < numOutputs; ++i)
                    juce::FloatVectorOperations::clear (outputBuffers[(size_t) i], (int) frames);
        }

        void readMidi (jack_nframes_t frames)
        {
            midiInput.startCycle();
            if (midiPort == nullptr)
                return;
            // A port's buffer may move between cycles, so it is fetched anew each time.
            auto* buffer = jack.portBuffer (midiPort, frames);
            const auto count = jack.midiEventCount (buffer);
            for (uint32_t i = 0; i < count; ++i)
            {
                jack_midi_event_t event {};
                // The event's time is its frame within this cycle; a nonzero result means there
                // was no event to read.
                if (jack.midiEventGet (&event, buffer, i) == 0)
                    midiInput.add ((int) event.time, event.buffer, event.size);
            }
        }

        static int processCallback (jack_nframes_t frames, void* device)
        {
            static_cast<JackDevice*> (device)->process (frames);
            // A nonzero return would make JACK drop the client from the graph.
            return 0;
        }

        static int xrunCallback (void* device)
        {
            ++static_cast<JackDevice*> (device)->xruns;
            return 0;
        }

        // On JACK's own thread, which may call nothing of JACK's: the client
        // is left for the destructor to close.
        static void shutdownCallback (void* device)
        {
            // From here isUsable() is false, so stop() skips deactivation but still tells the
            // callback.
            static_cast<JackDevice*> (device)->serverGone.store (true);
        }

        const JackLibrary& jack;
        JackMidiInput& midiInput;
        JackTransport& transport;
        jack_client_t* client = nullptr;
        juce::StringArray destinations;
        std::vector<jack_port_t*> outputPorts;
        jack_port_t* midiPort = nullptr;
        std::vector<float*> outputBuffers;
        juce::BigInteger activeOutputs;
        // Set before the client is activated and cleared after it is deactivated.
        std::atomic<juce::AudioIODeviceCallback*> callback { nullptr };
        std::atomic<bool> serverGone { false };
        std::atomic<int> xruns { 0 };
        bool opened = false;
        juce::String lastError;
    };
}

JackDeviceType::JackDeviceType (JackMidiInput& midi, JackTransport& song)
    : AudioIODeviceType ("JACK"), midiInput (midi), transport (song)
{
}

// The clients the outputs may feed, other than this app's own.
void JackDeviceType::scanForDevices()
{
    // Cleared first, so a missing library or server leaves an empty list, not a stale one.
    outputNames.clear();
    const auto* jack = JackLibrary::find();
    if (jack == nullptr)
        return;
    auto* scanner = jack->clientOpen ("CrumbotronScan", JackNoStartServer, nullptr);
    if (scanner == nullptr)
        return;
    // A client is listed once however many inputs it has: "system:playback_1" and
    // "system:playback_2" give one "system".
    for (const auto& port : audioPorts (*jack, scanner, JackPortIsInput))
        if (clientOf (port) != clientName)
            outputNames.addIfNotAlreadyThere (clientOf (port));
    jack->clientClose (scanner);
}

juce::StringArray JackDeviceType::getDeviceNames (bool wantInputNames) const
{
    return wantInputNames ? juce::StringArray() : outputNames;
}

int JackDeviceType::getDefaultDeviceIndex (bool forInput) const
{
    return forInput ? -1 : 0;
}

int JackDeviceType::getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const
{
    if (asInput || dynamic_cast<JackDevice*> (device) == nullptr)
        return -1;
    // The device carries its destination client's name, so it is found by that; -1 if the latest
    // scan no longer saw it.
    return outputNames.indexOf (device->getName());
}

juce::AudioIODevice* JackDeviceType::createDevice (const juce::String& outputDeviceName, const juce::String&)
{
    const auto* jack = JackLibrary::find();
    if (jack == nullptr || ! outputNames.contains (outputDeviceName))
        return nullptr;
    // The caller owns the device. It is returned even if its client could not be opened, and
    // open() then gives the reason.
    return new JackDevice (*jack, midiInput, transport, outputDeviceName);
}
