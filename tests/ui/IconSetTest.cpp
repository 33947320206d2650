/*
 * Checks the editor icons. makeIconDrawable and makeIconDrawableFromSvg load SVG into Drawables
 * and recolour them. iconRegistry keeps one drawable per id. paintIcon fits an icon into an inset
 * area in a requested colour, and iconDrawable makes a painter for a button. wicker's IconSet
 * builds each entry lazily. Most checks rasterise onto a transparent ARGB image and read it back
 * through measure, which counts painted, exact and off-hue pixels and their bounding box.
 */
#include "ui/IconSet.h"
#include "wicker/widgets/SvgIcon.h"

#include "support/Gallery.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <thread>

namespace
{
using lantern::ui::IconId;
using lantern::ui::numIcons;

constexpr int numGlyphs = numIcons - 1; // every icon but the logo is a line glyph

// Casts without a range check, so tests can also make unknown ids such as -1 and numIcons.
IconId iconAt (int index) { return static_cast<IconId> (index); }

// Paints onto a transparent image, so any pixel with alpha was drawn by the painter.
juce::Image paint (const std::function<void (juce::Graphics&)>& painter, int w = 48, int h = 48)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (image);
    painter (g);
    return image;
}

struct Coverage
{
    int painted = 0;           // pixels with any alpha
    int exact = 0;             // fully covered pixels in exactly the requested colour
    int offHue = 0;            // clearly visible pixels whose colour strays from the requested one
    // The smallest rectangle holding every painted pixel; it stays default-constructed when
    // nothing is painted.
    juce::Rectangle<int> bounds;
};

// Skips fully transparent pixels. Among the rest, only pixels at alpha 96 or more count as
// off-hue, and only when a channel differs by more than 6. This keeps faint anti-aliased edges out
// of the count.
Coverage measure (const juce::Image& image, juce::Colour colour)
{
    Coverage c;

    for (int y = 0; y < image.getHeight(); ++y)
    {
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto pixel = image.getPixelAt (x, y);

            if (pixel.getAlpha() == 0)
                continue;

            ++c.painted;
            const juce::Rectangle<int> cell (x, y, 1, 1);
            c.bounds = c.painted == 1 ? cell : c.bounds.getUnion (cell);

            if (pixel == colour)
                ++c.exact;

            // Anti-aliased edges come back un-premultiplied from fewer bits, hence the tolerance.
            const auto stray = juce::jmax (std::abs (pixel.getRed() - colour.getRed()),
                                           std::abs (pixel.getGreen() - colour.getGreen()),
                                           std::abs (pixel.getBlue() - colour.getBlue()));
            if (pixel.getAlpha() >= 96 && stray > 6)
                ++c.offHue;
        }
    }

    return c;
}

// Searches the whole child tree, since a loaded SVG can put its paths under composite drawables.
bool hasNonEmptyPath (const juce::Component& component)
{
    // Only ink counts: the loader's invisible design-box frame is a path too.
    if (auto* shape = dynamic_cast<const juce::DrawablePath*> (&component))
    {
        const auto stroked = shape->getStrokeType().getStrokeThickness() > 0.0f && ! shape->getStrokeFill().isInvisible();

        if (! shape->getPath().isEmpty() && (stroked || ! shape->getFill().isInvisible()))
            return true;
    }

    for (auto* child : component.getChildren())
        if (hasNonEmptyPath (*child))
            return true;

    return false;
}

const juce::Colour teal (0xff1fb5a8);
const juce::Colour coral (0xffe0603a);
} // namespace

