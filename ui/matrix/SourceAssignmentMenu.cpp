#include "ui/matrix/SourceAssignmentMenu.h"

#include "processor/LanternAudioProcessor.h"
#include "ui/matrix/ModulationRoutes.h"
#include "ui/matrix/ModulationSources.h"
#include "ui/matrix/RoutingMode.h"
#include "ui/matrix/RoutingRegistry.h"

#include <algorithm>

namespace lantern::ui::matrix
{
namespace
{
// The heights the menu window will give its rows: what the look-and-feel asks for, and half as much
// again for a section header, as the window sizes them.
struct RowHeights
{
    juce::LookAndFeel* lookAndFeel = nullptr;
    juce::PopupMenu::Options options;

    int of (const juce::String& text, bool separator = false) const
    {
        if (lookAndFeel == nullptr)
            return 0;

        int width = 0, height = 0;
        lookAndFeel->getIdealPopupMenuItemSizeWithOptions (text, separator, options.getStandardItemHeight(), width, height, options);
        return height;
    }

    int ofHeader (const juce::String& text) const
    {
        if (lookAndFeel == nullptr)
            return 0;

        int width = 0, height = 0;
        lookAndFeel->getIdealPopupMenuItemSizeWithOptions (text, false, -1, width, height, options);
        return height + height / 2;
    }
};

// Fills columns top to bottom, breaking before a row that would make the current column too tall.
class ColumnFiller
{
public:
    ColumnFiller (juce::PopupMenu& m, int limit) : menu (m), maxHeight (limit) {}

    // Breaks now when a block of this height does not fit the rest of a column that has rows.
    void keepTogether (int blockHeight)
    {
        if (maxHeight > 0 && used > 0 && used + blockHeight > maxHeight)
            breakColumn();
    }

    void row (int height)
    {
        keepTogether (height);
        used += height;
    }

private:
    void breakColumn()
    {
        menu.addColumnBreak();
        used = 0;
    }

    juce::PopupMenu& menu;
    int maxHeight = 0;
    int used = 0;
};
} // namespace

std::vector<DestinationItem> collectDestinations (RoutingRegistry& registry)
{
    registry.pruneKnobs();
    registry.pruneScrubFields();

    std::vector<DestinationItem> items;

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

            items.push_back ({ entry.destination, label, entry.section });
        }
    }

    return items;
}

juce::PopupMenu buildSourceAssignmentMenu (const juce::String& sourceLabel, int source,
                                           const std::vector<DestinationItem>& items, int maxColumnHeight,
                                           juce::LookAndFeel* lookAndFeel)
{
    if (lookAndFeel == nullptr && maxColumnHeight > 0)
        lookAndFeel = &juce::LookAndFeel::getDefaultLookAndFeel();

    const RowHeights heights { maxColumnHeight > 0 ? lookAndFeel : nullptr, {} };

    juce::PopupMenu menu;
    ColumnFiller columns (menu, maxColumnHeight);

    const auto title = "Assign " + sourceLabel;
    const auto routingText = juce::String ("Routing mode - click destinations to set depth");
    columns.row (heights.ofHeader (title) + (source > 0 ? heights.of (routingText) + heights.of ({}, true) : 0));
    menu.addSectionHeader (title);

    if (source > 0)
    {
        menu.addItem (routingModeItemId, routingText);
        menu.addSeparator();
    }

    // Sections in the order of their first item; within one, the list's order.
    std::vector<std::pair<juce::String, std::vector<size_t>>> sections;

    for (size_t i = 0; i < items.size(); ++i)
    {
        auto section = std::find_if (sections.begin(), sections.end(),
                                     [&] (const auto& s) { return s.first == items[i].section; });

        if (section == sections.end())
            section = sections.insert (items[i].section.isEmpty() ? sections.begin() : sections.end(),
                                       { items[i].section, {} });

        section->second.push_back (i);
    }

    for (const auto& [name, members] : sections)
    {
        const auto header = name.toUpperCase();
        auto block = name.isEmpty() ? 0 : heights.ofHeader (header);

        for (const auto i : members)
            block += heights.of (items[i].label);

        columns.keepTogether (block);

        if (name.isNotEmpty())
        {
            columns.row (heights.ofHeader (header));
            menu.addSectionHeader (header);
        }

        for (const auto i : members)
        {
            columns.row (heights.of (items[i].label));
            menu.addItem (firstDestinationItemId + (int) i, items[i].label);
        }
    }

    return menu;
}

