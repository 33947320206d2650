/*
 * Tests the inline chip widgets and their shared painter by painting readouts, toggles and sliders
 * into images and checking the pixels, and by capturing the surface requests the painter makes.
 * paintedColumns and sameImage reduce images to facts that are easy to compare. SurfaceRecorder
 * swaps in a capturing surface painter for as long as it lives, so each case must build one before
 * it calls paintInlineChip. The slider and toggle tests attach chips to a ParameterHost and check
 * the values written and the begin/end gesture counts that editing produces.
 */
#include "wicker/widgets/InlineChip.h"
#include "wicker/widgets/InlineChipReadout.h"
#include "wicker/widgets/InlineChipSlider.h"
#include "wicker/widgets/InlineChipToggle.h"

#include "KnobTestSupport.h"

#include <gtest/gtest.h>

using namespace wicker::widgets;
using namespace wicker::test;

namespace
{
// Horizontal extent of everything painted (alpha above a threshold); empty when nothing was.
juce::Range<int> paintedColumns (const juce::Image& image)
{
    // first starts at the width and last at -1, so any painted column pulls them toward each
    // other; if no pixel qualifies, last stays -1 and the empty range is returned.
    int first = image.getWidth(), last = -1;

    // Alpha must exceed 40 to count, so faint antialiasing fringes at the edges of text do not
    // widen the measured extent.
    for (int x = 0; x < image.getWidth(); ++x)
        for (int y = 0; y < image.getHeight(); ++y)
            if (image.getPixelAt (x, y).getAlpha() > 40)
            {
                first = std::min (first, x);
                last = std::max (last, x);
            }

    // Range ends are exclusive, hence last + 1: pixels painted in columns 8 through 91 give Range
    // (8, 92).
    return last < 0 ? juce::Range<int>() : juce::Range<int> (first, last + 1);
}

// Loops over the size of a only; every call passes two paintings of components set to the same
// size.
bool sameImage (const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}

// Records the surface requests of the chips; removes itself afterwards.
struct SurfaceRecorder
{
    SurfaceRecorder()
    {
        // The lambda captures this, so the recorder must outlive every paint it records; in the
        // loop below it is rebuilt for each case.
        setChipSurfacePainter ([this] (juce::Graphics&, const ChipSurface& s) { surfaces.push_back (s); });
    }

    // Resetting to an empty painter stops later paints from pushing into the vector of a destroyed
    // recorder.
    ~SurfaceRecorder() { setChipSurfacePainter ({}); }

    std::vector<ChipSurface> surfaces;
};
} // namespace

// A 100 px readout should place its ink between an 8 px margin on the left and about 8 px short of
// the right edge (100 - 8 = 92), with a few pixels of slack for glyph side bearings.
TEST (InlineChipPainter, ReadoutLabelStartsAtTheMarginAndValueEndsAtTheOther)
{
    InlineChipReadout readout ("cut");
    readout.setValueText ("440 hz");
    readout.setSize (100, 24);

    const auto columns = paintedColumns (paintToImage (readout));
    ASSERT_FALSE (columns.isEmpty()) << "no surface, but text";
    EXPECT_GE (columns.getStart(), 8);
    EXPECT_LE (columns.getStart(), 10);
    EXPECT_LE (columns.getEnd(), 92);
    EXPECT_GE (columns.getEnd(), 89);
    // Both flags start true, so the check passes only if getInterceptsMouseClicks writes false
    // into each of them.
    bool clicks = true, childClicks = true;
    readout.getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks || childClicks) << "a readout takes no clicks";
}

