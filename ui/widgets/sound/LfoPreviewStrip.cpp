/*
 * Animates two cycles of the voice LFO from its parameters alone. Each timer tick advances phase
 * by one thirtieth of the current rate and repaints. paint samples the voice's shape function at
 * 256 points across two cycles, shifted by phase, so the curve scrolls. The timer runs only while
 * the strip is showing: visibilityChanged, parentHierarchyChanged and the ShowingWatcher, which
 * follows ancestors and peer changes, all call updateTimer. One mouse drag feeds two drag helpers
 * together, rate horizontally and depth vertically. Any parameter lookup may come back null, and
 * fixed fallbacks then stand in.
 */
#include "ui/widgets/sound/LfoPreviewStrip.h"

#include "dsp/Lfo.h"
#include "ui/theme/Palette.h"
#include "wicker/theme/Theme.h"

#include <cmath>
#include <cstdint>

namespace lantern::ui::widgets
{
namespace
{
// Ticks per second; timerCallback divides the rate by this to get cycles per tick.
constexpr int frameRateHz = 30;
constexpr int numPreviewPoints = 256;
// The phase wraps after 16 cycles, which also repeats the sample-and-hold sequence.
constexpr float phaseWrap = 16.0f;
// A normalised depth under 0.02 is drawn dimmed, at a fixed 0.22 instead of its own height.
constexpr float dimDepthBelow = 0.02f;
constexpr float dimmedDepth = 0.22f;
} // namespace

class LfoPreviewStrip::ShowingWatcher final : public juce::ComponentMovementWatcher
{
public:
    // Watches the strip itself; the base class follows each ancestor, which is how page switches
    // reach updateTimer.
    explicit ShowingWatcher (LfoPreviewStrip& s) : juce::ComponentMovementWatcher (&s), strip (s) {}

    using juce::ComponentMovementWatcher::componentMovedOrResized;
    using juce::ComponentMovementWatcher::componentVisibilityChanged;

