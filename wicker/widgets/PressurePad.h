#pragma once

#include "wicker/widgets/PerformanceControl.h"

namespace wicker::widgets
{
// Square pad 0..1 taken from the vertical position (channel pressure); it springs back to 0 on
// release and reports that 0 before the drag ends.
class PressurePad : public PerformanceControl
{
public:
    PressurePad();
    ~PressurePad() override;

private:
    void paintControl (juce::Graphics& g) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PressurePad)
};
} // namespace wicker::widgets