TEST (InlineChipPainter, ChipsAskForTheSurfaceOfTheirKind)
{
    // indicator and displayMode pick the kind of chip; variant is the ChipSurface variant expected
    // in the single request, and -1 means showSurface is off and no request may be made at all.
    struct Case { int indicator, displayMode; bool showSurface; int variant; };
    const Case cases[] = {
        { 0, 0, true, 9 },
        { 0, 1, true, 9 },
        { 0, 2, true, 14 },
        { 1, 0, true, 6 },
        { 2, 0, true, 10 },
        { 2, 0, false, -1 },
    };

    for (const auto& c : cases)
    {
        SurfaceRecorder recorder;
        InlineChipSpec spec;
        spec.label = "rate";
        spec.value = "1/8";
        spec.indicator = c.indicator;
        spec.displayMode = c.displayMode;
        spec.showSurface = c.showSurface;
        spec.hovered = true;
        spec.active = true;

        // The image starts cleared, and the recorder draws nothing for the surface, so only the
        // chip's own marks can appear in it.
        juce::Image image (juce::Image::ARGB, 120, 24, true);
        juce::Graphics g (image);
        paintInlineChip (g, { 0, 0, 120, 24 }, spec);

        if (c.variant < 0)
        {
            EXPECT_TRUE (recorder.surfaces.empty());
            continue;
        }

        ASSERT_EQ (recorder.surfaces.size(), 1u);
        EXPECT_EQ (recorder.surfaces[0].variant, c.variant) << c.indicator << "/" << c.displayMode;
        EXPECT_TRUE (recorder.surfaces[0].hovered);
        EXPECT_TRUE (recorder.surfaces[0].active);
        // The surface request covers the whole painted bounds, converted to float.
        EXPECT_EQ (recorder.surfaces[0].area, juce::Rectangle<float> (0.0f, 0.0f, 120.0f, 24.0f));
    }
}

TEST (InlineChipPainter, StatusChipSliderKeepsItsSliderLine)
{
    SurfaceRecorder recorder;
    InlineChipSpec spec;
    spec.indicator = 0;
    spec.showSurface = true;

    // The lambda captures spec by reference, so each call changes the display mode of the shared
    // spec and paints it into a fresh transparent image.
    const auto render = [&] (int mode)
    {
        spec.displayMode = mode;
        juce::Image image (juce::Image::ARGB, 120, 24, true);
        juce::Graphics g (image);
        paintInlineChip (g, { 0, 0, 120, 24 }, spec);
        return image;
    };

    // The recorder paints no surface, so the line (x 8..112, y 21, "accent.display") is all there is.
    const auto status = render (2);
    // Row 21 at the middle column must hold the line, and a green channel above 120 checks its
    // colour as well as its presence.
    EXPECT_GT (status.getPixelAt (60, 21).getAlpha(), 0);
    EXPECT_GT (status.getPixelAt (60, 21).getGreen(), 120);
    // The middle row stays empty because status mode draws no well, and x 4 lies left of where the
    // line starts at 8.
    EXPECT_EQ (status.getPixelAt (60, 12).getAlpha(), 0);
    EXPECT_EQ (status.getPixelAt (4, 21).getAlpha(), 0);

    // The gauge draws its marks near the right edge and no line; no well of its own either, so
    // the chip reads as one box like the toggles beside it.
    const auto gauge = render (1);
    EXPECT_EQ (gauge.getPixelAt (60, 21).getAlpha(), 0) << "no line";
    EXPECT_EQ (gauge.getPixelAt (60, 12).getAlpha(), 0) << "no well";
    EXPECT_GT (gauge.getPixelAt (109, 12).getAlpha(), 0) << "the gauge's mark";
}

TEST (InlineChipPainter, NarrowToggleDropsItsValueText)
{
    struct Case { int width; bool valueDrawn; };
    const Case cases[] = { { 80, false }, { 85, false }, { 86, true }, { 120, true } };

    for (const auto& c : cases)
    {
        // The blank toggle returns an empty state text, so its painting differs from the shown one
        // only where value text is drawn.
        InlineChipToggle shown ("sync"), blank ("sync");
        blank.setStateText ([] (bool) { return juce::String(); });
        shown.setSize (c.width, 24);
        blank.setSize (c.width, 24);

        // 80 px leaves 80 - 16 - 26 = 38 px for label and value, too little for the value.
        EXPECT_EQ (! sameImage (paintToImage (shown), paintToImage (blank)), c.valueDrawn) << c.width;
    }
}

TEST (InlineChipSlider, FormatterDefaultsToTwoDecimalsAndIsRestoredByAnEmptyOne)
{
    // With no formatter set, the value text uses two decimal places.
    InlineChipSlider chip ("depth");
    chip.setValue (0.5, juce::dontSendNotification);
    EXPECT_EQ (chip.getValueText(), "0.50");

    chip.setValueFormatter ([] (double v) { return juce::String (juce::roundToInt (v * 100.0)) + "%"; });
    EXPECT_EQ (chip.getValueText(), "50%");

    // Passing an empty formatter brings back the default text instead of leaving the chip with no
    // formatter.
    chip.setValueFormatter ({});
    EXPECT_EQ (chip.getValueText(), "0.50");

    EXPECT_EQ (chip.getTitle(), "depth");
    chip.setLabel ("amount");
    EXPECT_EQ (chip.getTitle(), "amount");
    // These are the slider's default velocity settings: velocity mode on, not swappable,
    // sensitivity 0.25.
    EXPECT_TRUE (chip.getVelocityBasedMode());
    EXPECT_FALSE (chip.getVelocityModeIsSwappable());
    EXPECT_DOUBLE_EQ (chip.getVelocitySensitivity(), 0.25);
}