    // Moving or resizing does not change whether the strip is showing, so it is ignored.
    void componentMovedOrResized (bool, bool) override {}
    void componentPeerChanged() override { strip.updateTimer(); }
    void componentVisibilityChanged() override { strip.updateTimer(); }

private:
    LfoPreviewStrip& strip;
};

LfoPreviewStrip::LfoPreviewStrip (juce::AudioProcessorValueTreeState& state)
    : parameters (state),
      rateParameter (state.getParameter ("lfo1Rate")),
      depthParameter (state.getParameter ("lfo1Depth")),
      shapeParameter (state.getParameter ("lfo1Shape")),
      syncParameter (state.getParameter ("lfo1Sync")),
      bpmParameter (state.getParameter ("lfoSyncBpm"))
{
    rateDrag.parameter = rateParameter;
    rateDrag.horizontal = true;
    rateDrag.setDragRange (240.0);
    depthDrag.parameter = depthParameter;
    depthDrag.horizontal = false;
    depthDrag.setDragRange (200.0);

    setSize (280, 96);
    showingWatcher = std::make_unique<ShowingWatcher> (*this);
    // Starts the timer at once if the strip is already showing; otherwise the watcher or the
    // visibility hooks start it later.
    updateTimer();
}

LfoPreviewStrip::~LfoPreviewStrip()
{
    // The timer stops before the watcher goes, so no tick runs while the strip is being destroyed.
    stopTimer();
    showingWatcher.reset();
}

float LfoPreviewStrip::realValue (const juce::RangedAudioParameter* p, float fallback) const
{
    return p != nullptr ? p->convertFrom0to1 (p->getValue()) : fallback;
}

int LfoPreviewStrip::syncRowFor (double normalisedRate)
{
    // Halves round up, as in the voice.
    const auto row = (int) std::floor (juce::jlimit (0.0, 1.0, normalisedRate) * 9.0 + 0.5);
    // Example: 0.5 × 9 + 0.5 = 5.0 gives row 5, and 0.05 × 9 + 0.5 = 0.95 gives row 0. The clamp
    // keeps the row inside the division table.
    return juce::jlimit (0, dsp::numLfoSyncDivisions - 1, row);
}

double LfoPreviewStrip::currentRateHz() const
{
    // In free mode the real rate parameter is already in Hz, with 1 Hz when it is missing.
    if (syncParameter == nullptr || juce::roundToInt (realValue (syncParameter, 0.0f)) != 1)
        return realValue (rateParameter, 1.0f);

    const auto bpm = (double) realValue (bpmParameter, 120.0f);

    // With no rate parameter, half a beat is assumed: 120 bpm gives 4 Hz.
    if (rateParameter == nullptr)
        return bpm / 60.0 / 0.5;

    const auto beats = (double) dsp::lfoSyncDivisions[syncRowFor (rateParameter->getValue())].beats;
    // Example: 120 bpm and a one-beat division give 2 Hz. A zero-beat row returns 0, so the
    // animation freezes instead of dividing by zero.
    return beats > 0.0 ? bpm / 60.0 / beats : 0.0;
}

float LfoPreviewStrip::heldLevel (double v)
{
    // One level per whole cycle from the lowbias32 integer hash (C. Wellons, "Prospecting for hash
    // functions"): the voice draws its levels at random, the picture only shows that they hold.
    auto x = (std::uint32_t) (std::int32_t) std::floor (v);
    x ^= x >> 16;
    x *= 2146121005u;
    x ^= x >> 15;
    x *= 2221713035u;
    x ^= x >> 16;
    // The low 16 bits are scaled to -1..1: 0 gives -1 and 65535 gives +1.
    return (float) ((double) (x & 0xFFFFu) / 32767.5 - 1.0);
}

float LfoPreviewStrip::shapeValue (int shape, double v)
{
    // p is v's position within its cycle, in 0..1.
    const auto p = (float) (v - std::floor (v));
    return dsp::lfoShapeValue (dsp::lfoShapeOf (shape), p, heldLevel (v));
}

void LfoPreviewStrip::timerCallback()
{
    // Example: at 2 Hz phase grows by about 0.067 per tick, one cycle every 15 ticks.
    phase += (float) (currentRateHz() / frameRateHz);

    // Subtracting a whole 16 keeps the curve in the same place and keeps phase small enough for
    // float precision.
    if (phase > phaseWrap)
        phase -= phaseWrap;

    repaint();
}

void LfoPreviewStrip::paint (juce::Graphics& g)
{
    wicker::theme::paintSurfaceRole (g, getLocalBounds().toFloat(), wicker::theme::SurfaceRole::surfaceDisplayWell);

    const auto bounds = getLocalBounds().toFloat();
    const juce::Rectangle<float> plot (bounds.getX() + 8.0f, bounds.getY() + 8.0f,
                                       juce::jmax (0.0f, bounds.getWidth() - 16.0f), juce::jmax (0.0f, bounds.getHeight() - 16.0f));
    // A strip 16 px wide or less leaves no plot, so only the background is painted.
    if (plot.getWidth() <= 0.0f)
        return;

    const auto shape = juce::roundToInt (realValue (shapeParameter, 0.0f));
    // Depth is read normalised, not as a real value.
    const auto depth = depthParameter != nullptr ? depthParameter->getValue() : 0.5f;
    // A silent LFO still shows its shape, faintly, at a fixed height.
    const auto dimmed = depth < dimDepthBelow;
    const auto k = dimmed ? dimmedDepth : depth;
    const auto centre = plot.getCentreY();

    g.setColour (palette::borderHair.withAlpha (0.18f));
    g.fillRect (juce::Rectangle<float> (plot.getX(), centre - 0.5f, plot.getWidth(), 1.0f));

    juce::Path curve;

    for (int i = 0; i < numPreviewPoints; ++i)
    {
        const auto t = (double) i / (double) (numPreviewPoints - 1);
        // 2t spans two cycles across the width, and phase slides that window along the waveform.
        const auto a = shapeValue (shape, 2.0 * t + (double) phase);
        const auto x = plot.getX() + (float) t * plot.getWidth();
        // At full depth a value of 1 rises 0.4 of the plot height above centre, which leaves a
        // margin at the edges.
        const auto y = centre - k * a * 0.4f * plot.getHeight();

        if (i == 0)
            curve.startNewSubPath (x, y);
        else
            curve.lineTo (x, y);
    }

    g.setColour (dimmed ? palette::textSecondary.withAlpha (0.34f) : palette::accentDisplay);
    g.strokePath (curve, juce::PathStrokeType (dimmed ? 1.0f : 1.5f));
}

void LfoPreviewStrip::mouseDown (const juce::MouseEvent& e)
{
    // Both helpers start from the same point, so one gesture edits rate and depth together.
    rateDrag.begin (e.getPosition());
    depthDrag.begin (e.getPosition());
}

void LfoPreviewStrip::mouseDrag (const juce::MouseEvent& e)
{
    rateDrag.drag (e.getPosition());
    depthDrag.drag (e.getPosition());
}

void LfoPreviewStrip::mouseUp (const juce::MouseEvent&)
{
    rateDrag.end();
    depthDrag.end();
}

void LfoPreviewStrip::visibilityChanged()
{
    updateTimer();
}

void LfoPreviewStrip::parentHierarchyChanged()
{
    updateTimer();
}

void LfoPreviewStrip::updateTimer()
{
    // Starts the timer only when it is not already running, so repeated calls do not restart its
    // period.
    if (! isShowing())
        stopTimer();
    else if (! isTimerRunning())
        startTimerHz (frameRateHz);
}
} // namespace lantern::ui::widgets
