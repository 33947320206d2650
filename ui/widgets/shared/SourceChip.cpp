/*
 * Wraps the library source chip for the editor. The constructor routes the base chip's activation
 * to activate() and its drag start and end to highlightDestinations, which tints every registered
 * knob and scrub field. Setting the source always goes through setSourceWithDescription, which
 * takes the colour for the id from the matrix palette, and themeChanged sends the chip's current
 * id, label, detail and mute state down that same path again. activate prefers a handler given to
 * setOnActivate, and otherwise opens the assignment menu only when both a parameter tree and a
 * registry are set.
 */
#include "ui/widgets/shared/SourceChip.h"

#include "ui/matrix/ModulationSources.h"
#include "ui/matrix/RoutingRegistry.h"
#include "ui/matrix/SourceAssignmentMenu.h"
#include "wicker/widgets/Knob.h"
#include "wicker/widgets/ScrubField.h"

namespace lantern::ui::widgets
{
namespace
{
// Entries whose component is not a Control, or is null, fail the dynamic_cast and are skipped, so
// one registry list can hold mixed components.
template <typename Control>
void highlightAll (const std::vector<matrix::RoutingRegistry::Entry>& entries, bool on, juce::Colour colour)
{
    for (const auto& entry : entries)
        if (auto* control = dynamic_cast<Control*> (entry.component.get()))
            control->setRoutingHighlight (on, colour);
}
} // namespace

SourceChip::SourceChip (juce::String id, juce::String text)
    : wicker::widgets::SourceChip (id, text)
{
    // Going through this class's setSource gives the chip its palette colour from the start.
    setSource (id, text, false);
    // The base name is spelt out because this class's own setOnActivate hides it and only stores
    // the user handler.
    wicker::widgets::SourceChip::setOnActivate ([this] { activate(); });

    // Every routable control lights up, whatever the source: which sources a drop may carry is the
    // control's rule, not the chip's.
    setDragCallbacks ([this] (const juce::String&, juce::Colour sourceColour) { highlightDestinations (true, sourceColour); },
                      [this] { highlightDestinations (false, juce::Colours::transparentBlack); });
}

SourceChip::~SourceChip() = default;

void SourceChip::setRoutingRegistry (matrix::RoutingRegistry* registry)
{
    routingRegistry = registry;
}

void SourceChip::highlightDestinations (bool on, juce::Colour highlight)
{
    // Without a registry a drag lights nothing, and the end of a drag clears nothing either.
    if (routingRegistry == nullptr)
        return;

    routingRegistry->pruneKnobs();
    routingRegistry->pruneScrubFields();
    highlightAll<wicker::widgets::Knob> (routingRegistry->knobs, on, highlight);
    highlightAll<wicker::widgets::ScrubField> (routingRegistry->scrubFields, on, highlight);
}

void SourceChip::setOnActivate (std::function<void()> handler)
{
    activateHandler = std::move (handler);
}

void SourceChip::setSource (const juce::String& id, const juce::String& text, bool shouldBeMuted)
{
    // An empty description keeps the two-argument form equal to the full one.
    setSourceWithDescription (id, text, {}, shouldBeMuted);
}

void SourceChip::setSourceWithDescription (const juce::String& id, const juce::String& text,
                                           const juce::String& description, bool shouldBeMuted)
{
    wicker::widgets::SourceChip::setSource (id, text, description, matrix::sourceColourForId (id), shouldBeMuted);
}

void SourceChip::themeChanged()
{
    // Owners set the source once (the footer) or only when a parameter moves (the routing rows),
    // so a colour taken then would stay the old theme's.
    setSourceWithDescription (getSourceId(), getLabel(), getDetail(), isMuted());
}

void SourceChip::activate()
{
    // A handler set through setOnActivate always wins; without one, the menu needs both a
    // parameter tree and a registry, and otherwise activation does nothing.
    if (activateHandler != nullptr)
        activateHandler();
    else if (valueTreeState != nullptr && routingRegistry != nullptr)
        matrix::showSourceAssignmentMenu (*this, *routingRegistry, *valueTreeState, getSourceId(), getTitle());
}
} // namespace lantern::ui::widgets
