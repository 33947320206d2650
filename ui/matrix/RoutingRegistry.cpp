/*
 * Implements pruning of the registry's control lists and the slot and reveal notifications, which
 * call the stored callbacks synchronously on the caller's thread.
 */
#include "ui/matrix/RoutingRegistry.h"

#include <algorithm>

namespace lantern::ui::matrix
{
namespace
{
void prune (std::vector<RoutingRegistry::Entry>& entries)
{
    // Erase-remove keeps the surviving entries in their registration order.
    entries.erase (std::remove_if (entries.begin(), entries.end(),
                                   [] (const RoutingRegistry::Entry& e) { return ! e.isLive(); }),
                   entries.end());
}
} // namespace

void RoutingRegistry::pruneKnobs()
{
    prune (knobs);
}

void RoutingRegistry::pruneScrubFields()
{
    prune (scrubFields);
}

void RoutingRegistry::revealDestination (int destination)
{
    // The reveal listener runs before onRevealDestination, and its bool result is not used.
    if (revealListener != nullptr)
        revealListener (destination);

    if (onRevealDestination != nullptr)
        onRevealDestination (destination);
}

void RoutingRegistry::setSelectedSlot (int slot)
{
    // Out-of-range slots clamp: 0 becomes 1 and 12 becomes 8; an unchanged slot notifies nobody.
    slot = juce::jlimit (1, 8, slot);

    if (slot == selectedSlot)
        return;

    selectedSlot = slot;

    if (slotListener != nullptr)
        slotListener (slot);
}

void RoutingRegistry::setSlotListener (std::function<void (int)> listener)
{
    slotListener = std::move (listener);

    // A new listener is called at once with the current slot, so it starts in step without waiting
    // for a change.
    if (slotListener != nullptr)
        slotListener (selectedSlot);
}

void RoutingRegistry::setRevealListener (std::function<bool (int)> listener)
{
    revealListener = std::move (listener);
}
} // namespace lantern::ui::matrix
