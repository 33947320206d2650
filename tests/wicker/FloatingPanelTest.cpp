/*
 * Tests FloatingPanel on its own: how its card is sized from its bounds, where show places the
 * content, which inputs dismiss it, how keyboard focus stays inside it, how it enters from each
 * edge, and what deletion, content swapping and the scrim paint do. PanelFixture gives it a 600 x
 * 400 parent holding a focusable control behind it, and content holding three focusable rows.
 * onDismiss counts calls into dismissals.
 */
#include "wicker/widgets/FloatingPanel.h"

#include "wicker/MessagePump.h"

#include <gtest/gtest.h>

namespace
{
using wicker::widgets::FloatingPanel;

// Same synthetic left-button press as the dialog tests build: at p, in c's coordinates, with one
// click.
juce::MouseEvent panelPressAt (juce::Component& c, juce::Point<float> p)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), p, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, p, now, 1, false };
}

struct Focusable : juce::Component
{
    // A bare component that accepts keyboard focus, so the traversal has something to visit.
    Focusable() { setWantsKeyboardFocus (true); }
};

// A parent with a focusable control behind the panel, and a panel whose content holds three
// focusable controls, one per row.
struct PanelFixture : testing::Test
{
    PanelFixture()
    {
        parent.setSize (600, 400);
        behind.setBounds (10, 10, 40, 40);
        parent.addAndMakeVisible (behind);

        content.setWantsKeyboardFocus (true);
        for (int i = 0; i < 3; ++i)
        {
            // Rows start at y 10, 60 and 110 and are 44 px tall, inside the content.
            fields[i].setBounds (10, 10 + i * 50, 100, 44);
            content.addAndMakeVisible (fields[i]);
        }

        // The content is added as a child, not shown: the panel stays hidden until show.
        panel.setContent (&content);
        parent.addChildComponent (panel);
        panel.onDismiss = [this] { ++dismissals; };
    }

    juce::Component parent;
    Focusable behind;
    juce::Component content;
    Focusable fields[3];
    FloatingPanel panel;
    int dismissals = 0;
};

TEST (FloatingPanel, CardIsInsetByAQuarterOfTheShortSideUpTo24Px)
{
    struct Case
    {
        int w, h;
        juce::Rectangle<int> card;
    };

    // The cases set the boundary: a 144 px short side gets a 24 px inset on every side (24 + 96 +
    // 24 = 144), while 143 px on either side makes the card the whole parent.
    const Case cases[] = {
        { 1332, 926, { 24, 24, 1284, 878 } }, // the editor
        { 144, 144, { 24, 24, 96, 96 } },     // smallest parent that still gets a margin
        { 143, 300, { 0, 0, 143, 300 } },     // one side too small: the whole parent
        { 80, 60, { 0, 0, 80, 60 } },
        { 0, 0, { 0, 0, 0, 0 } },
    };

    for (const auto& c : cases)
    {
        FloatingPanel panel;
        panel.setSize (c.w, c.h);
        EXPECT_EQ (panel.cardBounds(), c.card) << c.w << " x " << c.h;
    }
}

TEST_F (PanelFixture, ShowCoversTheParentAndPutsTheContentInsideTheCard)
{
    panel.show();

    EXPECT_TRUE (panel.isOpen());
    EXPECT_TRUE (panel.isVisible());
    EXPECT_EQ (panel.getBounds(), parent.getLocalBounds());
    // In the 600 x 400 parent the card is (24, 24, 552, 352), so the content is (36, 36, 528,
    // 328).
    EXPECT_EQ (content.getBounds(), panel.cardBounds().reduced (12));
    EXPECT_TRUE (panel.isCurrentlyModal());
    EXPECT_EQ (panel.getTitle(), "Floating panel");
}

