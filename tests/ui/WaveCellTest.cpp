/*
 * Tests the wave-selection cells and the DCW depth preview against the oscillator engine and the
 * theme palette. The WaveCell tests check each cell's tooltip, its fixed 44 x 44 bounds, that
 * clicking toggles it, and which glyph it uses. They also check that glyph paths stay in their box
 * and follow pdWaveform samples. The rendering tests set palette colours to magenta or cyan under
 * a ThemeStateGuard and count matching pixels in component snapshots. The DcwPreview fixture joins
 * a processor harness to a visualiser; each test sets osc1 parameters, calls refresh, then reads
 * curves, snapshots or the depth after a drag.
 */
#include "ui/RoutingTestSupport.h"
#include "ui/ThemeStateGuard.h"
#include "wicker/WidgetTestHost.h"

#include "dsp/PdOscillator.h"
#include "processor/ChoiceLists.h"
#include "ui/theme/Palette.h"
#include "ui/widgets/sound/DcwPreview.h"
#include "ui/widgets/sound/WaveCells.h"

namespace
{
using lantern::ui::widgets::DcwVisualiser;
using lantern::ui::widgets::WaveCell;
using lantern::ui::widgets::waveGlyph;
using wicker::widget_test::left;
using wicker::widget_test::mouseAt;
namespace pal = lantern::ui::palette;

// The loose thresholds let blended edge pixels of the magenta the tests assign still count as
// accent ink.
bool isMagenta (juce::Colour c) { return c.getRed() > 170 && c.getBlue() > 170 && c.getGreen() < 90; }

// Scans every pixel row by row; an empty image gives 0.
int countPixels (const juce::Image& image, const std::function<bool (juce::Colour)>& test)
{
    int count = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (test (image.getPixelAt (x, y)))
                ++count;

    return count;
}

TEST (WaveCell, NamesAndDrawsItsWaveformAndFallsBackToTheSaw)
{
    // glyphOf is the waveform whose glyph must be the very same Path; waveforms 12 and -1 expect
    // the sawtooth's tooltip and glyph, so both fall back to waveform 0.
    struct Case { int waveform; const char* tooltip; int glyphOf; };
    const Case cases[] {
        { 0, "Sawtooth", 0 }, { 4, "Half sine", 4 }, { 7, "Resonant trapezoid", 7 },
        { 8, "Pulse-width modulation", 8 }, { 12, "Sawtooth", 0 }, { -1, "Sawtooth", 0 },
    };

    for (const auto& c : cases)
    {
        WaveCell cell (c.waveform);
        EXPECT_EQ (cell.getTooltip(), c.tooltip) << c.waveform;
        EXPECT_EQ (cell.getBounds(), juce::Rectangle<int> (0, 0, 44, 44));
        EXPECT_TRUE (cell.getClickingTogglesState());
        // Compares addresses, so the fallback must hand back the stored sawtooth glyph, not an
        // equal copy.
        EXPECT_EQ (&waveGlyph (c.waveform), &waveGlyph (c.glyphOf));
    }
}

TEST (WaveCell, GlyphsStayInsideTheirBoxAndTheResonantOnesComeFromTheEngine)
{
    // Each of the ten glyphs must fit a 28 x 8 box that starts at y 0.5, with 0.01 allowed for
    // float rounding.
    for (int w = 0; w < 10; ++w)
    {
        const auto box = waveGlyph (w).getBounds();
        EXPECT_GE (box.getX(), -0.01f) << w;
        EXPECT_LE (box.getRight(), 28.01f) << w;
        EXPECT_GE (box.getY(), 0.49f) << w;
        EXPECT_LE (box.getBottom(), 8.51f) << w;
    }

    // Point 20 of the resonant saw's polyline.
    const auto v = juce::jlimit (-1.0f, 1.0f, lantern::dsp::pdWaveform (5, 20.0f / 39.0f, 0.38f, 4.0f));
    // Forty points spread over 28 px, so point 20 lies at x = 28 * 20 / 39, about 14.36; y centres
    // on 4.5 with an amplitude of 4, so a clamped 1 lands at 0.5 and -1 at 8.5, the edges of the
    // box above.
    const juce::Point<float> expected { 28.0f * 20.0f / 39.0f, 4.5f - 4.0f * v };
    juce::Path::Iterator it (waveGlyph (5));

    // The first next() yields the path's start point, so 21 calls reach point 20.
    for (int i = 0; i <= 20; ++i)
        ASSERT_TRUE (it.next());

    EXPECT_NEAR (it.x1, expected.x, 1.0e-4f);
    EXPECT_NEAR (it.y1, expected.y, 1.0e-4f);
}

TEST (WaveCell, SelectedCellsFillWithTheAccentUnlessDisabled)
{
    const lantern::test::ThemeStateGuard guard;
    pal::accentPrimary = juce::Colours::magenta;

    WaveCell cell (1);
    cell.setToggleState (false, juce::dontSendNotification);
    EXPECT_EQ (countPixels (cell.createComponentSnapshot (cell.getLocalBounds()), isMagenta), 0);

    cell.setToggleState (true, juce::dontSendNotification);
    // More than half of the 1936 pixels, that is over 968, must take the accent once selected.
    EXPECT_GT (countPixels (cell.createComponentSnapshot (cell.getLocalBounds()), isMagenta), 44 * 44 / 2);

    // Cyan keeps the disabled glyph apart from the magenta accent, so the two counts below cannot
    // mix.
    pal::textDisabled = juce::Colours::cyan;
    cell.setEnabled (false);
    const auto disabled = cell.createComponentSnapshot (cell.getLocalBounds());
    EXPECT_EQ (countPixels (disabled, isMagenta), 0);
    EXPECT_GT (countPixels (disabled, [] (juce::Colour c) { return c.getGreen() > 170 && c.getBlue() > 170 && c.getRed() < 90; }), 0)
        << "the glyph in text.disabled";
}

class DcwPreview : public ::testing::Test
{
public:
    // The plot is this area less 4 px on each side, 164 x 118.
    DcwPreview() { preview.setSize (172, 126); }

