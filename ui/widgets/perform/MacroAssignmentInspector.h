#pragma once

#include "ui/widgets/perform/MacroRow.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

class LanternAudioProcessor;

namespace lantern::ui::widgets
{
// The "WHAT THIS CHANGES" table of the Perform page: column headers over one target row per macro.
// It keeps nothing of its own; its owner calls refresh. Message thread only.
class MacroAssignmentInspector : public juce::Component
{
public:
    explicit MacroAssignmentInspector (LanternAudioProcessor& processor);
    ~MacroAssignmentInspector() override;

    void refresh();

    MacroRow& getRow (int index) { return *rows[(size_t) juce::jlimit (0, 3, index)]; }

    // Where paint puts the column headers, in the order MACRO, NAME, TARGETS.
    std::array<juce::Rectangle<int>, 3> headerAreas() const;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    std::array<std::unique_ptr<MacroRow>, 4> rows;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MacroAssignmentInspector)
};
} // namespace lantern::ui::widgets
