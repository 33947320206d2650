/*
 * Declares one thin EffectCard subclass per card. Each takes the parameter state, processor and
 * routing registry, and builds its controls from its own definition in EffectCards.cpp.
 */
#pragma once

#include "ui/widgets/effects/EffectCard.h"

// The seven effect cards, in signal order: the voice rack's multiband drive, modulation effect and
// post EQ, then the master rack's delay, reverb, bit crusher and limiter.
namespace lantern::ui::widgets
{
// Like every card here, it adds no members, so all seven can be held and laid out as EffectCard.
class MultibandDriveCard : public EffectCard
{
public:
    MultibandDriveCard (juce::AudioProcessorValueTreeState& state, LanternAudioProcessor& processor, matrix::RoutingRegistry& routing);
    // Declared here and defaulted in EffectCards.cpp, as every card's destructor is.
    ~MultibandDriveCard() override;
};

class ModFxCard : public EffectCard
{
public:
    ModFxCard (juce::AudioProcessorValueTreeState& state, LanternAudioProcessor& processor, matrix::RoutingRegistry& routing);
    ~ModFxCard() override;
};

class PostEqCard : public EffectCard
{
public:
    PostEqCard (juce::AudioProcessorValueTreeState& state, LanternAudioProcessor& processor, matrix::RoutingRegistry& routing);
    ~PostEqCard() override;
};

class DelayCard : public EffectCard
{
public:
    // Master-rack cards take the same routing registry, though none of their knobs is routable.
    DelayCard (juce::AudioProcessorValueTreeState& state, LanternAudioProcessor& processor, matrix::RoutingRegistry& routing);
    ~DelayCard() override;
};

class ReverbCard : public EffectCard
{
public:
    ReverbCard (juce::AudioProcessorValueTreeState& state, LanternAudioProcessor& processor, matrix::RoutingRegistry& routing);
    ~ReverbCard() override;
};

class BitCrushCard : public EffectCard
{
public:
    BitCrushCard (juce::AudioProcessorValueTreeState& state, LanternAudioProcessor& processor, matrix::RoutingRegistry& routing);
    ~BitCrushCard() override;
};

class LimiterCard : public EffectCard
{
public:
    LimiterCard (juce::AudioProcessorValueTreeState& state, LanternAudioProcessor& processor, matrix::RoutingRegistry& routing);
    ~LimiterCard() override;
};
} // namespace lantern::ui::widgets
