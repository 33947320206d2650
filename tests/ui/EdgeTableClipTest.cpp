#include <juce_graphics/juce_graphics.h>
#include <gtest/gtest.h>

// The shape JUCE's edge table copies one word too far for (see tests/sanitizer/asan.supp): a
// filled path whose clip's last line holds exactly as many edges as a line has room for, under a
// clip of several rectangles. Under AddressSanitizer it stops the suite unless the report is
// suppressed; elsewhere it shows that the drawing itself comes out right.
TEST (EdgeTableClip, AFullLastLineUnderAClipOfSeveralRectanglesDrawsRight)
{
    // 52 one-pixel squares: 104 edges on the bottom line, as many as JUCE sizes a line for a
    // path of that length.
    juce::Path comb;
    for (int i = 0; i < 52; ++i)
        comb.addRectangle (3.0f * (float) i, 9.0f, 1.0f, 1.0f);

    juce::Image image (juce::Image::ARGB, 200, 10, true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        g.excludeClipRegion ({ 50, 0, 10, 10 });
        g.setColour (juce::Colours::white);
        g.fillPath (comb);
    }

    for (int x = 0; x < 156; ++x)
    {
        const auto inGap = x >= 50 && x < 60;
        const auto inSquare = x % 3 == 0;
        EXPECT_EQ (image.getPixelAt (x, 9).getAlpha(), inSquare && ! inGap ? 255 : 0) << x;
    }
}