TEST_F (PanelFixture, EscapeAndClicksOutsideTheCardDismissOnceAndLeaveTheModalState)
{
    struct Case
    {
        const char* name;
        std::function<void (PanelFixture&)> act;
        int expectedDismissals;
    };

    const Case cases[] = {
        { "escape", [] (PanelFixture& f) { EXPECT_TRUE (f.panel.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey))); }, 1 },
        { "click on the scrim", [] (PanelFixture& f) { f.panel.mouseDown (panelPressAt (f.panel, { 5.0f, 5.0f })); }, 1 },
        { "click inside the card", [] (PanelFixture& f) { f.panel.mouseDown (panelPressAt (f.panel, { 300.0f, 200.0f })); }, 0 },
        { "input elsewhere while modal", [] (PanelFixture& f) { f.panel.inputAttemptWhenModal(); }, 1 },
        { "other keys", [] (PanelFixture& f) { EXPECT_FALSE (f.panel.keyPressed (juce::KeyPress ('a'))); }, 0 },
    };

    for (const auto& c : cases)
    {
        dismissals = 0;
        // The callback is reassigned each pass because it runs at most once per assignment.
        panel.onDismiss = [this] { ++dismissals; };
        panel.show();
        c.act (*this);
        EXPECT_EQ (dismissals, c.expectedDismissals) << c.name;
        EXPECT_EQ (panel.isCurrentlyModal(), c.expectedDismissals == 0) << c.name;

        // dismiss is idempotent and the callback runs at most once per assignment
        panel.dismiss();
        // Cases that already dismissed see no second call. The others are dismissed here exactly
        // once, so the count always ends at 1.
        panel.dismiss();
        EXPECT_EQ (dismissals, 1) << c.name;
        EXPECT_FALSE (panel.isVisible()) << c.name;
    }
}

TEST_F (PanelFixture, TabCyclesInsideThePanelAndNeverReachesControlsBehindIt)
{
    panel.show();
    auto traverser = panel.createKeyboardFocusTraverser();

    const auto all = traverser->getAllComponents (&parent);
    // The content comes first, then the rows top to bottom. behind is missing even though the
    // search starts at the parent.
    const std::vector<juce::Component*> expected { &content, &fields[0], &fields[1], &fields[2] };
    EXPECT_EQ (all, expected);

    EXPECT_EQ (traverser->getNextComponent (&fields[0]), &fields[1]);
    EXPECT_EQ (traverser->getNextComponent (&fields[2]), &content);       // wraps forwards
    EXPECT_EQ (traverser->getPreviousComponent (&content), &fields[2]);   // wraps backwards
    // Focus arriving from a control behind the panel goes to the first component inside it.
    EXPECT_EQ (traverser->getNextComponent (&behind), &content);          // from outside: the first
    EXPECT_EQ (traverser->getDefaultComponent (nullptr), &content);

    // Components inside the panel ask the panel for their traverser.
    auto fromChild = fields[1].createKeyboardFocusTraverser();
    // A row's own traverser is the panel's, so it wraps the same way.
    EXPECT_EQ (fromChild->getNextComponent (&fields[2]), &content);
}

TEST (FloatingPanel, TraverserOfADeletedPanelFindsNothing)
{
    auto panel = std::make_unique<FloatingPanel>();
    Focusable inside;
    panel->addAndMakeVisible (inside);
    auto traverser = panel->createKeyboardFocusTraverser();
    // The traverser outlives the panel, and every query must then come back empty.
    panel.reset();

    EXPECT_TRUE (traverser->getAllComponents (&inside).empty());
    EXPECT_EQ (traverser->getNextComponent (&inside), nullptr);
    EXPECT_EQ (traverser->getDefaultComponent (nullptr), nullptr);
}

