#pragma once

#include <cstdint>

// Raw MIDI bytes from a host, a file or the on-screen keyboard are only
// turned into a message once it is whole: a status byte the instrument plays
// (a channel message) followed by every data byte that status needs. A
// message cut short would otherwise be read on into whatever bytes follow it.
// A data byte on its own (running status), system exclusive, system common
// and real-time bytes are none of the instrument's business.
namespace MidiBytes
{
    // 3 for notes, aftertouch, controllers and the pitch wheel; 2 for program
    // change and channel pressure; 0 for anything that is not a channel status.
    constexpr int channelMessageLength (uint8_t status)
    {
        if (status < 0x80 || status >= 0xf0)
            return 0;
        const auto kind = status & 0xf0;
        return kind == 0xc0 || kind == 0xd0 ? 2 : 3;
    }

    // How many of the bytes make the whole channel message they start with,
    // or 0 when they do not start one: too short, or a data byte out of range.
    inline int wholeChannelMessageLength (const uint8_t* data, int numBytes)
    {
        if (data == nullptr || numBytes <= 0)
            return 0;

        const int length = channelMessageLength (data[0]);
        if (length == 0 || numBytes < length)
            return 0;

        for (int i = 1; i < length; ++i)
            if (data[i] >= 0x80)
                return 0;

        return length;
    }
}