// Each valid id must load to a drawable with visible ink and non-empty bounds. The registry must
// return the same pointer on a second request. Ids -1, numIcons and 1000 give null from both
// functions.
TEST (IconSet, EveryIconLoadsIntoADrawableWithAPath)
{
    for (int i = 0; i < numIcons; ++i)
    {
        SCOPED_TRACE (i);
        const auto drawable = lantern::ui::makeIconDrawable (i);
        ASSERT_NE (drawable, nullptr);
        EXPECT_TRUE (hasNonEmptyPath (*drawable));
        EXPECT_FALSE (drawable->getDrawableBounds().isEmpty());
        EXPECT_EQ (lantern::ui::iconRegistry().get (i), lantern::ui::iconRegistry().get (i));
    }

    for (int id : { -1, numIcons, 1000 })
    {
        EXPECT_EQ (lantern::ui::makeIconDrawable (id), nullptr) << id;
        EXPECT_EQ (lantern::ui::iconRegistry().get (id), nullptr) << id;
    }
}

TEST (IconSet, LoaderTurnsTheIconColourToWhiteAndNothingElse)
{
    // Upper-case #DBED56 becomes white, but the lower-case spelling does not, so the match is
    // case-sensitive. The missing closing tag in the last broken input must make loading fail.
    const juce::String head = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24">)";
    const auto square = [&] (const char* paint) { return head + "<rect x=\"0\" y=\"0\" width=\"24\" height=\"24\" " + paint + "/></svg>"; };

    struct Case { const char* name; juce::String svg; juce::uint32 expected; };
    const Case cases[] = {
        { "stroke currentColor", head + R"(<path d="M2 12h20" stroke="currentColor" stroke-width="8"/></svg>)", 0xffffffff },
        { "brand green fill", square ("fill=\"#DBED56\""), 0xffffffff },
        { "lower-case green is a colour of its own", square ("fill=\"#dbed56\""), 0xffdbed56 },
        { "other colours stay", square ("fill=\"#204080\""), 0xff204080 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto drawable = lantern::ui::makeIconDrawableFromSvg (c.svg);
        ASSERT_NE (drawable, nullptr);

        juce::Image image (juce::Image::ARGB, 24, 24, true);
        {
            juce::Graphics g (image);
            // The 24x24 viewBox maps one to one onto the image. Pixel 12,12 lies inside both the
            // 8-wide stroke along y 12 and the full square.
            drawable->drawWithin (g, { 0.0f, 0.0f, 24.0f, 24.0f }, juce::RectanglePlacement::centred, 1.0f);
        }

        EXPECT_EQ (image.getPixelAt (12, 12).getARGB(), c.expected);
    }

    for (auto* broken : { "", "no markup", R"(<svg viewBox="0 0 24 24"><path d="M2 12h20"/>)" })
        EXPECT_EQ (lantern::ui::makeIconDrawableFromSvg (broken), nullptr) << broken;
}

// Covers every icon except the last, the logo, in two colours, so each pixel must take the
// requested colour rather than a colour baked into the SVG.
TEST (IconSet, GlyphsPaintEntirelyInTheRequestedColour)
{
    for (int i = 0; i < numGlyphs; ++i)
    {
        for (auto colour : { teal, coral })
        {
            SCOPED_TRACE (juce::String (i) + " " + colour.toDisplayString (true));
            const auto image = paint ([&] (juce::Graphics& g)
            {
                lantern::ui::paintIcon (g, iconAt (i), { 0.0f, 0.0f, 48.0f, 48.0f }, colour, 0.0f);
            });

            const auto c = measure (image, colour);
            // A 2-unit stroke at twice the design size leaves a solid core of exact pixels.
            EXPECT_GT (c.exact, 40);
            EXPECT_EQ (c.offHue, 0);
        }
    }
}

// An inset of 12 leaves 48 - 24 = 24 px at 12,12. The 24x48 area at x 8 centres the square icon at
// y (48 - 24) / 2 = 12. A negative inset is treated as no inset.
TEST (IconSet, PaintIconFitsTheIconInsideTheInsetArea)
{
    struct Case { juce::Rectangle<float> area; float inset; juce::Rectangle<int> allowed; };
    const Case cases[] = {
        { { 0, 0, 48, 48 }, 0.0f, { 0, 0, 48, 48 } },
        { { 0, 0, 48, 48 }, 12.0f, { 12, 12, 24, 24 } },
        { { 8, 0, 24, 48 }, 0.0f, { 8, 12, 24, 24 } },     // square icon centred in a tall area
        { { 0, 0, 48, 48 }, -5.0f, { 0, 0, 48, 48 } },     // a negative inset draws into the whole area
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.area.toString() + " inset " + juce::String (c.inset));
        const auto image = paint ([&] (juce::Graphics& g) { lantern::ui::paintIcon (g, IconId::close, c.area, teal, c.inset); });
        const auto coverage = measure (image, teal);

        ASSERT_GT (coverage.painted, 0);
        EXPECT_TRUE (c.allowed.contains (coverage.bounds)) << coverage.bounds.toString();
        // The cross spans most of its box, so a fit that ignored the area would show here.
        EXPECT_GT (coverage.bounds.getWidth(), c.allowed.getWidth() / 2);
    }
}