TEST_F (PanelFixture, EntryEdgesStartOutsideAndSlideIn)
{
    struct Case
    {
        int edge;
        juce::Point<int> start;
        float startAlpha;
    };

    // Edges 0 to 3 start one full parent height or width away (400 down or up, 600 left or right).
    // Edge 4 starts in place and fully transparent.
    const Case cases[] = {
        { 0, { 0, -400 }, 1.0f },
        { 1, { 0, 400 }, 1.0f },
        { 2, { -600, 0 }, 1.0f },
        { 3, { 600, 0 }, 1.0f },
        { 4, { 0, 0 }, 0.0f },
    };

    for (const auto& c : cases)
    {
        panel.setEntryEdge (c.edge);
        panel.show();
        EXPECT_EQ (panel.getPosition(), c.start) << c.edge;
        EXPECT_FLOAT_EQ (panel.getAlpha(), c.startAlpha) << c.edge;

        // The slide runs on the desktop's animator; how long it takes is not what this checks.
        EXPECT_TRUE (lantern::test::pumpUntil ([this] { return ! juce::Desktop::getInstance().getAnimator().isAnimating (&panel); }, 20000));
        EXPECT_EQ (panel.getBounds(), parent.getLocalBounds()) << c.edge;
        EXPECT_FLOAT_EQ (panel.getAlpha(), 1.0f) << c.edge;
        panel.dismiss();
    }
}

TEST (FloatingPanel, DeletingAnOpenPanelLeavesTheModalStateWithoutCallingBack)
{
    juce::Component parent;
    parent.setSize (400, 300);
    auto panel = std::make_unique<FloatingPanel>();
    parent.addChildComponent (*panel);
    bool called = false;
    panel->onDismiss = [&called] { called = true; };
    panel->show();
    ASSERT_EQ (juce::Component::getCurrentlyModalComponent(), panel.get());

    // Deleting the panel while it is modal must end the modal state without calling onDismiss.
    panel.reset();

    EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 0);
    EXPECT_FALSE (called);
}

TEST (FloatingPanel, SetContentSwapsWithoutDeletingTheOldContent)
{
    FloatingPanel panel;
    panel.setSize (400, 300);
    juce::Component first, second;

    panel.setContent (&first);
    EXPECT_EQ (first.getParentComponent(), &panel);
    // For 400 x 300 the card is (24, 24, 352, 252), so the content reduced by 12 is (36, 36, 328,
    // 228).
    EXPECT_EQ (first.getBounds(), juce::Rectangle<int> (36, 36, 328, 228));

    panel.setContent (&second);
    // The old content is only removed from the panel. It must stay usable, since it lives on the
    // stack here.
    EXPECT_EQ (first.getParentComponent(), nullptr);
    EXPECT_EQ (second.getParentComponent(), &panel);

    // nullptr clears the content and leaves the panel with no children.
    panel.setContent (nullptr);
    EXPECT_EQ (panel.getNumChildComponents(), 0);
}
} // namespace

// The scrim covers everything outside the rounded card: the four corners of the card's rectangle
// darken like the bands around it instead of showing what lies behind at full brightness.
TEST (FloatingPanel, ScrimCoversTheCornersOutsideTheRoundedCard)
{
    FloatingPanel panel;
    panel.setBounds (0, 0, 300, 200);
    panel.setVisible (true);

    juce::Image image (juce::Image::ARGB, 300, 200, true);
    juce::Graphics g (image);
    // A white backdrop makes any undarkened pixel stand out as full brightness.
    g.fillAll (juce::Colours::white);
    panel.paintEntireComponent (g, true);

    const auto card = panel.cardBounds();
    // A reference pixel in the scrim band, halfway between the left edge and the card, at the
    // card's vertical centre.
    const auto band = image.getPixelAt (card.getX() / 2, card.getCentreY());

    // The right and bottom edges are exclusive, so the corner pixels are stepped one pixel
    // inwards.
    for (const auto corner : { card.getTopLeft(), card.getTopRight() - juce::Point<int> (1, 0),
                               card.getBottomLeft() - juce::Point<int> (0, 1), card.getBottomRight() - juce::Point<int> (1, 1) })
    {
        const auto pixel = image.getPixelAt (corner.x, corner.y);
        // Scrimmed like the band (the card's drop shadow may darken it a little more).
        EXPECT_LT (pixel.getBrightness(), band.getBrightness() + 0.02f) << corner.toString();
    }

    // The card's centre must differ from the scrim, so the card is painted over it.
    EXPECT_NE (image.getPixelAt (card.getCentreX(), card.getCentreY()), band);
}
