/*
 * Tests the SVG icon helpers: an IconSet that builds each drawable on first use through a loader
 * callback, the centred painter, the inset draw, and recolouring. Each drawing test renders into a
 * fresh transparent image through paint, then takes the bounding box of the pixels that exactly
 * match one colour with paintedArea, so position and size are checked to the pixel. The green
 * square shows that colours other than white pass through unchanged.
 */
#include "wicker/widgets/SvgIcon.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using namespace wicker::svg_icon;

// A 16 x 16 square in opaque white, the paint the painters replace, and one in its own green.
constexpr const char* whiteSquare =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16"><rect x="0" y="0" width="16" height="16" fill="#ffffff"/></svg>)";
constexpr const char* greenSquare =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16"><rect x="0" y="0" width="16" height="16" fill="#00ff00"/></svg>)";

// Returns an empty pointer when the text does not parse as XML, so callers assert non-null before
// they dereference the result.
std::unique_ptr<juce::Drawable> fromSvg (const char* text)
{
    if (auto xml = juce::parseXML (text))
        return juce::Drawable::createFromSVG (*xml);

    return {};
}

// The bounding box of the pixels painted in colour.
juce::Rectangle<int> paintedArea (const juce::Image& image, juce::Colour colour)
{
    juce::Rectangle<int> area;
    // any records whether a match has been seen, so the first matching pixel replaces the default
    // rectangle instead of being joined to it.
    bool any = false;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y) == colour)
            {
                const juce::Rectangle<int> pixel (x, y, 1, 1);
                area = any ? area.getUnion (pixel) : pixel;
                any = true;
            }

    // With no matching pixel the default empty rectangle comes back, which the tests check with
    // isEmpty.
    return area;
}

juce::Image paint (const std::function<void (juce::Graphics&)>& painter, int w = 64, int h = 64)
{
    // The last argument clears the image to transparent, so every coloured pixel afterwards came
    // from the painter.
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (image);
    painter (g);
    return image;
}

// Red is the colour requested in every drawing test, and neither source SVG contains it, so any
// red pixel was recoloured by the code under test.
const auto red = juce::Colour (0xffff0000);

TEST (SvgIcon, EntriesAreBuiltOnceAndOutOfRangeIndicesNeverReachTheLoader)
{
    // Indexing calls by the loader's argument is sound only because the first checks show
    // out-of-range indices never reach the loader.
    int calls[3] = {};
    IconSet icons (3, [&calls] (int index) -> std::unique_ptr<juce::Drawable>
    {
        ++calls[index];
        // Index 1 produces nothing, modelling an icon that failed to load.
        return index == 1 ? nullptr : fromSvg (whiteSquare);
    });

    EXPECT_EQ (icons.get (-1), nullptr);
    EXPECT_EQ (icons.get (3), nullptr);
    EXPECT_EQ (calls[0] + calls[1] + calls[2], 0);

    const auto* first = icons.get (0);
    ASSERT_NE (first, nullptr);
    // The same pointer on a second lookup shows the entry is cached, not rebuilt.
    EXPECT_EQ (icons.get (0), first);

    // A loader that produced nothing is not asked again.
    EXPECT_EQ (icons.get (1), nullptr);
    EXPECT_EQ (icons.get (1), nullptr);
    // The painter converts to false for a missing icon and to true for a loaded one.
    EXPECT_FALSE (icons.painter (1, 16));
    EXPECT_TRUE (icons.painter (0, 16));

    // Two gets and a painter for index 0, and the same for index 1, still leave one load each, and
    // index 2 was never asked for.
    EXPECT_EQ (calls[0], 1);
    EXPECT_EQ (calls[1], 1);
    EXPECT_EQ (calls[2], 0);

    // A negative count is expected to give size 0, and an empty loader function gives null rather
    // than being called.
    IconSet empty (-4, {});
    EXPECT_EQ (empty.size(), 0);
    EXPECT_EQ (empty.get (0), nullptr);

    IconSet noLoader (2, {});
    EXPECT_EQ (noLoader.get (1), nullptr);
}

