/*
 * Builds the Matrix page: eight routing rows for slots 1 to 8 in two columns, a header with a
 * route count, and an empty state and an inspector that share one area. Rows report a selection to
 * the routing registry, and the page takes it back through the registry's slot listener in
 * selectSlot. Changes to any slot's source, mode, curve or any target destination or depth call
 * rebuild, which recounts the routes and shows either the empty state or the inspector. paint
 * draws the column headers with the same column layout the rows use, and the destructor unhooks
 * both registry listeners.
 */
#include "ui/widgets/matrix/MatrixPage.h"

#include "processor/LanternAudioProcessor.h"
#include "ui/StyledText.h"
#include "ui/matrix/ModulationRoutes.h"
#include "ui/matrix/RoutingRegistry.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/Palette.h"
#include "ui/theme/ThemeApplication.h"
#include "ui/widgets/matrix/MatrixColumnLayout.h"
#include "wicker/widgets/Knob.h"

namespace lantern::ui::widgets
{
namespace
{
constexpr int headerHeight = 44;
constexpr int columnHeaderHeight = 22;
constexpr int gap = 8;
constexpr int columnGap = 12;
constexpr int rowHeight = 88;
// Four rows stacked per column: 4 × 88 + 3 × 8 = 376 px.
constexpr int rowsHeight = 4 * rowHeight + 3 * gap;
constexpr int matrixSecondaryTier = 1;

juce::String routeCount (int count, const char* word)
{
    // For example, (1, "active") gives "1 ACTIVE ROUTE", while 0 or 2 give "0 ACTIVE ROUTES" or "2
    // ACTIVE ROUTES".
    return juce::String (count) + " " + juce::String (word).toUpperCase() + " ROUTE" + (count == 1 ? "" : "S");
}

void drawHeaderText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, juce::Justification justification)
{
    // Full text.tertiary: at the lighter alpha the headers fall below a readable contrast.
    drawStyledText (g, TextStyle::chip, text, area.toFloat(), palette::textTertiary, justification);
}

// The gap is skipped only when more than the gap remains, so the last few pixels are not
// swallowed.
void skipRowGap (juce::Rectangle<int>& area)
{
    if (area.getHeight() > gap)
        area.removeFromTop (gap);
}
} // namespace

MatrixPage::MatrixPage (LanternAudioProcessor& processorToUse, matrix::RoutingRegistry& routingToUse)
    : processor (processorToUse), routing (routingToUse)
{
    applyHierarchyTier (*this, matrixSecondaryTier);
    setInset (0);

    header.setTitle ("Matrix");
    header.setSubtitle ("Route modulation to any highlighted destination");
    // This shows "0 ACTIVE ROUTES" until the rebuild at the end of the constructor sets the real
    // count.
    header.setStatus (statusFor (0, 0));
    addAndMakeVisible (header);

    emptyState.setTitle ("No modulation routes");
    emptyState.setMessage ("Drag a source onto a highlighted control to create modulation.");
    emptyState.setActionText ("Show me");
    // onShowMe is looked up at click time, so it may be assigned after construction.
    emptyState.onAction = [this]
    {
        if (onShowMe != nullptr)
            onShowMe();
    };
    addAndMakeVisible (emptyState);

    auto& state = processor.getValueTreeState();

    for (int slot = 1; slot <= 8; ++slot)
    {
        auto row = std::make_unique<RoutingRow> (state, slot);
        // A row only tells the registry. The page's own selection changes when the registry calls
        // the slot listener set below.
        row->onSelect = [this, slot] { routing.setSelectedSlot (slot); };
        row->getSourceChip().setRoutingRegistry (&routing);
        row->onHighlightDestination = [this] (int destination) { highlightDestination (destination); };
        addAndMakeVisible (*row);
        // Slot numbers run from 1 to 8 and array indices from 0 to 7.
        rows[(size_t) slot - 1] = std::move (row);
    }

    // Starts on slot 1, matching the default selectedSlot.
    inspector = std::make_unique<MatrixSlotInspector> (state, 1);
    addAndMakeVisible (*inspector);

    // The registry keeps these lambdas, and the SafePointer turns null once the page is deleted,
    // so a late call does nothing.
    juce::Component::SafePointer<MatrixPage> safe (this);

    routing.setSlotListener ([safe] (int slot)
                              {
                                  if (auto* page = safe.getComponent())
                                      page->selectSlot (slot);
                              });

    routing.setRevealListener ([safe] (int destination)
                                {
                                    auto* page = safe.getComponent();

                                    if (page == nullptr)
                                        return false;

                                    // A result of 0 means no slot routes this destination.
                                    // Returning false then reports that nothing was revealed.
                                    const int slot = findSlotForDestination (page->processor, destination);

                                    if (slot == 0)
                                        return false;

                                    page->routing.setSelectedSlot (slot);
                                    return true;
                                });

    // Each slot contributes 3 ids plus 8 destination and 8 depth ids, which makes 19 per slot and
    // 152 in all.
    juce::StringArray ids;

    for (int s = 1; s <= 8; ++s)
    {
        ids.add (slotSourceParamId (s));
        ids.add ("matrix" + juce::String (s) + "Mode");
        ids.add ("matrix" + juce::String (s) + "Curve");

        for (int t = 1; t <= 8; ++t)
        {
            ids.add (targetDestParamId (s, t));
            ids.add (targetDepthParamId (s, t));
        }
    }

    parameterListener = wicker::widgets::AsyncParamListener::forComponent (state, ids, *this, [] (MatrixPage& p) { p.rebuild(); });

    // Sets the real counts and the empty-state or inspector visibility before the first paint.
    rebuild();
}

