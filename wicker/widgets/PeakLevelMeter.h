#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace wicker::widgets
{
// Vertical peak meter. The owner feeds levels whenever it polls them; the meter animates on its own
// 60 Hz timer: instant rise, 36 dB/s fall, and a hold line that waits one second, then falls at
// 14 dB/s but never below the bar.
class PeakLevelMeter : public juce::Component,
                       private juce::Timer
{
public:
    PeakLevelMeter();
    ~PeakLevelMeter() override;

    void setLevelDb (float dB);

    float getTargetDb() const noexcept  { return targetDb; }
    float getDisplayDb() const noexcept { return displayDb; }
    float getPeakDb() const noexcept    { return peakDb; }
    int getHoldTicks() const noexcept   { return holdTicks; }

    void paint (juce::Graphics& g) override;

    // One animation step; public so owners and tests can advance the meter without a message loop.
    void timerCallback() override;

    static constexpr float minDb = -60.0f;
    static constexpr float maxDb = 6.0f;
    static constexpr float warnDb = -6.0f;
    static constexpr float hotDb = -0.5f;

private:
    float targetDb = -120.0f;
    float displayDb = -120.0f;
    float peakDb = -120.0f;
    int holdTicks = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PeakLevelMeter)
};
} // namespace wicker::widgets
