/*
 * Tests the workspace host's five pages: which one is shown, that hidden pages keep full bounds
 * and identity, where keyboard focus lands on switching, and how the coach anchor maps from the
 * sound page. The ShownHost fixture puts the host on the desktop so focus can really be granted.
 * Pages 0 to 4 exist, and indices outside that range return null.
 */
#include "support/ProcessorHarness.h"
#include "wicker/WidgetTestHost.h"
#include "ui/matrix/RoutingRegistry.h"
#include "ui/views/WorkspaceHost.h"

namespace
{
using lantern::ui::views::WorkspaceHost;

// Collects the indices 0..4 whose page is visible, so a test can require exactly one.
std::vector<int> visiblePages (const WorkspaceHost& host)
{
    std::vector<int> pages;
    for (int i = 0; i < 5; ++i)
        if (host.getPage (i)->isVisible())
            pages.push_back (i);
    return pages;
}

// The host on screen, so that it can hand out keyboard focus.
class ShownHost : public testing::Test
{
protected:
    ShownHost()
    {
        workspace.setBounds (0, 0, 1284, 688);
        // Called before addToDesktop, which creates the native window.
        wicker::widget_test::ignoreXErrors();
        workspace.setVisible (true);
        workspace.addToDesktop (0);
    }

    ~ShownHost() override { workspace.removeFromDesktop(); }

    lantern::test::ProcessorHarness harness;
    lantern::ui::matrix::RoutingRegistry routing;
    // Declared last, so the harness and registry are built before the host and outlive it.
    WorkspaceHost workspace { harness.processor, routing };
};
} // namespace

TEST_F (ShownHost, StartsOnTheSoundPageAlone)
{
    EXPECT_EQ (workspace.getActivePage(), 0);
    EXPECT_EQ (visiblePages (workspace), std::vector<int> { 0 });
    EXPECT_EQ (workspace.getPage (5), nullptr);
    EXPECT_EQ (workspace.getPage (-1), nullptr);
}

TEST_F (ShownHost, SwitchingShowsExactlyOnePageAndHiddenPagesKeepTheirBounds)
{
    auto* effects = workspace.getPage (3);

    for (const int page : { 3, 4, 1, 2, 0 })
    {
        workspace.setActivePage (page);
        EXPECT_EQ (visiblePages (workspace), std::vector<int> { page });
        // The true argument also counts focus held by any child of the page.
        EXPECT_TRUE (workspace.getPage (page)->hasKeyboardFocus (true)) << page;

        // Every page, shown or hidden, must keep the host's full local bounds.
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ (workspace.getPage (i)->getBounds(), workspace.getLocalBounds()) << i;
    }

    // The same components throughout: pages are hidden, never rebuilt.
    EXPECT_EQ (workspace.getPage (3), effects);

    // Out of range hides them all and focuses none.
    workspace.setActivePage (7);
    // Index 7 is out of range, so no page may remain visible.
    EXPECT_TRUE (visiblePages (workspace).empty());
}

// Entering a page outlines none of its controls; the keyboard then moves into them.
TEST_F (ShownHost, EnteringAPageFocusesThePageItselfAndTabMovesIntoIt)
{
    for (const int page : { 1, 4, 3, 2, 0 })
    {
        workspace.setActivePage (page);
        auto* shown = workspace.getPage (page);
        // False demands focus on the page component itself, not on one of its controls.
        EXPECT_TRUE (shown->hasKeyboardFocus (false)) << page << ": a control took the focus";

        // Moving forward from the page must land on a focusable control inside it.
        shown->moveKeyboardFocusToSibling (true);
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        EXPECT_TRUE (focused != nullptr && focused != shown && shown->isParentOf (focused)) << page;
    }
}

TEST_F (ShownHost, TheShownPageAgainMovesNoFocus)
{
    workspace.setActivePage (2);
    auto* page = workspace.getPage (2);
    ASSERT_TRUE (page->hasKeyboardFocus (true));

    // Somebody else takes the focus; asking for the page already shown must not take it back.
    juce::Component other;
    other.setWantsKeyboardFocus (true);
    other.setBounds (0, 0, 10, 10);
    workspace.addAndMakeVisible (other);
    other.grabKeyboardFocus();
    ASSERT_TRUE (other.hasKeyboardFocus (false));

    workspace.setActivePage (2);
    // Choosing the page already shown must leave focus where it is; focusActivePage below is the
    // explicit way to pull it back.
    EXPECT_TRUE (other.hasKeyboardFocus (false));

    workspace.focusActivePage();
    EXPECT_TRUE (page->hasKeyboardFocus (true));
    workspace.removeChildComponent (&other);
}

TEST_F (ShownHost, TheCoachAnchorIsTheSoundPagesCutoffInHostCoordinates)
{
    auto* sound = dynamic_cast<lantern::ui::views::SingleCanvasView*> (workspace.getPage (0));
    ASSERT_NE (sound, nullptr);

    const auto anchor = workspace.getCoachAnchorBounds();
    // The host's anchor is the sound page's own anchor converted into host coordinates.
    EXPECT_EQ (anchor, workspace.getLocalArea (sound, sound->getCoachAnchorBounds()));

    // Without a filter panel only the conversion is checked, since the anchor may then be empty.
    if (sound->getFilterPanel() != nullptr)
    {
        EXPECT_FALSE (anchor.isEmpty());
        EXPECT_TRUE (workspace.getLocalBounds().contains (anchor));
    }
}
