// What an LV2 instrument costs a host: the time lilv takes to read what the
// plug-in's data file says of it and then to make an instance, and the CPU
// time its run() takes per frame while it plays a monophonic line, measured
// the same way for ours and for any other.
//
//   lv2_through_lilv URI [--seconds 60] [--rate 48000] [--block 256]
//
// prints one "name: value" per line: describe_ms, instantiate_ms,
// ns_per_frame, realtime_x, peak, rms. A render that is silent or not
// finite is no measurement: it exits 1. A plug-in that is not installed
// exits 3.
// Plug-ins outside the usual folders are found through LV2_PATH.
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/urid/urid.h>

#if defined(__SSE__)
 #include <xmmintrin.h>
#endif

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace
{
    struct Settings
    {
        std::string uri;
        double seconds = 60.0;
        double sampleRate = 48000.0;
        int blockSize = 256;
    };

    bool parse (int argc, char** argv, Settings& settings)
    {
        if (argc < 2)
            return false;

        settings.uri = argv[1];
        for (int i = 2; i + 1 < argc; i += 2)
        {
            const std::string option = argv[i];
            // atof gives 0 for text that is no number, and the range test at the end turns that
            // into a usage error. A block of 0.5 is cut to 0 by the cast and refused the same way.
            const double value = std::atof (argv[i + 1]);
            if (option == "--seconds")      settings.seconds = value;
            else if (option == "--rate")    settings.sampleRate = value;
            else if (option == "--block")   settings.blockSize = (int) value;
            else                            return false;
        }
        // A well-formed command line has an even argc: the program and the URI, then two per
        // option. The loop above passes over a lone trailing option name, and this parity test is
        // what refuses it.
        return (argc % 2) == 0 && settings.seconds > 0 && settings.sampleRate > 0 && settings.blockSize > 0;
    }

    // URIDs for the plug-in, numbered in the order it asks for them.
    struct UridMap
    {
        std::vector<std::string> uris;

        // The id is the position in the list plus one, so the first URI gets 1 and 0 stays free,
        // which LV2 reserves as no URID at all. Entries are only ever appended, so an id once
        // given keeps its meaning.
        LV2_URID map (const char* uri)
        {
            for (size_t i = 0; i < uris.size(); ++i)
                if (uris[i] == uri)
                    return (LV2_URID) (i + 1);
            uris.emplace_back (uri);
            return (LV2_URID) uris.size();
        }

        const char* unmap (LV2_URID urid) const
        {
            // The lower bound has to be tested before the subtraction: for 0 the unsigned index
            // would wrap round to a huge number.
            return urid >= 1 && urid <= uris.size() ? uris[urid - 1].c_str() : nullptr;
        }

        // LV2 takes plain C function pointers with an opaque handle. The handle is the address of
        // main's UridMap, which these two cast back, so that object has to live as long as the
        // instance does.
        static LV2_URID mapFor (LV2_URID_Map_Handle handle, const char* uri) { return static_cast<UridMap*> (handle)->map (uri); }
        static const char* unmapFor (LV2_URID_Unmap_Handle handle, LV2_URID urid) { return static_cast<UridMap*> (handle)->unmap (urid); }
    };

    // The line every plug-in plays: a note every quarter second, held for
    // 0.2 s, up and down a minor arpeggio, always at the same velocity.
    struct Line
    {
        static constexpr int notes[] { 48, 55, 60, 63, 67, 72 };
        static constexpr double noteEvery = 0.25, noteLength = 0.2;
        static constexpr uint8_t velocity = 110;

        // The frame counts from the start of the render, not of the block; main subtracts the
        // block's start when it writes the message.
        struct Event { int64_t frame; uint8_t bytes[3]; };

        // The events falling in [start, start + length), in order.
        static std::vector<Event> within (int64_t start, int length, double sampleRate)
        {
            std::vector<Event> events;
            const auto frameOf = [sampleRate] (double seconds) { return (int64_t) std::llround (seconds * sampleRate); };
            // The note sounding at start belongs to the step that holds start, and one step more
            // is taken for rounding at the edge. At 48 kHz a step is 12000 frames: a block at 9472
            // gives floor (0.79) - 1 = -1, which the loop raises to 0.
            const int64_t firstStep = (int64_t) std::floor ((double) start / (noteEvery * sampleRate)) - 1;

            for (int64_t step = std::max<int64_t> (0, firstStep); frameOf ((double) step * noteEvery) < start + length; ++step)
            {
                // The note follows from the step number alone, so nothing is carried from one
                // block to the next and the block size does not change the line.
                const auto note = (uint8_t) notes[step % (int64_t) std::size (notes)];
                const int64_t on = frameOf ((double) step * noteEvery);
                const int64_t off = frameOf ((double) step * noteEvery + noteLength);
                // Both tests are half-open, so with blocks laid end to end an event falls in
                // exactly one of them. For 256 frames from 9472, step 0 gives its note-off at 9600
                // and its note-on at 0 is left out.
                if (off >= start && off < start + length)
                    events.push_back ({ off, { 0x80, note, 0 } });
                if (on >= start && on < start + length)
                    events.push_back ({ on, { 0x90, note, velocity } });
            }

            // A step adds its note-off before its note-on, so a block long enough to hold both has
            // them backwards until this sort. An LV2 sequence has to run in time order. Stability
            // keeps an earlier step's note-off ahead of a later note-on at the same frame.
            std::stable_sort (events.begin(), events.end(), [] (const Event& a, const Event& b) { return a.frame < b.frame; });
            return events;
        }
    };

    double processSeconds()
    {
        // This clock adds up the CPU time of all the process's threads, so work a plug-in hands to
        // threads of its own counts too, while time spent waiting or preempted does not.
        timespec now {};
        clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &now);
        return (double) now.tv_sec + (double) now.tv_nsec * 1e-9;
    }

    // Denormals cost some plug-ins far more than others; hosts turn them off.
    void flushDenormalsToZero()
    {
#if defined(__SSE__)
        // The two bits are MXCSR's flush-to-zero (0x8000) for results and denormals-are-zero
        // (0x0040) for operands; the OR leaves rounding and exception masks as they were. The
        // register belongs to the thread, so this must run on the one that calls run().
        _mm_setcsr (_mm_getcsr() | 0x8040);
#endif
    }

    // An atom sequence buffer, 8-byte aligned as LV2 asks.
    struct SequenceBuffer
    {
        // Rounds up to whole 8-byte words: 65536 bytes take 8192 words, 65537 would take 8193. The
        // vector is not resized afterwards, so the address given to the plug-in stays good.
        explicit SequenceBuffer (size_t bytes) : storage ((bytes + 7) / 8) {}

        LV2_Atom_Sequence* sequence() { return reinterpret_cast<LV2_Atom_Sequence*> (storage.data()); }
        uint32_t capacity() const { return (uint32_t) (storage.size() * 8); }

        void clearForInput (LV2_URID sequenceType)
        {
            sequence()->atom.type = sequenceType;
            // An atom's size leaves out its own header, so an empty sequence has the size of its
            // body alone, not 0. Unit 0 means the time stamps are in frames.
            sequence()->atom.size = sizeof (LV2_Atom_Sequence_Body);
            sequence()->body.unit = 0;
            sequence()->body.pad = 0;
        }

        // The space a plug-in may write into, as hosts announce it.
        void clearForOutput (LV2_URID chunkType)
        {
            sequence()->atom.type = chunkType;
            // The size again excludes the 8-byte atom header: a buffer of 65536 bytes is announced
            // as 65528.
            sequence()->atom.size = capacity() - (uint32_t) sizeof (LV2_Atom);
        }

        std::vector<uint64_t> storage;
    };
}

