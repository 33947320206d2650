#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace lantern::ui::matrix
{
// The editor's list of routable controls and the small shared state of modulation routing: the
// Matrix page's selected slot and routing mode's source. Each editor owns one and hands it down to
// the pages, cards and chips it builds, so two instances with open editors never see each other's
// controls. It never owns a control: entries hold weak references and are pruned in front of the
// traversals that need destinations, so controls need no unregistration. Message thread only.
class RoutingRegistry
{
public:
    struct Entry
    {
        juce::WeakReference<juce::Component> component;
        int destination = 0;
        // The card the control sits on, as its title reads ("OSC 1"); empty when it has none.
        juce::String section {};

        bool isLive() const { return component.get() != nullptr && destination >= 1; }
    };

    RoutingRegistry() = default;

    // Drop entries whose control is gone or whose destination is below 1, keeping the order.
    void pruneKnobs();
    void pruneScrubFields();

    // The Matrix page selects the slot routing the destination first, then the editor shows it.
    void revealDestination (int destination);
    void setSelectedSlot (int slot);
    int getSelectedSlot() const noexcept { return selectedSlot; }
    void setSlotListener (std::function<void (int)> listener);
    void setRevealListener (std::function<bool (int)> listener);

    // Members go in reverse declaration order: the callbacks first, the lists last.
    std::vector<Entry> knobs;
    std::vector<Entry> scrubFields;
    std::function<void (int)> onRevealDestination;
    std::function<void (int)> onDestinationHighlighted;
    std::function<void (int)> slotListener;
    std::function<bool (int)> revealListener;
    int selectedSlot = 1;
    int activeSource = 0;

private:
    JUCE_DECLARE_NON_COPYABLE (RoutingRegistry)
};
} // namespace lantern::ui::matrix
