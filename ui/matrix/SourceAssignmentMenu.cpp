#include "ui/matrix/SourceAssignmentMenu.h"

#include "processor/LanternAudioProcessor.h"
#include "ui/matrix/ModulationRoutes.h"
#include "ui/matrix/ModulationSources.h"
#include "ui/matrix/RoutingMode.h"
#include "ui/matrix/RoutingRegistry.h"

namespace lantern::ui::matrix
{
std::vector<DestinationItem> collectDestinations()
{
    RoutingRegistry::pruneKnobs();
    RoutingRegistry::pruneScrubFields();

    std::vector<DestinationItem> items;
    const auto& registry = RoutingRegistry::current();

    for (const auto* list : { &registry.knobs, &registry.scrubFields })
    {
        for (const auto& entry : *list)
        {
            auto* control = entry.component.get();

            if (control == nullptr || ! entry.isLive())
                continue;

            auto label = control->getTitle();

            if (label.isEmpty())
                label = "Destination " + juce::String ((int) items.size() + 1);

            items.push_back ({ entry.destination, label });
        }
    }

    return items;
}

juce::PopupMenu buildSourceAssignmentMenu (const juce::String& sourceLabel, int source,
                                           const std::vector<DestinationItem>& items)
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("Assign " + sourceLabel);

    if (source > 0)
    {
        menu.addItem (routingModeItemId, "Routing mode - click destinations to set depth");
        menu.addSeparator();
    }

    for (size_t i = 0; i < items.size(); ++i)
        menu.addItem (firstDestinationItemId + (int) i, items[i].label);

    return menu;
}

void applySourceAssignment (juce::AudioProcessorValueTreeState& state, int source,
                            const std::vector<DestinationItem>& items, int result)
{
    auto* processor = dynamic_cast<LanternAudioProcessor*> (&state.processor);

    if (processor == nullptr || result == 0)
        return;

    if (result == routingModeItemId)
    {
        if (source > 0)
            enterRoutingMode (*processor, source);

        return;
    }

    const auto index = result - firstDestinationItemId;

    if (index >= 0 && index < (int) items.size())
        assignModulationRoute (*processor, source, items[(size_t) index].destination);
}

void showSourceAssignmentMenu (juce::Component& target, juce::AudioProcessorValueTreeState& state,
                               const juce::String& sourceId, const juce::String& sourceLabel)
{
    auto items = collectDestinations();

    if (items.empty())
        return;

    const auto* row = findModulationSource (sourceId);
    const auto source = row != nullptr ? row->index : 0;

    auto menu = buildSourceAssignmentMenu (sourceLabel, source, items);
    menu.setLookAndFeel (&target.getLookAndFeel());
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&target),
                        [safeTarget = juce::Component::SafePointer<juce::Component> (&target), &state, source,
                         items = std::move (items)] (int result)
                        {
                            if (safeTarget != nullptr)
                                applySourceAssignment (state, source, items, result);
                        });
}
} // namespace lantern::ui::matrix
