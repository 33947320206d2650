#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <limits>
#include <memory>
#include <vector>

// Factories for Lantern's three parameter kinds. Each installs the shared text functions: "on" /
// "off" for switches, the list's own texts for choices, unit text (ParameterText.h) for floats.
// The classes themselves stay private to their unit; callers only see JUCE's types.

using ParameterList = std::vector<std::unique_ptr<juce::RangedAudioParameter>>;

std::unique_ptr<juce::AudioParameterBool> makeBoolParameter (const juce::ParameterID& id, const juce::String& name,
                                                             bool defaultValue);

std::unique_ptr<juce::AudioParameterChoice> makeChoiceParameter (const juce::ParameterID& id, const juce::String& name,
                                                                 const juce::StringArray& choices, int defaultIndex);

std::unique_ptr<juce::AudioParameterFloat> makeFloatParameter (const juce::ParameterID& id, const juce::String& name,
                                                               juce::NormalisableRange<float> range, float defaultValue);

// Appends idPrefix + "Attack", "Decay", "Sustain", "Release": times in seconds on a centre-skewed
// 0.001..8 range, sustain a 0..1 level.
void addAdsrParameters (ParameterList& parameters, const juce::String& idPrefix, const juce::String& namePrefix,
                        float attack, float decay, float sustain, float release);

// Text functions of the switch and choice kinds.
juce::String switchValueToText (bool value, int maximumLength);
bool switchTextToValue (const juce::String& text);
juce::String choiceValueToText (const juce::StringArray& choices, int index, int maximumLength);
int choiceTextToValue (const juce::StringArray& choices, const juce::String& text);

// A host keeps a value as a float of its own and may pass it through its own scaling: what comes
// back can sit this far from what it read on the normalised range, far below anything a control
// or an automation lane moves on purpose.
constexpr float hostRounding = 8.0f * std::numeric_limits<float>::epsilon();

// Within the parameter's own rounding (hostRounding, or the same step of a stepped parameter) a
// host's value is the reference value. Any thread.
bool isWithinHostRounding (const juce::RangedAudioParameter& parameter, float normalised, float reference) noexcept;

// Whether a value a host sets is the parameter's current value come back: the host wrappers then
// leave the stored value exactly as it is, where setting it would move a skewed value by ulps.
bool isHostEcho (const juce::AudioProcessorParameter& parameter, float normalised) noexcept;

// The same for a host that sends plain values (CLAP), given the plain value and its normalised
// form. A float's rounding is relative to its size: near a skewed range's start one ulp of the
// plain value is a wide step of the normalised range, so the plain value is also held against the
// current one on its own scale.
bool isPlainHostEcho (const juce::RangedAudioParameter& parameter, double plain, float normalised) noexcept;
