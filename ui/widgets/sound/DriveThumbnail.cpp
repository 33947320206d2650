/*
 * Draws the drive stage's transfer curve from the current drive amount and mode, and lets the user
 * change the drive by dragging vertically or typing a value after a double click. An async
 * listener on the two parameters repaints on change. paint then converts drive from dB to a linear
 * gain of at least 1, samples transfer across inputs -1..1 and strokes the result. The drag helper
 * writes the drive parameter itself, and the inline editor routes commit or cancel back through
 * the thumbnail, which closes it in both cases.
 */
#include "ui/widgets/sound/DriveThumbnail.h"

#include "processor/ChoiceLists.h"
#include "processor/ParameterText.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/Palette.h"
#include "wicker/theme/Theme.h"
#include "wicker/widgets/InlineValueEditor.h"

#include <cmath>

namespace lantern::ui::widgets
{
namespace
{
// Samples spread over inputs -1..1; the first and last land exactly on -1 and 1.
constexpr int numCurvePoints = 96;
// The curve spans +-2.2222 over the plot's height, so unity sits at 27.5 % and 72.5 % of it and
// the fold's overshoot stays visible.
constexpr float curveHalfSpan = 2.2222223f;
} // namespace

DriveThumbnail::DriveThumbnail (juce::AudioProcessorValueTreeState& state)
    : parameters (state),
      driveParameter (state.getParameter ("drive")),
      modeParameter (state.getParameter ("driveMode"))
{
    dragHelper.parameter = driveParameter;
    dragHelper.horizontal = false;
    dragHelper.setDragRange (200.0);

    // Repaint only: paint recomputes the whole curve from the parameters, so nothing is cached
    // between frames.
    listener = wicker::widgets::AsyncParamListener::forComponent (parameters, { "drive", "driveMode" }, *this,
                                                                   [] (DriveThumbnail& t) { t.repaint(); });

    setSize (160, 68);
    setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
}

DriveThumbnail::~DriveThumbnail()
{
    inlineEditor.reset();
    listener.reset();
}

float DriveThumbnail::transfer (float x, float gain, dsp::DriveMode mode)
{
    // No default: a drive shape without a curve here does not build.
    switch (mode)
    {
        case dsp::DriveMode::diode:
        {
            // Two Newton steps on the diode pair's implicit equation (Shockley, thermal voltage 26 mV,
            // asymmetric saturation currents); enough for a thumbnail.
            const auto w = 0.5f * gain * x;
            // Newton starts from the linear guess, output equal to the scaled input.
            auto a = w;

            for (int step = 0; step < 2; ++step)
            {
                // The exponent is clamped to plus or minus 30 so large drive gains cannot overflow
                // exp.
                const auto e = std::exp (juce::jlimit (-30.0f, 30.0f, 38.461536f * a));
                const auto f = 0.7f / e;
                // Newton step on r(a) = (a - w) + 0.1 (e - 0.7/e); its derivative is 1 + 0.1 *
                // 38.461536 * (e + 0.7/e), which is where 3.8461537 comes from.
                a -= ((a - w) + 0.1f * (e - f)) / (3.8461537f * (e + f) + 1.0f);
            }

            // The solved value is scaled up and divided by the gain, floored at 1.
            return 0.9f * 2.0f * a / juce::jmax (gain, 1.0f);
        }

        case dsp::DriveMode::fold:
            // At gain 1 this is 0.7 sin(x); each unit of gain above 1 adds 6 to the frequency,
            // e.g. gain 2 gives 0.7 sin(7x), so more drive folds the curve more times.
            return 0.7f * std::sin (((gain - 1.0f) * 6.0f + 1.0f) * x);

        case dsp::DriveMode::soft:
            // At unity gain tanh(x)/tanh(1) would still bend, so the straight line is returned
            // instead; above it, dividing by tanh(gain) keeps inputs of plus and minus 1 on plus
            // and minus 1.
            if (gain <= 1.000001f)
                return x;

            return std::tanh (gain * x) / std::tanh (gain);
    }
    // Reached only for a mode value outside the enum's named cases.
    return x;
}

void DriveThumbnail::paint (juce::Graphics& g)
{
    wicker::theme::paintSurfaceRole (g, getLocalBounds().toFloat(), wicker::theme::SurfaceRole::surfaceDisplayWell);

    const auto plot = getLocalBounds().toFloat().reduced (4.0f);
    // After the 4 px inset there is nothing to plot, so only the background is drawn.
    if (plot.getWidth() <= 0.0f || plot.getHeight() <= 0.0f)
        return;

    // A missing drive parameter reads as 0 dB, gain 1; a missing mode parameter reads as 0 before
    // snapping to the table.
    const auto dB = driveParameter != nullptr ? driveParameter->convertFrom0to1 (driveParameter->getValue()) : 0.0f;
    // The jmax keeps cuts from drawing below unity gain; +6 dB gives a gain of about 2.
    const auto gain = juce::jmax (1.0f, juce::Decibels::decibelsToGain (dB, -1000.0f));
    const auto mode = nearestChoice (driveModeTable, modeParameter != nullptr ? modeParameter->convertFrom0to1 (modeParameter->getValue()) : 0.0f)
                          .value;

    g.setColour (palette::textTertiary.withAlpha (0.4f));
    // Half-pixel zero line through the plot's vertical centre.
    g.fillRect (juce::Rectangle<float> (plot.getX(), plot.getCentreY() - 0.25f, plot.getWidth(), 0.5f));

    juce::Path curve;

    for (int i = 0; i < numCurvePoints; ++i)
    {
        const auto t = (float) i / (float) (numCurvePoints - 1);
        // Each output is clamped to the span so fold overshoot cannot leave the plot.
        const auto v = juce::jlimit (-curveHalfSpan, curveHalfSpan, transfer (2.0f * t - 1.0f, gain, mode));
        const auto x = plot.getX() + t * plot.getWidth();
        // 2 * 2.2222 * 0.225 = 1, so an output of -2.2222 lands on the plot's bottom and +2.2222
        // on its top.
        const auto y = plot.getBottom() - (v + curveHalfSpan) * 0.225f * plot.getHeight();

        if (i == 0)
            curve.startNewSubPath (x, y);
        else
            curve.lineTo (x, y);
    }

    g.setColour (palette::accentEmber);
    g.strokePath (curve, juce::PathStrokeType (1.5f));
}

void DriveThumbnail::mouseDown (const juce::MouseEvent& e)
{
    dragHelper.begin (e.getPosition());
}

void DriveThumbnail::mouseDrag (const juce::MouseEvent& e)
{
    dragHelper.drag (e.getPosition());
}

void DriveThumbnail::mouseUp (const juce::MouseEvent&)
{
    dragHelper.end();
}

void DriveThumbnail::mouseDoubleClick (const juce::MouseEvent&)
{
    if (driveParameter == nullptr)
        return;

    wicker::widgets::inline_value_editor::Config config;
    // Pre-fills the editor with the current drive in dB to one decimal.
    config.text = juce::String (driveParameter->convertFrom0to1 (driveParameter->getValue()), 1);
    config.font = fontForStyle (TextStyle::value);
    config.justification = juce::Justification::centred;
    config.textColour = palette::controlText;
    config.backgroundColour = palette::controlFill;
    config.outlineColour = palette::controlBorderHover;
    config.focusedOutlineColour = palette::borderFocus;
    config.border = juce::BorderSize<int> (1, 4, 1, 4);

    // The editor may be destroyed from inside these callbacks: its handlers touch nothing of it
    // once they run, and the weak reference covers a thumbnail deleted meanwhile.
    juce::Component::SafePointer<DriveThumbnail> safe (this);
    config.onCommit = [safe] (const juce::String& text)
    {
        if (auto* t = safe.getComponent())
            t->commitTypedValue (text);
    };
    config.onCancel = [safe]
    {
        if (auto* t = safe.getComponent())
            t->closeInlineEditor();
    };

    const auto area = getLocalBounds();
    const juce::Rectangle<int> bounds (area.getX() + 4, area.getY() + 6,
                                       juce::jmax (0, area.getWidth() - 8), juce::jmax (0, area.getHeight() - 12));
    // An editor already open is dropped before the new one is made.
    inlineEditor.reset();
    inlineEditor = wicker::widgets::inline_value_editor::begin (*this, bounds, std::move (config));
}

void DriveThumbnail::commitTypedValue (const juce::String& text)
{
    if (driveParameter != nullptr)
    {
        const auto& range = driveParameter->getNormalisableRange();
        // Parsing is bounded by the parameter's real range; text that fails to parse leaves the
        // value as it was.
        const auto parsed = parseParameterText (text, range.start, range.end);

        if (parsed.ok)
        {
            // Clamped after normalising, then written inside one begin/end gesture so the host
            // sees a single complete edit.
            const auto normalised = juce::jlimit (0.0f, 1.0f, range.convertTo0to1 ((float) parsed.value));
            driveParameter->beginChangeGesture();
            driveParameter->setValueNotifyingHost (normalised);
            driveParameter->endChangeGesture();
        }
    }

    // Closes on both success and failure.
    closeInlineEditor();
}

void DriveThumbnail::closeInlineEditor()
{
    inlineEditor.reset();
    repaint();
}
} // namespace lantern::ui::widgets
