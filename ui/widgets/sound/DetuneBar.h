#pragma once

#include "wicker/widgets/AsyncParamListener.h"
#include "wicker/widgets/ChoiceDropdown.h"
#include "wicker/widgets/Knob.h"
#include "wicker/widgets/ParameterAttachments.h"
#include "wicker/widgets/SectionFrame.h"
#include "wicker/widgets/SectionHeader.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <memory>

class LanternAudioProcessor;

namespace lantern::ui::matrix
{
class RoutingRegistry;
}

namespace lantern::ui::widgets
{
// The "Osc Link" card between the two oscillator cards: what concerns both oscillators at once
// (detune in cents or Hz, drift, oscillator 2's phase, stereo width, wave morph, mix or ring), and
// the edit link: while "oscRelation" is "edit", a change of one oscillator's wave, level, pulse
// width, pitch, DCW depth or DCW envelope is copied to the other.
class DetuneBar : public wicker::widgets::SectionFrame
{
public:
    DetuneBar (LanternAudioProcessor& processor, matrix::RoutingRegistry& routing);
    ~DetuneBar() override;

    // The parameter the DETUNE knob edits now: "osc2Detune" or "osc2DetuneHz".
    const juce::String& getCurrentDetuneId() const noexcept { return currentDetuneId; }

    wicker::widgets::SectionTitle& getTitle() const noexcept { return *title; }
    wicker::widgets::HeaderChoice& getDetuneUnitChoice() const noexcept { return *detuneUnitChoice; }
    wicker::widgets::Knob& getDetuneKnob() const noexcept { return *detuneKnob; }
    wicker::widgets::Knob& getDriftKnob() const noexcept { return *driftKnob; }
    wicker::widgets::Knob& getPhaseKnob() const noexcept { return *phaseKnob; }
    wicker::widgets::Knob& getStereoKnob() const noexcept { return *stereoKnob; }
    wicker::widgets::Knob& getMorphKnob() const noexcept { return *morphKnob; }
    wicker::widgets::Knob& getModeKnob() const noexcept { return *modeKnob; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void syncDetuneBinding (bool convert);
    void addOscSyncListeners();
    void mirrorLinkedParameter (const juce::String& parameterId);
    bool isEditLinked() const;
    bool isFollowing() const;
    void layoutKnobColumn (juce::Rectangle<int> column, int knobHeight);

    juce::AudioProcessorValueTreeState& parameters;
    LanternAudioProcessor& processor;
    matrix::RoutingRegistry& routing;
    std::unique_ptr<wicker::widgets::SectionTitle> title;
    std::unique_ptr<wicker::widgets::HeaderChoice> detuneUnitChoice;
    std::unique_ptr<wicker::widgets::Knob> detuneKnob, driftKnob, phaseKnob, stereoKnob, morphKnob, modeKnob;
    std::unique_ptr<wicker::widgets::SliderAttachment> detuneAttachment;
    std::unique_ptr<wicker::widgets::SliderAttachment> modeAttachment;
    std::unique_ptr<wicker::widgets::AsyncParamListener> detuneModeListener, relationListener, linkListener;
    juce::StringArray linkedIds;
    // The normalised value the link last wrote to each parameter, until its echo comes back.
    std::map<juce::String, float> mirroredValues;
    juce::String currentDetuneId;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DetuneBar)
};
} // namespace lantern::ui::widgets
