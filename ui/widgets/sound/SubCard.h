#pragma once

#include "wicker/theme/Theme.h"
#include "wicker/widgets/AsyncParamListener.h"
#include "wicker/widgets/Knob.h"
#include "wicker/widgets/KnobRow.h"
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
// The Sound page's sub oscillator card: SHAPE (sine, or one of the ten phase-distortion waves),
// LEVEL and DIRT (its send into the drive). It fades back while the level sits at its floor.
class SubCard : public wicker::widgets::SectionFrame,
                public wicker::theme::ThemeAware
{
public:
    SubCard (LanternAudioProcessor& processor, matrix::RoutingRegistry& routing);
    ~SubCard() override;

    // SHAPE positions: 1 sine, 2.. the waveform rows from saw on.
    static juce::String shapeText (double position);
    static constexpr float mutedLevelDb = -120.0f;

    bool isMuted() const noexcept { return muted; }
    wicker::widgets::SectionTitle& getTitle() const noexcept { return *title; }
    wicker::widgets::Knob& getShapeKnob() const noexcept { return *shapeKnob; }
    wicker::widgets::Knob& getLevelKnob() const noexcept { return *levelKnob; }
    wicker::widgets::Knob& getDirtKnob() const noexcept { return *dirtKnob; }
    wicker::widgets::KnobRow& getKnobRow() const noexcept { return *knobRow; }

    void resized() override;
    // Takes the alphas of its state again for the new theme.
    void themeChanged() override { refreshMutedState(); }

private:
    void syncShapeKnob();
    void shapeChanged();
    void refreshMutedState();

    juce::AudioProcessorValueTreeState& parameters;
    LanternAudioProcessor& processor;
    std::unique_ptr<wicker::widgets::SectionTitle> title;
    std::unique_ptr<wicker::widgets::Knob> shapeKnob, levelKnob, dirtKnob;
    std::unique_ptr<wicker::widgets::KnobRow> knobRow;
    std::unique_ptr<wicker::widgets::AsyncParamListener> levelListener;
    std::unique_ptr<wicker::widgets::AsyncParamListener> shapeListener;
    bool updatingShape = false;
    bool muted = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SubCard)
};
} // namespace lantern::ui::widgets
