#pragma once

#include "wicker/widgets/ParameterDragHelper.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace lantern::ui::widgets
{
// Two cycles of the voice LFO, drawn from its parameters alone and animated at 30 Hz while the
// strip is on screen. A drag edits rate (rightwards) and depth (upwards) together.
class LfoPreviewStrip : public juce::Component,
                        public juce::Timer
{
public:
    explicit LfoPreviewStrip (juce::AudioProcessorValueTreeState& state);
    ~LfoPreviewStrip() override;

    // The drawn value -1..1 at cycle position v (v >= 0): the voice's own shape function at v's
    // place in its cycle, the shape number clamped as the voice clamps it.
    static float shapeValue (int shape, double v);
    // The level the sample-and-hold picture holds through the cycle v falls in.
    static float heldLevel (double v);

    // The tempo-sync division row (0..9 of lfoSyncDivisions) of a normalised rate; the engine picks
    // the same row.
    static int syncRowFor (double normalisedRate);

    // The rate the animation runs at now, in cycles per second.
    double currentRateHz() const;
    float getPhase() const noexcept { return phase; }

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;
    void paint (juce::Graphics& g) override;
    void timerCallback() override;

private:
    // A parent's visibility change reaches no child's visibilityChanged, so page switches are
    // watched on every ancestor.
    class ShowingWatcher;

    void updateTimer();
    float realValue (const juce::RangedAudioParameter* p, float fallback) const;

    juce::AudioProcessorValueTreeState& parameters;
    juce::RangedAudioParameter* rateParameter = nullptr;
    juce::RangedAudioParameter* depthParameter = nullptr;
    juce::RangedAudioParameter* shapeParameter = nullptr;
    juce::RangedAudioParameter* syncParameter = nullptr;
    juce::RangedAudioParameter* bpmParameter = nullptr;
    float phase = 0.0f;
    wicker::widgets::ParameterDragHelper rateDrag;
    wicker::widgets::ParameterDragHelper depthDrag;
    std::unique_ptr<ShowingWatcher> showingWatcher;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LfoPreviewStrip)
};
} // namespace lantern::ui::widgets
