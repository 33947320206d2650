#pragma once

#include "wicker/MessagePump.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace lantern::test
{
// Counts the popup menus opened while it is the default look-and-feel. JUCE closes a menu again within
// milliseconds once its process loses the keyboard focus, and the test processes share one display, so
// tests wait for a menu to open rather than look for one that is still open.
class MenuWatch : private juce::LookAndFeel_V4
{
public:
    MenuWatch() : previous (juce::LookAndFeel::getDefaultLookAndFeel())
    {
        juce::LookAndFeel::setDefaultLookAndFeel (this);
    }

    ~MenuWatch() override
    {
        // Menu windows keep a reference to the look-and-feel that built them.
        juce::PopupMenu::dismissAllActiveMenus();
        pumpMessages (5);
        juce::LookAndFeel::setDefaultLookAndFeel (&previous);
    }

    int opened() const { return count; }

    // Pumps messages until a menu has opened since the watch began; returns whether one did.
    bool waitForMenu (int timeoutMs = 2000)
    {
        return pumpUntil ([this] { return count > 0; }, timeoutMs);
    }

private:
    void preparePopupMenuWindow (juce::Component& window) override
    {
        ++count;
        juce::LookAndFeel_V4::preparePopupMenuWindow (window);
    }

    juce::LookAndFeel& previous;
    int count = 0;
};
} // namespace lantern::test