int main (int argc, char** argv)
{
    Settings settings;
    if (! parse (argc, argv, settings))
    {
        std::fprintf (stderr, "usage: %s URI [--seconds 60] [--rate 48000] [--block 256]\n", argv[0]);
        return 2;
    }

    LilvWorld* world = lilv_world_new();
    // The plug-in list is filled by this call, so it has to come before the lookup. The plugin
    // pointer found there belongs to the world and is not freed on its own.
    lilv_world_load_all (world);
    LilvNode* uri = lilv_new_uri (world, settings.uri.c_str());
    const LilvPlugin* plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
    if (plugin == nullptr)
    {
        std::fprintf (stderr, "no LV2 plug-in %s on LV2_PATH\n", settings.uri.c_str());
        return 3;
    }

    UridMap urids;
    LV2_URID_Map map { &urids, UridMap::mapFor };
    LV2_URID_Unmap unmap { &urids, UridMap::unmapFor };
    const LV2_URID atomInt = urids.map (LV2_ATOM__Int), atomFloat = urids.map (LV2_ATOM__Float);
    const LV2_URID atomSequence = urids.map (LV2_ATOM__Sequence), atomChunk = urids.map (LV2_ATOM__Chunk);
    const LV2_URID midiEvent = urids.map (LV2_MIDI__MidiEvent);

    int32_t blockLength = settings.blockSize, sequenceSize = 65536;
    float sampleRate = (float) settings.sampleRate;
    // The entries point at main's own variables, which therefore have to outlive the instance. The
    // keys come from the same UridMap the plug-in is given, so both sides agree on the numbers,
    // and the zeroed last entry ends the list.
    const LV2_Options_Option options[] {
        { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__minBlockLength), sizeof (int32_t), atomInt, &blockLength },
        { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), atomInt, &blockLength },
        { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__nominalBlockLength), sizeof (int32_t), atomInt, &blockLength },
        { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__sequenceSize), sizeof (int32_t), atomInt, &sequenceSize },
        { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_PARAMETERS__sampleRate), sizeof (float), atomFloat, &sampleRate },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
    };
    const LV2_Feature mapFeature { LV2_URID__map, &map };
    const LV2_Feature unmapFeature { LV2_URID__unmap, &unmap };
    const LV2_Feature optionsFeature { LV2_OPTIONS__options, const_cast<LV2_Options_Option*> (options) };
    // This feature carries no data; it is a promise that run() never gets more than the announced
    // maximum, which the render loop keeps by capping the length at the block size.
    const LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    const LV2_Feature* features[] { &mapFeature, &unmapFeature, &optionsFeature, &boundedFeature, nullptr };

    // A host lists a plug-in's ports before it makes an instance (it needs
    // them to connect it): lilv parses the plug-in's data file at that first
    // question, which is timed apart from the instantiation.
    const auto describeStart = std::chrono::steady_clock::now();
    const uint32_t numPorts = lilv_plugin_get_num_ports (plugin);
    const double describeMs = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - describeStart).count();

    const auto instantiateStart = std::chrono::steady_clock::now();
    LilvInstance* instance = lilv_plugin_instantiate (plugin, settings.sampleRate, features);
    const double instantiateMs = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - instantiateStart).count();
    if (instance == nullptr)
    {
        std::fprintf (stderr, "%s would not instantiate\n", settings.uri.c_str());
        return 1;
    }

    LilvNode* audioPort = lilv_new_uri (world, LV2_CORE__AudioPort);
    LilvNode* controlPort = lilv_new_uri (world, LV2_CORE__ControlPort);
    LilvNode* cvPort = lilv_new_uri (world, LV2_CORE__CVPort);
    LilvNode* atomPort = lilv_new_uri (world, LV2_ATOM__AtomPort);
    LilvNode* inputPort = lilv_new_uri (world, LV2_CORE__InputPort);
    LilvNode* midiSupport = lilv_new_uri (world, LV2_MIDI__MidiEvent);

    std::vector<float> defaults (numPorts, 0.0f);
    // The two nulls say that minimum and maximum are not wanted. A port without a default comes
    // back as NaN, which is dealt with where the control ports are connected.
    lilv_plugin_get_port_ranges_float (plugin, nullptr, nullptr, defaults.data());

    // Sized once for all ports, because the plug-in keeps the address of its element; a vector
    // growing inside the loop would move the values away from under it.
    std::vector<float> controls (numPorts, 0.0f);
    // The outer vector may grow while ports are being connected: that moves the inner vectors, but
    // their sample storage stays where the plug-in was told it is.
    std::vector<std::vector<float>> signals;
    std::vector<float*> audioOutputs;
    std::vector<std::unique_ptr<SequenceBuffer>> sequences;
    SequenceBuffer* midiIn = nullptr;
    std::vector<SequenceBuffer*> sequenceOutputs;

    for (uint32_t index = 0; index < numPorts; ++index)
    {
        const LilvPort* port = lilv_plugin_get_port_by_index (plugin, index);
        const bool isInput = lilv_port_is_a (plugin, port, inputPort);

        if (lilv_port_is_a (plugin, port, audioPort) || lilv_port_is_a (plugin, port, cvPort))
        {
            signals.emplace_back ((size_t) settings.blockSize, 0.0f);
            lilv_instance_connect_port (instance, index, signals.back().data());
            // Audio inputs and CV ports get zeroed buffers as well, but only audio outputs go into
            // the peak, the rms and the finite check.
            if (! isInput && lilv_port_is_a (plugin, port, audioPort))
                audioOutputs.push_back (signals.back().data());
        }
        else if (lilv_port_is_a (plugin, port, controlPort))
        {
            controls[index] = std::isnan (defaults[index]) ? 0.0f : defaults[index];
            lilv_instance_connect_port (instance, index, &controls[index]);
        }
        else if (lilv_port_is_a (plugin, port, atomPort))
        {
            sequences.push_back (std::make_unique<SequenceBuffer> ((size_t) sequenceSize));
            auto* buffer = sequences.back().get();
            if (isInput)
            {
                buffer->clearForInput (atomSequence);
                // Only the first event input that accepts MIDI gets the line. Further atom inputs
                // keep the empty sequence written here for the whole render.
                if (midiIn == nullptr && lilv_port_supports_event (plugin, port, midiSupport))
                    midiIn = buffer;
            }
            else
            {
                sequenceOutputs.push_back (buffer);
            }
            lilv_instance_connect_port (instance, index, buffer->sequence());
        }
        else
        {
            lilv_instance_connect_port (instance, index, nullptr);
        }
    }

    // Without a MIDI input there is nothing to play through, and without an audio output there is
    // nothing to measure and the rms would divide by zero.
    if (midiIn == nullptr || audioOutputs.empty())
    {
        std::fprintf (stderr, "%s has no MIDI input or no audio output\n", settings.uri.c_str());
        return 1;
    }

    flushDenormalsToZero();
    lilv_instance_activate (instance);

    const auto totalFrames = (int64_t) std::llround (settings.seconds * settings.sampleRate);
    double cpuSeconds = 0.0, peak = 0.0, sumOfSquares = 0.0;
    bool finite = true;

    for (int64_t start = 0; start < totalFrames; start += settings.blockSize)
    {
        // The last block may be short: one second at 48 kHz is 187 blocks of 256 frames and one of
        // 128.
        const int length = (int) std::min<int64_t> (settings.blockSize, totalFrames - start);

        // Emptied for each block, as the events are appended; otherwise the previous block's notes
        // would still be in it.
        midiIn->clearForInput (atomSequence);
        for (const auto& event : Line::within (start, length, settings.sampleRate))
        {
            // The three MIDI bytes have to follow the event header directly, since the append
            // copies header and body as one run of memory.
            struct { LV2_Atom_Event header; uint8_t bytes[3]; } message {};
            // Event times count from the start of the block: a note-off at frame 9600 in the block
            // from 9472 is stamped 128.
            message.header.time.frames = event.frame - start;
            message.header.body = { 3, midiEvent };
            std::memcpy (message.bytes, event.bytes, 3);
            lv2_atom_sequence_append_event (midiIn->sequence(), midiIn->capacity(), &message.header);
        }
        // The plug-in replaces type and size with those of what it wrote, so the full room has to
        // be announced again before the next run().
        for (auto* output : sequenceOutputs)
            output->clearForOutput (atomChunk);

        // Only run() lies between the two clock readings; building the events and scanning the
        // output are left out of the cost.
        const double before = processSeconds();
        lilv_instance_run (instance, (uint32_t) length);
        cpuSeconds += processSeconds() - before;

        for (const float* output : audioOutputs)
            for (int i = 0; i < length; ++i)
            {
                // Kept apart from the peak because a NaN loses the comparison in std::max and
                // would leave the peak unchanged. Once false, it stays false.
                finite = finite && std::isfinite (output[i]);
                peak = std::max (peak, (double) std::abs (output[i]));
                sumOfSquares += (double) output[i] * output[i];
            }
    }

    lilv_instance_deactivate (instance);
    lilv_instance_free (instance);

    // The mean is taken over the samples of all audio outputs together, so a stereo plug-in is not
    // louder than a mono one for having two channels.
    const double rms = std::sqrt (sumOfSquares / ((double) totalFrames * (double) audioOutputs.size()));
    // For example, 0.288 s of CPU for 60 s at 48 kHz is 2,880,000 frames at 100 ns, or 208.3 times
    // real time. The floor of 1e-12 avoids a division by zero when the clock saw no time pass.
    std::printf ("describe_ms: %.3f\ninstantiate_ms: %.3f\nns_per_frame: %.3f\nrealtime_x: %.1f\npeak: %.4f\nrms: %.5f\n",
                 describeMs, instantiateMs, cpuSeconds * 1e9 / (double) totalFrames,
                 settings.seconds / std::max (cpuSeconds, 1e-12), peak, rms);

    for (auto* node : { uri, audioPort, controlPort, cvPort, atomPort, inputPort, midiSupport })
        lilv_node_free (node);
    lilv_world_free (world);

    // The figures are already printed by now, so a script has to look at the exit code before it
    // uses them.
    if (! finite || peak == 0.0)
    {
        std::fprintf (stderr, "%s: the render was %s\n", settings.uri.c_str(), finite ? "silent" : "not finite");
        return 1;
    }
    return 0;
}