TEST (SvgIcon, ConcurrentFirstUseBuildsEachEntryOnce)
{
    std::atomic<int> calls { 0 };
    // Every load succeeds, so the expected call count equals the number of entries, 8.
    IconSet icons (8, [&calls] (int) { ++calls; return std::make_unique<juce::DrawableRectangle>(); });

    std::vector<std::thread> threads;
    // One slot per thread and index at t * 8 + i, so no two threads write the same element.
    std::vector<const juce::Drawable*> seen (8 * 4);

    for (int t = 0; t < 4; ++t)
        threads.emplace_back ([&icons, &seen, t]
        {
            for (int i = 0; i < 8; ++i)
                seen[(size_t) (t * 8 + i)] = icons.get (i);
        });

    for (auto& thread : threads)
        thread.join();

    // Eight loads across 32 lookups means no entry was built twice, even when threads race on its
    // first use.
    EXPECT_EQ (calls.load(), 8);
    for (int t = 1; t < 4; ++t)
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ (seen[(size_t) (t * 8 + i)], seen[(size_t) i]);
}

TEST (SvgIcon, CentredPainterKeepsTheIconAtItsSizeInTheMiddleOfTheArea)
{
    const auto square = fromSvg (whiteSquare);
    ASSERT_NE (square, nullptr);

    struct Case
    {
        juce::Rectangle<float> area;
        int size;
        juce::Rectangle<int> expected;
    };

    // For the first case the area's centre is (32, 32), so a 16 px icon spans 24 to 40; in the
    // second the 16 x 36 box runs from y 4, so the square starts at 4 + (36 - 16) / 2 = 14.
    const Case cases[] = {
        { { 10, 10, 44, 44 }, 16, { 24, 24, 16, 16 } }, // inset 14 on all sides
        { { 10, 0, 24, 44 }, 16, { 14, 14, 16, 16 } },  // inset 4: a 16 x 36 box, square in its middle
        { { 0, 0, 12, 12 }, 16, { 0, 0, 12, 12 } },     // narrower than the icon: fitted, never larger
    };

    for (const auto& c : cases)
    {
        // The painter is built once per case, and the colour is passed only when it paints.
        const auto painter = centeredPainter (square.get(), c.size);
        const auto image = paint ([&] (juce::Graphics& g) { painter (g, c.area, red); });
        EXPECT_EQ (paintedArea (image, red), c.expected) << c.area.toString();
    }
}

TEST (SvgIcon, DrawUsesTheGivenInsetAndKeepsColoursOtherThanWhite)
{
    IconSet icons (2, [] (int index) { return fromSvg (index == 0 ? whiteSquare : greenSquare); });

    // A negative inset of -3 is expected not to enlarge the icon: the painted box equals the area
    // (4, 4, 44, 44).
    const auto negativeInset = paint ([&] (juce::Graphics& g) { icons.draw (g, 0, { 4, 4, 44, 44 }, red, -3.0f); });
    EXPECT_EQ (paintedArea (negativeInset, red), juce::Rectangle<int> (4, 4, 44, 44));

    // An inset of 10 on each side of the 44 px area gives 4 + 10 = 14 and 44 - 2 * 10 = 24.
    const auto inset = paint ([&] (juce::Graphics& g) { icons.draw (g, 0, { 4, 4, 44, 44 }, red, 10.0f); });
    EXPECT_EQ (paintedArea (inset, red), juce::Rectangle<int> (14, 14, 24, 24));

    const auto green = paint ([&] (juce::Graphics& g) { icons.draw (g, 1, { 0, 0, 16, 16 }, red, 0.0f); });
    EXPECT_EQ (paintedArea (green, juce::Colour (0xff00ff00)), juce::Rectangle<int> (0, 0, 16, 16));
    EXPECT_TRUE (paintedArea (green, red).isEmpty());

    // Index 5 lies past the two entries, so nothing is drawn.
    const auto missing = paint ([&] (juce::Graphics& g) { icons.draw (g, 5, { 0, 0, 16, 16 }, red, 0.0f); });
    EXPECT_TRUE (paintedArea (missing, red).isEmpty());
}

TEST (SvgIcon, RecolouredCopyLeavesTheOriginalWhite)
{
    const auto square = fromSvg (whiteSquare);
    const auto copy = recolouredCopy (*square, red);
    ASSERT_NE (copy, nullptr);

    // The copy is recoloured red, yet drawing the original still gives white over its full 16 x
    // 16, so making the copy must leave the source drawable unchanged.
    const auto original = paint ([&] (juce::Graphics& g) { square->drawWithin (g, { 0, 0, 16, 16 }, juce::RectanglePlacement::centred, 1.0f); });
    EXPECT_EQ (paintedArea (original, juce::Colours::white), juce::Rectangle<int> (0, 0, 16, 16));
}
} // namespace
