/*
 * Places up to maxSlots child components side by side in equal slots without owning them. setKnobs
 * swaps the whole set and lays it out again; setSpacing maps a token to a pixel gap and lays out
 * again; resized centres each component in its slot at the size preset's dimensions, shrunk to
 * fit.
 */
#include "wicker/widgets/KnobRow.h"

namespace wicker::widgets
{
KnobRow::KnobRow (Knob::Size s)
    : size (s)
{
}

KnobRow::~KnobRow() = default;

void KnobRow::setKnobs (std::initializer_list<juce::Component*> components)
{
    juce::Array<juce::Component*> list;

    for (auto* c : components)
        list.add (c);

    setKnobs (list);
}

void KnobRow::setKnobs (const juce::Array<juce::Component*>& components)
{
    // Only the previous set's children are removed, and they are not deleted, because the row does
    // not own them.
    for (int i = 0; i < used; ++i)
        if (slots[(size_t) i] != nullptr)
            removeChildComponent (slots[(size_t) i]);

    slots.fill (nullptr);
    // Entries past maxSlots are dropped, and a null entry still takes a slot, leaving a blank
    // space.
    used = juce::jmin (components.size(), maxSlots);

    for (int i = 0; i < used; ++i)
    {
        slots[(size_t) i] = components[i];

        if (components[i] != nullptr)
            addAndMakeVisible (components[i]);
    }

    resized();
}

void KnobRow::setSpacing (int token)
{
    switch (token)
    {
        case 1: gap = 4; break;
        case 2: case 6: gap = 8; break;
        case 3: case 7: gap = 12; break;
        case 4: gap = 16; break;
        case 5: gap = 24; break;
        default: gap = 0; break;
    }

    resized();
}

void KnobRow::resized()
{
    if (used == 0)
        return;

    const auto preset = Knob::componentSizeFor (size);
    const auto row = getLocalBounds();
    // For 300 px, three slots and a 12 px gap this is (300 - 24) / 3 = 92; the division truncates,
    // so the last slot takes what is left, 93 px at a width of 301.
    const auto slotWidth = (row.getWidth() - gap * (used - 1)) / used;
    auto x = row.getX();
    auto remaining = row.getWidth();

    for (int i = 0; i < used; ++i)
    {
        const auto w = i == used - 1 ? remaining : juce::jmin (slotWidth, remaining);

        if (auto* c = slots[(size_t) i])
        {
            const auto cw = juce::jmin (preset.x, w);
            const auto ch = juce::jmin (preset.y, row.getHeight());
            c->setBounds (x + (w - cw) / 2, row.getY() + (row.getHeight() - ch) / 2, cw, ch);
        }

        x += w;
        remaining -= w;
        // Clamping the gap to what remains keeps x from passing the row's right edge.
        const auto g = juce::jmin (remaining, gap);
        x += g;
        remaining -= g;
    }
}
} // namespace wicker::widgets
