#include "ui/matrix/RoutingRegistry.h"

#include <algorithm>

namespace lantern::ui::matrix
{
namespace
{
RoutingRegistry* registered = nullptr;

void prune (std::vector<RoutingRegistry::Entry>& entries)
{
    entries.erase (std::remove_if (entries.begin(), entries.end(),
                                   [] (const RoutingRegistry::Entry& e) { return ! e.isLive(); }),
                   entries.end());
}
} // namespace

RoutingRegistry::~RoutingRegistry()
{
    // Members then go in reverse declaration order: the callbacks first, the lists last.
    if (registered == this)
        registered = nullptr;
}

RoutingRegistry& RoutingRegistry::current()
{
    // Code that runs with no editor open (or after its registry left) acts on an empty
    // registry instead of a null one.
    static RoutingRegistry fallback;
    return registered != nullptr ? *registered : fallback;
}

void RoutingRegistry::setCurrent (RoutingRegistry* registry)
{
    registered = registry;
}

void RoutingRegistry::pruneKnobs()
{
    prune (current().knobs);
}

void RoutingRegistry::pruneScrubFields()
{
    prune (current().scrubFields);
}

void RoutingRegistry::revealDestination (int destination)
{
    if (revealListener != nullptr)
        revealListener (destination);

    if (onRevealDestination != nullptr)
        onRevealDestination (destination);
}

void RoutingRegistry::setSelectedSlot (int slot)
{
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

    if (slotListener != nullptr)
        slotListener (selectedSlot);
}

void RoutingRegistry::setRevealListener (std::function<bool (int)> listener)
{
    revealListener = std::move (listener);
}
} // namespace lantern::ui::matrix
