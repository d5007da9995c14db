// The LV2 plug-in played as a host plays it, with anything a host could hand
// it: atom sequences on `in` holding MIDI of any length (none, cut short,
// long system exclusive), patch:Set with any property and any type of value
// (which the plug-in, whose parameters are ports, passes over), patch:Get, the
// editor's own objects and unknown ones, events out of order and past the
// block; the nine parameter ports and the other control ports at any value,
// NaN and infinities included; blocks of any size from 0 to the largest the host announced;
// activation and deactivation between blocks; and an `out` port of any size.
// The output stays finite and within the bound, what the plug-in writes on
// `out` is a well-formed sequence of whole events inside the room offered,
// and after an all-notes-off the instrument falls silent.
//
// Input: one byte choosing the rate, whether the host announces its largest
// block and whether both channels share one buffer, two bytes of that
// largest block, then commands of one byte each followed by their operands
// (see Command below).
#include "FuzzSupport.h"
#include "Lv2FuzzSupport.h"

#include "Lv2/Lv2Protocol.h"

#include <lv2/buf-size/buf-size.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>

#include <array>
#include <cstring>
#include <limits>
#include <map>
#include <string>

using namespace fuzzsupport;

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    initialise();
    return 0;
}

namespace
{
    // Reads operands from the input; past its end every read gives zeros.
    struct Reader
    {
        const uint8_t* data;
        size_t size;
        size_t at = 0;

        bool done() const { return at >= size; }
        uint8_t byte() { return at < size ? data[at++] : 0; }
        uint16_t twoBytes() { const uint16_t high = byte(); return (uint16_t) ((high << 8) | byte()); }
        uint32_t fourBytes() { const uint32_t high = twoBytes(); return (high << 16) | twoBytes(); }
        uint64_t eightBytes() { const uint64_t high = fourBytes(); return (high << 32) | fourBytes(); }
        float anyFloat() { const auto bits = fourBytes(); float f; std::memcpy (&f, &bits, sizeof f); return f; }
    };

    // A control-port value as a host might leave one.
    float controlValue (Reader& in)
    {
        switch (in.byte() % 7)
        {
            case 0: return 1.0f;
            case 1: return 0.0f;
            case 2: return 0.5f;
            case 3: return std::numeric_limits<float>::quiet_NaN();
            case 4: return std::numeric_limits<float>::infinity();
            case 5: return -std::numeric_limits<float>::infinity();
            default: return in.anyFloat();
        }
    }

    constexpr uint32_t inCapacity = 1 << 16;
    constexpr uint32_t largestOutOffer = 4096;

    class Host
    {
    public:
        Host (Reader& input) : in (input)
        {
            static constexpr double rates[] { 44100.0, 48000.0, 96000.0, 22050.0, 8000.0, 192000.0 };
            const auto setup = in.byte();
            const double rate = rates[(setup & 0x0f) % 6];
            const bool announcesLargestBlock = (setup & 0x10) != 0;
            sharedChannels = (setup & 0x20) != 0;
            largestBlock = announcesLargestBlock ? 1 + in.twoBytes() % 8192 : 4096;

            options = { { LV2_OPTIONS_INSTANCE, 0, map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), map (LV2_ATOM__Int), &largestBlock },
                        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr } };
            features = { { LV2_URID__map, &map.feature }, { LV2_OPTIONS__options, announcesLargestBlock ? options.data() : &options.back() } };
            const LV2_Feature* list[] { &features[0], &features[1], nullptr };

            descriptor = lv2_descriptor (0);
            require (descriptor != nullptr, "the library describes one plug-in");
            handle = descriptor->instantiate (descriptor, rate, "", list);
            require (handle != nullptr, "the plug-in instantiates");