// For chevronDown, x 6 to 18 and y 9 to 15 doubled give 12 to 36 and 18 to 30. The 2-unit stroke
// adds 2 px on every side, giving 10 to 38 and 16 to 32, that is 10, 16, 28, 16. A 1 px tolerance
// covers anti-aliasing.
TEST (IconSet, GlyphsKeepTheMarginsOfTheirDesignBox)
{
    // Painted at twice the 24-unit design size, the ink is where the drawing puts it (stroke
    // included), not stretched over the whole area.
    struct Case { IconId id; juce::Rectangle<int> ink; };
    const Case cases[] = {
        { IconId::chevronDown, { 10, 16, 28, 16 } },   // m6 9 6 6 6-6
        { IconId::chevronRight, { 16, 10, 16, 28 } },  // m9 6 6 6-6 6
        { IconId::menu, { 6, 8, 36, 32 } },            // M4 5h16 M4 12h16 M4 19h16
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (static_cast<int> (c.id));
        const auto image = paint ([&] (juce::Graphics& g) { lantern::ui::paintIcon (g, c.id, { 0.0f, 0.0f, 48.0f, 48.0f }, teal, 0.0f); });
        const auto ink = measure (image, teal).bounds;

        EXPECT_NEAR (ink.getX(), c.ink.getX(), 1);
        EXPECT_NEAR (ink.getY(), c.ink.getY(), 1);
        EXPECT_NEAR (ink.getRight(), c.ink.getRight(), 1);
        EXPECT_NEAR (ink.getBottom(), c.ink.getBottom(), 1);
    }
}

TEST (IconSet, NothingIsPaintedForUnknownIdsOrAnAreaInsetAway)
{
    const auto image = paint ([] (juce::Graphics& g)
    {
        for (auto id : { iconAt (-1), iconAt (numIcons) })
            lantern::ui::paintIcon (g, id, { 0.0f, 0.0f, 48.0f, 48.0f }, teal, 0.0f);

        // An inset of 25 on a 48 px area leaves 48 - 50 < 0 px, so nothing is drawn.
        lantern::ui::paintIcon (g, IconId::settings, { 0.0f, 0.0f, 48.0f, 48.0f }, teal, 25.0f);
    });

    EXPECT_EQ (measure (image, teal).painted, 0);
    // Unknown ids give an empty painter function rather than one that draws nothing.
    EXPECT_FALSE (lantern::ui::iconDrawable (iconAt (-1), 16));
    EXPECT_FALSE (lantern::ui::iconDrawable (iconAt (numIcons), 16));
}

