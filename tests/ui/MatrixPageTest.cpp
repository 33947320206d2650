/*
 * Tests the matrix page against a live processor and a routing registry. The fixture zeroes every
 * slot's mode and curve, and each test builds a page at 1284 by 688. Each test then drives the
 * page through parameter writes or through the registry, and pumps messages before it checks rows,
 * status text, the inspector and the empty state. The registry is state shared by the page and the
 * test: selection, reveal requests and destination highlights pass through it in both directions.
 * The page hooks listeners into the registry and must remove them when it is destroyed. One test
 * checks the status wording through a static function, with no page at all.
 */
#include "ui/RoutingTestSupport.h"
#include "ui/matrix/ModulationSources.h"
#include "ui/matrix/RoutingRegistry.h"
#include "ui/theme/Palette.h"
#include "ui/widgets/matrix/MatrixPage.h"
#include "wicker/MessagePump.h"
#include "wicker/typography/TextRecorder.h"
#include "wicker/typography/Typography.h"
#include "wicker/widgets/Knob.h"

#include <gtest/gtest.h>

namespace
{
using lantern::ui::matrix::RoutingRegistry;
using lantern::ui::widgets::MatrixPage;
using lantern::ui::widgets::RoutingRow;

// A page on a fresh registry, on an empty matrix, at the size the workspace gives it.
class MatrixPageTest : public lantern::test::MatrixFixture
{
public:
    MatrixPageTest()
    {
        // Slots run from 1 to 8, the same numbers the page's rows use. Zeroing mode and curve
        // gives every test the same starting choice on every slot.
        for (int s = 1; s <= 8; ++s)
        {
            set ("matrix" + juce::String (s) + "Mode", 0.0f);
            set ("matrix" + juce::String (s) + "Curve", 0.0f);
        }

        // Gives the messages queued by these writes a chance to run before any test body starts.
        lantern::test::pumpMessages (5);
    }

    std::unique_ptr<MatrixPage> makePage()
    {
        // The page shares the fixture's registry, so selection and reveal changes the tests make
        // on the registry reach it. The layout test derives every row and inspector rectangle from
        // 1284 by 688.
        auto page = std::make_unique<MatrixPage> (processor, registry);
        page->setBounds (0, 0, 1284, 688);
        return page;
    }

    // Tests call this after parameter writes or clicks and before reading what the page shows.
    static void settle() { lantern::test::pumpMessages (10); }

