/*
 * Tests the sound page view: where its header and nine cards land at two editor sizes, which
 * oscillator each card holds, the header's text and tier property, and where the coach anchor
 * falls. The fixture builds the view from a processor harness and a routing registry of its own.
 * The layout cases also check that sizes off the 8 px grid snap down before layout, and that a
 * size below the grid leaves the last layout in place.
 */
#include "ui/RoutingTestSupport.h"

#include "ui/matrix/RoutingRegistry.h"
#include "ui/theme/ThemeApplication.h"
#include "ui/widgets/sound/AmpEnvelopePanel.h"
#include "ui/widgets/sound/FilterPanel.h"
#include "ui/widgets/sound/OscillatorCard.h"
#include "ui/widgets/sound/SoundPage.h"

namespace
{
using lantern::ui::views::SingleCanvasView;

class SoundPage : public ::testing::Test
{
public:
    // Destroys the page in the destructor body, before any member, so the view is gone while the
    // registry and processor it was built from still exist.
    ~SoundPage() override { page.reset(); }

    lantern::ui::matrix::RoutingRegistry registry;
    lantern::test::ProcessorHarness harness;
    std::unique_ptr<SingleCanvasView> page = std::make_unique<SingleCanvasView> (harness.processor, registry);
};

TEST_F (SoundPage, CardsTakeTheirPlacesOnTheGrid)
{
    using Rect = juce::Rectangle<int>;

    struct Case
    {
        int width, height;
        Rect header;
        std::array<Rect, 9> cards; // osc 1, osc 2, detune, sub, noise, filter, amp, drive, LFO
    };

    // Header width is the size snapped down to a multiple of 8: 1284 becomes 1280, 1290 becomes
    // 1288.
    const Case cases[] {
        // The design size: u = 108, tall cards 312 high, the noise card 12 px below the sub card.
        { 1284, 688, { 0, 0, 1280, 44 },
          { Rect (0, 52, 420, 312), Rect (648, 52, 420, 312), Rect (432, 52, 204, 312), Rect (1080, 52, 204, 150),
            Rect (1080, 214, 204, 150), Rect (0, 376, 420, 312), Rect (432, 376, 420, 312), Rect (864, 376, 204, 312),
            Rect (1080, 376, 204, 312) } },
        // Sizes off the 8 px grid snap down first: 1288 x 696, u = 109.33.
        { 1290, 700, { 0, 0, 1288, 44 },
          { Rect (0, 52, 420, 316), Rect (648, 52, 420, 316), Rect (432, 52, 204, 316), Rect (1080, 52, 204, 152),
            Rect (1080, 216, 204, 152), Rect (0, 380, 420, 316), Rect (432, 380, 420, 316), Rect (864, 380, 204, 316),
            Rect (1080, 380, 204, 316) } },
    };

    for (const auto& c : cases)
    {
        page->setSize (c.width, c.height);
        EXPECT_EQ (page->getHeader().getBounds(), c.header) << c.width;
        const auto cards = page->getCards();

        for (size_t i = 0; i < cards.size(); ++i)
        {
            ASSERT_NE (cards[i], nullptr) << i;
            EXPECT_EQ (cards[i]->getBounds(), c.cards[i]) << c.width << " card " << i;
            EXPECT_EQ (cards[i]->getParentComponent(), page.get());
            EXPECT_TRUE (cards[i]->isVisible());
        }
    }

    // After the 1290 x 700 case, a 4 x 4 size is ignored, so the header keeps its 1288 width.
    page->setSize (4, 4);
    EXPECT_EQ (page->getHeader().getBounds(), juce::Rectangle<int> (0, 0, 1288, 44)) << "nothing is laid out below 8 px";
}

TEST_F (SoundPage, BuildsItsCardsWithTheirOscillatorsAndHeader)
{
    EXPECT_EQ (page->getOscCard (1)->getOscIndex(), 1);
    EXPECT_EQ (page->getOscCard (2)->getOscIndex(), 2);
    EXPECT_EQ (page->getCards()[0], page->getOscCard (1));
    EXPECT_EQ (page->getCards()[6], page->getAmpEnvelopePanel());
    EXPECT_EQ (page->getHeader().getTitle(), "Sound");
    EXPECT_EQ (page->getHeader().getSubtitle(), "Oscillators - filter - drive - modulation");
    EXPECT_EQ (page->getHeader().getStatus(), "VOICE ARCHITECTURE");
    EXPECT_EQ (page->getProperties()[lantern::ui::hierarchyTierKey()].toString(), "secondary");
    EXPECT_EQ (page->getInset(), 0);
}

TEST_F (SoundPage, CoachAnchorIsTheCutoffKnobInPageCoordinates)
{
    page->setSize (1284, 688);
    auto* filter = page->getFilterPanel();
    ASSERT_NE (filter, nullptr);
    // The anchor is the cutoff knob's bounds moved by the filter panel's position. The filter card
    // sits at y 376, so the knob lies at y 200 inside it.
    EXPECT_EQ (page->getCoachAnchorBounds(), juce::Rectangle<int> (69, 576, 44, 96));
    EXPECT_EQ (page->getCoachAnchorBounds(), filter->getCutoffKnob().getBoundsInParent() + filter->getPosition());
}
} // namespace
