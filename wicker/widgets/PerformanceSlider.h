#pragma once

#include "wicker/widgets/PerformanceControl.h"

namespace wicker::widgets
{
// Vertical fader 0..1 for playing (mod wheel, velocity). It binds to nothing: the owner receives
// the drag triple and forwards values where it likes; setValue without notification draws only.
class PerformanceSlider : public PerformanceControl
{
public:
    PerformanceSlider();
    ~PerformanceSlider() override;

private:
    void paintControl (juce::Graphics& g) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PerformanceSlider)
};
} // namespace wicker::widgets
