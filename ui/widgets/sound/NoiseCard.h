#pragma once

#include "wicker/theme/Theme.h"
#include "wicker/widgets/AsyncParamListener.h"
#include "wicker/widgets/Knob.h"
#include "wicker/widgets/ParameterAttachments.h"
#include "wicker/widgets/SectionFrame.h"
#include "wicker/widgets/SectionHeader.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class LanternAudioProcessor;

namespace lantern::ui::matrix
{
class RoutingRegistry;
}

namespace lantern::ui::widgets
{
// The Sound page's noise card: TYPE (white, pink, brown) and LEVEL. It fades back while the level
// sits at its floor, the only "off" the noise source has.
class NoiseCard : public wicker::widgets::SectionFrame,
                  public wicker::theme::ThemeAware
{
public:
    NoiseCard (LanternAudioProcessor& processor, matrix::RoutingRegistry& routing);
    ~NoiseCard() override;

    static constexpr float mutedLevelDb = -90.0f;

    bool isMuted() const noexcept { return muted; }
    wicker::widgets::SectionTitle& getTitle() const noexcept { return *title; }
    wicker::widgets::Knob& getTypeKnob() const noexcept { return *typeKnob; }
    wicker::widgets::Knob& getLevelKnob() const noexcept { return *levelKnob; }

    void resized() override;
    // Takes the alphas of its state again for the new theme.
    void themeChanged() override { refreshMutedState(); }

private:
    void refreshMutedState();

    juce::AudioProcessorValueTreeState& parameters;
    LanternAudioProcessor& processor;
    std::unique_ptr<wicker::widgets::SectionTitle> title;
    std::unique_ptr<wicker::widgets::Knob> typeKnob, levelKnob;
    std::unique_ptr<wicker::widgets::SliderAttachment> typeAttachment;
    std::unique_ptr<wicker::widgets::AsyncParamListener> levelListener;
    bool muted = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NoiseCard)
};
} // namespace lantern::ui::widgets
