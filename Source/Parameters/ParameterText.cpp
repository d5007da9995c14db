#include "ParameterText.h"

#include "KnobFrequencies.h"
#include "ParameterValues.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iomanip>
#include <locale>
#include <sstream>
#include <string>

namespace
{
    // The texts are read back by valueOf and by hosts, so they always use a
    // decimal point, whatever locale the host has installed.
    std::ostringstream classicStream()
    {
        std::ostringstream out;
        out.imbue (std::locale::classic());
        return out;
    }

    juce::String fixed (double value, int decimals)
    {
        auto out = classicStream();
        out << std::fixed << std::setprecision (decimals) << value;
        return out.str();
    }

    juce::String general (double value)
    {
        auto out = classicStream();
        out << value;
        return out.str();
    }

    int decimalsForThreeFigures (double positive)
    {
        int decimals = 2;
        for (double decade = 10.0; positive >= decade && decimals > 0; decade *= 10.0)
            --decimals;
        for (double decade = 1.0; positive < decade && decimals < 6; decade /= 10.0)
            ++decimals;
        return decimals;
    }

    // Three figures, as a musician reads a frequency: about as fine as the
    // knobs' steps, which lie half a percent or more apart.
    juce::String threeFigures (double positive)
    {
        const auto decimals = decimalsForThreeFigures (positive);
        const auto text = fixed (positive, decimals);
        // Rounding may carry into the next decade: 9.996 reads "10.0".
        const bool carried = decimals > 0 && text.getDoubleValue() >= std::pow (10.0, 3 - decimals);
        return carried ? fixed (positive, decimals - 1) : text;
    }

    juce::String frequency (double hz)
    {
        const auto inHertz = threeFigures (hz);
        if (inHertz.getDoubleValue() < 1000.0)
            return inHertz + " Hz";
        return threeFigures (hz / 1000.0) + " kHz";
    }

    // A typed number and the unit after it, in lower case with every space gone.
    struct TypedNumber
    {
        double number;
        std::string unit;
    };

    std::string withoutSpaces (const juce::String& text)
    {
        std::string compact;
        for (const char c : text.toLowerCase().toStdString())
            if (! std::isspace ((unsigned char) c))
                compact += c;
        return compact;
    }

    // Digits with at most one decimal point, in any locale; nothing for none
    // or too many to hold.
    std::optional<double> decimalNumber (const std::string& digitsAndPoint)
    {
        if (digitsAndPoint.find_first_of ("0123456789") == std::string::npos)
            return std::nullopt;
        std::istringstream in (digitsAndPoint);
        in.imbue (std::locale::classic());
        double number = 0.0;
        in >> number;
        if (in.fail())
            return std::nullopt;
        return number;
    }

    // A sign, digits with at most one decimal point or comma, then anything.
    std::optional<TypedNumber> readNumber (const juce::String& text)
    {
        const auto typed = withoutSpaces (text);
        size_t end = 0;
        const bool negative = end < typed.size() && typed[end] == '-';
        if (end < typed.size() && (typed[end] == '-' || typed[end] == '+'))
            ++end;

        std::string number;
        bool pointSeen = false;
        for (; end < typed.size(); ++end)
        {
            const char c = typed[end];
            if (std::isdigit ((unsigned char) c))
                number += c;
            else if ((c == '.' || c == ',') && ! pointSeen)
            {
                number += '.';
                pointSeen = true;
            }
            else
                break;
        }

        const auto magnitude = decimalNumber (number);
        if (! magnitude)
            return std::nullopt;
        return TypedNumber { negative ? -*magnitude : *magnitude, typed.substr (end) };
    }

    // A unit a player may type, and how many of the unit shown it is.
    struct TypedUnit
    {
        const char* name;
        double inShownUnit;
    };

    constexpr TypedUnit hertz[] { { "", 1.0 }, { "hz", 1.0 }, { "k", 1000.0 }, { "khz", 1000.0 } };
    constexpr TypedUnit percentUnits[] { { "", 1.0 }, { "%", 1.0 } };
    constexpr TypedUnit semitoneUnits[] { { "", 1.0 }, { "st", 1.0 }, { "semitone", 1.0 }, { "semitones", 1.0 } };
    constexpr TypedUnit milliseconds[] { { "", 1.0 }, { "ms", 1.0 }, { "s", 1000.0 }, { "sec", 1000.0 } };

    // The amount a text names in the unit shown, or nothing for a text that
    // is no number or names a unit the parameter has not.
    template <size_t count>
    std::optional<double> amountIn (const TypedUnit (&units)[count], const juce::String& text)
    {
        const auto typed = readNumber (text);
        if (! typed)
            return std::nullopt;
        for (const auto& unit : units)
            if (typed->unit == unit.name)
                return typed->number * unit.inShownUnit;
        return std::nullopt;
    }

    template <typename ToValue>
    std::optional<double> valueFrom (std::optional<double> amount, ToValue toValue)
    {
        if (! amount)
            return std::nullopt;
        return toValue (*amount);
    }

    // At or below zero hertz is the bottom of the knob.
    template <typename ValueForHz>
    std::optional<double> frequencyToValue (const juce::String& text, ValueForHz valueForHz)
    {
        return valueFrom (amountIn (hertz, text), [valueForHz] (double hz) { return hz > 0.0 ? valueForHz (hz) : 0.0; });
    }

