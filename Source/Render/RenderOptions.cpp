/*
 * Turns the renderer's command line into a RenderOptions, or throws a RenderError whose message
 * quotes what was wrong. parseRenderOptions walks the arguments once, left to right; an option
 * that needs a value pulls in the next argument, and the small parsers here check it, each number
 * among them going through parseNumber. Repeatable options are appended in the order given, while
 * for the others the last one given wins. File names are only resolved against the working
 * directory here, neither opened nor checked.
 */
#include "RenderOptions.h"

#include <cmath>

namespace
{
    // Both ends are allowed. The usage text and the rate's error message repeat these limits as
    // plain text, so a change here has to be made there too.
    constexpr double minimumRate = 8000.0, maximumRate = 192000.0;
    constexpr int maximumBlock = 8192;

    // A whole number or decimal, nothing else around it.
    double parseNumber (const juce::String& text, const juce::String& what)
    {
        const auto trimmed = text.trim();
        const auto utf8 = trimmed.toStdString();
        char* end = nullptr;
        const double value = std::strtod (utf8.c_str(), &end);
        // strtod stops at the first character it cannot use, so the text counts only when it
        // stopped at the very end: "12x" stops after 12 and is refused. The finite test turns away
        // "nan", "inf" and values too large for a double, such as "1e999", so callers can compare
        // ranges without thinking of them.
        if (utf8.empty() || end != utf8.c_str() + utf8.size() || ! std::isfinite (value))
            throw RenderError ((what + " is not a number: \"" + text + "\"").toStdString());
        return value;
    }

    int parseInteger (const juce::String& text, const juce::String& what, int lowest, int highest)
    {
        const double value = parseNumber (text, what);
        // The range is tested while the value is still a double, because casting one that does not
        // fit an int is undefined. Whole values in other spellings pass: "64.0" and "6.4e1" both
        // give 64, while "64.5" is refused.
        if (value != std::floor (value) || value < lowest || value > highest)
            throw RenderError ((what + " must be a whole number from " + juce::String (lowest) + " to "
                                + juce::String (highest) + ", not \"" + text + "\"").toStdString());
        return (int) value;
    }

    // Bounds each time on its own, with the longest render itself still allowed. A note's start
    // and length are two separate calls, so their sum can exceed the limit here.
    double parseTime (const juce::String& text, const juce::String& what)
    {
        const double value = parseNumber (text, what);
        if (value < 0.0)
            throw RenderError ((what + " cannot be negative: \"" + text + "\"").toStdString());
        if (value > longestRenderSeconds)
            throw RenderError ((what + " must be at most " + longestRenderInWords() + ", not \"" + text + "\"").toStdString());
        return value;
    }

    juce::StringArray fields (const juce::String& text, int minimum, int maximum, const juce::String& form)
    {
        // Empty fields are kept and counted: "60::2" gives three parts, and the empty middle one
        // is then refused by parseNumber rather than taken as a default.
        auto parts = juce::StringArray::fromTokens (text, ":", "");
        if (parts.size() < minimum || parts.size() > maximum)
            throw RenderError (("expected " + form + ", not \"" + text + "\"").toStdString());
        return parts;
    }

    uint32_t parseSeed (const juce::String& text)
    {
        // parseInteger returns an int, which ends at 2147483647, so the seed has its own check. A
        // double holds every whole number up to 4294967295 exactly, so the cast loses nothing.
        const double value = parseNumber (text, "the seed");
        if (value != std::floor (value) || value < 0.0 || value > 4294967295.0)
            throw RenderError (("the seed must be a whole number from 0 to 4294967295, not \"" + text + "\"").toStdString());
        return (uint32_t) value;
    }

    NoteRequest parseNote (const juce::String& text)
    {
        const auto parts = fields (text, 1, 4, "--note N[:VEL[:START[:LEN]]]");
        // Fields left out keep the defaults of NoteRequest. They can only be left out from the
        // end: a length needs the velocity and start before it, as in "60:100:0:2".
        NoteRequest note { parseInteger (parts[0], "note number", 0, 127) };
        // The lowest velocity is 1 because MIDI reads a note-on with velocity 0 as a note-off.
        if (parts.size() > 1) note.velocity = parseInteger (parts[1], "note velocity", 1, 127);
        if (parts.size() > 2) note.start = parseTime (parts[2], "note start");
        if (parts.size() > 3) note.length = parseTime (parts[3], "note length");
        return note;
    }

    ControllerRequest parseController (const juce::String& text)
    {
        const auto parts = fields (text, 3, 3, "--cc NUM:VALUE:TIME");
        // Braces evaluate their items from left to right, so with several bad fields the error
        // names the first.
        return { parseInteger (parts[0], "controller number", 0, 127),
                 parseInteger (parts[1], "controller value", 0, 127),
                 parseTime (parts[2], "controller time") };
    }

