#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace lantern::dsp
{
// How the voice finds its parameters: a raw value pointer per ID, and one range. Keeps the
// engine free of the host framework's parameter classes.
class VoiceParameterSource
{
public:
    virtual ~VoiceParameterSource() = default;
    virtual std::atomic<float>* getRawParameterValue (const juce::String& parameterId) const = 0;
    virtual juce::NormalisableRange<float> getParameterRange (const juce::String& parameterId,
                                                              juce::NormalisableRange<float> fallback) const = 0;
};

class ApvtsVoiceParameterSource final : public VoiceParameterSource
{
public:
    explicit ApvtsVoiceParameterSource (juce::AudioProcessorValueTreeState& state) : tree (state) {}

    std::atomic<float>* getRawParameterValue (const juce::String& parameterId) const override
    {
        return tree.getRawParameterValue (parameterId);
    }

    juce::NormalisableRange<float> getParameterRange (const juce::String& parameterId,
                                                      juce::NormalisableRange<float> fallback) const override
    {
        if (auto* parameter = tree.getParameter (parameterId))
            return parameter->getNormalisableRange();

        return fallback;
    }

private:
    juce::AudioProcessorValueTreeState& tree;
};
} // namespace lantern::dsp
