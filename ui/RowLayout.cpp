#include "ui/RowLayout.h"

namespace lantern::ui
{
RowLayout& RowLayout::place (juce::Component* component, int width)
{
    if (width <= 0 || area == nullptr)
        return *this;

    // A gap that would eat the whole rest is dropped, so the item still gets what is left.
    if (hasPrevious && gap > 0 && gap < area->getWidth())
    {
        if (fromRight)
            area->removeFromRight (gap);
        else
            area->removeFromLeft (gap);
    }

    const auto w = juce::jmin (width, area->getWidth());
    const auto bounds = fromRight ? area->removeFromRight (w) : area->removeFromLeft (w);

    if (component != nullptr)
        component->setBounds (bounds);

    last = bounds;
    hasPrevious = true;
    return *this;
}
} // namespace lantern::ui
