#pragma once

namespace lantern::standalone
{
// JUCE looks up the window manager's atoms (WM_PROTOCOLS, WM_DELETE_WINDOW, the window type and
// decoration hints) without creating them, once, as it connects to the display. On a display whose
// window manager has not created them yet (one started with the program on a busy machine, or
// after it) they come back empty and stay so: the window then says nothing of WM_DELETE_WINDOW, and
// the window manager's close (Alt+F4) kills the program's connection instead of asking it to quit,
// so nothing is saved. Called before JUCE connects to the display, this creates them on it.
void createWindowManagerAtoms();
} // namespace lantern::standalone
