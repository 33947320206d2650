#pragma once

#include "ui/widgets/perform/MacroNameLabel.h"
#include "wicker/widgets/BipolarBar.h"
#include "wicker/widgets/Buttons.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

class LanternAudioProcessor;

namespace lantern::ui::widgets
{
// One macro's line of the macro assignment table: its name, the destinations and signed depths of
// its targets 1 to 4, and a button that clears all eight targets. It keeps no copy of the
// parameters; its owner calls refresh, and it refreshes after its own actions.
//
// Destination choices and clearing write without host gestures; only the depth bars, which the
// user drags, bracket their writes in gestures.
class MacroRow : public juce::Component
{
public:
    MacroRow (LanternAudioProcessor& processor, int macroIndex);
    ~MacroRow() override;

    void refresh();

    // The destination menu of target 0..3; empty when the target's destination is no choice.
    // Macro-value destinations are left out, so that a macro never drives a macro.
    juce::PopupMenu destinationMenu (int target);
    void clearMacroRouting();

    int getMacroIndex() const noexcept { return macroIndex; }
    juce::Label& getNameLabel() noexcept { return nameLabel; }
    wicker::widgets::CommandButton& getTargetButton (int target) { return *targetButtons[(size_t) juce::jlimit (0, 3, target)]; }
    wicker::widgets::BipolarBar& getDepthBar (int target) { return depthBars[(size_t) juce::jlimit (0, 3, target)]; }
    wicker::widgets::IconButton& getClearButton() noexcept { return clearButton; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void showDestinationMenu (int target);
    juce::String targetId (int target, const char* suffix) const;

    LanternAudioProcessor& processor;
    const int macroIndex;
    MacroNameLabel nameLabel;
    std::array<std::unique_ptr<wicker::widgets::CommandButton>, 4> targetButtons;
    std::array<wicker::widgets::BipolarBar, 4> depthBars;
    wicker::widgets::IconButton clearButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MacroRow)
};
} // namespace lantern::ui::widgets
