#pragma once

#include "ui/widgets/shared/SourceChip.h"
#include "wicker/widgets/AsyncParamListener.h"
#include "wicker/widgets/BipolarBar.h"
#include "wicker/widgets/Buttons.h"
#include "wicker/widgets/ChoiceDropdown.h"
#include "wicker/widgets/SegmentedControl.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace lantern::ui::widgets
{
// One slot of the modulation matrix on the Matrix page: source, Target 1's destination and depth,
// mode, curve and a button that clears the whole slot. Targets 2 to 8 are not shown, but count for
// the slot's state and are cleared with it. The row holds no copy of the slot: it follows the
// slot's parameters through a listener. Message thread only.
class RoutingRow : public juce::Component,
                   public wicker::theme::ThemeAware
{
public:
    enum SlotState : int
    {
        empty = 0,
        partial = 1,
        active = 2
    };

    RoutingRow (juce::AudioProcessorValueTreeState& state, int slot);
    ~RoutingRow() override;

    // With the slot's Target 1 destination, when the mouse moves over or presses the row.
    std::function<void (int)> onHighlightDestination;
    // The row asks to become the selected slot.
    std::function<void()> onSelect;

    // Empty: nothing routed. Partial: something set, but no target with both a destination and a
    // depth, or no source. Active: a source and at least one complete target.
    static int slotState (juce::AudioProcessorValueTreeState& state, int slot);
    // Anything away from its default: a source, mode or curve, or any target's destination or depth.
    static bool slotHasContent (juce::AudioProcessorValueTreeState& state, int slot);

    void setSelected (bool shouldBeSelected);
    bool isSelected() const noexcept { return selected; }

    int getSlot() const noexcept { return slot; }
    int getState() const noexcept { return state; }
    bool hasContent() const noexcept { return contentPresent; }
    bool isHovered() const noexcept { return hovered; }
    juce::Colour getAccentColour() const noexcept { return accentColour; }

    SourceChip& getSourceChip() noexcept { return *sourceChip; }
    wicker::widgets::ChoiceDropdown& getDestinationDropdown() noexcept { return *destinationDropdown; }
    wicker::widgets::BipolarBar& getDepthBar() noexcept { return depthBar; }
    wicker::widgets::SegmentedControl* getModeControl() noexcept { return modeControl.get(); }
    wicker::widgets::SegmentedControl* getCurveControl() noexcept { return curveControl.get(); }
    wicker::widgets::IconButton& getClearButton() noexcept { return clearButton; }

    // The source menu the chip opens, ticked at the current source.
    juce::PopupMenu sourceMenu();
    void clearSlot();

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    class HoverRelay;
    class FocusRelay;

    juce::String parameterId (const juce::String& stem, const juce::String& suffix = {}) const;
    int choiceIndex (const juce::String& id) const;
    void refreshFromParameters();
    void themeChanged() override;

    // An empty row lies under a veil of the ground colour; its texts dim only as far as they stay
    // readable (3:1) over it.
    static constexpr float emptyVeilAlpha = 0.28f;
    void updateDepthBar();
    void showSourceMenu();
    void reportDestination();
    void setHovered (bool shouldBeHovered);
    float clearButtonRestingAlpha() const;

    juce::AudioProcessorValueTreeState& valueTreeState;
    const int slot;
    const juce::String slotText;

    std::unique_ptr<SourceChip> sourceChip;
    std::unique_ptr<wicker::widgets::ChoiceDropdown> destinationDropdown;
    wicker::widgets::BipolarBar depthBar;
    std::unique_ptr<wicker::widgets::SegmentedControl> modeControl;
    std::unique_ptr<wicker::widgets::SegmentedControl> curveControl;
    wicker::widgets::IconButton clearButton;
    std::unique_ptr<HoverRelay> hoverRelay;
    std::unique_ptr<FocusRelay> focusRelay;
    std::unique_ptr<wicker::widgets::AsyncParamListener> parameterListener;

    juce::Colour accentColour;
    int state = empty;
    bool isActive = false;
    bool contentPresent = false;
    bool hovered = false;
    bool selected = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RoutingRow)
};
} // namespace lantern::ui::widgets
