#pragma once

#include <jack/jack.h>
#include <jack/midiport.h>

// The few functions of libjack the app plays through, found when the library
// is first asked for, so the app starts (and plays through ALSA) on a machine
// without JACK.
struct JackLibrary
{
    // The library, or nullptr where libjack cannot be opened or lacks a function.
    static const JackLibrary* find();

    decltype (&::jack_client_open) clientOpen = nullptr;
    decltype (&::jack_client_close) clientClose = nullptr;
    decltype (&::jack_activate) activate = nullptr;
    decltype (&::jack_deactivate) deactivate = nullptr;
    decltype (&::jack_get_sample_rate) sampleRate = nullptr;
    decltype (&::jack_get_buffer_size) bufferSize = nullptr;
    decltype (&::jack_set_process_callback) setProcessCallback = nullptr;
    decltype (&::jack_set_xrun_callback) setXrunCallback = nullptr;
    decltype (&::jack_on_shutdown) onShutdown = nullptr;
    decltype (&::jack_port_register) portRegister = nullptr;
    decltype (&::jack_port_name) portName = nullptr;
    decltype (&::jack_port_get_buffer) portBuffer = nullptr;
    decltype (&::jack_port_get_latency_range) portLatencyRange = nullptr;
    decltype (&::jack_get_ports) getPorts = nullptr;
    decltype (&::jack_connect) connect = nullptr;
    decltype (&::jack_free) free = nullptr;
    decltype (&::jack_midi_get_event_count) midiEventCount = nullptr;
    decltype (&::jack_midi_event_get) midiEventGet = nullptr;
    decltype (&::jack_transport_query) transportQuery = nullptr;
};
