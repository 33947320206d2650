#pragma once

#include "wicker/widgets/SectionFrame.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <initializer_list>

namespace lantern::ui::widgets
{
// The sub and noise cards share one frame: a title along the top, one row of knobs along the
// bottom, and a fade back to the utility tier while the card's level sits at its floor.

// The title and knobs of a muted card: dimmed, yet readable as a disabled control (3:1) in the
// light appearance, where the utility tier's 0.36 is not.
constexpr float sourceCardMutedAlpha = 0.7f;

// Sets the card's hierarchy tier and the alphas of its title and content for the muted state.
void showSourceCardMuted (wicker::widgets::SectionFrame& card, juce::Component& title,
                          std::initializer_list<juce::Component*> content, bool muted);

// Places the title in a card of the given size and returns the knob row's area (empty when the
// card is too small to hold one).
juce::Rectangle<int> layOutSourceCard (juce::Component& title, int width, int height);
} // namespace lantern::ui::widgets