void applySourceAssignment (RoutingRegistry& registry, juce::AudioProcessorValueTreeState& state, int source,
                            const std::vector<DestinationItem>& items, int result)
{
    auto* processor = dynamic_cast<LanternAudioProcessor*> (&state.processor);

    if (processor == nullptr || result == 0)
        return;

    if (result == routingModeItemId)
    {
        if (source > 0)
            enterRoutingMode (registry, *processor, source);

        return;
    }

    const auto index = result - firstDestinationItemId;

    if (index >= 0 && index < (int) items.size())
        assignModulationRoute (*processor, source, items[(size_t) index].destination);
}

juce::PopupMenu::Options sourceAssignmentMenuOptions (juce::Component& target)
{
    // The parent the menu window will take, named here so that the column height can be measured
    // on it: the editor's look-and-feel opens menus on the editor's scaled surface.
    const auto options = juce::PopupMenu::Options().withTargetComponent (&target);
    return options.withParentComponent (target.getLookAndFeel().getParentComponentForMenuOptions (options));
}

int sourceAssignmentColumnHeight (const juce::PopupMenu::Options& options, juce::LookAndFeel& lookAndFeel)
{
    auto* parent = options.getParentComponent();

    if (parent == nullptr)
        return 0;

    // The menu window keeps its border inside the parent less its border, and 24 px clear of the
    // parent's height; a column taller than that would scroll. Like the window, the parent counts
    // only as far as it lies on the display: an editor larger than its screen gives less.
    const auto border = lookAndFeel.getPopupMenuBorderSizeWithOptions (options);
    auto area = parent->getScreenBounds().reduced (border);
    const auto* target = options.getTargetComponent();
    const auto point = target != nullptr ? target->getScreenBounds().getCentre() : area.getCentre();

    if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForPoint (point))
        area = area.getIntersection (display->safeAreaInsets.subtractedFrom (display->totalArea));

    // The window lays its rows out in the parent's coordinates, which the display scale stretches.
    area = parent->getLocalArea (nullptr, area);
    return juce::jmax (1, area.getHeight() - 2 * border - 24);
}

void showSourceAssignmentMenu (juce::Component& target, RoutingRegistry& registry,
                               juce::AudioProcessorValueTreeState& state,
                               const juce::String& sourceId, const juce::String& sourceLabel)
{
    auto items = collectDestinations (registry);

    if (items.empty())
        return;

    const auto* row = findModulationSource (sourceId);
    const auto source = row != nullptr ? row->index : 0;

    // Measured and drawn with one look-and-feel, so the columns hold what they were laid out for.
    auto& lookAndFeel = target.getLookAndFeel();
    const auto options = sourceAssignmentMenuOptions (target);
    auto menu = buildSourceAssignmentMenu (sourceLabel, source, items,
                                           sourceAssignmentColumnHeight (options, lookAndFeel), &lookAndFeel);
    menu.setLookAndFeel (&lookAndFeel);

    menu.showMenuAsync (options,
                        [safeTarget = juce::Component::SafePointer<juce::Component> (&target), &registry, &state, source,
                         items = std::move (items)] (int result)
                        {
                            if (safeTarget != nullptr)
                                applySourceAssignment (registry, state, source, items, result);
                        });
}
} // namespace lantern::ui::matrix
