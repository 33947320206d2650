#pragma once

namespace juce
{
class Component;
}

namespace lantern::standalone
{
// Whether the display shows the window now, as of everything the program has asked of it. JUCE
// paints a window as soon as it has asked for it to be shown, but under X11 the window manager
// decides when it appears: one that has taken over the screen and is still starting (a busy
// machine, both started together) holds the program's map, moves and resizes for seconds, and the
// window waits unmapped at the size it was created with. Elsewhere a shown window is on screen.
bool isWindowOnScreen (const juce::Component& window);

// Asks the display again to show a window that the program has shown but the display has not. A
// window manager that is still starting can drop the request it holds (openbox does), leaving the
// window unmapped at the size it was created with for good; a new request is granted like the
// first. Does nothing where the program's request cannot get lost.
void askAgainToShow (const juce::Component& window);
} // namespace lantern::standalone
