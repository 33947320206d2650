#pragma once

#include "ui/Editor.h"

namespace lantern::test
{
// A screen whose whole area is the work area, in desktop units. An editor given one fits itself to
// it instead of to whatever display the tests happen to run on.
inline ui::Editor::ScreenArea screenOf (int width, int height)
{
    return [width, height] { return juce::Rectangle<int> (0, 0, width, height); };
}

// Room for every scale, so that the scale chosen is the scale shown.
inline ui::Editor::ScreenArea largeScreen()
{
    return screenOf (3840, 2160);
}
} // namespace lantern::test
