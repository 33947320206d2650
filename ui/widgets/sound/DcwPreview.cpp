/*
 * Draws one cycle of an oscillator's waveform twice, flat (depth 0) and shaped by the current DCW
 * depth, by sampling the engine's pdWaveform at 128 phases. A 30 Hz timer calls refresh, which
 * reads the wave choice and depth parameters, recomputes both cached curves only when one of them
 * moved, and repaints; paint just strokes the cached curves. A vertical drag goes through a drag
 * helper bound to the depth parameter.
 */
#include "ui/widgets/sound/DcwPreview.h"

#include "dsp/PdOscillator.h"
#include "ui/theme/Palette.h"
#include "wicker/theme/Theme.h"

namespace lantern::ui::widgets
{
namespace
{
// The preview's own resonance ceiling; the wave-cell glyphs use a milder one.
constexpr float previewMaxResonance = 16.0f;

// Values of +-1 reach 85 % of the half height, leaving room for overshoot.
constexpr float plotLimit = 1.0f / 0.85f;
} // namespace

DcwVisualiser::DcwVisualiser (juce::AudioProcessorValueTreeState& state, int index)
    : parameters (state), oscIndex (index)
{
    setOpaque (false);
    setSize (96, 96);
    depthParameter = parameters.getParameter ("osc" + juce::String (oscIndex) + "DcwDepth");
    dragHelper.parameter = depthParameter;
    dragHelper.horizontal = false;
    // With a 150 px range, dragging 75 px moves the depth across half its normalised range.
    dragHelper.setDragRange (150.0);
    setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
    // lastWave starts at -1, so this first call always fills the curves before the timer starts.
    refresh();
    startTimerHz (30);
}

DcwVisualiser::~DcwVisualiser()
{
    stopTimer();
}

void DcwVisualiser::timerCallback()
{
    refresh();
}

void DcwVisualiser::refresh()
{
    const auto prefix = "osc" + juce::String (oscIndex);
    auto* wave = dynamic_cast<juce::AudioParameterChoice*> (parameters.getParameter (prefix + "Wave"));
    auto* depthValue = parameters.getRawParameterValue (prefix + "DcwDepth");

    if (wave == nullptr || depthValue == nullptr)
        return;

    const auto index = wave->getIndex();
    const auto depth = depthValue->load();

    // The same wave with a depth change under 0.005 keeps the old curves and skips the repaint.
    if (index == lastWave && std::abs (depth - lastDepth) < 0.005f)
        return;

    lastWave = index;
    lastDepth = depth;
    // The choice index is clamped to 0..9 before reaching pdWaveform, while lastWave keeps the
    // unclamped index for the change test.
    const auto w = juce::jlimit (0, 9, index);

    for (int i = 0; i < numPoints; ++i)
    {
        // Phase runs from 0 to 127/128, so the cycle is drawn once without repeating its starting
        // point at 1.
        const auto phase = (float) i / (float) numPoints;
        referenceCurve[(size_t) i] = lantern::dsp::pdWaveform (w, phase, 0.0f, previewMaxResonance);
        shapedCurve[(size_t) i] = lantern::dsp::pdWaveform (w, phase, depth, previewMaxResonance);
    }

    repaint();
}

void DcwVisualiser::mouseDown (const juce::MouseEvent& e) { dragHelper.begin (e.getPosition()); }

void DcwVisualiser::mouseDrag (const juce::MouseEvent& e) { dragHelper.drag (e.getPosition()); }

void DcwVisualiser::mouseUp (const juce::MouseEvent&) { dragHelper.end(); }

void DcwVisualiser::paint (juce::Graphics& g)
{
    namespace pal = lantern::ui::palette;
    const auto bounds = getLocalBounds().toFloat();
    wicker::theme::paintSurfaceRole (g, bounds, wicker::theme::SurfaceRole::surfaceDisplayWell);

    const auto plot = bounds.reduced (4.0f);

    // Below 4 px in either direction only the background is drawn.
    if (plot.getWidth() < 4.0f || plot.getHeight() < 4.0f)
        return;

    g.setColour (pal::borderHair);
    g.drawLine (plot.getX(), plot.getCentreY(), plot.getRight(), plot.getCentreY(), 1.0f);

    const auto curvePath = [&plot] (const std::vector<float>& curve)
    {
        juce::Path path;
        const auto n = curve.size();

        for (size_t i = 0; i < n; ++i)
        {
            const auto v = juce::jlimit (-plotLimit, plotLimit, curve[i]);
            // x spreads points by i/(n-1), so the last sample lands on the right edge; y maps
            // -plotLimit..plotLimit to bottom..top, e.g. v = 0 sits on the centre line and v = 1
            // at about 92.5 % of the height from the bottom.
            const juce::Point<float> pt { plot.getX() + (float) i / (float) (n - 1) * plot.getWidth(),
                                          plot.getBottom() - (v + plotLimit) / (2.0f * plotLimit) * plot.getHeight() };

            if (i == 0)
                path.startNewSubPath (pt);
            else
                path.lineTo (pt);
        }

        return path;
    };

    // The size check keeps n-1 in the x mapping above zero.
    if (referenceCurve.size() >= 2)
    {
        g.setColour (pal::textTertiary.withAlpha (0.72f));
        g.strokePath (curvePath (referenceCurve), juce::PathStrokeType (1.0f));
    }

    if (shapedCurve.size() >= 2)
    {
        g.setColour (pal::accentDisplay);
        g.strokePath (curvePath (shapedCurve), juce::PathStrokeType (1.5f));
    }
}
} // namespace lantern::ui::widgets
