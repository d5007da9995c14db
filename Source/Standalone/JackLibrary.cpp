/*
 * Opens libjack at run time and fills a table with its functions. The first call to find() runs
 * load(), which opens the library and looks up one symbol after another; later calls return the
 * same pointer. The table is handed out only when each lookup has succeeded, so a caller with a
 * non-null pointer may use the members without testing them one by one.
 */
#include "JackLibrary.h"

#include <dlfcn.h>

#include <initializer_list>

namespace
{
    void* openLibjack()
    {
        // The versioned name comes first, as the plain one is often installed only with the
        // development files.
        for (const auto* name : { "libjack.so.0", "libjack.so" })
            if (auto* handle = dlopen (name, RTLD_LAZY | RTLD_LOCAL))
                return handle;
        return nullptr;
    }

    template <typename Function>
    bool resolve (void* library, Function& function, const char* name)
    {
        // The compiler cannot tell whether a name belongs to its member, so a new entry must pair
        // the two by hand.
        function = reinterpret_cast<Function> (dlsym (library, name));
        return function != nullptr;
    }

    // Kept open for the app's life: a client's callbacks live in it.
    const JackLibrary* load()
    {
        static JackLibrary jack;
        auto* library = openLibjack();
        if (library == nullptr)
            return nullptr;
        // The chain stops at the first missing symbol and leaves the later members null, so a
        // partly filled table is withheld.
        const bool complete = resolve (library, jack.clientOpen, "jack_client_open")
                           && resolve (library, jack.clientClose, "jack_client_close")
                           && resolve (library, jack.activate, "jack_activate")
                           && resolve (library, jack.deactivate, "jack_deactivate")
                           && resolve (library, jack.sampleRate, "jack_get_sample_rate")
                           && resolve (library, jack.bufferSize, "jack_get_buffer_size")
                           && resolve (library, jack.setProcessCallback, "jack_set_process_callback")
                           && resolve (library, jack.setXrunCallback, "jack_set_xrun_callback")
                           && resolve (library, jack.onShutdown, "jack_on_shutdown")
                           && resolve (library, jack.portRegister, "jack_port_register")
                           && resolve (library, jack.portName, "jack_port_name")
                           && resolve (library, jack.portBuffer, "jack_port_get_buffer")
                           && resolve (library, jack.portLatencyRange, "jack_port_get_latency_range")
                           && resolve (library, jack.getPorts, "jack_get_ports")
                           && resolve (library, jack.connect, "jack_connect")
                           && resolve (library, jack.free, "jack_free")
                           && resolve (library, jack.midiEventCount, "jack_midi_get_event_count")
                           && resolve (library, jack.midiEventGet, "jack_midi_event_get")
                           && resolve (library, jack.transportQuery, "jack_transport_query");
        return complete ? &jack : nullptr;
    }
}

const JackLibrary* JackLibrary::find()
{
    // A local static is initialised once, even when several threads call, so a failed load is
    // remembered too and not tried again.
    static const auto* library = load();
    return library;
}
