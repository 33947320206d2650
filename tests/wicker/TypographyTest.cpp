/*
 * Tests the typography layer in three parts: embedded font resources, the text-style table, and
 * the capitals helper. Each font resource must load in its expected container format and draw
 * visible glyphs. Each style must map to the expected cut, height and tracking. The capitals
 * helper must upper-case labels but leave a unit that follows a number in its own case. The
 * rendering checks go through countInkedPixels, which draws into an offscreen image and counts
 * strongly covered pixels. That proves glyphs were actually drawn, not only measured.
 */
#include "wicker/typography/EmbeddedTypeface.h"
#include "wicker/typography/Typography.h"

#if LANTERN_HAS_BINARY_DATA
 #include <BinaryData.h>
#endif

#include <gtest/gtest.h>

namespace
{
using namespace wicker::typography;

// Draws the text in white on a transparent 400 x 60 image with its baseline at y 40, then counts
// the pixels whose alpha is above 128. A font that loads but draws no outlines yields 0.
int countInkedPixels (const juce::Font& font, const juce::String& text)
{
    juce::Image image (juce::Image::ARGB, 400, 60, true);
    {
        // The Graphics lives in its own block so that it is finished with the image before the
        // pixels are read.
        juce::Graphics g (image);
        g.setColour (juce::Colours::white);
        g.setFont (font);
        g.drawSingleLineText (text, 4, 40);
    }

    int inked = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            inked += image.getPixelAt (x, y).getAlpha() > 128 ? 1 : 0;

    return inked;
}

TEST (EmbeddedFonts, EveryCutIsEmbeddedInItsFormatAndDrawsGlyphs)
{
    struct Case
    {
        const char* resource;
        const char* magic;
    };

    // CFF-flavoured OpenType starts with "OTTO"; the mono cut stays WOFF2 ("wOF2").
    const Case cases[] = {
        { "SohneBuch_otf", "OTTO" },      { "SohneBuchKursiv_otf", "OTTO" }, { "SohneHalbfett_otf", "OTTO" },
        { "SohneFett_otf", "OTTO" },      { "SohneMonoBuch_woff2", "wOF2" }, { "SohneBreitBuch_otf", "OTTO" },
        { "SohneBreitFett_otf", "OTTO" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.resource);
       #if LANTERN_HAS_BINARY_DATA
        // Checks the raw resource bytes first. There must be more than four bytes, and the first
        // four must equal the format tag, so a cut stored in the wrong container fails here before
        // any typeface is built.
        int size = 0;
        const auto* data = BinaryData::getNamedResource (c.resource, size);
        ASSERT_NE (data, nullptr);
        ASSERT_GT (size, 4);
        EXPECT_EQ (juce::String::fromUTF8 (data, 4), c.magic);
       #endif

        const auto typeface = typefaceFromResource (c.resource);
        ASSERT_NE (typeface, nullptr);

        const auto font = withHeight (typeface, 24.0f);
        // Width and ink are checked separately, because a typeface can report metrics and still
        // draw nothing.
        EXPECT_GT (glyphBoundsWidth (font, "Lantern 0123"), 60.0f);
        EXPECT_GT (countInkedPixels (font, "Lantern 0123"), 200);
    }

    // An unknown resource name gives a null typeface rather than a fallback font.
    EXPECT_EQ (typefaceFromResource ("noSuchFont_otf"), nullptr);
}

TEST (EmbeddedFonts, MonoCutHasEqualAdvances)
{
    const auto font = withHeight (typefaceFromResource ("SohneMonoBuch_woff2"), 20.0f);
    // In a monospaced cut, narrow and wide letters advance equally, so four of each must measure
    // the same width.
    EXPECT_FLOAT_EQ (font.getStringWidthFloat ("iiii"), font.getStringWidthFloat ("WWWW"));
}

TEST (WidgetTextStyles, TableGivesCutSizeAndTracking)
{
    enum Cut { book, semibold, mono };

    struct Case
    {
        int style;
        Cut cut;
        float size;
        float tracking;
    };

    // Each row holds a style index, the expected cut, the height and the tracking. Tracking is
    // expected as a kerning factor of tracking divided by size; for style 0 that is 0.375 / 15 =
    // 0.025.
    const Case cases[] = {
        { 0, semibold, 15, 0.375f }, { 1, semibold, 18, 0 }, { 2, semibold, 10, 0.8f }, { 3, semibold, 12, 0 },
        { 4, book, 14, 0 },          { 5, book, 11, 0 },      { 6, semibold, 12, 0 },    { 7, semibold, 13, 0 },
        { 8, book, 10, 0 },          { 9, semibold, 11, 0 },  { 10, mono, 11, 0 },       { 11, book, 10, 0 },
        { 13, book, 11, 0 },         { 14, book, 10, 0 },     { 15, book, 30, 0 },
        // Out of range: body.
        { 16, book, 14, 0 },         { -1, book, 14, 0 },
    };

    // The mono expectation is a freshly loaded typeface, so the loop compares that cut by typeface
    // name rather than by pointer.
    const auto monoFace = withHeight (typefaceFromResource ("SohneMonoBuch_woff2"), 11.0f).getTypefacePtr();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.style);
        // Casting a raw integer to TextStyle lets the rows for 16 and -1 exercise the fallback to
        // the body style.
        const auto f = font ((TextStyle) c.style);
        EXPECT_FLOAT_EQ (f.getHeight(), c.size);
        EXPECT_FLOAT_EQ (f.getExtraKerningFactor(), c.tracking / c.size);

