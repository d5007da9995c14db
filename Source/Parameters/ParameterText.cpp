#include "ParameterText.h"

#include "KnobFrequencies.h"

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

    // A typed frequency in hertz, or a bare number as the plain value itself.
    template <typename ValueForHz>
    float frequencyTextToValue (const juce::String& text, ValueForHz valueForHz)
    {
        const auto [number, unit] = split (text);
        const double hz = unit == "khz" ? number * 1000.0 : number;

        if (unit != "hz" && unit != "khz")
            return (float) number;

        // At or below zero hertz is the bottom of the knob.
        return hz > 0.0 ? (float) valueForHz (hz) : 0.0f;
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
        // Kilohertz as soon as they read 1.0, so the step nearest 1000 Hz
        // reads "1.0 kHz", as typing "1.0 kHz" sets it.
        const double hz = KnobFrequencies::cutoffHz (value);
        if (hz < 950.0)
            return general (hz) + " Hz";
        return fixed (hz / 1000.0, 1) + " kHz";
    }

    juce::String lfoRate (float value)
    {
        // Two decimals only while they read less than 1.00, so the step
        // nearest 1 Hz reads "1.0 Hz", as typing "1.0 Hz" sets it.
        const double hz = KnobFrequencies::lfoRateHz (value);
        return fixed (hz, hz < 0.995 ? 2 : 1) + " Hz";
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
        return frequencyTextToValue (text, KnobFrequencies::cutoffValueFor);
    }

    float lfoRateToValue (const juce::String& text)
    {
        return frequencyTextToValue (text, KnobFrequencies::lfoRateValueFor);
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
