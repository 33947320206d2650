#pragma once

#include "ui/widgets/sound/LfoPreviewStrip.h"
#include "wicker/widgets/AsyncParamListener.h"
#include "wicker/widgets/ChoiceDropdown.h"
#include "wicker/widgets/Knob.h"
#include "wicker/widgets/KnobRow.h"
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
// The Sound page's LFO card: mode (free or tempo-synced), rate, depth and shape of the voice LFO,
// over an animated preview that can be dragged to set rate and depth.
class LfoCard : public wicker::widgets::SectionFrame
{
public:
    LfoCard (juce::AudioProcessorValueTreeState& state, LanternAudioProcessor& processor, matrix::RoutingRegistry& routing);
    ~LfoCard() override;

    // The RATE read-out for a rate in Hz: the division label in sync mode, else Hz.
    juce::String rateText (double hz) const;

    wicker::widgets::SectionTitle& getTitle() const noexcept { return *title; }
    LfoPreviewStrip& getPreview() const noexcept { return *preview; }
    wicker::widgets::ChoiceDropdown& getModeDropdown() const noexcept { return *modeDropdown; }
    wicker::widgets::Knob& getRateKnob() const noexcept { return *rateKnob; }
    wicker::widgets::Knob& getDepthKnob() const noexcept { return *depthKnob; }
    wicker::widgets::Knob& getShapeKnob() const noexcept { return *shapeKnob; }
    wicker::widgets::KnobRow& getKnobRow() const noexcept { return *knobRow; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    juce::AudioProcessorValueTreeState& parameters;
    std::unique_ptr<wicker::widgets::SectionTitle> title;
    std::unique_ptr<LfoPreviewStrip> preview;
    std::unique_ptr<wicker::widgets::ChoiceDropdown> modeDropdown;
    std::unique_ptr<wicker::widgets::Knob> rateKnob, depthKnob, shapeKnob;
    std::unique_ptr<wicker::widgets::KnobRow> knobRow;
    std::unique_ptr<wicker::widgets::SliderAttachment> rateAttachment, depthAttachment, shapeAttachment;
    // The RATE read-out changes meaning with the mode, which the knob itself does not hear of.
    std::unique_ptr<wicker::widgets::AsyncParamListener> syncListener;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LfoCard)
};
} // namespace lantern::ui::widgets