    std::optional<double> switchToValue (const juce::String& text)
    {
        const auto word = withoutSpaces (text);
        for (const char* on : { "on", "true", "yes" })
            if (word == on)
                return 1.0;
        for (const char* off : { "off", "false", "no" })
            if (word == off)
                return 0.0;
        const auto typed = readNumber (text);
        if (! typed || ! typed->unit.empty())
            return std::nullopt;
        return typed->number;
    }

    // A choice's name, in any case and spacing, or its place as a bare number.
    std::optional<double> choiceToValue (const ParameterSpec& spec, const juce::String& text)
    {
        const auto word = withoutSpaces (text);
        for (size_t i = 0; i < spec.choices.count; ++i)
            if (word == withoutSpaces (spec.choices.names[i]))
                return spec.minimum + (double) i;
        const auto typed = readNumber (text);
        if (! typed || ! typed->unit.empty())
            return std::nullopt;
        return typed->number;
    }

    std::optional<double> glideTimeToValue (const juce::String& text)
    {
        if (withoutSpaces (text) == "off")
            return 0.0;
        return valueFrom (amountIn (milliseconds, text), [] (double ms) { return GlideTimes::valueFor (ms / 1000.0); });
    }

    std::optional<double> plainValueNamedBy (const ParameterSpec& spec, const juce::String& text)
    {
        switch (spec.text)
        {
            case ParameterSpec::Text::semitones:
                return valueFrom (amountIn (semitoneUnits, text), [] (double st) { return st / 24.0; });
            case ParameterSpec::Text::percent:
                return valueFrom (amountIn (percentUnits, text), [] (double p) { return p / 100.0; });
            case ParameterSpec::Text::cutoff:  return frequencyToValue (text, KnobFrequencies::cutoffValueFor);
            case ParameterSpec::Text::lfoRate: return frequencyToValue (text, KnobFrequencies::lfoRateValueFor);
            case ParameterSpec::Text::choice:  return choiceToValue (spec, text);
            case ParameterSpec::Text::glideTime: return glideTimeToValue (text);
            case ParameterSpec::Text::wholeSemitones: return amountIn (semitoneUnits, text);
            case ParameterSpec::Text::onOff:   break;
        }
        return switchToValue (text);
    }

    // Of the step nearest a typed value and its two neighbours, the nearest
    // that shows the value as the value itself reads, else the nearest. A
    // text may stand for values on both sides of a step: "1.00 kHz" for
    // 999.5 to 1005 Hz, where the step nearest 1000 Hz shows "998 Hz". So a
    // shown text, typed, shows itself again.
    std::optional<float> stepShowing (const ParameterSpec& spec, double plain)
    {
        const auto nearest = legalValue (spec, plain);
        if (! nearest)
            return std::nullopt;

        const auto reads = ParameterText::of (spec, (float) plain);
        const double step = (double) spec.step();
        std::optional<float> best;
        for (const auto candidate : { *nearest, *legalValue (spec, *nearest - step), *legalValue (spec, *nearest + step) })
            if (ParameterText::of (spec, candidate) == reads
                && (! best || std::abs (candidate - plain) < std::abs (*best - plain)))
                best = candidate;
        return best.value_or (*nearest);
    }
}

namespace ParameterText
{
    juce::String semitones (float value)
    {
        const float semis = value * 24.0f;
        return fixed (semis, 1) + " st";
    }

    juce::String percent (float value)
    {
        const float p = value * 100.0f;
        return general (p) + "%";
    }

    juce::String cutoff (float value)
    {
        return frequency (KnobFrequencies::cutoffHz (value));
    }

    juce::String lfoRate (float value)
    {
        return frequency (KnobFrequencies::lfoRateHz (value));
    }

    juce::String glideTime (float value)
    {
        if (GlideTimes::isNone (value))
            return "Off";
        const double seconds = GlideTimes::seconds (value);
        if (seconds >= 0.9995)
            return fixed (seconds, 2) + " s";
        const double ms = seconds * 1000.0;
        return fixed (ms, ms < 9.95 ? 1 : 0) + " ms";
    }

    juce::String wholeSemitones (float value)
    {
        return juce::String ((int) std::floor (value + 0.5f)) + " st";
    }

    juce::String choice (const ParameterSpec& spec, float value)
    {
        if (spec.choices.count == 0)
            return {};
        // Halves round up, as a value set to a step does.
        const auto place = (size_t) std::clamp ((int) std::floor (value - spec.minimum + 0.5f), 0, (int) spec.choices.count - 1);
        return spec.choices.names[place];
    }

    juce::String of (const ParameterSpec& spec, float value)
    {
        switch (spec.text)
        {
            case ParameterSpec::Text::semitones: return semitones (value);
            case ParameterSpec::Text::cutoff:    return cutoff (value);
            case ParameterSpec::Text::lfoRate:   return lfoRate (value);
            case ParameterSpec::Text::percent:   return percent (value);
            case ParameterSpec::Text::choice:    return choice (spec, value);
            case ParameterSpec::Text::glideTime: return glideTime (value);
            case ParameterSpec::Text::wholeSemitones: return wholeSemitones (value);
            case ParameterSpec::Text::onOff:     break;
        }
        return value > 0.5f ? "On" : "Off";
    }

    std::optional<float> valueOf (const ParameterSpec& spec, const juce::String& text)
    {
        const auto plain = plainValueNamedBy (spec, text);
        return plain ? stepShowing (spec, *plain) : std::nullopt;
    }
}