            left.resize ((size_t) largestBlock);
            right.resize ((size_t) largestBlock);
            inBuffer.resize (inCapacity / 8);
            outBuffer.resize ((largestOutOffer + sizeof (LV2_Atom)) / 8 + 1);
            connect();
            lv2_atom_forge_init (&forge, &map.feature);
            startSequence();
            toggleActivation();
        }

        ~Host()
        {
            if (active)
                descriptor->deactivate (handle);
            descriptor->cleanup (handle);
        }

        // One command of the input.
        void play()
        {
            switch (in.byte() % 10)
            {
                case 0: runBlock(); break;
                case 1: addMidi(); break;
                case 2: addPatchSet(); break;
                case 3: addObject (map (LV2_PATCH__Get)); break;
                case 4: addEditorObject(); break;
                case 5: addObject (in.fourBytes()); break;
                case 6: toggleActivation(); break;
                case 7: enabled = controlValue (in); break;
                case 8: freeWheeling = controlValue (in); break;
                default: setParameterPort(); break;
            }
        }

        void runBlock()
        {
            const auto numFrames = in.twoBytes() % ((uint32_t) largestBlock + 1);
            run (numFrames, in.twoBytes() % (largestOutOffer + 1));
        }

        void requireSilenceAfterAllNotesOff()
        {
            if (! active)
                toggleActivation();
            enabled = 1.0f;
            const auto block = std::min<uint32_t> ((uint32_t) largestBlock, 256);
            run (block, largestOutOffer);   // what the input left waiting, so the all-notes-off comes last

            const uint8_t allNotesOff[] { 0xb0, 123, 0 };
            addEvent (0, map (LV2_MIDI__MidiEvent), allNotesOff, sizeof allNotesOff);
            run (block, largestOutOffer);
            run (block, largestOutOffer);
            for (uint32_t i = 0; i < block; ++i)
                require (left[i] == 0.0f && right[i] == 0.0f, "silence after all notes off");
        }

    private:
        void connect()
        {
            using namespace Lv2Protocol;
            descriptor->connect_port (handle, audioOutLeft, left.data());
            descriptor->connect_port (handle, audioOutRight, sharedChannels ? left.data() : right.data());
            descriptor->connect_port (handle, eventsIn, inBuffer.data());
            descriptor->connect_port (handle, eventsOut, outBuffer.data());
            descriptor->connect_port (handle, latency, &latencyOut);
            descriptor->connect_port (handle, Lv2Protocol::freeWheeling, &freeWheeling);
            descriptor->connect_port (handle, Lv2Protocol::enabled, &enabled);
            for (size_t i = 0; i < parameterPorts.size(); ++i)
            {
                parameterPorts[i] = parameterSpecs[i].defaultValue;
                descriptor->connect_port (handle, portOf (i), &parameterPorts[i]);
            }
        }

        void setParameterPort()
        {
            const auto parameter = in.byte() % parameterPorts.size();
            parameterPorts[parameter] = controlValue (in);
        }

        void startSequence()
        {
            lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (inBuffer.data()), inCapacity);
            lv2_atom_forge_sequence_head (&forge, &sequenceFrame, 0);
        }

        // Events land anywhere: before, inside or past the next block, in any order.
        int64_t anyFrame() { return (int64_t) in.twoBytes() - 256; }

        // A host's sequence is well-formed: an event is added only when all of it fits.
        bool roomFor (uint32_t bodyBytes) const
        {
            return forge.size - forge.offset >= sizeof (LV2_Atom_Event) + lv2_atom_pad_size (bodyBytes);
        }

        static constexpr uint32_t largestObject = 128;

        void addEvent (int64_t frame, LV2_URID type, const void* body, uint32_t size)
        {
            if (! roomFor (size))
                return;
            lv2_atom_forge_frame_time (&forge, frame);
            lv2_atom_forge_atom (&forge, size, type);
            if (size > 0)
                lv2_atom_forge_write (&forge, body, size);
        }

        void addMidi()
        {
            const auto frame = anyFrame();
            const auto kind = in.byte();
            // Mostly a few bytes, the short and empty ones included; now and then a long system exclusive.
            std::vector<uint8_t> bytes ((kind & 0x80) != 0 ? in.twoBytes() % 600 : kind % 5);
            for (auto& b : bytes)
                b = in.byte();
            addEvent (frame, map (LV2_MIDI__MidiEvent), bytes.data(), (uint32_t) bytes.size());
        }

        // A value of any atom type a host might send for a number, or one that is none.
        void addValue()
        {
            switch (in.byte() % 8)
            {
                case 0: lv2_atom_forge_float (&forge, in.anyFloat()); break;
                case 1: { const auto bits = in.eightBytes(); double d; std::memcpy (&d, &bits, sizeof d);
                          lv2_atom_forge_double (&forge, d); break; }
                case 2: lv2_atom_forge_int (&forge, (int32_t) in.fourBytes()); break;
                case 3: lv2_atom_forge_long (&forge, (int64_t) in.eightBytes()); break;
                case 4: lv2_atom_forge_bool (&forge, in.byte() & 1); break;
                case 5: lv2_atom_forge_string (&forge, "0.5", 3); break;
                case 6: lv2_atom_forge_urid (&forge, in.fourBytes()); break;
                default: lv2_atom_forge_float (&forge, controlValue (in)); break;
            }
        }

        void addPatchSet()
        {
            static constexpr const char* ids[] { "masterTune", "pulseWidth", "filterCutoff", "resonance", "lfoRate",
                                                 "glitchAmount", "release", "waveSelect", "chaosMode" };
            const auto frame = anyFrame();
            const auto choice = in.byte();
            if (! roomFor (largestObject))
                return;
            LV2_Atom_Forge_Frame object;
            lv2_atom_forge_frame_time (&forge, frame);
            lv2_atom_forge_object (&forge, &object, 0, map (LV2_PATCH__Set));
            if ((choice & 0x80) == 0)
            {
                lv2_atom_forge_key (&forge, map (LV2_PATCH__property));
                if ((choice & 0x40) == 0)
                    lv2_atom_forge_urid (&forge, map (Lv2Protocol::uriOf (ids[choice % 9])));
                else if ((choice & 0x20) == 0)
                    lv2_atom_forge_urid (&forge, in.fourBytes());
                else
                    lv2_atom_forge_int (&forge, (int32_t) in.fourBytes());
            }
            if ((choice & 0x10) == 0)
            {
                lv2_atom_forge_key (&forge, map (LV2_PATCH__value));
                addValue();
            }
            lv2_atom_forge_pop (&forge, &object);
        }

        void addEditorObject()
        {
            const bool pad = (in.byte() & 1) != 0;
            const auto frame = anyFrame();
            if (! roomFor (largestObject))
                return;
            LV2_Atom_Forge_Frame object;
            lv2_atom_forge_frame_time (&forge, frame);
            lv2_atom_forge_object (&forge, &object, 0, map (Lv2Protocol::uriOf (pad ? "PadHit" : "Crackle")));
            if (pad)
            {
                lv2_atom_forge_key (&forge, map (Lv2Protocol::uriOf ("padNumber")));
                addValue();
            }
            lv2_atom_forge_pop (&forge, &object);
        }

        void addObject (LV2_URID type)
        {
            const auto frame = anyFrame();
            if (! roomFor (largestObject))
                return;
            LV2_Atom_Forge_Frame object;
            lv2_atom_forge_frame_time (&forge, frame);
            lv2_atom_forge_object (&forge, &object, 0, type);
            lv2_atom_forge_pop (&forge, &object);
        }

        void toggleActivation()
        {
            (active ? descriptor->deactivate : descriptor->activate) (handle);
            active = ! active;
        }

        // A host runs only an active instance; what it gathered for an
        // inactive one is dropped.
        void run (uint32_t numFrames, uint32_t outOffer)
        {
            lv2_atom_forge_pop (&forge, &sequenceFrame);
            if (! active)
            {
                startSequence();
                return;
            }
            auto* out = reinterpret_cast<LV2_Atom_Sequence*> (outBuffer.data());
            out->atom = { outOffer, map (LV2_ATOM__Chunk) };

            descriptor->run (handle, numFrames);

            requireFiniteAndBounded (numFrames);
            requireWellFormed (*out, outOffer);
            startSequence();
        }

        void requireFiniteAndBounded (uint32_t numFrames) const
        {
            for (uint32_t i = 0; i < numFrames; ++i)
                for (const float y : { left[i], right[i] })
                {
                    require (std::isfinite (y), "output is finite");
                    require (std::abs (y) <= outputBound, "output stays within the stated bound");
                }
        }

        // The plug-in treats the size the host wrote as the room for the whole atom.
        void requireWellFormed (const LV2_Atom_Sequence& out, uint32_t offered)
        {
            if (out.atom.type != map (LV2_ATOM__Sequence))
            {
                require (out.atom.type == map (LV2_ATOM__Chunk) && out.atom.size == offered, "an out port with no room is left as it was");
                return;
            }
            require (sizeof (LV2_Atom) + out.atom.size <= offered, "the sequence stays inside the room offered");
            require (out.atom.size >= sizeof (LV2_Atom_Sequence_Body), "the sequence has its header");

            const auto* body = reinterpret_cast<const uint8_t*> (&out.body);
            uint32_t at = sizeof (LV2_Atom_Sequence_Body);
            while (at < out.atom.size)
            {
                require (at + sizeof (LV2_Atom_Event) <= out.atom.size, "an event's header lies inside the sequence");
                const auto* event = reinterpret_cast<const LV2_Atom_Event*> (body + at);
                require (event->body.type == map (LV2_ATOM__Object), "every event is an object");
                require (event->body.size >= sizeof (LV2_Atom_Object_Body), "every object has its header");
                require (at + sizeof (LV2_Atom_Event) + event->body.size <= out.atom.size, "every event lies inside the sequence");
                at += (uint32_t) sizeof (LV2_Atom_Event) + lv2_atom_pad_size (event->body.size);
            }
        }

        Reader& in;
        UridMap map;
        int32_t largestBlock = 4096;
        bool sharedChannels = false;
        std::vector<LV2_Options_Option> options;
        std::vector<LV2_Feature> features;
        const LV2_Descriptor* descriptor = nullptr;
        LV2_Handle handle = nullptr;
        bool active = false;

        std::vector<float> left, right;
        std::vector<uint64_t> inBuffer, outBuffer;
        float latencyOut = 0.0f, freeWheeling = 0.0f, enabled = 1.0f;
        std::array<float, parameterSpecs.size()> parameterPorts {};

        LV2_Atom_Forge forge {};
        LV2_Atom_Forge_Frame sequenceFrame {};
    };
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    Reader in { data, size };
    Host host (in);
    for (int commands = 0; ! in.done() && commands < 4096; ++commands)
        host.play();
    host.requireSilenceAfterAllNotesOff();
    return 0;
}
