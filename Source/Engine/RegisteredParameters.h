#pragma once

#include <array>
#include <optional>

// Registered parameter numbers as MIDI sends them, per channel: CC 101 and
// 100 choose one, data entry (CC 6, then CC 38 for the fine part) sets it.
// Choosing a non-registered one (CC 99, 98) or the null RPN (127, 127)
// leaves nothing chosen, so data entry that follows sets nothing.
class RegisteredParameters
{
public:
    struct Entry
    {
        int number;   // the RPN: 0 pitch-bend sensitivity, 6 the MPE configuration...
        int coarse;   // data entry MSB
        int fine;     // data entry LSB, 0 until one comes
    };

    static constexpr int nullNumber = 127 * 128 + 127;

    // An entry when the controller completes one on the channel (0-15).
    std::optional<Entry> hear (int channel, int controller, int value)
    {
        if (channel < 0 || channel >= 16)
            return std::nullopt;
        auto& c = channels[(size_t) channel];
        switch (controller)
        {
            case 101: c.msb = value; c.registered = true; c.coarse = c.fine = 0; break;
            case 100: c.lsb = value; c.registered = true; c.coarse = c.fine = 0; break;
            case 99: case 98: c.registered = false; break;
            case 6:
                c.coarse = value;
                c.fine = 0;
                return entryOf (c);
            case 38:
                c.fine = value;
                return entryOf (c);
            default: break;
        }
        return std::nullopt;
    }

    void reset() { channels = {}; }

private:
    struct Channel
    {
        int msb = 127, lsb = 127;
        bool registered = false;
        int coarse = 0, fine = 0;
    };

    static std::optional<Entry> entryOf (const Channel& c)
    {
        const int number = c.msb * 128 + c.lsb;
        if (! c.registered || number == nullNumber)
            return std::nullopt;
        return Entry { number, c.coarse, c.fine };
    }

    std::array<Channel, 16> channels {};
};
