#include "wicker/theme/Theme.h"
#include "wicker/typography/Typography.h"
#include "wicker/widgets/FocusRing.h"
#include "wicker/widgets/TextEditorStyle.h"

#include <gtest/gtest.h>

namespace
{
using namespace wicker;

juce::Image ring (juce::Rectangle<float> bounds, int shape, float radius, int w = 40, int h = 20)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (image);
    widgets::paintFocusRing (g, bounds, shape, radius);
    return image;
}

int inkedPixels (const juce::Image& image)
{
    int inked = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            inked += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;

    return inked;
}

TEST (FocusRing, TwoPixelOutlineOnePixelInsideInBorderFocus)
{
    const auto focus = theme::current().colour (theme::ColourRole::borderFocus);
    const auto rect = ring ({ 0, 0, 40, 20 }, 0, 0);

    // The 2 px stroke is centred on the edge inset by 1 px, so it covers rows 0 and 1.
    EXPECT_EQ (rect.getPixelAt (20, 0).getARGB(), focus.getARGB());
    EXPECT_EQ (rect.getPixelAt (20, 1).getARGB(), focus.getARGB());
    EXPECT_EQ (rect.getPixelAt (20, 2).getAlpha(), 0);
    EXPECT_EQ (rect.getPixelAt (38, 10).getARGB(), focus.getARGB());
    EXPECT_EQ (rect.getPixelAt (20, 10).getAlpha(), 0);

    // The ellipse and the pill leave the corners of the inset rectangle empty; the rectangle does not.
    EXPECT_GT (rect.getPixelAt (1, 1).getAlpha(), 0);
    EXPECT_EQ (ring ({ 0, 0, 40, 20 }, 1, 0).getPixelAt (1, 1).getAlpha(), 0);
    EXPECT_EQ (ring ({ 0, 0, 40, 20 }, 2, 0).getPixelAt (1, 1).getAlpha(), 0);
    EXPECT_GT (ring ({ 0, 0, 40, 20 }, 2, 0).getPixelAt (20, 1).getAlpha(), 0);
}

TEST (FocusRing, NothingForUnknownShapesOrTooSmallBounds)
{
    EXPECT_EQ (inkedPixels (ring ({ 0, 0, 40, 20 }, 3, 0)), 0);
    EXPECT_EQ (inkedPixels (ring ({ 0, 0, 40, 20 }, -1, 0)), 0);
    EXPECT_EQ (inkedPixels (ring ({ 5, 5, 2, 10 }, 0, 0)), 0);
    EXPECT_EQ (inkedPixels (ring ({ 5, 5, 10, 2 }, 1, 0)), 0);
    EXPECT_GT (inkedPixels (ring ({ 5, 5, 3, 10 }, 0, 0)), 0);
}

TEST (TextEditorStyle, KindsSetJustificationAndFontAndAllKindsSetColoursAndBorder)
{
    struct Case
    {
        int kind;
        juce::Justification justification;
        float fontHeight;
    };

    const auto untouched = juce::Justification (juce::Justification::centred);

    const Case cases[] = {
        { 0, juce::Justification::centredLeft, 14.0f },
        { 1, juce::Justification::centredLeft, 14.0f },
        { 3, juce::Justification::centredLeft, 14.0f },
        { 2, juce::Justification::centredRight, 12.0f },
        { 5, untouched, 23.0f },
    };

    const auto& t = theme::current();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.kind);
        juce::TextEditor editor;
        editor.setMultiLine (true);
        editor.setReturnKeyStartsNewLine (true);
        editor.setJustification (untouched);
        editor.setFont (juce::Font (23.0f));
        editor.setText ("existing");

        widgets::styleTextEditor (editor, c.kind);

        EXPECT_FALSE (editor.isMultiLine());
        EXPECT_FALSE (editor.getReturnKeyStartsNewLine());
        EXPECT_TRUE (editor.getWantsKeyboardFocus());
        EXPECT_EQ (editor.getBorder(), juce::BorderSize<int> (1, 8, 1, 8));
        EXPECT_EQ (editor.getLeftIndent(), 8);
        EXPECT_EQ (editor.getTopIndent(), 0);
        EXPECT_EQ (editor.getJustificationType().getFlags(), c.justification.getFlags());
        EXPECT_FLOAT_EQ (editor.getFont().getHeight(), c.fontHeight);

        EXPECT_EQ (editor.findColour (juce::TextEditor::backgroundColourId), t.colour (theme::ColourRole::surfaceOverlay));
        EXPECT_EQ (editor.findColour (juce::TextEditor::textColourId), t.colour (theme::ColourRole::textPrimary));
        EXPECT_EQ (editor.findColour (juce::TextEditor::highlightColourId), t.colour (theme::ColourRole::accentPrimary).withAlpha (0.35f));
        EXPECT_EQ (editor.findColour (juce::TextEditor::highlightedTextColourId), t.colour (theme::ColourRole::textPrimary));
        EXPECT_EQ (editor.findColour (juce::CaretComponent::caretColourId), t.colour (theme::ColourRole::accentPrimary));
        EXPECT_EQ (editor.findColour (juce::TextEditor::outlineColourId), t.colour (theme::ColourRole::borderSubtle));
        EXPECT_EQ (editor.findColour (juce::TextEditor::focusedOutlineColourId), t.colour (theme::ColourRole::borderFocus));
    }

    // Numeric entry uses the value style's typeface, not only its height.
    juce::TextEditor numeric;
    widgets::styleTextEditor (numeric, 2);
    EXPECT_EQ (numeric.getFont().getTypefacePtr(), typography::font (typography::TextStyle::value).getTypefacePtr());
}
} // namespace
