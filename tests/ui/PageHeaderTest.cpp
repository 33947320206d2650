/*
 * Checks the header strip component: how it places action components at its right edge, how it
 * splits the width that remains among the title, subtitle and status areas, and that it skips
 * repaints for unchanged text. It also checks that mouse clicks pass through the strip but not its
 * actions, and how it paints its texts and a bottom hairline. Each test builds a fresh header and
 * sizes it before setting actions or texts, then reads back child bounds or textAreas(). Some
 * expectations come from measured font widths or a rendered snapshot rather than fixed numbers.
 */
#include "ui/primitives/PageHeader.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/Palette.h"

#include <gtest/gtest.h>

namespace
{
using lantern::ui::primitives::PageHeader;
using R = juce::Rectangle<int>;

// At 400 px wide the 148 px row ends at the right edge, so the first action starts at 400 - 148 =
// 252 and the second at 252 + 80 + 8 = 340. Taller headers cap actions at 44 and centre them: (60
// - 44) / 2 = 8, while (45 - 44) / 2 rounds down to 0. When the row cannot fit, the first action
// is expected 4 px in and later actions get only what is left, down to zero width.
TEST (PageHeader, ActionsSitAtTheRightEdgeCentredUpTo44High)
{
    // One layout scenario: the header's size and the expected bounds of the 80 px and 60 px
    // actions, with the name printed on failure.
    struct Case
    {
        const char* name;
        int width, height;
        R first, second;
    };

    // Actions 80 and 60 wide: a row of 148 px including the 8 px gap.
    const Case cases[] = {
        { "30 high: full height at the top", 400, 30, { 252, 0, 80, 30 }, { 340, 0, 60, 30 } },
        { "60 high: 44 centred", 400, 60, { 252, 8, 80, 44 }, { 340, 8, 60, 44 } },
        { "45 high: integer centring", 400, 45, { 252, 0, 80, 44 }, { 340, 0, 60, 44 } },
        { "too narrow: later actions cut", 100, 44, { 4, 0, 80, 44 }, { 92, 0, 8, 44 } },
        { "narrower still", 60, 44, { 4, 0, 56, 44 }, { 60, 0, 0, 44 } },
    };

    // Each case gets its own header and components, so no layout from an earlier case carries
    // over.
    for (const auto& c : cases)
    {
        PageHeader header;
        juce::Component a, b;
        // Bounds are read straight after setActions with no later resize, so setActions itself
        // must lay the actions out at the current size.
        header.setSize (c.width, c.height);
        header.setActions ({ { &a, 80 }, { &b, 60 } });

        EXPECT_EQ (a.getBounds(), c.first) << c.name;
        EXPECT_EQ (b.getBounds(), c.second) << c.name;
        // Besides placing them, setActions makes each action visible and makes the header its
        // parent.
        EXPECT_TRUE (a.isVisible() && b.isVisible());
        EXPECT_EQ (a.getParentComponent(), &header);
    }
}

// Null slots are skipped entirely: the row is 40 + 8 + 20 = 68 wide, so a starts at 400 - 68 = 332
// and b at 332 + 40 + 8 = 380. Only the two real components become children.
TEST (PageHeader, EmptyActionSlotsAddNeitherWidthNorGap)
{
    PageHeader header;
    juce::Component a, b;
    header.setSize (400, 44);
    header.setActions ({ { nullptr, 50 }, { &a, 40 }, { nullptr, 30 }, { &b, 20 } });

    EXPECT_EQ (header.actionRowWidth(), 68);
    EXPECT_EQ (a.getBounds(), R (332, 0, 40, 44));
    EXPECT_EQ (b.getBounds(), R (380, 0, 20, 44));
    EXPECT_EQ (header.getNumChildComponents(), 2);
}

// Traced for 600 px with status and subtitle: status takes 148 px at the right (452..600), a 24 px
// gap precedes it, the subtitle takes 200 px (228..428) and the title gets the rest. One 100 px
// action moves everything left of 600 - 100 - 8 = 492. At 200 px the status keeps its width first,
// the title gets 28 and the subtitle shrinks to zero.
TEST (PageHeader, TextAreasLeaveRoomForStatusSubtitleAndActions)
{
    struct Case
    {
        const char* name;
        int width;
        bool subtitle, status;
        int actions; // 0 none, 1 one 100 px action, 2 a list of empty slots
        // Expected title, subtitle and status areas; an empty rectangle where that text is not
        // set.
        R title, sub, stat;
    };

    const Case cases[] = {
        { "title alone", 600, false, false, 0, { 0, 0, 600, 40 }, {}, {} },
        { "status and subtitle, 24 px apart", 600, true, true, 0, { 0, 0, 228, 40 }, { 228, 0, 200, 40 }, { 452, 0, 148, 40 } },
        { "8 px before the actions", 600, true, true, 1, { 0, 0, 120, 40 }, { 120, 0, 200, 40 }, { 344, 0, 148, 40 } },
        { "empty slots still keep the gap", 600, false, true, 2, { 0, 0, 444, 40 }, {}, { 444, 0, 148, 40 } },
        { "narrow: status first, then the title", 200, true, true, 0, { 0, 0, 28, 40 }, { 28, 0, 0, 40 }, { 52, 0, 148, 40 } },
        { "narrower than the actions", 90, true, true, 1, { 0, 0, 0, 40 }, { 0, 0, 0, 40 }, { 0, 0, 0, 40 } },
    };

    for (const auto& c : cases)
    {
        PageHeader header;
        juce::Component action;
        header.setSize (c.width, 40);
        header.setTitle ("SOUND");

        if (c.subtitle)
            header.setSubtitle ("Oscillators and filter");

        if (c.status)
            header.setStatus ("3 routes");

        if (c.actions == 1)
            header.setActions ({ { &action, 100 } });
        else if (c.actions == 2)
            header.setActions ({ { nullptr, 100 }, { nullptr, 50 } });

        // textAreas() is a pure query of the current size, texts and actions, so it can be called
        // without a paint.
        const auto areas = header.textAreas();
        EXPECT_EQ (areas.title, c.title) << c.name;
        EXPECT_EQ (areas.subtitle, c.sub) << c.name;
        EXPECT_EQ (areas.status, c.stat) << c.name;
    }
}

// Expectations here follow measured string widths in the fonts the header uses, so they hold
// whatever the font metrics are. At 400 px the title must still fit "Matrix" while the subtitle is
// squeezed below its full width.
TEST (PageHeader, LongSubtitleGetsTheWidthItNeedsWhileTheTitleKeepsItsOwn)
{
    const juce::String subtitle ("Route modulation to any highlighted destination");
    const auto subtitleNeeds = lantern::ui::fontForStyle (lantern::ui::TextStyle::bodySmall).getStringWidthFloat (subtitle);
    const auto titleNeeds = lantern::ui::fontForStyle (lantern::ui::TextStyle::heading).getStringWidthFloat ("Matrix");

    struct Case
    {
        int width;
        bool whole;
    };

    // At the page width and at 600 px the subtitle shows whole; at 400 px the title still wins.
    for (const auto& c : { Case { 1284, true }, Case { 600, true }, Case { 400, false } })
    {
        PageHeader header;
        header.setSize (c.width, 44);
        header.setTitle ("Matrix");
        header.setSubtitle (subtitle);
        header.setStatus ("1 ACTIVE ROUTE");

        const auto areas = header.textAreas();
        EXPECT_GE ((float) areas.title.getWidth(), titleNeeds) << c.width;
        if (c.whole)
        {
            // 200 px is the subtitle width the fixed-size cases above expect, so a whole subtitle
            // never gets less than that.
            EXPECT_GE (areas.subtitle.getWidth(), 200) << c.width;
        }
        EXPECT_EQ ((float) areas.subtitle.getWidth() >= subtitleNeeds, c.whole) << c.width;
        // At every width the subtitle ends exactly PageHeader::textGap before the status starts.
        EXPECT_EQ (areas.subtitle.getRight() + PageHeader::textGap, areas.status.getX()) << c.width;
    }
}

// Uses the page width of 1284 px and the longest status texts, and checks that both the status and
// the subtitle fit whole, with at least 16 px between them.
TEST (PageHeader, ALongStatusReadsWholeBesideTheSubtitle)
{
    const juce::String subtitle ("Route modulation to any highlighted destination");
    // Both texts are measured in the bodySmall style, which this test takes as the style of the
    // subtitle and the status.
    const auto needs = [] (const juce::String& text)
    {
        return lantern::ui::fontForStyle (lantern::ui::TextStyle::bodySmall).getStringWidthFloat (text);
    };

    // The Matrix page's width, with the longest status its eight slots can give.
    for (const auto* status : { "8 ACTIVE ROUTES", "3 ACTIVE ROUTES, 1 PARTIAL ROUTE", "4 ACTIVE ROUTES, 4 PARTIAL ROUTES" })
    {
        PageHeader header;
        header.setSize (1284, 44);
        header.setTitle ("Matrix");
        header.setSubtitle (subtitle);
        header.setStatus (status);

        const auto areas = header.textAreas();
        EXPECT_GE ((float) areas.status.getWidth(), needs (status)) << status;
        EXPECT_GE ((float) areas.subtitle.getWidth(), needs (subtitle)) << status;
        EXPECT_GE (areas.status.getX() - areas.subtitle.getRight(), 16) << status;
    }
}

// The second call drops a from the header, leaving it without a parent. b is laid out again at its
// new width: 400 - 60 = 340.
TEST (PageHeader, ReplacedActionsLeaveTheHeader)
{
    PageHeader header;
    juce::Component a, b;
    header.setSize (400, 44);
    header.setActions ({ { &a, 40 }, { &b, 40 } });
    header.setActions ({ { &b, 60 } });

    EXPECT_EQ (a.getParentComponent(), nullptr);
    EXPECT_EQ (b.getParentComponent(), &header);
    EXPECT_EQ (b.getBounds(), R (340, 0, 60, 44));
    EXPECT_EQ (header.getActions().size(), 1u);
}

// (20, 20) lies inside the header but resolves to the page, so the header itself takes no mouse
// hits. (380, 20) falls on the action at 340..400, which does.
TEST (PageHeader, StripIgnoresTheMouseButItsActionsDoNot)
{
    juce::Component page;
    PageHeader header;
    juce::Component action;
    page.setSize (400, 100);
    page.setVisible (true);
    page.addAndMakeVisible (header);
    header.setBounds (0, 0, 400, 44);
    header.setActions ({ { &action, 60 } });

    EXPECT_EQ (page.getComponentAt (20, 20), &page);
    EXPECT_EQ (page.getComponentAt (380, 20), &action);
}

// Counts repaints: a component with a cached image reports every repaint to it.
struct RepaintCounter : juce::CachedComponentImage
{
    int count = 0;
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { ++count; return true; }
    bool invalidate (const juce::Rectangle<int>&) override { ++count; return true; }
    void releaseResources() override {}
};

TEST (PageHeader, UnchangedTextsDoNotRepaint)
{
    PageHeader header;
    header.setSize (400, 44);
    // The header is made visible so that its repaint requests reach the cached image instead of
    // being dropped for a hidden component.
    header.setVisible (true);
    // The header takes ownership of the cached image, so the test only keeps a raw pointer to read
    // the count.
    auto* counter = new RepaintCounter();
    header.setCachedComponentImage (counter);
    // Reset after installing the image so that only the setter calls below are counted.
    counter->count = 0;

    header.setTitle ("MATRIX");
    header.setSubtitle ("Routes");
    header.setStatus ("2 routes");
    // Each setter that changes its text causes exactly one repaint.
    EXPECT_EQ (counter->count, 3);

    header.setTitle ("MATRIX");
    header.setSubtitle ("Routes");
    header.setStatus ("2 routes");
    // Setting the same texts again causes no repaint at all.
    EXPECT_EQ (counter->count, 3);

    header.setStatus ("3 routes");
    EXPECT_EQ (counter->count, 4);
    EXPECT_EQ (header.getStatus(), "3 routes");
}

// Sum of absolute RGB channel differences, ignoring alpha; 0 for equal colours and at most 3 × 255
// = 765.
int headerColourDistance (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue());
}

