#pragma once

#include "wicker/widgets/ParameterDragHelper.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace lantern::ui::widgets
{
// One cycle of an oscillator's waveform, plain and shaped by its DCW depth, computed with the
// engine's own waveform function. A vertical drag edits the depth (150 px for the whole range).
class DcwVisualiser : public juce::Component,
                      public juce::Timer
{
public:
    static constexpr int numPoints = 128;

    DcwVisualiser (juce::AudioProcessorValueTreeState& parameters, int oscIndex);
    ~DcwVisualiser() override;

    // Recomputes the curves when the wave or the depth moved; the 30 Hz timer calls it.
    void refresh();

    const std::vector<float>& getReferenceCurve() const noexcept { return referenceCurve; }
    const std::vector<float>& getShapedCurve() const noexcept { return shapedCurve; }
    int getLastWave() const noexcept { return lastWave; }
    float getLastDepth() const noexcept { return lastDepth; }

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void timerCallback() override;

private:
    juce::AudioProcessorValueTreeState& parameters;
    int oscIndex;
    juce::RangedAudioParameter* depthParameter = nullptr;
    wicker::widgets::ParameterDragHelper dragHelper;
    int lastWave = -1;
    float lastDepth = -1.0f;
    std::vector<float> referenceCurve = std::vector<float> ((size_t) numPoints, 0.0f);
    std::vector<float> shapedCurve = std::vector<float> ((size_t) numPoints, 0.0f);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DcwVisualiser)
};
} // namespace lantern::ui::widgets
