#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace lantern::ui::widgets
{
// The glyph of a waveform in a 28 x 9 box (y from 0.5 to 8.5); values outside 1..9 give the saw.
// Built once per program on the first call.
const juce::Path& waveGlyph (int waveform);

// One of the oscillator card's wave buttons: a toggle that draws its waveform's glyph. The card
// sets its radio group, click handler and bounds.
class WaveCell : public juce::Button
{
public:
    explicit WaveCell (int waveform);
    ~WaveCell() override;

    int getWaveform() const noexcept { return waveform; }

    void paintButton (juce::Graphics& g, bool shouldDrawHighlighted, bool shouldDrawDown) override;

private:
    int waveform;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveCell)
};
} // namespace lantern::ui::widgets