    PadRequest parsePad (const juce::String& text)
    {
        const auto parts = fields (text, 2, 2, "--pad SLOT:TIME");
        // Slots count from 0, as the table of embedded recordings does.
        return { parseInteger (parts[0], "pad", 0, 3), parseTime (parts[1], "pad time") };
    }

    BendRequest parseBend (const juce::String& text)
    {
        const auto parts = fields (text, 2, 2, "--bend VALUE:TIME");
        const double position = parseNumber (parts[0], "the bend");
        // Both ends are allowed, and decimals are taken, unlike a controller's value: "-0.5:2" is
        // half the way down from 2 s.
        if (position < -1.0 || position > 1.0)
            throw RenderError (("the bend must be from -1 to 1, not \"" + parts[0] + "\"").toStdString());
        return { position, parseTime (parts[1], "bend time") };
    }

    TempoRequest parseTempo (const juce::String& text)
    {
        // Without an "@" this returns the whole text, so "120" is read as the tempo and the time
        // keeps its default. "140@8" gives 140 BPM from 8 s, and "140@" is refused because its
        // time is empty.
        const auto beats = text.upToFirstOccurrenceOf ("@", false, false);
        const double bpm = parseNumber (beats, "the tempo");
        if (bpm < 1.0 || bpm > 1000.0)
            throw RenderError (("the tempo must be from 1 to 1000 BPM, not \"" + beats + "\"").toStdString());
        TempoRequest tempo { bpm };
        if (text.containsChar ('@'))
            tempo.time = parseTime (text.fromFirstOccurrenceOf ("@", false, false), "the tempo's time");
        return tempo;
    }

    ParameterSetting parseSetting (const juce::String& text)
    {
        if (! text.containsChar ('='))
            throw RenderError (("--set expects ID=VALUE or ID=VALUE@TIME, not \"" + text + "\"").toStdString());
        // The text is cut at the first "=" and the rest at the first "@": "x=0.5@2" gives the ID
        // "x", the value 0.5 and the time 2 s. The ID is not looked up here, so a name no
        // parameter has still parses.
        const auto id = text.upToFirstOccurrenceOf ("=", false, false).trim();
        const auto valueAndTime = text.fromFirstOccurrenceOf ("=", false, false);
        ParameterSetting setting { id, parseNumber (valueAndTime.upToFirstOccurrenceOf ("@", false, false), "the value for " + id), {} };
        if (valueAndTime.containsChar ('@'))
            setting.time = parseTime (valueAndTime.fromFirstOccurrenceOf ("@", false, false), "the time for " + id);
        return setting;
    }
}

juce::String longestRenderInWords()
{
    // Only the number follows longestRenderSeconds; the words "an hour" are fixed and must be
    // changed along with it.
    return "an hour (" + juce::String (juce::roundToInt (longestRenderSeconds)) + " s)";
}

juce::String renderUsage()
{
    // Defaults and ranges are written out by hand, so they must be kept in step with RenderOptions
    // and the parsers. Only the longest render and the spare disk space come from constants; the
    // shift by 20 turns bytes into units of 1048576, so 52428800 would read as 50.
    return "usage: crumbotron-render OUT.wav [options]\n"
           "  --note N[:VEL[:START[:LEN]]]  note N, velocity VEL (default 100), from START s (default 0) for LEN s (default 1); repeatable\n"
           "  --cc NUM:VALUE:TIME           controller NUM with VALUE at TIME s, answered as the plug-ins' default table has it\n"
           "                                (74 moves the cutoff once it has come to the cutoff's value; 123:0:2.5 is all notes off); repeatable\n"
           "  --pad SLOT:TIME               fire recording SLOT (0-3) at TIME s, as the editor's pads do; repeatable\n"
           "  --bend VALUE:TIME             pitch wheel at VALUE (-1 down to 1 up, 0 centre; the Bend Range, 2 semitones by default) from TIME s; repeatable\n"
           "  --midi FILE                   a Standard MIDI File (type 0 or 1, at most 16 MB; tempo map or SMPTE time honoured)\n"
           "  --set ID=VALUE                a parameter's plain value; repeatable\n"
           "  --set ID=VALUE@TIME           automation: the value from the start of the block that holds TIME s; repeatable\n"
           "  --tempo BPM                   the song's tempo in quarter notes a minute (1 to 1000), for the LFO's sync\n"
           "                                and chaos in time; the song plays from bar 1 (default: no song at all)\n"
           "  --tempo BPM@TIME              the tempo from TIME s on, in time with the song; repeatable\n"
           "  --bar-one-at S                where the song's first bar begins, S s into the render (default 0), in 4/4;\n"
           "                                alone, a song at 120 BPM\n"
           "  --preset NAME                 load a preset before --set applies\n"
           "  --state-in FILE               apply a host state chunk (at most 1 MB), before --preset and --set\n"
           "  --state-out FILE              write the host state chunk of the parameters as set\n"
           "  --save-preset NAME            save the parameters as set under NAME, then exit\n"
           "  --rate HZ                     sample rate, 8000 to 192000 (default 48000)\n"
           "  --block N                     block size, 1 to 8192 (default 512)\n"
           "  --channels 1|2                output channels (default 2)\n"
           "  --seconds S                   total length (default: the last event plus 2 s)\n"
           "  --seed N                      fixed generator seed\n"
           "  --png FILE                    also draw the render: waveform, spectrogram and these options\n"
           "  --list-params                 each parameter: id, name, range, default and current value; then exit\n"
           "  --list-presets                the preset names, one a line; then exit\n"
           "Every time and length is at most " + longestRenderInWords() + ", and so is the render, whether --seconds or the\n"
           "last event sets it; a longer one, or a render whose WAV file would not fit on its disk with "
           + juce::String (spareDiskBytes >> 20) + " MB\n"
           "to spare, is refused before anything is written.\n";
}

