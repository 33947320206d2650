#pragma once

#include "ui/widgets/sound/AdsrEnvelopeEditor.h"
#include "ui/widgets/sound/DcwPreview.h"
#include "ui/widgets/shared/SourceChip.h"
#include "ui/widgets/sound/WaveCells.h"
#include "wicker/widgets/AsyncParamListener.h"
#include "wicker/widgets/Buttons.h"
#include "wicker/widgets/ChoiceDropdown.h"
#include "wicker/widgets/Knob.h"
#include "wicker/widgets/ParameterAttachments.h"
#include "wicker/widgets/SectionFrame.h"
#include "wicker/widgets/SectionHeader.h"

#include <array>
#include <memory>

class LanternAudioProcessor;

namespace lantern::ui::matrix
{
class RoutingRegistry;
}

namespace lantern::ui::widgets
{
// Prefix ("osc1", "osc2") plus suffix is an oscillator parameter ID; the copy button walks them in
// this order.
inline constexpr std::array<const char*, 10> oscParameterSuffixes {
    "Wave", "DcwDepth", "DcwAttack", "DcwDecay", "DcwSustain", "DcwRelease", "Level", "PulseWidth", "Semitone", "Fine"
};

// "+7 st", "0 st", "-12 st": the value to the nearest semitone, halves to even.
juce::String formatSemitones (double value);
// "−∞ dB" at the level's floor of -90 dB, else "−6.0 dB" with the typographic minus.
juce::String formatOscLevel (double decibels);

// The card of one phase-distortion oscillator: wave cells, the DCW preview, pitch, pulse width,
// shape and level knobs, the DCW envelope, a button that copies the other oscillator, and a badge
// naming the strongest route on its level or shape. Card 2 also holds the oscillator relation;
// while that is "follow" the card dims and locks itself under "CONTROLLED BY OSC 1".
class OscCard : public wicker::widgets::SectionFrame,
                public wicker::theme::ThemeAware,
                public juce::Timer
{
public:
    OscCard (LanternAudioProcessor& processor, matrix::RoutingRegistry& routing, int oscIndex);
    ~OscCard() override;

    int getOscIndex() const noexcept { return oscIndex; }
    bool isControlledByOsc1() const noexcept { return controlledByOsc1; }

    WaveCell* getWaveCell (int index) const;
    wicker::widgets::Knob& getSemiKnob() const noexcept { return *semiKnob; }
    wicker::widgets::Knob& getFineKnob() const noexcept { return *fineKnob; }
    wicker::widgets::Knob& getPulseWidthKnob() const noexcept { return *pulseWidthKnob; }
    wicker::widgets::Knob& getShapeKnob() const noexcept { return *shapeKnob; }
    wicker::widgets::Knob& getLevelKnob() const noexcept { return *levelKnob; }
    AdsrEnvelopeEditor& getDcwEnvelope() const noexcept { return *dcwEnvelope; }
    DcwVisualiser& getDcwVisualiser() const noexcept { return *dcwVisualiser; }
    wicker::widgets::SectionTitle& getTitle() const noexcept { return *title; }
    wicker::widgets::HeaderChoice* getRelationChoice() const noexcept { return relationChoice.get(); }
    SourceChip& getSourceBadge() const noexcept { return *sourceBadge; }
    wicker::widgets::IconButton& getCopyButton() const noexcept { return *copyButton; }

    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;
    // Dims the locked controls again for the new theme.
    void themeChanged() override;
    // Polls the matrix for the badge (15 Hz).
    void timerCallback() override;

private:
    struct RouteSummary
    {
        juce::String sourceName;
        float depth = 0.0f;
    };

    void selectWave (int index);
    void copyFromOtherOscillator();
    void setControlledByOsc1 (bool follow);
    void dimLockedControls();
    // The veil over the locked controls while following, as thin as the theme needs it.
    float lockVeilAlpha = 0.0f;
    void syncWaveCells();
    void syncRelation();
    RouteSummary routeSummaryFor (int destination) const;
    std::unique_ptr<wicker::widgets::Knob> makeOscKnob (const juce::String& caption, bool standardSize, bool bipolar,
                                                        std::function<juce::String (double)> formatter);
    void layoutHeader (juce::Rectangle<int> area);
    int titleWidthNeeded() const;

public:
    // Where follow mode's "CONTROLLED BY OSC 1" notice is drawn.
    juce::Rectangle<float> followNoticeBounds() const;

private:

    // The lowest edge of the header's controls; the follow overlay starts below it.
    int headerBottom = 30;
    void layoutWaveCells (juce::Rectangle<int> area, int rows, int rowGap);
    void layoutKnobs (juce::Rectangle<int> area);

    LanternAudioProcessor& processor;
    juce::AudioProcessorValueTreeState& parameters;
    int oscIndex;
    juce::String prefix;
    std::unique_ptr<DcwVisualiser> dcwVisualiser;
    std::unique_ptr<wicker::widgets::SectionTitle> title;
    std::unique_ptr<wicker::widgets::HeaderChoice> relationChoice;
    std::unique_ptr<SourceChip> sourceBadge;
    std::unique_ptr<wicker::widgets::IconButton> copyButton;
    juce::String badgeSourceId, badgeLabel;
    std::array<std::unique_ptr<WaveCell>, 10> waveCells;
    int radioGroupId = 0;
    std::unique_ptr<wicker::widgets::AsyncParamListener> waveListener, relationListener;
    bool controlledByOsc1 = false;
    std::unique_ptr<wicker::widgets::Knob> shapeKnob, levelKnob, semiKnob, fineKnob, pulseWidthKnob;
    std::unique_ptr<AdsrEnvelopeEditor> dcwEnvelope;
    std::unique_ptr<wicker::widgets::SliderAttachment> semiAttachment, fineAttachment,
        pulseWidthAttachment, shapeAttachment, levelAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OscCard)
};
} // namespace lantern::ui::widgets
