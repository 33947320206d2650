#pragma once

// Input and colours for the tests of the performance slider, wheel and pad, which are played by
// presses at a height on their centre line.

#include "wicker/theme/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace lantern::test
{
// A press, drag or release at whole-pixel height y on c's vertical centre line.
inline juce::MouseEvent mouseAt (juce::Component& c, int y, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    const juce::Point<float> p (c.getWidth() * 0.5f, (float) y);
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), p, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
             &c, &c, now, p, now, 1, false };
}

inline juce::Colour role (wicker::theme::ColourRole r)
{
    return wicker::theme::current().colour (r);
}
} // namespace lantern::test
