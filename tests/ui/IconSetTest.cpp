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