RenderOptions parseRenderOptions (const juce::StringArray& args)
{
    RenderOptions options;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        // Moves i on to the value, so the loop does not see it again as an option; arg still
        // refers to the option itself, for the messages. The value is taken whatever it begins
        // with, which lets "--bend -0.5:2" work.
        const auto value = [&]() -> juce::String {
            // JUCE answers an index past the end with an empty string, so without this test a
            // final "--preset" would pass as an empty name.
            if (i + 1 >= args.size())
                throw RenderError ((arg + " needs a value").toStdString());
            return args[++i];
        };

        // The order of the tests matters: the known options come first, then anything else with a
        // leading dash is an error, and only what is left can be the output file. A mistyped
        // option is thus never taken for a file name. getChildFile returns an absolute path as it
        // is, so both kinds of path work. An output is not demanded here: without one,
        // options.output stays an empty File.
        if (arg == "--note")              options.notes.push_back (parseNote (value()));
        else if (arg == "--cc")           options.controllers.push_back (parseController (value()));
        else if (arg == "--pad")          options.pads.push_back (parsePad (value()));
        else if (arg == "--bend")         options.bends.push_back (parseBend (value()));
        else if (arg == "--midi")         options.midiFile = juce::File::getCurrentWorkingDirectory().getChildFile (value());
        else if (arg == "--set")          options.settings.push_back (parseSetting (value()));
        else if (arg == "--tempo")        options.tempos.push_back (parseTempo (value()));
        else if (arg == "--bar-one-at")   options.barOneAt = parseTime (value(), "where bar 1 falls");
        else if (arg == "--preset")       options.preset = value();
        else if (arg == "--save-preset")  options.savePreset = value();
        else if (arg == "--state-in")     options.stateIn = juce::File::getCurrentWorkingDirectory().getChildFile (value());
        else if (arg == "--state-out")    options.stateOut = juce::File::getCurrentWorkingDirectory().getChildFile (value());
        else if (arg == "--rate")         options.sampleRate = parseNumber (value(), "the sample rate");
        else if (arg == "--block")        options.blockSize = parseInteger (value(), "the block size", 1, maximumBlock);
        else if (arg == "--channels")     options.channels = parseInteger (value(), "the channel count", 1, 2);
        else if (arg == "--seconds")      options.seconds = parseTime (value(), "the length in seconds");
        else if (arg == "--seed")         options.seed = parseSeed (value());
        else if (arg == "--png")          options.picture = juce::File::getCurrentWorkingDirectory().getChildFile (value());
        else if (arg == "--list-params")  options.listParams = true;
        else if (arg == "--list-presets") options.listPresets = true;
        else if (arg.startsWith ("-"))    throw RenderError (("unknown option " + arg).toStdString());
        else if (options.output == juce::File())
            options.output = juce::File::getCurrentWorkingDirectory().getChildFile (arg);
        else
            throw RenderError (("only one output file can be given, not also \"" + arg + "\"").toStdString());
    }

    // Tested after the loop, so only the last --rate given counts, whereas each --block is tested
    // as it is read.
    if (options.sampleRate < minimumRate || options.sampleRate > maximumRate)
        throw RenderError (("the sample rate must be from 8000 to 192000 Hz, not " + juce::String (options.sampleRate)).toStdString());

    return options;
}