// The pixel of the region nearest in colour to the target.
int nearestIn (const juce::Image& image, R region, juce::Colour target)
{
    // Starts above any possible distance, so a region with no pixel above alpha 200 reports "far
    // from everything".
    int best = 1 << 30;

    for (int y = region.getY(); y < region.getBottom(); ++y)
        for (int x = region.getX(); x < region.getRight(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 200)
                best = std::min (best, headerColourDistance (image.getPixelAt (x, y), target));

    return best;
}

// Renders the header into an image at scale 1, then checks that pixels near each text's colour
// appear inside its area. The areas are cut to 42 rows so that the hairline in the bottom row is
// never mistaken for text.
TEST (PageHeader, PaintsTextsInTheirColoursAndAHairline)
{
    using namespace lantern::ui;

    PageHeader header;
    header.setSize (600, 44);
    header.setTitle ("PATTERN");
    header.setSubtitle ("Step sequencer");
    header.setStatus ("16 steps");

    const auto image = header.createComponentSnapshot (header.getLocalBounds(), true, 1.0f);
    const auto areas = header.textAreas();

    EXPECT_LT (nearestIn (image, areas.title.withHeight (42), palette::textPrimary), 30);
    EXPECT_LT (nearestIn (image, areas.subtitle.withHeight (42), palette::textTertiary), 30);
    EXPECT_LT (nearestIn (image, areas.status.withHeight (42), palette::textTertiary), 30);

    // The title is left-justified, the others right-justified.
    EXPECT_GT (nearestIn (image, areas.title.withTrimmedLeft (150).withHeight (42), palette::textPrimary), 30);
    // Left justification is shown by the title having no primary-coloured pixel beyond its first
    // 150 px. Right justification is shown by the status having no tertiary-coloured pixel in its
    // first 50 px.
    EXPECT_GT (nearestIn (image, areas.status.withWidth (50).withHeight (42), palette::textTertiary), 30);

    // The hairline is the bottom row (y 43 of 44), at about 0.36 × 255 ≈ 92 alpha, and the row
    // above it is fully transparent, so the line is one pixel thick.
    const auto hair = image.getPixelAt (300, 43);
    EXPECT_NEAR (hair.getAlpha(), 0.36f * 255.0f, 3.0f);
    EXPECT_LT (headerColourDistance (juce::Colour::fromRGB (hair.getRed(), hair.getGreen(), hair.getBlue()), palette::borderHair), 12);
    EXPECT_EQ (image.getPixelAt (300, 42).getAlpha(), 0);
}

// paint is called directly on a cleared 10 x 10 image; a header of zero width with a title must
// leave every pixel transparent.
TEST (PageHeader, ZeroSizedHeaderPaintsNothing)
{
    PageHeader header;
    header.setTitle ("SOUND");
    header.setSize (0, 44);
    juce::Image image (juce::Image::ARGB, 10, 10, true);
    juce::Graphics g (image);
    header.paint (g);

    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ (image.getPixelAt (x, y).getAlpha(), 0);
}
} // namespace
