#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace lantern::ui
{
// Lays items side by side out of a rectangle, consuming it from the left (or from the right), with
// a gap between neighbours:
//     auto area = getLocalBounds();
//     RowLayout row { &area, {}, 8 };
//     row.place (&label, 80).place (&knob, 44);
struct RowLayout
{
    juce::Rectangle<int>* area = nullptr;
    juce::Rectangle<int> last;
    int gap = 0;
    bool fromRight = false;
    bool hasPrevious = false;

    // Takes up to width px for the component (which may be null, to leave a slot empty); an item
    // wider than what is left gets all that is left. A width of 0 or less places nothing.
    RowLayout& place (juce::Component* component, int width);
};
} // namespace lantern::ui
