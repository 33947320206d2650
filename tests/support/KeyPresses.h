#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace lantern::test
{
// Presses a key the way a window delivers it: to the component with the keyboard focus first,
// then up through its parents, each one's key listeners before its own keyPressed, until one
// takes it (an unused Tab moves the focus on). The focus lives in a window, so the key goes in
// through that window's peer, as the system's key event does. False when nothing took the key or
// nothing has the focus.
inline bool pressKey (const juce::KeyPress& key)
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    auto* peer = focused != nullptr ? focused->getPeer() : nullptr;
    return peer != nullptr && peer->handleKeyPress (key);
}
} // namespace lantern::test
