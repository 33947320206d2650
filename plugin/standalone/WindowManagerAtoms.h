#pragma once

#include <string>

namespace lantern::standalone
{
// JUCE looks up the window manager's atoms (WM_PROTOCOLS, WM_DELETE_WINDOW, the window type and
// decoration hints) without creating them, once, as it connects to the display. On a display whose
// window manager has not created them yet (one started with the program on a busy machine, or
// after it) they come back empty and stay so: the window then says nothing of WM_DELETE_WINDOW, and
// the window manager's close (Alt+F4) kills the program's connection instead of asking it to quit,
// so nothing is saved. Called before JUCE connects to the display, this creates them on it.
void createWindowManagerAtoms();

// Has JUCE connect to the display DISPLAY names, as its first window would, and returns why there
// is none, as one line for the standard error naming the display, or nothing when JUCE is
// connected. JUCE goes on without a display when it cannot open one, with no screens in its list,
// and its standalone window reads the first of those: the program must stop before it makes
// anything. When DISPLAY is not set, JUCE would try ":0.0", which over SSH is someone else's screen
// or none; the program stops then too, as X11 programs do. Called after createWindowManagerAtoms.
std::string connectToDisplay();
} // namespace lantern::standalone