        if (c.cut == book)
            EXPECT_EQ (f.getTypefacePtr(), bookTypeface());
        else if (c.cut == semibold)
            EXPECT_EQ (f.getTypefacePtr(), semiboldTypeface());
        else
            EXPECT_EQ (f.getTypefaceName(), monoFace->getName());
    }

    // Checks the named style directly, beside the indexed table.
    EXPECT_FLOAT_EQ (font (TextStyle::sectionTitle).getExtraKerningFactor(), 0.025f);
}

TEST (WidgetTextStyles, HintStyleIsItalicAndStillDrawsGlyphs)
{
    const auto hint = font (TextStyle::hint);
    EXPECT_TRUE (hint.isItalic());
    EXPECT_FLOAT_EQ (hint.getHeight(), 11.0f);
    // The hint font is redrawn at 24 so that there is enough ink to count reliably.
    EXPECT_GT (countInkedPixels (hint.withHeight (24.0f), "Hint text"), 100);
}

TEST (WidgetTextStyles, TrackingNeedsANonZeroValueAndAPositiveHeight)
{
    const auto base = withHeight (bookTypeface(), 20.0f);
    // A tracking of 2 at height 20 gives a factor of 2 / 20 = 0.1.
    EXPECT_FLOAT_EQ (withTracking (base, 2.0f).getExtraKerningFactor(), 0.1f);
    // A tracking of zero leaves an existing factor of 0.3 in place instead of resetting it.
    EXPECT_FLOAT_EQ (withTracking (base.withExtraKerningFactor (0.3f), 0.0f).getExtraKerningFactor(), 0.3f);

    // Without a typeface the default font is used at the requested height.
    EXPECT_FLOAT_EQ (withHeight (nullptr, 17.0f).getHeight(), 17.0f);
}

TEST (WidgetTextStyles, OverlineIsDrawnInCapitals)
{
    // Runs a paint callback on a fresh transparent 120 x 20 image and returns the result.
    const auto draw = [] (const std::function<void (juce::Graphics&)>& paint)
    {
        juce::Image image (juce::Image::ARGB, 120, 20, true);
        juce::Graphics g (image);
        paint (g);
        return image;
    };

    // Drawing lower-case text through the overline style must match drawing the already
    // upper-cased string with the same font.
    const auto viaStyle = draw ([] (juce::Graphics& g)
                                { drawText (g, TextStyle::overline, "lfo rate", { 0, 0, 120, 20 }, juce::Colours::white, juce::Justification::centredLeft); });
    const auto capitals = draw ([] (juce::Graphics& g)
                                {
                                    g.setColour (juce::Colours::white);
                                    g.setFont (font (TextStyle::overline));
                                    g.drawFittedText ("LFO RATE", { 0, 0, 120, 20 }, juce::Justification::centredLeft, 1);
                                });

    int inked = 0;

    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 120; ++x)
        {
            // Every pixel must match exactly; the message gives the first coordinate that differs.
            ASSERT_EQ (viaStyle.getPixelAt (x, y), capitals.getPixelAt (x, y)) << x << "," << y;
            inked += capitals.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
        }

    // Guards against both images being blank, which would also compare equal.
    EXPECT_GT (inked, 50);
}
} // namespace

// Choice and state texts are drawn in capitals; a unit after a number keeps its case.
TEST (WidgetTextStyles, CapitalsLeaveUnitsAfterNumbersAlone)
{
    // The non-ASCII cases are built from UTF-8 bytes. The minus-sign string must come back
    // unchanged, and in the status line only the leading word changes.
    const juce::String minusInfinity (juce::CharPointer_UTF8 ("\xe2\x88\x92\xe2\x88\x9e dB"));
    const juce::String status (juce::CharPointer_UTF8 ("On \xc2\xb7 48 kHz \xc2\xb7 CPU 0%"));
    const juce::String statusUpper (juce::CharPointer_UTF8 ("ON \xc2\xb7 48 kHz \xc2\xb7 CPU 0%"));

    struct Case { juce::String in, out; };
    // A number followed by a unit keeps the unit's case, as with "48 kHz" and "12st". A unit word
    // with no number before it, such as "ms" or "db boost", is upper-cased, and spacing is kept as
    // is.
    const Case cases[] = {
        { "-6.0 dB", "-6.0 dB" }, { "48 kHz", "48 kHz" }, { "250 ms", "250 ms" }, { "0.60 Hz", "0.60 Hz" },
        { "+12 st", "+12 st" }, { "12st", "12st" }, { minusInfinity, minusInfinity }, { status, statusUpper },
        { "stop", "STOP" }, { "chromatic", "CHROMATIC" }, { "1/16", "1/16" }, { "lfo rate", "LFO RATE" },
        { "ms", "MS" }, { "db boost", "DB BOOST" }, { "  free  run", "  FREE  RUN" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (upperCaseKeepingUnits (c.in), c.out) << c.in;
}