TEST (IconSet, ButtonPainterDrawsTheIconAtItsSizeInTheMiddle)
{
    for (int size : { 16, 18 })
    {
        SCOPED_TRACE (size);
        const auto painter = lantern::ui::iconDrawable (IconId::info, size);
        ASSERT_TRUE (painter);

        const auto image = paint ([&] (juce::Graphics& g) { painter (g, { 0.0f, 0.0f, 44.0f, 44.0f }, coral); });
        const auto c = measure (image, coral);
        // The icon is centred in the 44 px box, so for 16 px, (44 - 16) / 2 = 14 puts the ink
        // within 14 to 30.
        const auto inset = (44 - size) / 2;

        EXPECT_TRUE (juce::Rectangle<int> (inset, inset, size, size).contains (c.bounds)) << c.bounds.toString();
        // The circle of the glyph reaches close to the edges of its box.
        EXPECT_GE (c.bounds.getWidth(), size - 4);
        EXPECT_EQ (c.offHue, 0);
    }
}

// The logo only has to stay inside its area; it is left out of the single-colour check because it
// is not a line glyph.
TEST (IconSet, LogoPaintsInsideItsArea)
{
    const auto image = paint ([] (juce::Graphics& g)
    {
        lantern::ui::paintIcon (g, IconId::logo, { 0.0f, 0.0f, 48.0f, 48.0f }, teal, 0.0f);
    });

    const auto c = measure (image, teal);
    EXPECT_GT (c.painted, 0);
    EXPECT_TRUE (juce::Rectangle<int> (0, 0, 48, 48).contains (c.bounds));
}

// Two threads request every icon in opposite orders. The factory counts its calls per id, and each
// id must be built once, with both threads getting the same pointer.
TEST (IconSet, ConcurrentFirstUsesBuildEachIconOnce)
{
    std::array<std::atomic<int>, numIcons> calls {};
    wicker::svg_icon::IconSet set (numIcons, [&calls] (int id)
    {
        ++calls[(size_t) id];
        return lantern::ui::makeIconDrawable (id);
    });

    std::array<std::array<const juce::Drawable*, numIcons>, 2> seen {};
    std::atomic<bool> go { false };

    auto ask = [&] (int thread)
    {
        while (! go.load())
            std::this_thread::yield();

        for (int i = 0; i < numIcons; ++i)
            seen[(size_t) thread][(size_t) i] = set.get (thread == 0 ? i : numIcons - 1 - i);
    };

    std::thread first (ask, 0), second (ask, 1);
    // Released only after both threads exist, so their first requests race.
    go = true;
    first.join();
    second.join();

    for (int i = 0; i < numIcons; ++i)
    {
        EXPECT_EQ (calls[(size_t) i].load(), 1) << i;
        EXPECT_NE (seen[0][(size_t) i], nullptr) << i;
        EXPECT_EQ (seen[0][(size_t) i], seen[1][(size_t) (numIcons - 1 - i)]) << i;
    }
}

TEST (IconSet, GalleryImage)
{
    // Every icon at button size, at twice that and large, in three colours, for a look by eye.
    constexpr int cell = 96;
    // Each icon gets a 96 px column. The top half holds the 16 px coral button painter on the left
    // and a white paintIcon on the right. The bottom 96x144 area holds a teal paintIcon with a 4
    // px inset, and 48 + 144 ends exactly at the 192 px image bottom.
    juce::Image image (juce::Image::ARGB, cell * numIcons, cell * 2, true);
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colour (0xff16181d));

        for (int i = 0; i < numIcons; ++i)
        {
            const auto x = (float) (i * cell);
            const juce::Rectangle<float> top (x, 0.0f, (float) cell, cell * 0.5f);

            if (auto painter = lantern::ui::iconDrawable (iconAt (i), 16))
                painter (g, top.withWidth (cell * 0.5f), coral);

            lantern::ui::paintIcon (g, iconAt (i), top.withTrimmedLeft (cell * 0.5f), juce::Colours::white, 0.0f);
            lantern::ui::paintIcon (g, iconAt (i), { x, cell * 0.5f, (float) cell, cell * 1.5f }, teal, 4.0f);
        }
    }

    EXPECT_TRUE (lantern::test::saveGalleryImage (image, "editor-icons.png"));
}