MatrixPage::~MatrixPage()
{
    // Replaces the registry's callbacks with empty ones so that the registry never calls back into
    // this page once it is gone.
    routing.setSlotListener ({});
    routing.setRevealListener ({});
}

juce::String MatrixPage::statusFor (int active, int partial)
{
    auto text = routeCount (active, "active");

    // The partial part is left out when it is zero, so (3, 0) gives just "3 ACTIVE ROUTES".
    if (partial > 0)
        text << ", " << routeCount (partial, "partial");

    return text;
}

void MatrixPage::selectSlot (int slot)
{
    // Out-of-range slots are clamped: 0 becomes 1 and 9 becomes 8.
    selectedSlot = juce::jlimit (1, 8, slot);

    for (int s = 1; s <= 8; ++s)
        rows[(size_t) s - 1]->setSelected (s == selectedSlot);

    inspector->setSlot (selectedSlot);
}

void MatrixPage::rebuild()
{
    auto& state = processor.getValueTreeState();
    int active = 0, partial = 0;

    for (int slot = 1; slot <= 8; ++slot)
    {
        // Each slot counts once as active or as partial; empty slots count toward neither.
        const auto slotState = RoutingRow::slotState (state, slot);
        active += slotState == RoutingRow::active ? 1 : 0;
        partial += slotState == RoutingRow::partial ? 1 : 0;
    }

    header.setStatus (statusFor (active, partial));
    activeRoutes = active;
    partialRoutes = partial;

    const bool anyRoute = active > 0 || partial > 0;
    // Both widgets share the same bounds, so exactly one of them is shown.
    emptyState.setVisible (! anyRoute);
    inspector->setVisible (anyRoute);
    // The inspector reads the parameters while painting, so it needs a repaint even when its
    // visibility did not change.
    inspector->repaint();
}

void MatrixPage::highlightDestination (int destination)
{
    // Destination indices below 1 mean no destination and highlight nothing.
    if (destination < 1)
        return;

    routing.pruneKnobs();

    // Only entries routed to this destination whose component is still a Knob flash; any other
    // entry is skipped by the cast.
    for (const auto& entry : routing.knobs)
        if (entry.destination == destination)
            if (auto* knob = dynamic_cast<wicker::widgets::Knob*> (entry.component.get()))
                knob->flashHighlight();

    if (routing.onDestinationHighlighted != nullptr)
        routing.onDestinationHighlighted (destination);
}

juce::Rectangle<int> MatrixPage::columnHeaderStrip() const
{
    // Repeats the first steps of resized, so that paint draws the headers in exactly the strip
    // resized leaves empty.
    auto area = getContentBounds();
    area.removeFromTop (juce::jmin (headerHeight, area.getHeight()));
    skipRowGap (area);
    return area.removeFromTop (juce::jmin (columnHeaderHeight, area.getHeight()));
}

void MatrixPage::resized()
{
    // The frame lays itself out while the constructor is still setting it up.
    if (inspector == nullptr)
        return;

    auto area = getContentBounds();
    header.setBounds (area.removeFromTop (juce::jmin (headerHeight, area.getHeight())));
    skipRowGap (area);
    area.removeFromTop (juce::jmin (columnHeaderHeight, area.getHeight()));
    skipRowGap (area);

    auto rowsArea = area.removeFromTop (juce::jmin (rowsHeight, area.getHeight()));
    // Splits the rows area into two equal halves. A width of 1000 gives 494 px, a 12 px gap, then
    // 494 px.
    const int leftWidth = juce::jmax (0, (rowsArea.getWidth() - columnGap) / 2);
    auto left = rowsArea.removeFromLeft (leftWidth);
    rowsArea.removeFromLeft (juce::jmin (columnGap, rowsArea.getWidth()));
    auto right = rowsArea;

    for (int i = 0; i < 8; ++i)
    {
        // Slots 1 to 4 go in the left column and slots 5 to 8 in the right.
        auto& column = i < 4 ? left : right;
        rows[(size_t) i]->setBounds (column.removeFromTop (juce::jmin (rowHeight, column.getHeight())));
        column.removeFromTop (juce::jmin (gap, column.getHeight()));
    }

    // 16 px of space between the rows and the inspector area.
    area.removeFromTop (juce::jmin (16, area.getHeight()));
    emptyState.setBounds (area);
    inspector->setBounds (area);
}

void MatrixPage::paint (juce::Graphics& g)
{
    // The frame's own fill and border stay off: the editor's background shows through the page.
    const auto strip = columnHeaderStrip();
    const int leftWidth = juce::jmax (0, (strip.getWidth() - columnGap) / 2);
    // The same halving as in resized, so that each header half lies over one column of rows.
    const juce::Rectangle<int> halves[] = { strip.withWidth (leftWidth),
                                            strip.withTrimmedLeft (juce::jmin (strip.getWidth(), leftWidth + columnGap)) };

    for (const auto& half : halves)
    {
        // Uses the same layout function as RoutingRow, so the labels line up with the controls.
        // The clear column gets no header text.
        const auto c = matrixColumnLayout (half);
        drawHeaderText (g, "SLOT", c.slot, juce::Justification::centredLeft);
        drawHeaderText (g, "SOURCE", c.source, juce::Justification::centredLeft);
        drawHeaderText (g, "DESTINATION", c.destination, juce::Justification::centredLeft);
        drawHeaderText (g, "DEPTH", c.depth, juce::Justification::centredLeft);
        drawHeaderText (g, "MODE", c.mode, juce::Justification::centred);
        drawHeaderText (g, "CURVE", c.curve, juce::Justification::centred);
    }
}
} // namespace lantern::ui::widgets
