// JUCE's X11 declarations, which its module header shows only on request.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "plugin/standalone/WindowManagerAtoms.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace lantern::standalone
{
void createWindowManagerAtoms()
{
    // JUCE keeps what it looked up at its connection for the life of the program.
    jassert (juce::XWindowSystem::getInstanceWithoutCreating() == nullptr);

    // The names JUCE asks for only if they exist: those it keeps from the connection on, and those
    // it sets on each window as it creates it.
    static const char* const names[] = {
        "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE", "WM_STATE",
        "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN",
        "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_COMBO", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_ABOVE",
        "_MOTIF_WM_HINTS", "_NET_WM_ALLOWED_ACTIONS", "_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_FULLSCREEN",
        "_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_CLOSE",
    };

    // As JUCE does when it connects: Xlib's thread support comes before any other call to it.
    auto* x11 = juce::X11Symbols::getInstance();

    if (! x11->loadAllSymbols() || ! x11->xInitThreads())
        return;

    // A connection of its own, held until JUCE has connected and looked the atoms up: a server
    // whose last client leaves starts afresh, without them.
    auto* display = x11->xOpenDisplay (nullptr);

    if (display == nullptr)
        return;

    for (const auto* name : names)
        x11->xInternAtom (display, name, False);

    juce::XWindowSystem::getInstance();
    x11->xCloseDisplay (display);
}

std::string connectToDisplay()
{
    const juce::String needed ("Lantern needs a graphical display");
    const auto name = juce::SystemStats::getEnvironmentVariable ("DISPLAY", {});

    if (name.isEmpty())
        return (needed + ", but DISPLAY is not set").toStdString();

    auto* windowSystem = juce::XWindowSystem::getInstance();

    if (windowSystem->isX11Available() && windowSystem->getDisplay() != nullptr)
        return {};

    // The name as given, on one line.
    juce::String shown;

    for (const auto c : name)
        shown += juce::CharacterFunctions::isPrintable (c) ? c : (juce::juce_wchar) '?';

    return (needed + ", but none could be opened at DISPLAY=" + shown).toStdString();
}
} // namespace lantern::standalone
