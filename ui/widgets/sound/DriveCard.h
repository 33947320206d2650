#pragma once

#include "ui/widgets/sound/DriveThumbnail.h"
#include "wicker/widgets/BypassablePanel.h"
#include "wicker/widgets/Knob.h"
#include "wicker/widgets/ParameterAttachments.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class LanternAudioProcessor;

namespace lantern::ui::matrix
{
class RoutingRegistry;
}

namespace lantern::ui::widgets
{
// The Sound page's drive card: the transfer-curve thumbnail, MODE and AMOUNT, and an enable chip
// on "driveMix", which doubles as the drive stage's on/off switch. Mix and feedback knobs stay
// attached but hidden, so that feedback keeps its place in modulation routing.
class DriveCard : public wicker::widgets::BypassablePanel
{
public:
    struct Spec
    {
        juce::String title, modeLabel, amountLabel, mixLabel, modeParameterId, amountParameterId, mixParameterId;
    };

    class Model
    {
    public:
        explicit Model (LanternAudioProcessor& processor);
        Spec describe() const;

    private:
        LanternAudioProcessor& processor;
    };

    DriveCard (juce::AudioProcessorValueTreeState& state, LanternAudioProcessor& processor, matrix::RoutingRegistry& routing);
    ~DriveCard() override;

    DriveThumbnail& getThumbnail() const noexcept { return *thumbnail; }
    wicker::widgets::BypassToggleChip& getChip() const noexcept { return *enableChip; }
    wicker::widgets::Knob& getAmountKnob() const noexcept { return *amountKnob; }
    wicker::widgets::Knob& getModeKnob() const noexcept { return *modeKnob; }
    wicker::widgets::Knob& getMixKnob() const noexcept { return *mixKnob; }
    wicker::widgets::Knob& getFeedbackKnob() const noexcept { return *feedbackKnob; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    std::unique_ptr<Model> model;
    juce::AudioProcessorValueTreeState& parameters;
    std::unique_ptr<DriveThumbnail> thumbnail;
    std::unique_ptr<wicker::widgets::BypassToggleChip> enableChip;
    std::unique_ptr<wicker::widgets::Knob> amountKnob, modeKnob, mixKnob, feedbackKnob;
    std::unique_ptr<wicker::widgets::SliderAttachment> amountAttachment, modeAttachment,
        mixAttachment, feedbackAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DriveCard)
};
} // namespace lantern::ui::widgets
