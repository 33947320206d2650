#pragma once

#include "wicker/widgets/PerformanceControl.h"

namespace wicker::widgets
{
// Bipolar pitch wheel -1..+1 that springs back to the centre on release and reports that 0 before
// the drag ends, so the owner's last value is always the resting one.
class PerformanceWheel : public PerformanceControl
{
public:
    PerformanceWheel();
    ~PerformanceWheel() override;

private:
    void paintControl (juce::Graphics& g) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PerformanceWheel)
};
} // namespace wicker::widgets