TEST (InlineChipSlider, DoubleClickEditsTheAttachedParameter)
{
    ParameterHost host;
    InlineChipSlider chip ("mix");
    chip.setSize (120, 24);
    const juce::Point<float> centre { 60.0f, 12.0f };

    // The last argument is a click count of 2, giving a double-click; before attach is called it
    // must open no editor.
    chip.mouseDoubleClick (mouseEvent (chip, centre, leftButton(), centre, 2));
    EXPECT_EQ (chip.getInlineEditor(), nullptr) << "no editor without an attachment";

    chip.attach (host.state, "mix");

    struct Case { const char* text; float expected; };
    // "nope" fails to parse and leaves the previous 0.8 in place, "3" is clamped to 1, and "0" is
    // written as is.
    const Case cases[] = { { "0.8", 0.8f }, { "nope", 0.8f }, { "3", 1.0f }, { "0", 0.0f } };

    for (const auto& c : cases)
    {
        chip.mouseDoubleClick (mouseEvent (chip, centre, leftButton(), centre, 2));
        auto* editor = chip.getInlineEditor();
        ASSERT_NE (editor, nullptr);
        // The editor covers the whole chip with an 8 px left indent and starts with the chip's
        // current value text.
        EXPECT_EQ (editor->getBounds(), chip.getLocalBounds());
        EXPECT_EQ (editor->getLeftIndent(), 8);
        EXPECT_EQ (editor->getText(), chip.getValueText());

        editor->setText (c.text, false);
        editor->onReturnKey();
        // Return closes the editor whether or not the text parsed.
        EXPECT_EQ (chip.getInlineEditor(), nullptr) << c.text;
        EXPECT_FLOAT_EQ (host.value ("mix"), c.expected) << c.text;
    }

    // Three begin/end pairs, not four: only the three texts that parsed open a gesture.
    EXPECT_EQ (host.begins, 3);
    EXPECT_EQ (host.ends, 3);

    chip.mouseDoubleClick (mouseEvent (chip, centre, leftButton(), centre, 2));
    // Escape closes the editor without writing; the value still holds the 0 from the last case.
    chip.getInlineEditor()->onEscapeKey();
    EXPECT_EQ (chip.getInlineEditor(), nullptr);

    // An owner that deletes the chip from its value callback during a typed commit.
    auto owned = std::make_unique<InlineChipSlider> ("mix");
    owned->setSize (120, 24);
    owned->attach (host.state, "mix");
    // The callback destroys the chip in the middle of its own commit; the test passes only if the
    // commit path survives its own deletion and the value 0.3 still reaches the parameter.
    owned->onValueChange = [&] { owned.reset(); };
    owned->mouseDoubleClick (mouseEvent (*owned, centre, leftButton(), centre, 2));
    owned->getInlineEditor()->setText ("0.3", false);
    owned->getInlineEditor()->onReturnKey();
    EXPECT_EQ (owned, nullptr);
    EXPECT_FLOAT_EQ (host.value ("mix"), 0.3f);
}

TEST (InlineChipToggle, ClickTogglesTheAttachedParameterAndStateTextFollows)
{
    ParameterHost host;
    InlineChipToggle chip ("sync");
    chip.attach (host.state, "enabled");
    // Attaching to a parameter name the host lacks leaves the toggle off.
    chip.attach (host.state, "no such parameter");
    EXPECT_FALSE (chip.getToggleState());

    chip.attach (host.state, "enabled");
    chip.setSize (120, 24);
    // A JUCE Button's triggerClick posts its click as a message, so pumpMessages must run before
    // the state and parameter can change.
    chip.triggerClick();
    pumpMessages();

    EXPECT_TRUE (chip.getToggleState());
    EXPECT_FLOAT_EQ (host.value ("enabled"), 1.0f);
    EXPECT_EQ (chip.getTitle(), "sync");
    EXPECT_EQ (chip.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
}
