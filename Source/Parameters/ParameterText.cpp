#include "ParameterText.h"

#include <cmath>
#include <iomanip>
#include <locale>
#include <sstream>

namespace
{
    // The texts are read back by the text-to-value functions and by hosts, so
    // they always use a decimal point, whatever locale the host has installed.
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

    // Display mappings for the two frequency knobs (what the knob shows, f = base x span^v).
    constexpr float cutoffBaseHz = 20.0f, cutoffSpan = 900.0f;
    constexpr float lfoBaseHz = 0.1f, lfoSpan = 8000.0f;

    // A typed text split into its leading number and its unit (lower case, spacing ignored).
    struct TextWithUnit
    {
        double number;
        juce::String unit;
    };

    TextWithUnit split (const juce::String& text)
    {
        auto trimmed = text.trim();
        auto unitStart = trimmed.length();
        while (unitStart > 0 && (juce::CharacterFunctions::isLetter (trimmed[unitStart - 1])
                                 || trimmed[unitStart - 1] == '%'))
            --unitStart;
        return { trimmed.substring (0, unitStart).trim().getDoubleValue(),
                 trimmed.substring (unitStart).trim().toLowerCase() };
    }

    float frequencyToValue (double hz, float baseHz, float span)
    {
        if (! (hz > 0.0))
            return 0.0f;
        return (float) (std::log (hz / baseHz) / std::log ((double) span));
    }

    float frequencyTextToValue (const juce::String& text, float baseHz, float span)
    {
        const auto [number, unit] = split (text);
        if (unit == "hz")
            return frequencyToValue (number, baseHz, span);
        if (unit == "khz")
            return frequencyToValue (number * 1000.0, baseHz, span);
        return (float) number;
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
        const float hz = std::pow (cutoffSpan, value) * cutoffBaseHz;
        if (hz < 1000.0f)
            return general (hz) + " Hz";
        return fixed (hz / 1000.0f, 1) + " kHz";
    }

    juce::String lfoRate (float value)
    {
        const float hz = std::pow (lfoSpan, value) * lfoBaseHz;
        return fixed (hz, hz < 1.0f ? 2 : 1) + " Hz";
    }

    float semitonesToValue (const juce::String& text)
    {
        const auto [number, unit] = split (text);
        return (float) (unit == "st" ? number / 24.0 : number);
    }

    float percentToValue (const juce::String& text)
    {
        const auto [number, unit] = split (text);
        return (float) (unit == "%" ? number / 100.0 : number);
    }

    float cutoffToValue (const juce::String& text)
    {
        return frequencyTextToValue (text, cutoffBaseHz, cutoffSpan);
    }

    float lfoRateToValue (const juce::String& text)
    {
        return frequencyTextToValue (text, lfoBaseHz, lfoSpan);
    }

    juce::String of (const ParameterSpec& spec, float value)
    {
        switch (spec.text)
        {
            case ParameterSpec::Text::semitones: return semitones (value);
            case ParameterSpec::Text::cutoff:    return cutoff (value);
            case ParameterSpec::Text::lfoRate:   return lfoRate (value);
            case ParameterSpec::Text::percent:   return percent (value);
            case ParameterSpec::Text::onOff:     break;
        }
        return value > 0.5f ? "On" : "Off";
    }

    float valueOf (const ParameterSpec& spec, const juce::String& text)
    {
        switch (spec.text)
        {
            case ParameterSpec::Text::semitones: return semitonesToValue (text);
            case ParameterSpec::Text::cutoff:    return cutoffToValue (text);
            case ParameterSpec::Text::lfoRate:   return lfoRateToValue (text);
            case ParameterSpec::Text::percent:   return percentToValue (text);
            case ParameterSpec::Text::onOff:     break;
        }
        const auto word = text.trim().toLowerCase();
        return word == "on" || word == "yes" || word == "true" || word.getFloatValue() > 0.5f ? 1.0f : 0.0f;
    }
}
