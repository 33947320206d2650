#include "ui/IconSet.h"

#include <gtest/gtest.h>

namespace
{
using lantern::ui::numIcons;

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
} // namespace

TEST (IconSet, EveryIconLoadsIntoADrawableWithAPath)
{
    for (int i = 0; i < numIcons; ++i)
    {
        SCOPED_TRACE (i);
        const auto drawable = lantern::ui::makeIconDrawable (i);
        ASSERT_NE (drawable, nullptr);
        EXPECT_TRUE (hasNonEmptyPath (*drawable));
        EXPECT_FALSE (drawable->getDrawableBounds().isEmpty());
    }

    for (int id : { -1, numIcons, 1000 })
        EXPECT_EQ (lantern::ui::makeIconDrawable (id), nullptr) << id;
}

TEST (IconSet, LoaderTurnsTheIconColourToWhiteAndNothingElse)
{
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
            drawable->drawWithin (g, { 0.0f, 0.0f, 24.0f, 24.0f }, juce::RectanglePlacement::centred, 1.0f);
        }

        EXPECT_EQ (image.getPixelAt (12, 12).getARGB(), c.expected);
    }

    for (auto* broken : { "", "no markup", R"(<svg viewBox="0 0 24 24"><path d="M2 12h20"/>)" })
        EXPECT_EQ (lantern::ui::makeIconDrawableFromSvg (broken), nullptr) << broken;
}
