#pragma once

#include "wicker/MessagePump.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <functional>
#include <vector>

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

// Calls back from inside the call that shows the first popup menu on a surface, before any other
// message can run. No window of a test's process has the focus, so JUCE closes a menu on the first
// tick of the menu's own timer; a pass of the message queue runs every message posted until the
// queue is empty, and on a busy machine that tick runs inside the pass that showed the menu, so a
// test that pumps and then looks finds the menu gone. What a test needs of the open menu (painting
// it, reading its rows) it does in the callback.
class WhenMenuShows : private juce::ComponentListener
{
public:
    WhenMenuShows (juce::Component& surfaceToWatch, std::function<void (juce::Component& menu)> onShown)
        : surface (surfaceToWatch), callback (std::move (onShown))
    {
        surface.addComponentListener (this);
    }

    ~WhenMenuShows() override
    {
        surface.removeComponentListener (this);

        for (auto& window : windows)
            if (window != nullptr)
                window->removeComponentListener (this);
    }

    WhenMenuShows (const WhenMenuShows&) = delete;
    WhenMenuShows& operator= (const WhenMenuShows&) = delete;

    // Pumps messages until a menu has shown and the callback has run; returns whether it did.
    bool waitForMenu (int timeoutMs = 2000) const
    {
        return pumpUntil ([this] { return hasShown; }, timeoutMs);
    }

private:
    // A menu window joins its parent hidden and is shown once its items are laid out.
    void componentChildrenChanged (juce::Component& parent) override
    {
        if (&parent != &surface)
            return;

        for (auto* child : surface.getChildren())
        {
            const auto known = std::any_of (windows.begin(), windows.end(), [child] (const auto& w) { return w == child; });

            if (child->getName() == "menu" && ! known)
            {
                windows.emplace_back (child);
                child->addComponentListener (this);
            }
        }
    }

    void componentVisibilityChanged (juce::Component& component) override
    {
        if (&component == &surface || hasShown || ! component.isVisible())
            return;

        hasShown = true;
        callback (component);
    }

    juce::Component& surface;
    std::function<void (juce::Component&)> callback;
    std::vector<juce::Component::SafePointer<juce::Component>> windows;
    bool hasShown = false;
};
} // namespace lantern::test
