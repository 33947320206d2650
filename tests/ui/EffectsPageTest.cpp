/*
 * Builds a full FxPage over a processor harness and a routing registry, checks its header texts
 * and how it stacks the header and the two racks, then checks the card grid inside each rack.
 * Bounds are read straight after setSize, so the layout follows each resize. The rack tests drive
 * an FxRackSection directly with plain components. They show that null entries keep a slot, that
 * arrows come from the cards' bounds, and that a rack too small for cards leaves them empty.
 */
#include "support/ProcessorHarness.h"
#include "ui/matrix/RoutingRegistry.h"

#include "ui/widgets/effects/FxPage.h"
#include "ui/widgets/effects/FxRackSection.h"

#include <gtest/gtest.h>

#include <vector>

// The Effects page's chrome and layout: header, the two racks and the cards inside them.
namespace
{
using lantern::test::ProcessorHarness;
using lantern::ui::widgets::FxPage;
using lantern::ui::widgets::FxRackSection;
using R = juce::Rectangle<int>;

TEST (EffectsPage, StacksHeaderVoiceRackAndMasterRack)
{
    lantern::ui::matrix::RoutingRegistry routing;
    ProcessorHarness harness;
    FxPage page (harness.processor, routing);
    page.setSize (1332, 656);

    EXPECT_EQ (page.getHeader().getTitle(), "Effects");
    EXPECT_EQ (page.getHeader().getSubtitle(), "Voice rack into master rack");
    EXPECT_EQ (page.getHeader().getStatus(), "SERIAL FX");
    EXPECT_EQ (page.getVoiceRack().getTitleLabel().getText(), "VOICE");
    EXPECT_EQ (page.getMasterRack().getTitleLabel().getText(), "MASTER");
    EXPECT_EQ (page.getVoiceRack().getTitleLabel().getProperties()["lantern.theme.label"].toString(), "text.secondary")
        << "a theme change recolours the rack titles";

    // 16 px inside the page's frame at the sides and the bottom, like the other pages' frames.
    EXPECT_EQ (page.getHeader().getBounds(), R (16, 0, 1300, 44));
    // Height trace: the header takes 44 px, an 8 px gap puts the voice rack at 52 and its 286 px
    // end at 338, and a 16 px gap puts the master rack at 354. Then 354 + 286 = 640 leaves the 16
    // px bottom margin of 656.
    EXPECT_EQ (page.getVoiceRack().getBounds(), R (16, 52, 1300, 286));
    EXPECT_EQ (page.getMasterRack().getBounds(), R (16, 354, 1300, 286));

    // Inside a 286 px rack: title row at y 4, cards from y 34, 248 px tall, 16 px apart.
    EXPECT_EQ (page.getVoiceRack().getTitleLabel().getBounds(), R (16, 4, 1268, 22));
    // Width trace for three cards: the rack's 1300 px less 32 px of side margins is 1268, and less
    // two 16 px gaps is 1236. 1236 / 3 = 412 exactly, so x runs 16, 444, 872 and the last card
    // ends at 1284.
    EXPECT_EQ (page.getMultibandDriveCard().getBounds(), R (16, 34, 412, 248));
    EXPECT_EQ (page.getModFxCard().getBounds(), R (444, 34, 412, 248));
    EXPECT_EQ (page.getPostEqCard().getBounds(), R (872, 34, 412, 248)) << "the last card takes the remainder";

    // Four cards in the same 1268 px: 1268 - 3 * 16 = 1220, and 1220 / 4 = 305, so x runs 16, 337,
    // 658, 979.
    EXPECT_EQ (page.getDelayCard().getBounds(), R (16, 34, 305, 248));
    EXPECT_EQ (page.getReverbCard().getBounds(), R (337, 34, 305, 248));
    EXPECT_EQ (page.getBitCrushCard().getBounds(), R (658, 34, 305, 248));
    EXPECT_EQ (page.getLimiterCard().getBounds(), R (979, 34, 305, 248));

    EXPECT_EQ (page.getDelayCard().getParentComponent(), &page.getMasterRack());
    EXPECT_EQ (page.getModFxCard().getParentComponent(), &page.getVoiceRack());

    const std::vector<wicker::widgets::SectionFrame*> cards = {
        &page.getMultibandDriveCard(), &page.getModFxCard(), &page.getPostEqCard(), &page.getDelayCard(),
        &page.getReverbCard(), &page.getBitCrushCard(), &page.getLimiterCard()
    };

    for (auto* card : cards)
    {
        EXPECT_EQ (card->getProperties()["lanternHierarchyTier"].toString(), "secondary");
        EXPECT_FLOAT_EQ (card->getCornerRadius(), 4.0f);
        EXPECT_FLOAT_EQ (card->getStrokeWidth(), 1.0f);
    }

    EXPECT_EQ (page.getInset(), 0);
    EXPECT_EQ (page.getProperties()["lanternHierarchyTier"].toString(), "secondary");
}

TEST (EffectsPage, ShortPagesGiveTheHeaderItsHeightFirst)
{
    struct Case
    {
        int height;
        R header, voice, master;
    };

    // Each row is a page height at width 600, which leaves 568 px inside the sides. At 40 the 24
    // px above the 16 px bottom margin all go to the header. At 66 the header keeps 44 and the
    // voice rack gets the last 6 px at y 44, with no gap. At 376 the master rack gets 360 - 354 =
    // 6. At 900 both racks stop at 286.
    const Case cases[] = {
        { 40, { 16, 0, 568, 24 }, { 16, 24, 568, 0 }, { 16, 24, 568, 0 } },
        { 66, { 16, 0, 568, 44 }, { 16, 44, 568, 6 }, { 16, 50, 568, 0 } },
        { 316, { 16, 0, 568, 44 }, { 16, 52, 568, 248 }, { 16, 300, 568, 0 } },
        { 376, { 16, 0, 568, 44 }, { 16, 52, 568, 286 }, { 16, 354, 568, 6 } },
        { 900, { 16, 0, 568, 44 }, { 16, 52, 568, 286 }, { 16, 354, 568, 286 } },
    };

    lantern::ui::matrix::RoutingRegistry routing;
    ProcessorHarness harness;
    FxPage page (harness.processor, routing);

    for (const auto& c : cases)
    {
        page.setSize (600, c.height);
        EXPECT_EQ (page.getHeader().getBounds(), c.header) << c.height;
        EXPECT_EQ (page.getVoiceRack().getBounds(), c.voice) << c.height;
        EXPECT_EQ (page.getMasterRack().getBounds(), c.master) << c.height;
    }
}

TEST (EffectRack, NullEntriesKeepTheirSlotAndBreakTheArrows)
{
    FxRackSection rack ("VOICE");
    juce::Component a, b, c;
    rack.setCards ({ &a, nullptr, &b, &c });
    // Two 16 px margins, four 100 px slots and three 16 px gaps make each slot exactly 100 wide,
    // at x 16, 132, 248 and 364; the null entry holds 132.
    rack.setSize (32 + 4 * 100 + 3 * 16, 286);

    EXPECT_EQ (a.getBounds(), R (16, 34, 100, 248));
    EXPECT_EQ (b.getBounds(), R (248, 34, 100, 248)) << "the empty slot stays empty";
    EXPECT_EQ (c.getBounds(), R (364, 34, 100, 248));
    EXPECT_EQ (rack.getNumChildComponents(), 4) << "title label and three cards";

    // Arrow i joins slot i to slot i + 1, so the null slot removes arrows 0 and 1.
    EXPECT_EQ (rack.arrowPositions(), std::vector<int> { 2 }) << "no arrow into or out of the empty slot";
}

TEST (EffectRack, NoArrowBetweenCardsEightPixelsApartOrCloser)
{
    FxRackSection rack ("MASTER");
    juce::Component a, b, c;
    rack.setCards ({ &a, &b, &c });
    rack.setSize (600, 286);
    EXPECT_EQ (rack.arrowPositions(), (std::vector<int> { 0, 1 }));

    // Arrows are worked out from the cards' current bounds: moving b to 8 px from a, with no
    // resize, is enough to drop arrow 0.
    b.setBounds (a.getRight() + 8, b.getY(), b.getWidth(), b.getHeight());
    EXPECT_EQ (rack.arrowPositions(), std::vector<int> { 1 });

    c.setBounds (b.getRight() + 9, c.getY(), c.getWidth(), c.getHeight());
    EXPECT_EQ (rack.arrowPositions(), std::vector<int> { 1 }) << "9 px apart still gets its arrow";
    c.setBounds (b.getRight() + 24, c.getY(), c.getWidth(), c.getHeight());

    // The arrow between b and c is painted on the line 46 px below the cards' top; none left of b.
    const auto image = rack.createComponentSnapshot (rack.getLocalBounds());
    // Cards start at y 34, so the arrow row is y 80; each check compares that row with the pixel
    // 12 px above it in the same gap.
    const auto arrowY = b.getY() + 46;
    const auto midBC = (b.getRight() + c.getX()) / 2;
    const auto midAB = (a.getRight() + b.getX()) / 2;
    EXPECT_NE (image.getPixelAt (midBC, arrowY), image.getPixelAt (midBC, arrowY - 12));
    EXPECT_EQ (image.getPixelAt (midAB, arrowY), image.getPixelAt (midAB, arrowY - 12));

    // Painting at zero size is safe.
    rack.setSize (0, 0);
    rack.createComponentSnapshot ({ 0, 0, 1, 1 });
}

TEST (EffectRack, TooNarrowOrFlatRacksLeaveCardsEmpty)
{
    FxRackSection rack ("VOICE");
    juce::Component a, b;
    rack.setCards ({ &a, &b });

    // 30 px is less than the two 16 px side margins, so no width is left for cards.
    rack.setSize (30, 286);
    EXPECT_TRUE (a.getBounds().isEmpty());
    EXPECT_TRUE (b.getBounds().isEmpty());

    // Cards would start at y 34, below the bottom of a 30 px rack, so the title keeps its row
    // while the cards get no height.
    rack.setSize (400, 30);
    EXPECT_EQ (rack.getTitleLabel().getBounds(), R (16, 4, 368, 22));
    EXPECT_TRUE (b.getBounds().isEmpty());
}
} // namespace
