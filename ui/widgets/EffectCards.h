#pragma once

#include "ui/widgets/EffectCard.h"

// The seven effect cards, in signal order: the voice rack's multiband drive, modulation effect and
// post EQ, then the master rack's delay, reverb, bit crusher and limiter.
namespace lantern::ui::widgets
{
class MultibandDriveCard : public EffectCard
{
public:
    MultibandDriveCard (juce::AudioProcessorValueTreeState& state, LanternAudioProcessor& processor);
    ~MultibandDriveCard() override;
};

class ModFxCard : public EffectCard
{
public:
    ModFxCard (juce::AudioProcessorValueTreeState& state, LanternAudioProcessor& processor);
    ~ModFxCard() override;
};

class PostEqCard : public EffectCard
{
public:
    PostEqCard (juce::AudioProcessorValueTreeState& state, LanternAudioProcessor& processor);
    ~PostEqCard() override;
};

class DelayCard : public EffectCard
{
public:
    DelayCard (juce::AudioProcessorValueTreeState& state, LanternAudioProcessor& processor);
    ~DelayCard() override;
};

class ReverbCard : public EffectCard
{
public:
    ReverbCard (juce::AudioProcessorValueTreeState& state, LanternAudioProcessor& processor);
    ~ReverbCard() override;
};

class BitCrushCard : public EffectCard
{
public:
    BitCrushCard (juce::AudioProcessorValueTreeState& state, LanternAudioProcessor& processor);
    ~BitCrushCard() override;
};

class LimiterCard : public EffectCard
{
public:
    LimiterCard (juce::AudioProcessorValueTreeState& state, LanternAudioProcessor& processor);
    ~LimiterCard() override;
};
} // namespace lantern::ui::widgets
