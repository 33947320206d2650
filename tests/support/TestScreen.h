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

// What asks JUCE's desktop for the screen instead of the editor (a pop-up menu limits itself to
// the display under it) sees one display of this area for the guard's life. The list is JUCE's
// own, rebuilt only when the display changes, which a test display never does.
class ScopedDesktopScreen
{
public:
    explicit ScopedDesktopScreen (juce::Rectangle<int> area)
        : displays (const_cast<juce::Displays&> (juce::Desktop::getInstance().getDisplays())),
          saved (displays.displays)
    {
        juce::Displays::Display screen {};
        screen.isMain = true;
        screen.totalArea = screen.userArea = area;
        // At scale 1 a display's physical pixels start where its logical area does; pointer
        // positions are converted through this.
        screen.topLeftPhysical = area.getTopLeft();
        screen.scale = 1.0;
        screen.dpi = 96.0;
        displays.displays = { screen };
    }

    ~ScopedDesktopScreen() { displays.displays = saved; }

    ScopedDesktopScreen (const ScopedDesktopScreen&) = delete;
    ScopedDesktopScreen& operator= (const ScopedDesktopScreen&) = delete;

private:
    juce::Displays& displays;
    juce::Array<juce::Displays::Display> saved;
};
} // namespace lantern::test
