#pragma once

#include <juce_dsp/juce_dsp.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

class LanternAudioProcessor;

namespace lantern::ui::widgets
{
// The Perform page's oscilloscope and spectrum. While a note sounds it reads the engine's scope
// ring (the oldest unread samples, at most one buffer a tick) and draws the output auto-scaled over
// its spectrum; after three silent ticks on screen it shows one still cycle of the oscillator
// setup instead, computed from the engine's waveform function. Message thread only; the ring is
// read without a lock, and nothing is allocated per tick.
class VoiceScope : public juce::Component,
                   public juce::Timer
{
public:
    static constexpr int bufferSize = 1024;
    static constexpr int silentTicksBeforePreview = 3;

    enum PreviewSource : int
    {
        osc1 = 0,
        osc2 = 1,
        mix = 2
    };

    explicit VoiceScope (LanternAudioProcessor& processor);
    ~VoiceScope() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;
    void paint (juce::Graphics& g) override;
    void timerCallback() override;

    bool isPreviewMode() const noexcept { return previewMode; }
    int getPreviewSource() const noexcept { return previewSource; }
    int getTraceOffset() const noexcept { return traceOffset; }
    float getDisplayGain() const noexcept { return displayGain; }
    int getSilentTicks() const noexcept { return silentTicks; }
    const std::array<float, bufferSize>& getSamples() const noexcept { return samples; }

    juce::Rectangle<float> selectorBounds() const;
    juce::Rectangle<float> liveBadgeBounds() const;

private:
    juce::Rectangle<float> innerArea() const;
    void updateShowing();
    void readLiveBuffer();
    void buildPreview();

    LanternAudioProcessor& processor;
    juce::dsp::FFT fft { 10 };
    std::array<float, bufferSize> window {};
    std::array<float, bufferSize> samples {};
    std::array<float, bufferSize * 2> fftData {};
    std::array<float, bufferSize / 2> spectrum {};
    int silentTicks = 0;
    bool previewMode = true;
    bool showing = false;
    int previewSource = mix;
    int traceOffset = 0;
    float displayGain = 1.0f;
    float smoothedPeak = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VoiceScope)
};
} // namespace lantern::ui::widgets
