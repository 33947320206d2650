#include "ui/LookAndFeel.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/Palette.h"

#include <gtest/gtest.h>

namespace
{
using lantern::ui::LookAndFeel;

juce::Image drawBox (LookAndFeel& lf, juce::ComboBox& box)
{
    juce::Image image (juce::Image::ARGB, box.getWidth(), box.getHeight(), true);
    juce::Graphics g (image);
    lf.drawComboBox (g, box.getWidth(), box.getHeight(), false, 0, 0, box.getWidth(), box.getHeight(), box);
    return image;
}

TEST (LookAndFeel, ComboBoxTextPlacementFollowsTheCompactProperty)
{
    LookAndFeel lf;

    struct Case
    {
        const char* property;
        juce::Rectangle<int> bounds;
    };

    const Case cases[] = {
        { nullptr, { 8, 1, 126, 28 } },
        { "wicker.compactChoice", { 5, 1, 136, 28 } },
        { "lantern.compactChoice", { 5, 1, 136, 28 } },
    };

    for (const auto& c : cases)
    {
        juce::ComboBox box;
        box.setSize (160, 30);
        box.setJustificationType (juce::Justification::centredRight);

        if (c.property != nullptr)
            box.getProperties().set (c.property, true);

        juce::Label label;
        lf.positionComboBoxText (box, label);
        EXPECT_EQ (label.getBounds(), c.bounds) << (c.property != nullptr ? c.property : "normal");
        EXPECT_EQ (label.getJustificationType().getFlags(), juce::Justification::centredRight);
        EXPECT_FLOAT_EQ (label.getFont().getHeight(), lantern::ui::fontForStyle (lantern::ui::TextStyle::value).getHeight());
    }
}

TEST (LookAndFeel, ArrowZoneIsTwentyPixelsWhenCompactAndFaintWhenDisabled)
{
    LookAndFeel lf;
    juce::ComboBox normal, compact;
    normal.setSize (160, 30);
    compact.setSize (160, 30);
    compact.getProperties().set ("wicker.compactChoice", true);

    EXPECT_EQ (LookAndFeel::arrowZoneWidth (normal), 30);
    EXPECT_EQ (LookAndFeel::arrowZoneWidth (compact), 20);

    // The divider is the one pixel column right of the zone's left edge.
    const auto dividerMark = [] (const juce::Image& image, int zoneX)
    {
        return image.getPixelAt (zoneX + 1, 7) != image.getPixelAt (zoneX + 3, 7);
    };

    const auto n = drawBox (lf, normal);
    const auto c = drawBox (lf, compact);
    EXPECT_TRUE (dividerMark (n, 130));
    EXPECT_FALSE (dividerMark (n, 140));
    EXPECT_TRUE (dividerMark (c, 140));
    EXPECT_FALSE (dividerMark (c, 130));

    normal.setEnabled (false);
    const auto d = drawBox (lf, normal);
    EXPECT_NE (d.getPixelAt (131, 15), n.getPixelAt (131, 15));

    // The chevron: drawn in the mark colour, or in text.disabled while disabled.
    const auto nearestTo = [] (const juce::Image& image, juce::Colour target)
    {
        int best = 1 << 30;

        for (int y = 10; y < 20; ++y)
            for (int x = 140; x < 152; ++x)
            {
                const auto p = image.getPixelAt (x, y);
                const auto dist = std::abs (p.getRed() - target.getRed()) + std::abs (p.getGreen() - target.getGreen())
                                + std::abs (p.getBlue() - target.getBlue());
                best = std::min (best, dist);
            }

        return best;
    };

    EXPECT_LT (nearestTo (n, lantern::ui::palette::controlDropdownMark), 40);
    EXPECT_LT (nearestTo (d, lantern::ui::palette::textDisabled), 40);
}
} // namespace
