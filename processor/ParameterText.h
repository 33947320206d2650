#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

// How parameter values become text and typed text becomes values. Hosts, generic editors and the
// widgets' inline entry all go through these, so every surface speaks the same terse, lower-case
// units (" kHz", " dB", "%", " ms").

struct ParsedParameterValue
{
    double value = 0.0; // clamped into the bounds; meaningless when ok is false
    bool ok = false;
};

// Typed text with optional unit suffix ("khz", "ms", "hz", "db", "cents", "secs", "sec", "s",
// the cent sign, "%", "k") and typographic minus, scaled and clamped into minimum..maximum.
// Text that holds no leading number is rejected.
ParsedParameterValue parseParameterText (const juce::String& text, double minimum, double maximum);

// What a host's typed text names for a parameter, as a normalised value from the parameter's own
// text function, or nothing when it names no value: text must be one of the parameter's value
// texts ignoring case (a choice, "on" / "off"), or a number inside its range (whole for switches
// and choices, with the units of the float text for floats). The parameter's own function salvages
// any text into some value, which a host must not take for an accepted entry.
std::optional<float> hostValueForText (const juce::AudioProcessorParameter& parameter, const juce::String& text);

// Value-to-text function of every float parameter; maximumLength is the host's limit (below 1
// means unlimited).
juce::String formatParameterValue (const juce::String& parameterId, const juce::String& displayName,
                                   const juce::NormalisableRange<float>& range, float value, int maximumLength);

// Unit label, host category, meta flag and text functions of a float parameter, all derived
// from its ID, display name and range.
juce::AudioParameterFloatAttributes floatAttrsFor (const juce::String& parameterId, const juce::String& displayName,
                                                   const juce::NormalisableRange<float>& range);

// A range whose middle sits at the geometric mean of start and end; ranges that touch zero get a
// fixed skew of 0.4.
juce::NormalisableRange<float> centreSkewRange (float start, float end);

// Shared by every text function: the whole text when maximumLength < 1 or long enough, else its
// first maximumLength characters.
juce::String truncateParameterText (const juce::String& text, int maximumLength);

// Leading integer as the switch and choice parsers read it: white space skipped, optional sign,
// decimal digits; no digits reads 0. Saturates instead of overflowing.
int leadingParameterInteger (const juce::String& text) noexcept;
