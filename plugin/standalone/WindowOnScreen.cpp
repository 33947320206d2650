#if defined (__linux__) || defined (__FreeBSD__)
 // JUCE's X11 declarations, which its module header shows only on request.
 #define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#endif

#include "plugin/standalone/WindowOnScreen.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace lantern::standalone
{
bool isWindowOnScreen (const juce::Component& window)
{
    auto* peer = window.getPeer();

    if (peer == nullptr || ! window.isShowing())
        return false;

   #if JUCE_LINUX || JUCE_BSD
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = system != nullptr ? system->getDisplay() : nullptr;

    if (display == nullptr)
        return false;

    // A round trip: the server has taken every earlier request of the program by the time it answers.
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    XWindowAttributes attributes {};
    const auto handle = (::Window) reinterpret_cast<juce::pointer_sized_uint> (peer->getNativeHandle());
    return juce::X11Symbols::getInstance()->xGetWindowAttributes (display, handle, &attributes) != 0
           && attributes.map_state == IsViewable;
   #else
    return true;
   #endif
}

void askAgainToShow (const juce::Component& window)
{
   #if JUCE_LINUX || JUCE_BSD
    auto* peer = window.getPeer();
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = system != nullptr ? system->getDisplay() : nullptr;

    if (peer == nullptr || display == nullptr || ! window.isShowing())
        return;

    // Mapping a window that is mapped already changes nothing.
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    const auto handle = (::Window) reinterpret_cast<juce::pointer_sized_uint> (peer->getNativeHandle());
    juce::X11Symbols::getInstance()->xMapWindow (display, handle);
    juce::X11Symbols::getInstance()->xFlush (display);
   #else
    juce::ignoreUnused (window);
   #endif
}
} // namespace lantern::standalone
