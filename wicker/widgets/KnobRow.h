#pragma once

#include "wicker/widgets/Knob.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace wicker::widgets
{
// Lays up to eight knobs out in one row, each centred in an equal slot and sized by the knob size
// preset. The knobs stay owned by the card that made them.
class KnobRow : public juce::Component
{
public:
    static constexpr int maxSlots = 8;

    explicit KnobRow (Knob::Size size);
    ~KnobRow() override;

    void setKnobs (std::initializer_list<juce::Component*> components);
    void setKnobs (const juce::Array<juce::Component*>& components);

    // Spacing token: 1 -> 4 px, 2 and 6 -> 8, 3 and 7 -> 12, 4 -> 16, 5 -> 24, anything else 0.
    void setSpacing (int token);

    int getGap() const noexcept { return gap; }
    int getNumUsedSlots() const noexcept { return used; }

    void resized() override;

private:
    Knob::Size size;
    std::array<juce::Component*, maxSlots> slots {};
    int used = 0;
    int gap = 12;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KnobRow)
};
} // namespace wicker::widgets
