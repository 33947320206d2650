#pragma once

#include "ui/widgets/sound/AdsrEnvelopeEditor.h"
#include "wicker/widgets/AsyncParamListener.h"
#include "wicker/widgets/BypassablePanel.h"
#include "wicker/widgets/Knob.h"
#include "wicker/widgets/ParameterAttachments.h"
#include "wicker/widgets/ScrubField.h"

#include <array>
#include <vector>
#include <memory>

class LanternAudioProcessor;

namespace lantern::ui::matrix
{
class RoutingRegistry;
}

namespace lantern::ui::widgets
{
// The short label of the filter model a value stands for, rounded and clamped to the models.
juce::String filterModelLabel (double value);
// "440 Hz" below 1 kHz, "1.0 kHz" from there on (the switch looks at the unrounded value).
juce::String formatFilterFrequency (double hertz);

// The filter's magnitude response on a log-frequency plot, from a simple display model per filter
// model (the engine is not asked). The cutoff handle drags cutoff (horizontally) and resonance
// (vertically); the optional envelope overlay drags the filter envelope's points vertically.
class FilterResponseStrip : public juce::Component,
                            public juce::Timer
{
public:
    enum DragMode : int { none = 0, cutoffHandle, attackPoint, decayPoint, sustainPoint, releasePoint };

    explicit FilterResponseStrip (juce::AudioProcessorValueTreeState& parameters);
    ~FilterResponseStrip() override;

    void setShowEnvelope (bool shouldShow);
    bool isShowingEnvelope() const noexcept { return showEnvelope; }

    // Rebuilds the curves when a parameter moved; the timer and the listener call it.
    void refresh();

    juce::Rectangle<int> getPlotArea() const noexcept { return plotArea; }
    float frequencyToX (float hertz) const;
    float decibelsToY (float decibels) const;
    juce::Point<float> cutoffHandlePosition() const;
    // What the handle covers on screen: its dot and the ring stroked on the dot's edge.
    juce::Rectangle<float> cutoffHandleArea() const;
    static constexpr float handleDiameter = 12.0f;
    static constexpr float handleStroke = 2.0f;
    std::array<juce::Point<float>, 4> envelopePoints() const;
    const juce::Path& getResponsePath() const noexcept { return responsePath; }
    const juce::Path& getEnvelopePeakPath() const noexcept { return envelopePeakPath; }
    int getDragMode() const noexcept { return dragMode; }

    // The frequency labels under the plot and the boxes their texts fill, in frequency order; a
    // label that would touch a lower one is left out.
    struct FrequencyLabel
    {
        juce::String text;
        juce::Rectangle<float> box;
        juce::Justification justification { juce::Justification::centred };
    };

    std::vector<FrequencyLabel> frequencyLabels() const;

    // The response of the display model at the plot's 96 frequencies.
    void buildResponsePath (juce::Path& path, float cutoff, float resonance, double modelValue, float phaseMix,
                            float phaseDepth) const;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

private:
    enum Index : size_t { cutoff = 0, reso, envAmount, model, phaseMix, phaseNotch, attack, decay, sustain, release };

    float realValue (size_t index) const;
    juce::RangedAudioParameter* envelopeParameterFor (int mode) const;

    juce::AudioProcessorValueTreeState& parameters;
    std::unique_ptr<wicker::widgets::AsyncParamListener> listener;
    std::array<juce::RangedAudioParameter*, 10> params {};
    std::array<float, 10> lastValues { -1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f };
    juce::Path responsePath;
    juce::Path envelopePeakPath;
    bool showEnvelope = true;
    int dragMode = none;
    juce::Point<int> dragStart;
    float dragStartValue = 0.0f;
    juce::Rectangle<int> plotArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilterResponseStrip)
};

// "FILTER": enable chip, model, cutoff, resonance, envelope amount and the filter envelope, with
// the response strip above the knobs.
class VoiceFilterPanel : public wicker::widgets::BypassablePanel,
                         public juce::Timer
{
public:
    VoiceFilterPanel (juce::AudioProcessorValueTreeState& parameters, LanternAudioProcessor& processor,
                      matrix::RoutingRegistry& routing);
    ~VoiceFilterPanel() override;

    // The CUTOFF knob's bounds in the panel, for the guided tutorial.
    juce::Rectangle<int> getCutoffAnchorBounds() const;

    FilterResponseStrip& getResponseStrip() const noexcept { return *responseStrip; }
    AdsrEnvelopeEditor& getEnvelopeEditor() const noexcept { return *envelopeEditor; }
    wicker::widgets::Knob& getModelKnob() const noexcept { return *modelKnob; }
    wicker::widgets::Knob& getCutoffKnob() const noexcept { return *cutoffKnob; }
    wicker::widgets::Knob& getResoKnob() const noexcept { return *resoKnob; }
    wicker::widgets::Knob& getPhaseMixKnob() const noexcept { return *phaseMixKnob; }
    wicker::widgets::ScrubField& getPhaseDepthField() const noexcept { return *phaseDepthField; }
    wicker::widgets::Knob& getEnvAmountKnob() const noexcept { return *envAmountKnob; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

private:
    void hidePhaseControls();

    juce::AudioProcessorValueTreeState& parameters;
    std::unique_ptr<FilterResponseStrip> responseStrip;
    std::unique_ptr<AdsrEnvelopeEditor> envelopeEditor;
    std::unique_ptr<wicker::widgets::BypassToggleChip> enableChip;
    std::unique_ptr<wicker::widgets::Knob> modelKnob, cutoffKnob, resoKnob, phaseMixKnob;
    std::unique_ptr<wicker::widgets::ScrubField> phaseDepthField;
    std::unique_ptr<wicker::widgets::Knob> envAmountKnob;
    std::unique_ptr<wicker::widgets::SliderAttachment> cutoffAttachment, modelAttachment,
        resoAttachment, phaseMixAttachment, phaseDepthAttachment, envAmountAttachment;
    bool phaseControlsShown = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VoiceFilterPanel)
};
} // namespace lantern::ui::widgets