    // Declared in the fixture, so it outlives every page; pages are locals in test bodies and are
    // destroyed first.
    RoutingRegistry registry;
};

// Every source's name reads whole in a row's chip, in the room the squeezed SOURCE column leaves.
// The editor scales the page as a whole, so one size holds for every scale.
TEST_F (MatrixPageTest, EverySourceNameReadsWholeInARowsChip)
{
    auto page = makePage();
    const auto font = wicker::typography::font (wicker::typography::TextStyle::label);

    // Slots 1 and 5 are the first rows of the left and right columns.
    for (const int slot : { 1, 5 })
    {
        auto& chip = page->getRow (slot).getSourceChip();
        // ASSERT stops the test here, so a zero-width chip does not produce one failure for every
        // source.
        ASSERT_GT (chip.getWidth(), 0);

        for (const auto& source : lantern::ui::matrix::modulationSources)
            EXPECT_GE (chip.labelArea().getWidth(), wicker::typography::glyphBoundsWidth (font, source.shortLabel))
                << source.shortLabel << " in a chip " << chip.getWidth() << " px wide";
    }
}

TEST (MatrixPageStatus, CountsActiveAndPartialRoutesInWords)
{
    struct Case
    {
        int active, partial;
        const char* text;
    };

    // The active count always appears, even at zero. The partial clause is added only when its
    // count is non-zero, and the singular form is used only for exactly one: {2, 1} gives "2
    // ACTIVE ROUTES, 1 PARTIAL ROUTE".
    const Case cases[] = {
        { 0, 0, "0 ACTIVE ROUTES" },
        { 1, 0, "1 ACTIVE ROUTE" },
        { 2, 1, "2 ACTIVE ROUTES, 1 PARTIAL ROUTE" },
        { 0, 3, "0 ACTIVE ROUTES, 3 PARTIAL ROUTES" },
        { 8, 0, "8 ACTIVE ROUTES" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (MatrixPage::statusFor (c.active, c.partial), c.text);
}

TEST_F (MatrixPageTest, AnEmptyMatrixShowsTheEmptyStateWithShowMe)
{
    auto page = makePage();
    EXPECT_EQ (page->getHeader().getTitle(), "Matrix");
    EXPECT_EQ (page->getHeader().getSubtitle(), "Route modulation to any highlighted destination");
    // The header is 44 px tall across the full width; the layout test starts its rows after these
    // 44 px.
    EXPECT_EQ (page->getHeader().getBounds(), juce::Rectangle<int> (0, 0, 1284, 44));
    EXPECT_EQ (page->getStatusText(), "0 ACTIVE ROUTES");
    EXPECT_TRUE (page->getEmptyState().isVisible());
    EXPECT_FALSE (page->getInspector().isVisible());

    auto* showMe = page->getEmptyState().getActionButton();
    ASSERT_NE (showMe, nullptr);
    EXPECT_EQ (showMe->getButtonText(), "Show me");

    // This first click comes before onShowMe is set. The count below starts from zero, so this
    // click is neither remembered nor replayed.
    showMe->triggerClick();
    settle();

    int shown = 0;
    page->onShowMe = [&shown] { ++shown; };
    showMe->triggerClick();
    settle();
    // Only the click made after the handler was assigned reaches it.
    EXPECT_EQ (shown, 1);
}

TEST_F (MatrixPageTest, RoutesWrittenElsewhereAreCountedAndShowTheInspector)
{
    auto page = makePage();

    // Slot 2 gets a source, a destination and a depth. Slot 5 gets only a source, which the page
    // counts as partial.
    route (2, lantern::test::lfo1, 1, lantern::test::cutoffDestination, 0.4f);
    set (source (5), (float) lantern::test::velocity);
    settle();

    EXPECT_EQ (page->getStatusText(), "1 ACTIVE ROUTE, 1 PARTIAL ROUTE");
    EXPECT_EQ (page->getActiveRoutes(), 1);
    EXPECT_EQ (page->getPartialRoutes(), 1);
    EXPECT_FALSE (page->getEmptyState().isVisible());
    EXPECT_TRUE (page->getInspector().isVisible());
    EXPECT_EQ (page->getRow (2).getState(), RoutingRow::active);
    EXPECT_EQ (page->getRow (5).getState(), RoutingRow::partial);

    // Clearing both rows from the page brings the empty state back.
    page->getRow (2).clearSlot();
    // Clearing through the rows writes the parameters, and the page then recounts from them after
    // the pump.
    page->getRow (5).clearSlot();
    settle();
    EXPECT_EQ (page->getStatusText(), "0 ACTIVE ROUTES");
    EXPECT_TRUE (page->getEmptyState().isVisible());
    EXPECT_FALSE (page->getInspector().isVisible());
}

TEST_F (MatrixPageTest, SelectionFollowsTheRegistryAndRowsSelectThroughIt)
{
    // The slot is set before the page exists, so the page must read the registry's current
    // selection when it is built.
    registry.setSelectedSlot (3);
    auto page = makePage();
    EXPECT_EQ (page->getSelectedSlot(), 3) << "the page takes over the registry's slot";
    EXPECT_TRUE (page->getRow (3).isSelected());

    // No pump follows this call, so the registry reaches the rows and the inspector directly.
    registry.setSelectedSlot (6);

    for (int s = 1; s <= 8; ++s)
        EXPECT_EQ (page->getRow (s).isSelected(), s == 6) << s;

    EXPECT_EQ (page->getInspector().getSlot(), 6);

    // Slot 6 is the second row of the right column.
    const auto& six = page->getRow (6);
    // Rows 5 to 8 form the right column: same x as row 5, to the right of row 1, and row 6 level
    // with row 2.
    EXPECT_EQ (six.getX(), page->getRow (5).getX());
    EXPECT_GT (six.getX(), page->getRow (1).getRight());
    EXPECT_EQ (six.getY(), page->getRow (2).getY());

    // Calling a row's onSelect writes the slot into the registry, and the page's selection follows
    // from there.
    page->getRow (8).onSelect();
    EXPECT_EQ (registry.getSelectedSlot(), 8);
    EXPECT_EQ (page->getSelectedSlot(), 8);
    EXPECT_TRUE (page->getRow (8).isSelected());
    EXPECT_FALSE (page->getRow (6).isSelected());
}

TEST_F (MatrixPageTest, InspectorSummarisesTheSelectedSlot)
{
    // Depth is negative here so the inspector's depth text can be checked as a magnitude.
    route (1, lantern::test::lfo1, 1, lantern::test::cutoffDestination, -0.5f);
    set ("matrix1Mode", 2.0f);
    set ("matrix1Curve", 1.0f);
    set (source (3), (float) lantern::test::velocity);
    auto page = makePage();
    auto& inspector = page->getInspector();

    registry.setSelectedSlot (1);
    auto summary = inspector.summary();
    EXPECT_EQ (summary.state, RoutingRow::active);
    // The route text is "lfo 1 -> " followed by the destination parameter's current value text, so
    // it follows whatever that parameter displays.
    EXPECT_EQ (summary.route, "lfo 1 -> " + processor.getValueTreeState().getParameter (dest (1, 1))->getCurrentValueAsText());
    EXPECT_EQ (summary.depth, "50%") << "the inspector shows the magnitude";
    EXPECT_EQ (summary.mode, "bidir");
    EXPECT_EQ (summary.curve, "exp");
    EXPECT_EQ (summary.dot, lantern::ui::matrix::sourceColour (lantern::test::lfo1));

    {
        // Mode and curve are choices and drawn in capitals; the depth keeps its unit.
        struct Recorder : wicker::typography::TextRecorder
        {
            juce::StringArray texts;
            void textDrawn (juce::Graphics&, const wicker::typography::DrawnText& t) override { texts.add (t.text); }
        } recorder;

        // Painting needs a size. The recorder collects every text drawn through the typography
        // layer while the scope is alive.
        inspector.setSize (600, 120);
        juce::Image image (juce::Image::ARGB, 600, 120, true);
        juce::Graphics g (image);
        const wicker::typography::ScopedTextRecorder scope (recorder);
        inspector.paint (g);

        for (const auto* text : { "50%", "BIDIR", "EXP" })
            EXPECT_TRUE (recorder.texts.contains (text)) << text << " in " << recorder.texts.joinIntoString (" | ");
    }

    struct Case
    {
        int slot;
        const char* route;
    };

    // Slot 3 has only a source and reads "INCOMPLETE ROUTE". Slot 4 is empty and reads "NO ROUTE
    // SELECTED". Both show "--" in every field and a disabled dot.
    for (const auto& c : { Case { 3, "INCOMPLETE ROUTE" }, Case { 4, "NO ROUTE SELECTED" } })
    {
        registry.setSelectedSlot (c.slot);
        summary = inspector.summary();
        EXPECT_EQ (summary.route, c.route);
        EXPECT_EQ (summary.depth, "--");
        EXPECT_EQ (summary.mode, "--");
        EXPECT_EQ (summary.curve, "--");
        EXPECT_EQ (summary.dot, lantern::ui::palette::textDisabled);
    }
}

TEST_F (MatrixPageTest, RevealSelectsTheSlotRoutingTheDestinationAndOtherwiseLeavesTheSelection)
{
    route (7, lantern::test::lfo1, 3, lantern::test::driveDestination, 0.3f);
    auto page = makePage();
    registry.setSelectedSlot (2);

    std::vector<int> editorReveals;
    // The registry forwards reveals to the editor through this callback; the test records what it
    // receives.
    registry.onRevealDestination = [&editorReveals] (int d) { editorReveals.push_back (d); };

    ASSERT_TRUE (registry.revealListener != nullptr);
    // Calling the page's listener directly bypasses revealDestination, so this also proves the
    // listener reports false and leaves the selection alone when no slot routes the destination.
    EXPECT_FALSE (registry.revealListener (lantern::test::cutoffDestination));
    EXPECT_EQ (page->getSelectedSlot(), 2) << "nothing routes the cutoff";

    // Through the registry, the page selects the slot that routes drive, here slot 7. The editor
    // callback then receives the destination exactly once.
    registry.revealDestination (lantern::test::driveDestination);
    EXPECT_EQ (page->getSelectedSlot(), 7);
    EXPECT_EQ (registry.getSelectedSlot(), 7);
    EXPECT_EQ (editorReveals, std::vector<int> { lantern::test::driveDestination });
}

TEST_F (MatrixPageTest, HighlightingARowsDestinationPulsesTheKnobsOnIt)
{
    route (4, lantern::test::lfo1, 1, lantern::test::cutoffDestination, 0.3f);
    auto page = makePage();

    wicker::widgets::Knob cutoff (wicker::widgets::Knob::Size::standard, false, false);
    wicker::widgets::Knob drive (wicker::widgets::Knob::Size::standard, false, false);
    registry.knobs.push_back ({ &cutoff, lantern::test::cutoffDestination });
    registry.knobs.push_back ({ &drive, lantern::test::driveDestination });

    std::vector<int> highlighted;
    registry.onDestinationHighlighted = [&highlighted] (int d) { highlighted.push_back (d); };

    // Destination 0 counts as none, so neither the registry callback nor any knob is reached.
    page->getRow (1).onHighlightDestination (0);
    EXPECT_TRUE (highlighted.empty()) << "an empty row highlights nothing";

    // Only the knob registered with the highlighted destination flashes, and the registry reports
    // it once.
    page->getRow (4).onHighlightDestination (lantern::test::cutoffDestination);
    EXPECT_TRUE (cutoff.isFlashing());
    EXPECT_FALSE (drive.isFlashing());
    EXPECT_EQ (highlighted, std::vector<int> { lantern::test::cutoffDestination });
}

TEST_F (MatrixPageTest, DestroyingThePageUnhooksItFromTheRegistry)
{
    auto page = makePage();
    ASSERT_TRUE (registry.slotListener != nullptr);
    ASSERT_TRUE (registry.revealListener != nullptr);
    // The page's destructor must reset both listeners it installed.
    page.reset();

    EXPECT_TRUE (registry.slotListener == nullptr);
    EXPECT_TRUE (registry.revealListener == nullptr);
    // With no page attached, these calls only update the registry's own state and touch no
    // destroyed object.
    registry.setSelectedSlot (5);
    registry.revealDestination (lantern::test::cutoffDestination);
    EXPECT_EQ (registry.getSelectedSlot(), 5);
}

TEST_F (MatrixPageTest, LayoutPutsFourRowsInEachColumnAndTheInspectorBelow)
{
    auto page = makePage();
    // With a 12 px gap between columns: (1284 − 12) / 2 = 636 for the left column. The right
    // column starts at 648 and is 1284 − 636 − 12 = 636 wide.
    const int columnWidth = (1284 - 12) / 2;

    for (int s = 1; s <= 8; ++s)
    {
        const int column = (s - 1) / 4, index = (s - 1) % 4;
        // Rows start at 44 header + 8 + 22 status + 8 = 82 and step by 88 + 8. Slot 4 (index 3) is
        // at y = 82 + 3 × 96 = 370.
        const auto expected = juce::Rectangle<int> (column == 0 ? 0 : columnWidth + 12, 44 + 8 + 22 + 8 + index * (88 + 8),
                                                    column == 0 ? columnWidth : 1284 - columnWidth - 12, 88);
        EXPECT_EQ (page->getRow (s).getBounds(), expected) << s;
    }

    // 376 is four 88 px rows plus three 8 px gaps. So below = 82 + 376 + 16 = 474, and the
    // inspector is 688 − 474 = 214 tall.
    const int below = 44 + 8 + 22 + 8 + 376 + 16;
    EXPECT_EQ (page->getInspector().getBounds(), juce::Rectangle<int> (0, below, 1284, 688 - below));
    // The empty state and the inspector share one rectangle; the other tests show only one of them
    // is visible at a time.
    EXPECT_EQ (page->getEmptyState().getBounds(), page->getInspector().getBounds());
}
} // namespace
