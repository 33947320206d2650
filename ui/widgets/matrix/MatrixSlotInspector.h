#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace lantern::ui::widgets
{
// A summary of one matrix slot under the Matrix page's rows: its route, depth, mode and curve.
// Like the rows it shows Target 1 only. It reads the parameters at every paint; the page repaints
// it when the slot or the matrix changes.
class MatrixSlotInspector : public juce::Component
{
public:
    MatrixSlotInspector (juce::AudioProcessorValueTreeState& state, int slot);
    ~MatrixSlotInspector() override;

    // Clamped to 1..8; repaints when the slot changed.
    void setSlot (int newSlot);
    int getSlot() const noexcept { return slot; }

    // The texts paint draws, for the slot as it is now.
    struct Summary
    {
        int state = 0;
        juce::String route, depth, mode, curve;
        juce::Colour dot;
    };
    Summary summary() const;

    void paint (juce::Graphics& g) override;

private:
    juce::AudioProcessorValueTreeState& valueTreeState;
    int slot = 1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MatrixSlotInspector)
};
} // namespace lantern::ui::widgets
