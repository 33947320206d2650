/*
 * Builds the plugin's switch, choice and float parameters with their text conversions installed,
 * and decides whether a value a host sends is only the current value coming back. The three
 * private subclasses do nothing but hand attributes to JUCE's base constructors. Switches and
 * choices get lambdas that call the text functions defined here, and floats take theirs from
 * floatAttrsFor. The make* factories return them as JUCE base types, and addAdsrParameters builds
 * on makeFloatParameter. The echo checks nest: isPlainHostEcho falls back on isHostEcho, which
 * falls back on isWithinHostRounding.
 */
#include "processor/ParameterClasses.h"

#include "processor/ParameterText.h"

#include <cmath>

namespace
{
class B final : public juce::AudioParameterBool
{
public:
    B (const juce::ParameterID& id, const juce::String& displayName, bool defaultValue)
        : juce::AudioParameterBool (id, displayName, defaultValue,
                                    juce::AudioParameterBoolAttributes()
                                        .withStringFromValueFunction ([] (bool on, int maximumLength)
                                                                      { return switchValueToText (on, maximumLength); })
                                        .withValueFromStringFunction ([] (const juce::String& text)
                                                                      { return switchTextToValue (text); }))
    {
    }

    ~B() override = default;
};

class C final : public juce::AudioParameterChoice
{
public:
    // choiceList is captured by value in both lambdas, so the parameter keeps its own copy of the
    // texts after the caller's array is gone.
    C (const juce::ParameterID& id, const juce::String& displayName, const juce::StringArray& choiceList, int defaultIndex)
        : juce::AudioParameterChoice (id, displayName, choiceList, defaultIndex,
                                      juce::AudioParameterChoiceAttributes()
                                          .withStringFromValueFunction ([choiceList] (int index, int maximumLength)
                                                                        { return choiceValueToText (choiceList, index, maximumLength); })
                                          .withValueFromStringFunction ([choiceList] (const juce::String& text)
                                                                        { return choiceTextToValue (choiceList, text); }))
    {
    }

    ~C() override = default;
};

class P final : public juce::AudioParameterFloat
{
public:
    // The attributes are built from the plain ID, display name and range before the base is
    // constructed, so they cannot read anything from the parameter itself.
    P (const juce::ParameterID& id, const juce::String& displayName, juce::NormalisableRange<float> valueRange, float defaultValue)
        : juce::AudioParameterFloat (id, displayName, valueRange, defaultValue, floatAttrsFor (id.getParamID(), displayName, valueRange))
    {
    }

    ~P() override = default;
};
} // namespace

juce::String switchValueToText (bool value, int maximumLength)
{
    return truncateParameterText (value ? "on" : "off", maximumLength);
}

bool switchTextToValue (const juce::String& text)
{
    // "on" and "true" match in any letter case. Any other text is true only when
    // leadingParameterInteger reads a non-zero number from it, so "1" and "5" both give true.
    if (text.equalsIgnoreCase ("on") || text.equalsIgnoreCase ("true"))
        return true;

    return leadingParameterInteger (text) != 0;
}

// The index is clamped to the list's bounds, so with three choices 7 shows the third text and -1
// shows the first. jmax keeps the upper bound at 0 for an empty list.
juce::String choiceValueToText (const juce::StringArray& choices, int index, int maximumLength)
{
    // StringArray's operator[] answers an empty text for an empty list.
    return truncateParameterText (choices[juce::jlimit (0, juce::jmax (0, choices.size() - 1), index)], maximumLength);
}

int choiceTextToValue (const juce::StringArray& choices, const juce::String& text)
{
    // Names match case-insensitively after trimming. When a list holds duplicates, the first match
    // wins.
    const auto trimmed = text.trim();

    for (int i = 0; i < choices.size(); ++i)
        if (choices[i].equalsIgnoreCase (trimmed))
            return i;

    // If no name matches, the text is read as an index and clamped. For example, with four choices
    // "9" gives 3. Lists of zero or one entry always give 0.
    const auto lastIndex = choices.size() < 2 ? 0 : choices.size() - 1;
    return juce::jlimit (0, lastIndex, leadingParameterInteger (text));
}

std::unique_ptr<juce::AudioParameterBool> makeBoolParameter (const juce::ParameterID& id, const juce::String& name,
                                                             bool defaultValue)
{
    return std::make_unique<B> (id, name, defaultValue);
}

std::unique_ptr<juce::AudioParameterChoice> makeChoiceParameter (const juce::ParameterID& id, const juce::String& name,
                                                                 const juce::StringArray& choices, int defaultIndex)
{
    return std::make_unique<C> (id, name, choices, defaultIndex);
}

std::unique_ptr<juce::AudioParameterFloat> makeFloatParameter (const juce::ParameterID& id, const juce::String& name,
                                                               juce::NormalisableRange<float> range, float defaultValue)
{
    return std::make_unique<P> (id, name, std::move (range), defaultValue);
}

void addAdsrParameters (ParameterList& parameters, const juce::String& idPrefix, const juce::String& namePrefix,
                        float attack, float decay, float sustain, float release)
{
    // The three times share one skewed range. Sustain is a level and gets a plain 0..1 range
    // instead.
    const auto time = centreSkewRange (0.001f, 8.0f);

    parameters.push_back (makeFloatParameter ({ idPrefix + "Attack", 1 }, namePrefix + " attack", time, attack));
    parameters.push_back (makeFloatParameter ({ idPrefix + "Decay", 1 }, namePrefix + " decay", time, decay));
    parameters.push_back (makeFloatParameter ({ idPrefix + "Sustain", 1 }, namePrefix + " sustain", { 0.0f, 1.0f }, sustain));
    parameters.push_back (makeFloatParameter ({ idPrefix + "Release", 1 }, namePrefix + " release", time, release));
}

bool isWithinHostRounding (const juce::RangedAudioParameter& parameter, float normalised, float reference) noexcept
{
    // A stepped range snaps in convertFrom0to1. With semitones at -24..24, normalised values 0.5
    // and 0.505 both map to 0 (0.505 gives 0.24 before the snap), so they count as the same value.
    return std::abs (normalised - reference) <= hostRounding
           || parameter.convertFrom0to1 (normalised) == parameter.convertFrom0to1 (reference);
}

bool isHostEcho (const juce::AudioProcessorParameter& parameter, float normalised) noexcept
{
    const auto current = parameter.getValue();

    // An exact match is checked first. For a parameter that is not ranged, it is the only way to
    // pass.
    if (normalised == current)
        return true;

    const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (&parameter);
    return ranged != nullptr && isWithinHostRounding (*ranged, normalised, current);
}

bool isPlainHostEcho (const juce::RangedAudioParameter& parameter, double plain, float normalised) noexcept
{
    const auto current = (double) parameter.convertFrom0to1 (parameter.getValue());
    // The plain tolerance scales with the current value. At a current value of 0 only an exact 0
    // passes it, and the normalised checks decide every other case.
    return std::abs (plain - current) <= (double) hostRounding * std::abs (current) || isHostEcho (parameter, normalised);
}
