/*
 * Checks how RowLayout cuts items off a horizontal strip. Each place call takes a width from the
 * left or right edge of the area it points to, shrinks that area, records the piece in last and
 * sets hasPrevious, so the next item is preceded by the gap. The cases pin down the gap rules,
 * clamping to what is left, and the calls that change nothing.
 */
#include "ui/RowLayout.h"

#include <gtest/gtest.h>

namespace
{
using lantern::ui::RowLayout;
using R = juce::Rectangle<int>;

TEST (RowLayout, PlacesFromEitherEdgeWithGaps)
{
    struct Case
    {
        const char* name;
        bool fromRight;
        int gap;
        R first, second, rest;
    };

    // Traced for "left": a takes x 10 to 50, and the gap of 8 puts b at 58 with width 20. That
    // leaves x 78 to 110, width 32. A negative gap acts as no gap.
    const Case cases[] = {
        { "left", false, 8, { 10, 5, 40, 30 }, { 58, 5, 20, 30 }, { 78, 5, 32, 30 } },
        { "right", true, 8, { 70, 5, 40, 30 }, { 42, 5, 20, 30 }, { 10, 5, 32, 30 } },
        { "no gap", false, 0, { 10, 5, 40, 30 }, { 50, 5, 20, 30 }, { 70, 5, 40, 30 } },
        { "negative gap", false, -4, { 10, 5, 40, 30 }, { 50, 5, 20, 30 }, { 70, 5, 40, 30 } },
    };

    for (const auto& c : cases)
    {
        R area { 10, 5, 100, 30 };
        juce::Component a, b;
        RowLayout row { &area, {}, c.gap, c.fromRight };

        row.place (&a, 40).place (&b, 20);

        EXPECT_EQ (a.getBounds(), c.first) << c.name;
        EXPECT_EQ (b.getBounds(), c.second) << c.name;
        EXPECT_EQ (row.last, c.second) << c.name;
        EXPECT_EQ (area, c.rest) << c.name;
        EXPECT_TRUE (row.hasPrevious);
    }
}

TEST (RowLayout, NoGapBeforeTheFirstItem)
{
    R area { 0, 0, 100, 20 };
    RowLayout row { &area, {}, 8 };
    row.place (nullptr, 30);
    EXPECT_EQ (row.last, R (0, 0, 30, 20));

    // hasPrevious may be preset to continue a row begun elsewhere.
    R more { 0, 0, 100, 20 };
    RowLayout continued { &more, {}, 8, false, true };
    continued.place (nullptr, 30);
    // With hasPrevious preset, even the first item is pushed 8 along.
    EXPECT_EQ (continued.last, R (8, 0, 30, 20));
}

TEST (RowLayout, OverlongItemsTakeWhatIsLeftThenNothing)
{
    R area { 0, 0, 100, 20 };
    juce::Component a, b, c;
    RowLayout row { &area, {}, 8 };

    // 60 plus the gap of 8 leaves 32, so b is cut to 32 and the area is used up.
    row.place (&a, 60).place (&b, 500);
    EXPECT_EQ (b.getBounds(), R (68, 0, 32, 20));
    EXPECT_TRUE (area.isEmpty());

    c.setBounds (1, 2, 3, 4);
    // With nothing left, c still gets its bounds set, to zero width.
    row.place (&c, 10);
    EXPECT_EQ (c.getBounds().getWidth(), 0);
    EXPECT_EQ (row.last.getWidth(), 0);

    // A gap as wide as what is left is not taken: the item gets the rest.
    R tight { 0, 0, 20, 20 };
    RowLayout gapped { &tight, {}, 20, false, true };
    gapped.place (nullptr, 50);
    EXPECT_EQ (gapped.last, R (0, 0, 20, 20));
}

TEST (RowLayout, NonPositiveWidthOrNoAreaChangesNothing)
{
    R area { 0, 0, 100, 20 };
    juce::Component a;
    a.setBounds (1, 2, 3, 4);
    RowLayout row { &area, {}, 8 };

    row.place (&a, 0).place (&a, -10);
    EXPECT_EQ (a.getBounds(), R (1, 2, 3, 4));
    EXPECT_EQ (area, R (0, 0, 100, 20));
    EXPECT_FALSE (row.hasPrevious);

    RowLayout detached;
    detached.place (&a, 40);
    EXPECT_EQ (a.getBounds(), R (1, 2, 3, 4));
    EXPECT_FALSE (detached.hasPrevious);
}
} // namespace