    void setPlain (const juce::String& id, float v) { harness.setParameter (id, v); }
    // Reads the live atomic value of the depth straight from the tree.
    float depth() { return harness.processor.getValueTreeState().getRawParameterValue ("osc1DcwDepth")->load(); }

    lantern::test::ProcessorHarness harness;
    juce::AudioProcessorValueTreeState& tree = harness.processor.getValueTreeState();
    // Declared after harness and tree, so both exist when the visualiser is built.
    DcwVisualiser preview { tree, 1 };
};

TEST_F (DcwPreview, CurvesComeFromTheEngineWaveformAndRecomputeOnlyOnRealMoves)
{
    setPlain ("osc1Wave", 5.0f);
    setPlain ("osc1DcwDepth", 0.6f);
    preview.refresh();

    // Sample i sits at phase i / 128, so the last sample is at 127/128 and never reaches 1.
    ASSERT_EQ (preview.getShapedCurve().size(), 128u);

    for (int i : { 0, 17, 64, 127 })
    {
        const auto phase = (float) i / 128.0f;
        // The reference curve is the same waveform at depth 0; both curves use the same final
        // argument of 16.
        EXPECT_FLOAT_EQ (preview.getReferenceCurve()[(size_t) i], lantern::dsp::pdWaveform (5, phase, 0.0f, 16.0f));
        EXPECT_FLOAT_EQ (preview.getShapedCurve()[(size_t) i], lantern::dsp::pdWaveform (5, phase, 0.6f, 16.0f));
    }

    const auto before = preview.getShapedCurve();
    setPlain ("osc1DcwDepth", 0.604f);
    preview.refresh();
    // 0.604 differs from 0.6 by 0.004, so neither the stored depth nor the curve changes; the 0.61
    // below differs by 0.01 and is taken.
    EXPECT_FLOAT_EQ (preview.getLastDepth(), 0.6f) << "a move below 0.005 is ignored";
    EXPECT_EQ (preview.getShapedCurve(), before);

    setPlain ("osc1DcwDepth", 0.61f);
    preview.refresh();
    EXPECT_FLOAT_EQ (preview.getLastDepth(), 0.61f);

    setPlain ("osc1Wave", 2.0f);
    preview.refresh();
    EXPECT_EQ (preview.getLastWave(), 2);
}

TEST_F (DcwPreview, DrawsTheShapedWaveWhereTheCurveLies)
{
    const lantern::test::ThemeStateGuard guard;
    pal::accentDisplay = juce::Colours::magenta;
    setPlain ("osc1Wave", 0.0f);
    setPlain ("osc1DcwDepth", 1.0f);
    preview.refresh();

    const auto image = preview.createComponentSnapshot (preview.getLocalBounds());
    ASSERT_GT (countPixels (image, isMagenta), 100);

    // Every column of the plot holds shaped-curve ink within 2 px of the curve's own height.
    const auto plot = preview.getLocalBounds().toFloat().reduced (4.0f);
    // Values are clamped to ±1/0.85 (about 1.176) and mapped so that -limit sits on the plot's
    // bottom and +limit on its top; a value of 0 lands at mid-height.
    const auto limit = 1.0f / 0.85f;

    for (int i : { 8, 40, 90, 120 })
    {
        const auto v = juce::jlimit (-limit, limit, preview.getShapedCurve()[(size_t) i]);
        // 127 steps span the plot width; for i = 64, x = 4 + 64 / 127 * 164, about 86.6, which
        // rounds to 87.
        const auto x = juce::roundToInt (plot.getX() + (float) i / 127.0f * plot.getWidth());
        const auto y = juce::roundToInt (plot.getBottom() - (v + limit) / (2.0f * limit) * plot.getHeight());
        bool found = false;

        // A window of 5 rows absorbs rounding and line thickness.
        for (int dy = -2; dy <= 2 && ! found; ++dy)
            found = isMagenta (image.getPixelAt (x, y + dy));

        EXPECT_TRUE (found) << "point " << i << " at " << x << ", " << y;
    }

    // 11 x 11 is below the 12 x 12 size at which the curves are drawn.
    preview.setSize (11, 11);
    EXPECT_EQ (countPixels (preview.createComponentSnapshot (preview.getLocalBounds()), isMagenta), 0)
        << "below 12 x 12 only the surface is drawn";
}

TEST_F (DcwPreview, VerticalDragSweepsTheDepthIn150PixelsInOneGesture)
{
    setPlain ("osc1DcwDepth", 0.0f);
    lantern::test::HostLog log;
    harness.processor.addListener (&log);

    const juce::Point<float> start { 80.0f, 120.0f };
    preview.mouseDown (mouseAt (preview, start, left()));
    // Dragging 75 px upward from the start is half of the 150 px sweep, so the depth reaches 0.5;
    // 150 px gives 1 and 220 px stays clamped at 1.
    preview.mouseDrag (mouseAt (preview, start - juce::Point<float> (0.0f, 75.0f), left(), 1, start));
    EXPECT_NEAR (depth(), 0.5f, 1.0e-3f);
    preview.mouseDrag (mouseAt (preview, start - juce::Point<float> (0.0f, 150.0f), left(), 1, start));
    EXPECT_FLOAT_EQ (depth(), 1.0f);
    preview.mouseDrag (mouseAt (preview, start - juce::Point<float> (0.0f, 220.0f), left(), 1, start));
    EXPECT_FLOAT_EQ (depth(), 1.0f);
    preview.mouseUp (mouseAt (preview, start - juce::Point<float> (0.0f, 220.0f), {}, 1, start));

    harness.processor.removeListener (&log);
    ASSERT_FALSE (log.events.empty());
    EXPECT_EQ (log.events.front(), "begin osc1DcwDepth");
    EXPECT_EQ (log.events.back(), "end osc1DcwDepth");
    // A single begin for the whole drag means later drags must not open a new gesture.
    EXPECT_EQ (std::count (log.events.begin(), log.events.end(), juce::String ("begin osc1DcwDepth")), 1);
}
} // namespace
