/*
 * Draws the voice filter's response curve, and optionally its envelope, over a log-frequency plot,
 * and lays out the filter card around it. FilterResponseStrip reads ten parameters by index. A
 * parameter listener and a 15 Hz timer both call refresh, which rebuilds the main and
 * envelope-peak response paths only when a normalised value moved; paint strokes them with a grid,
 * labels and draggable handles. Each mouse drag moves the cutoff/resonance handle or one envelope
 * point inside a host gesture that mouseDown begins and mouseUp ends. VoiceFilterPanel owns the
 * strip, an envelope editor and the controls, binds each to its parameter, and keeps the phase
 * controls built but hidden.
 */
#include "ui/widgets/sound/FilterPanel.h"

#include "processor/ChoiceLists.h"
#include "processor/LanternAudioProcessor.h"
#include "ui/StyledText.h"
#include "ui/ValueText.h"
#include "ui/matrix/ControlRouting.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/Palette.h"
#include "ui/theme/ThemeApplication.h"
#include "wicker/theme/Theme.h"

#include <algorithm>
#include <cmath>

namespace lantern::ui::widgets
{
namespace
{
constexpr float minHz = 20.0f;
constexpr float maxHz = 20000.0f;
constexpr int responsePoints = 96;
constexpr const char* filterSection = "FILTER";

// Plot x runs from log10(20) to log10(20000), a span of three decades.
const float logMin = std::log10 (minHz);
const float logSpan = std::log10 (maxHz) - std::log10 (minHz);

// Order is the index order of params: refresh treats the first six as inputs to the response curve
// and the last four as the envelope.
const std::array<const char*, 10> stripParameterIds { "filterCutoff", "filterReso", "filterEnvAmount", "filterModel",
                                                      "phaseMix", "phaseNotch", "filterAttack", "filterDecay",
                                                      "filterSustain", "filterRelease" };
} // namespace

juce::String filterModelLabel (double value)
{
    return nearestChoice (filterModelTable, value).shortLabel;
}

juce::String formatFilterFrequency (double hertz)
{
    // Below 1 kHz prints whole hertz, otherwise kilohertz to one decimal: 440 gives "440 Hz" and
    // 1500 gives "1.5 kHz", while 999.6 rounds to "1000 Hz".
    if (std::abs (hertz) < 1000.0)
        return juce::String (juce::roundToInt (hertz)) + " Hz";

    return juce::String (hertz / 1000.0, 1) + " kHz";
}

FilterResponseStrip::FilterResponseStrip (juce::AudioProcessorValueTreeState& state)
    : parameters (state)
{
    // A parameter that is not found leaves nullptr in its slot, which the readers below check
    // before use.
    for (size_t i = 0; i < params.size(); ++i)
        params[i] = parameters.getParameter (stripParameterIds[i]);

    juce::StringArray ids;

    for (const auto* id : stripParameterIds)
        ids.add (id);

    // Parameter changes refresh asynchronously, and the timer below refreshes too; refresh returns
    // early when nothing moved, so the two do not double the work.
    listener = wicker::widgets::AsyncParamListener::forComponent (parameters, ids, *this,
                                                                  [] (FilterResponseStrip& s) { s.refresh(); });
    setOpaque (false);
    setBufferedToImage (false);
    setSize (580, 96);
    startTimerHz (15);
}

FilterResponseStrip::~FilterResponseStrip()
{
    stopTimer();
}

void FilterResponseStrip::setShowEnvelope (bool shouldShow)
{
    // Repaints only on an actual change.
    if (showEnvelope == shouldShow)
        return;

    showEnvelope = shouldShow;
    repaint();
}

void FilterResponseStrip::timerCallback()
{
    refresh();
}

float FilterResponseStrip::realValue (size_t index) const
{
    auto* p = params[index];
    return p != nullptr ? p->convertFrom0to1 (p->getValue()) : 0.0f;
}

float FilterResponseStrip::frequencyToX (float hertz) const
{
    const auto f = juce::jlimit (minHz, maxHz, hertz);
    // Clamped to 20 Hz..20 kHz first; about 632 Hz, the geometric middle, lands at half the width.
    return (float) plotArea.getX() + (float) plotArea.getWidth() * (std::log10 (f) - logMin) / logSpan;
}

float FilterResponseStrip::decibelsToY (float decibels) const
{
    const auto h = (float) plotArea.getHeight();
    // -36 dB maps to the plot's floor and +12 dB to its top, clamping beyond; 0 dB sits three
    // quarters of the way up.
    return (float) plotArea.getY() + h - h * juce::jlimit (0.0f, 1.0f, (decibels + 36.0f) / 48.0f);
}

void FilterResponseStrip::buildResponsePath (juce::Path& path, float fc, float r, double m, float pm, float pd) const
{
    // The model the MODEL knob names for this value.
    const auto drawn = nearestChoice (filterModelTable, m).value;

    path.clear();

    // A plot under a pixel in either direction leaves the path empty, which refresh reads as
    // needing a rebuild.
    if (plotArea.getWidth() < 1 || plotArea.getHeight() < 1)
        return;

    for (int i = 0; i < responsePoints; ++i)
    {
        // Points sit at equal log steps from 20 Hz to 20 kHz.
        const auto f = std::pow (10.0f, logMin + (float) i / (float) (responsePoints - 1) * logSpan);
        // q is frequency relative to cutoff, with the cutoff floored at 1 Hz so it never divides
        // by zero.
        const auto q = f / juce::jmax (fc, 1.0f);
        float g = 1.0f;

        // A fourth-order low-pass slope with a resonance bump of the model's height at the cutoff.
        const auto lowPass = [q, r] (float peak)
        {
            const auto l = std::log (juce::jmax (q, 0.0001f));
            // A bump in log(q) that peaks at q = 1, plus the roll-off: at the cutoff with no
            // resonance g is 1/sqrt(2), about -3 dB, and ladder at full resonance gives about
            // 4.71, near +13.5 dB, which decibelsToY clips to the top.
            return std::exp (-(l * l) * 6.0f) * r * peak + 1.0f / std::sqrt (1.0f + std::pow (q, 8.0f));
        };

        // No default: a model without a picture here does not build.
        switch (drawn)
        {
            case dsp::FilterModel::ladder: g = lowPass (4.0f); break;
            case dsp::FilterModel::diode:  g = lowPass (5.0f); break;
            case dsp::FilterModel::state:  g = lowPass (3.25f); break;
            case dsp::FilterModel::phase:
                // Three notches at half, at and at twice the cutoff, deeper with mix, depth and
                // resonance and narrower with resonance.
                for (const auto k : { 0.5f, 1.0f, 2.0f })
                {
                    const auto l = std::log (juce::jmax (q / k, 0.0001f));
                    // At its centre each notch multiplies g by 1 - (0.65 r + 0.25) * pm * pd, e.g.
                    // 0.1 with all three at 1; at zero mix or depth the phase model draws flat at
                    // 0 dB.
                    g *= 1.0f - (0.65f * r + 0.25f) * pm * pd * std::exp (-(l * l) * (6.5f * r + 3.5f));
                }
                break;
        }

        // g is floored at 0.0001 (-80 dB) before the log, so deep notches clip to the floor
        // instead of reaching minus infinity.
        const juce::Point<float> pt { frequencyToX (f), decibelsToY (20.0f * std::log10 (juce::jmax (g, 0.0001f))) };

        if (i == 0)
            path.startNewSubPath (pt);
        else
            path.lineTo (pt);
    }
}

void FilterResponseStrip::refresh()
{
    // Normalised 0..1 values are compared, so one threshold suits every parameter.
    std::array<float, 10> values {};

    for (size_t i = 0; i < values.size(); ++i)
        values[i] = params[i] != nullptr ? params[i]->getValue() : 0.0f;

    // Empty paths, as left by resized, force a rebuild even when no value moved.
    bool responseChanged = responsePath.isEmpty() || envelopePeakPath.isEmpty();
    bool envelopeChanged = false;

    for (size_t i = 0; i < values.size(); ++i)
    {
        const auto moved = std::abs (values[i] - lastValues[i]) >= 1.0e-5f;
        (i < 6 ? responseChanged : envelopeChanged) |= moved;
    }

    if (! responseChanged && ! envelopeChanged)
        return;

    // Stored only when something moved, so slow drift keeps being measured against the last stored
    // values until it crosses the threshold.
    lastValues = values;

    // An envelope-only change skips the path rebuild but still repaints the points; with an empty
    // plot the paths stay empty and the next refresh tries again.
    if (! plotArea.isEmpty() && responseChanged)
    {
        const auto fc = realValue (cutoff);
        const auto r = realValue (reso);
        const auto amount = realValue (envAmount);
        const auto m = (double) realValue (model);
        const auto pm = realValue (phaseMix);
        const auto pd = realValue (phaseNotch);
        buildResponsePath (responsePath, fc, r, m, pm, pd);
        // The peak path reads the amount as twelfths of an octave: 12 turns 1 kHz into 2 kHz, -12
        // halves it, and the result is clamped to 20 Hz..20 kHz.
        buildResponsePath (envelopePeakPath, juce::jlimit (minHz, maxHz, fc * std::pow (2.0f, amount / 12.0f)), r, m, pm, pd);
    }

    repaint();
}

juce::Point<float> FilterResponseStrip::cutoffHandlePosition() const
{
    // Returns the origin when there is no cutoff parameter or no plot.
    if (params[cutoff] == nullptr || plotArea.isEmpty())
        return {};

    const auto resonance = params[reso] != nullptr ? params[reso]->getValue() : 0.0f;
    const auto h = (float) plotArea.getHeight();
    // x follows the cutoff in hertz; y follows normalised resonance, 0 on the plot's floor and 1
    // on its top.
    return { frequencyToX (realValue (cutoff)), (float) plotArea.getY() + h - h * resonance };
}

std::array<juce::Point<float>, 4> FilterResponseStrip::envelopePoints() const
{
    if (plotArea.isEmpty())
        return {};

    // Each missing parameter falls back to a fixed normalised default so the shape still draws.
    const auto valueOr = [this] (size_t i, float fallback) { return params[i] != nullptr ? params[i]->getValue() : fallback; };
    const auto a = valueOr (attack, 0.1f);
    const auto d = valueOr (decay, 0.2f);
    const auto s = valueOr (sustain, 0.6f);
    const auto rl = valueOr (release, 0.3f);
    // Sustain always takes one unit of width: with the fallbacks 0.1, 0.2, 0.6 and 0.3 the total
    // is 1.6, so the peak sits 6.25 % across and the sustain segment spans 62.5 %.
    const auto total = a + d + 1.0f + rl;
    const auto p = plotArea.toFloat();

    const juce::Point<float> peak { p.getX() + a / total * p.getWidth(), p.getY() };
    // Decay ends at the sustain level, measured down from the plot's top, so sustain 0.6 sits 40 %
    // below it.
    const juce::Point<float> decayEnd { peak.x + d / total * p.getWidth(), p.getY() + (1.0f - s) * p.getHeight() };
    const juce::Point<float> sustainEnd { decayEnd.x + 1.0f / total * p.getWidth(), decayEnd.y };
    const juce::Point<float> releaseEnd { sustainEnd.x + rl / total * p.getWidth(), p.getBottom() };
    return { peak, decayEnd, sustainEnd, releaseEnd };
}

juce::RangedAudioParameter* FilterResponseStrip::envelopeParameterFor (int mode) const
{
    // Modes from attackPoint to releasePoint map by offset onto attack..release in params; any
    // other mode gives nullptr.
    return mode >= attackPoint && mode <= releasePoint ? params[attack + (size_t) (mode - attackPoint)] : nullptr;
}

void FilterResponseStrip::mouseDown (const juce::MouseEvent& e)
{
    // Envelope drags measure their movement from this press position.
    dragStart = e.getPosition();
    dragMode = none;
    const auto p = e.position;

    // The cutoff handle wins: a press within 8 px of it starts a cutoff and resonance drag even
    // with the envelope shown.
    if (! plotArea.isEmpty() && params[cutoff] != nullptr && p.getDistanceFrom (cutoffHandlePosition()) <= 8.0f)
    {
        dragMode = cutoffHandle;
        // Both gestures begin together because a cutoff drag writes both parameters.
        params[cutoff]->beginChangeGesture();

        if (params[reso] != nullptr)
            params[reso]->beginChangeGesture();

        return;
    }

    // With the envelope hidden, a press away from the handle starts no drag.
    if (! showEnvelope || plotArea.isEmpty())
        return;

    const auto points = envelopePoints();
    auto best = 12.0f;
    int found = none;

    for (int i = 0; i < 4; ++i)
    {
        const auto d = p.getDistanceFrom (points[(size_t) i]);

        // Keeps the nearest point within 12 px; on a tie the earlier point, attack first, keeps
        // the drag.
        if (d <= best && (found == none || d < best))
        {
            best = d;
            found = attackPoint + i;
        }
    }

    // A point whose parameter is missing leaves dragMode at none, so later drag and release do
    // nothing.
    if (auto* parameter = envelopeParameterFor (found))
    {
        dragMode = found;
        // Envelope drags are relative to this starting value, not to the pointer's absolute
        // position.
        dragStartValue = parameter->getValue();
        parameter->beginChangeGesture();
    }
}

void FilterResponseStrip::mouseDrag (const juce::MouseEvent& e)
{
    if (dragMode == none || plotArea.isEmpty())
        return;

    if (dragMode == cutoffHandle)
    {
        // A width under 2 px divides by 1, so a degenerate plot cannot divide by zero.
        const auto width = plotArea.getWidth() < 2 ? 1.0f : (float) plotArea.getWidth();
        const auto t = juce::jlimit (0.0f, 1.0f, (e.position.x - (float) plotArea.getX()) / width);
        auto* c = params[cutoff];
        const auto& range = c->getNormalisableRange();
        // Inverse of frequencyToX, clamped to the cutoff parameter's own range before normalising;
        // the plot's middle gives about 632 Hz.
        const auto hertz = juce::jlimit (range.start, range.end, std::pow (10.0f, logMin + t * logSpan));
        c->setValueNotifyingHost (range.convertTo0to1 (hertz));

        if (auto* r = params[reso])
            r->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, 1.0f - (e.position.y - (float) plotArea.getY())
                                                                         / (float) plotArea.getHeight()));
        return;
    }

    if (auto* parameter = envelopeParameterFor (dragMode))
        parameter->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, dragStartValue + (float) (dragStart.y - e.y) / 200.0f));
}

void FilterResponseStrip::mouseUp (const juce::MouseEvent&)
{
    // Ends exactly the gestures mouseDown began, then clears the mode so a stray drag does
    // nothing.
    if (dragMode == cutoffHandle)
    {
        params[cutoff]->endChangeGesture();

        if (params[reso] != nullptr)
            params[reso]->endChangeGesture();
    }
    else if (auto* parameter = envelopeParameterFor (dragMode))
    {
        parameter->endChangeGesture();
    }

    dragMode = none;
}

void FilterResponseStrip::resized()
{
    const auto b = getLocalBounds();
    // Inset 8 px on the top and sides and 24 px at the bottom, leaving room for the 12 px label
    // row under the plot.
    plotArea = { b.getX() + 8, b.getY() + 8, juce::jmax (0, b.getWidth() - 16), juce::jmax (0, b.getHeight() - 32) };
    // The next refresh, from the timer or the listener, rebuilds both paths at the new size; until
    // then no curve is stroked.
    responsePath.clear();
    envelopePeakPath.clear();
}

std::vector<FilterResponseStrip::FrequencyLabel> FilterResponseStrip::frequencyLabels() const
{
    // align -1 anchors the text's left edge at its frequency, 1 its right edge and 0 its centre,
    // so 20 and 20k extend inward from the plot's edges.
    struct Label { float hertz; const char* text; int align; };
    const Label labels[] { { 20.0f, "20", -1 }, { 100.0f, "100", 0 }, { 1000.0f, "1k", 0 },
                           { 10000.0f, "10k", 0 }, { 20000.0f, "20k", 1 } };

    std::vector<FrequencyLabel> placed;

    if (plotArea.getWidth() < 1 || plotArea.getHeight() < 1)
        return placed;

    const auto plot = plotArea.toFloat();
    const auto font = fontForStyle (TextStyle::label);
    const auto handleArea = cutoffHandleArea().expanded (2.0f);

    for (const auto& label : labels)
    {
        // Each text fills a box of its own width, placed as its 32 px slot would place it, so that
        // neighbours are judged by the glyphs they draw.
        const auto x = (float) juce::roundToInt (frequencyToX (label.hertz));
        // The slot is 32 x 12 px, directly under the plot.
        const auto slot = juce::Rectangle<float> (label.align < 0 ? x : label.align > 0 ? x - 32.0f : x - 16.0f, plot.getBottom(), 32.0f, 12.0f);
        // Text width is capped at the slot's 32 px.
        const auto width = juce::jmin (32.0f, std::ceil (font.getStringWidthFloat (label.text)));
        auto box = label.align < 0   ? slot.withWidth (width)
                 : label.align > 0   ? slot.withLeft (slot.getRight() - width)
                                     : slot.withSizeKeepingCentre (width, slot.getHeight());

        // The handle can sit on the label row (no resonance puts it on the plot's floor): the text
        // steps aside to whichever side of it has room, and the overprint rule below judges it there.
        if (box.intersects (handleArea))
        {
            const auto right = box.withX (handleArea.getRight());
            const auto left = box.withRightX (handleArea.getX());
            const auto rightFits = right.getRight() <= (float) getWidth();
            const auto leftFits = left.getX() >= 0.0f;
            // Goes right when the text's centre is at or past the handle's centre and the right
            // box fits in the component, or when the left box would start before x = 0; otherwise
            // it goes left.
            box = (box.getCentreX() >= handleArea.getCentreX() && rightFits) || ! leftFits ? right : left;
        }

        // Two texts never overprint: the lower frequency keeps its place (2 px keep glyphs apart).
        const auto touches = std::any_of (placed.begin(), placed.end(),
                                          [&box] (const FrequencyLabel& other) { return other.box.expanded (2.0f, 0.0f).intersects (box); });

        // Labels run from low to high frequency, so a later one that touches an earlier one is
        // dropped.
        if (touches)
            continue;

        const auto justification = label.align < 0 ? juce::Justification::centredLeft
                                 : label.align > 0 ? juce::Justification::centredRight
                                                   : juce::Justification::centred;
        placed.push_back ({ label.text, box, justification });
    }

    return placed;
}

void FilterResponseStrip::paint (juce::Graphics& g)
{
    namespace pal = lantern::ui::palette;
    wicker::theme::paintSurfaceRole (g, getLocalBounds().toFloat(), wicker::theme::SurfaceRole::surfaceDisplayWell);

    if (plotArea.getWidth() < 1 || plotArea.getHeight() < 1)
        return;

    const auto plot = plotArea.toFloat();
    const auto handle = cutoffHandlePosition();

    {
        // The grid is clipped to the plot so no line spills into the label row.
        const juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (plotArea);
        g.setColour (pal::borderHair.withAlpha (0.14f));

        // Horizontal lines every 12 dB from -24 to +12.
        for (const auto db : { -24.0f, -12.0f, 0.0f, 12.0f })
            g.fillRect (juce::Rectangle<float> (plot.getX(), decibelsToY (db), plot.getWidth(), 1.0f));

        // Lines at 1 to 9 times each decade, kept within 20 Hz..20 kHz: the 10 Hz decade adds
        // 20..90 Hz and the 10 kHz decade only 10 k and 20 k.
        for (float decade = 10.0f; decade <= 10000.0f; decade *= 10.0f)
        {
            for (int n = 1; n <= 9; ++n)
            {
                const auto f = (float) n * decade;

                if (f < minHz || f > maxHz)
                    continue;

                // Decade lines and the two plot edges are brightest (20 Hz counts as an edge
                // although n is 2), 2x and 5x lines are medium and the rest faint.
                const auto alpha = (n == 1 || juce::approximatelyEqual (f, minHz) || juce::approximatelyEqual (f, maxHz)) ? 0.28f
                                 : (n == 2 || n == 5) ? 0.18f
                                                      : 0.10f;
                g.setColour (pal::borderHair.withAlpha (alpha));
                g.fillRect (juce::Rectangle<float> ((float) juce::roundToInt (frequencyToX (f)), plot.getY(), 1.0f, plot.getHeight()));
            }
        }
    }

    g.setColour (pal::textTertiary);
    g.setFont (fontForStyle (TextStyle::label));

    for (const auto& label : frequencyLabels())
        g.drawText (label.text, label.box, label.justification, true);

    // Skipped when the amount is near zero, since the peak path would then lie on the main curve.
    if (showEnvelope && std::abs (realValue (envAmount)) > 0.01f)
    {
        g.setColour (pal::accentModRing.withAlpha (0.45f));
        g.strokePath (envelopePeakPath, juce::PathStrokeType (1.0f));
    }

    g.setColour (pal::accentDisplay);
    g.strokePath (responsePath, juce::PathStrokeType (1.5f));

    if (showEnvelope)
    {
        const auto points = envelopePoints();
        // The dashed outline starts at the plot's bottom-left and runs through the four envelope
        // points.
        const std::array<juce::Point<float>, 5> corners { plot.getBottomLeft(), points[0], points[1], points[2], points[3] };
        g.setColour (pal::accentModRing.withAlpha (0.85f));

        for (size_t i = 0; i + 1 < corners.size(); ++i)
        {
            const juce::Line<float> segment (corners[i], corners[i + 1]);
            const auto length = segment.getLength();

            // Dashes are 4 px long every 7 px, and the last one is cut at the segment's end.
            for (float start = 0.0f; start < length; start += 7.0f)
                g.drawLine (juce::Line<float> (segment.getPointAlongLine (start),
                                               segment.getPointAlongLine (juce::jmin (length, start + 4.0f))), 1.0f);
        }

        g.setColour (pal::accentModRing);

        for (const auto& p : points)
            g.fillEllipse (juce::Rectangle<float> (8.0f, 8.0f).withCentre (p));
    }

    // The handle is painted last so it stays on top of the curves and envelope.
    const auto handleDot = juce::Rectangle<float> (handleDiameter, handleDiameter).withCentre (handle);
    g.setColour (pal::accentModRing);
    g.fillEllipse (handleDot);
    g.setColour (pal::textPrimary);
    g.drawEllipse (handleDot, handleStroke);
}

juce::Rectangle<float> FilterResponseStrip::cutoffHandleArea() const
{
    // The ring is stroked on the dot's edge, so half its width lies outside the dot.
    const auto drawn = handleDiameter + handleStroke;
    return juce::Rectangle<float> (drawn, drawn).withCentre (cutoffHandlePosition());
}

VoiceFilterPanel::VoiceFilterPanel (juce::AudioProcessorValueTreeState& state, LanternAudioProcessor& processor,
                                    matrix::RoutingRegistry& routing)
    : BypassablePanel (filterSection), parameters (state)
{
    applyHierarchyTier (*this, 0);

    responseStrip = std::make_unique<FilterResponseStrip> (parameters);
    // The strip's own envelope overlay is off because the envelope editor beside it edits these
    // four parameters.
    responseStrip->setShowEnvelope (false);
    envelopeEditor = std::make_unique<AdsrEnvelopeEditor> (parameters, "filterAttack", "filterDecay", "filterSustain",
                                                           "filterRelease");
    addAndMakeVisible (*responseStrip);
    addAndMakeVisible (*envelopeEditor);
    registerBypassable (*responseStrip);
    registerBypassable (*envelopeEditor);

    const std::pair<wicker::widgets::Knob*, const char*> envelopeKnobs[] {
        { envelopeEditor->getAttackKnob(), "filterAttack" }, { envelopeEditor->getDecayKnob(), "filterDecay" },
        { envelopeEditor->getSustainKnob(), "filterSustain" }, { envelopeEditor->getReleaseKnob(), "filterRelease" },
    };

    // The editor's four knobs join modulation routing under the FILTER section.
    for (const auto& [knob, id] : envelopeKnobs)
        matrix::wireKnob (routing, *knob, processor, id, modDestinationIndexFor (id), filterSection);

    enableChip = installEnableControl (parameters, "filterEnabled", "Filter enabled", "Filter enabled", 22);

    using Attachment = wicker::widgets::SliderAttachment;
    const auto percent = [] (double v) { return formatPercent (v, 1); };

    const auto makeKnob = [this, &processor, &routing] (std::unique_ptr<wicker::widgets::Knob>& knob,
                                                        std::unique_ptr<Attachment>& attachment,
                                                        bool bipolar, const char* label, const char* id,
                                                        std::function<juce::String (double)> formatter, const char* tooltip,
                                                        bool routable)
    {
        // Every knob here is compact; bipolar is true only for ENV.
        knob = std::make_unique<wicker::widgets::Knob> (wicker::widgets::Knob::Size::compact, bipolar, false);
        knob->setLabel (label);

        // Only MODEL gets detents, one for each filter model choice.
        if (juce::String (id) == "filterModel")
            knob->setDetents (choiceDetents (filterModelTable));

        knob->setValueFormatter (std::move (formatter));
        knob->setTooltip (tooltip);
        attachment = std::make_unique<Attachment> (parameters, id, *knob);

        if (routable)
            matrix::wireKnob (routing, *knob, processor, id, modDestinationIndexFor (id), filterSection);
    };

    // MODEL is the only knob built here that stays out of routing.
    makeKnob (modelKnob, modelAttachment, false, "MODEL", "filterModel", filterModelLabel, "Filter model", false);
    addAndMakeVisible (*modelKnob);
    registerBypassable (*modelKnob);

    makeKnob (cutoffKnob, cutoffAttachment, false, "CUTOFF", "filterCutoff", formatFilterFrequency, "Filter cutoff", true);
    addAndMakeVisible (*cutoffKnob);
    registerBypassable (*cutoffKnob);

    makeKnob (resoKnob, resoAttachment, false, "RESO", "filterReso", percent, "Filter resonance", true);
    addAndMakeVisible (*resoKnob);
    registerBypassable (*resoKnob);

    makeKnob (phaseMixKnob, phaseMixAttachment, false, "PHASE", "phaseMix", percent, "Phase mix", true);
    addAndMakeVisible (*phaseMixKnob);
    registerBypassable (*phaseMixKnob);

    // DEPTH is a scrub field, so it is bound and routed through the scrub-field calls instead of
    // makeKnob.
    phaseDepthField = std::make_unique<wicker::widgets::ScrubField> (wicker::widgets::ScrubField::Layout::labelledCompact, false);
    phaseDepthField->setLabel ("DEPTH");
    // In capitals like the knobs' captions, which the source assignment menu lists beside it.
    phaseDepthField->setAccessibleTitle ("PHASE DEPTH");
    phaseDepthField->setValueFormatter (percent);
    phaseDepthField->setUnit ("%");
    phaseDepthField->setDecimals (0);
    phaseDepthField->setTooltipText ("Phase depth");
    phaseDepthAttachment = std::make_unique<Attachment> (parameters, "phaseNotch", *phaseDepthField);
    matrix::wireScrubField (routing, *phaseDepthField, processor, "phaseNotch", modDestinationIndexFor ("phaseNotch"), filterSection);
    addAndMakeVisible (*phaseDepthField);
    registerBypassable (*phaseDepthField);

    // ENV is not added as a child here; it is handed to the envelope editor as its leading
    // control, and the destructor clears that before freeing the knob.
    makeKnob (envAmountKnob, envAmountAttachment, true, "ENV", "filterEnvAmount",
              [] (double v) { return formatSignedValue (v, 1, true, false, false); }, "Filter envelope", true);
    envelopeEditor->setLeadingControl (envAmountKnob.get());

    // The envelope column starts above the knob row, so by position alone Tab (and a screen
    // reader) would visit the envelope first: the card is walked as it reads instead, header,
    // strip and knob row, then the envelope beside them.
    int focusOrder = 0;

    // Focus order numbers run 1..9 in the listed order.
    for (auto* c : std::initializer_list<juce::Component*> { &sectionTitle(), enableChip.get(), responseStrip.get(),
                                                             modelKnob.get(), cutoffKnob.get(), resoKnob.get(),
                                                             phaseMixKnob.get(), phaseDepthField.get(), envelopeEditor.get() })
        c->setExplicitFocusOrder (++focusOrder);

    // The timer re-hides the phase controls at 15 Hz, so anything that shows them is undone within
    // a tick.
    startTimerHz (15);
    hidePhaseControls();
}

VoiceFilterPanel::~VoiceFilterPanel()
{
    // The timer stops first so hidePhaseControls cannot run while the controls are being freed.
    stopTimer();
    envAmountAttachment.reset();
    phaseDepthAttachment.reset();
    phaseMixAttachment.reset();
    resoAttachment.reset();
    cutoffAttachment.reset();
    modelAttachment.reset();
    // Cleared before envAmountKnob is freed so the editor keeps no pointer to a deleted knob.
    envelopeEditor->setLeadingControl (nullptr);
    envAmountKnob.reset();
    phaseDepthField.reset();
    phaseMixKnob.reset();
    resoKnob.reset();
    cutoffKnob.reset();
    modelKnob.reset();
    enableChip.reset();
    envelopeEditor.reset();
    responseStrip.reset();
}

juce::Rectangle<int> VoiceFilterPanel::getCutoffAnchorBounds() const
{
    // Empty bounds when the knob does not exist.
    return cutoffKnob != nullptr ? cutoffKnob->getBounds() : juce::Rectangle<int>();
}

void VoiceFilterPanel::timerCallback()
{
    hidePhaseControls();
}

void VoiceFilterPanel::hidePhaseControls()
{
    // Built, bound and routable, but not shown: the strip draws the phase model's notches from them.
    phaseMixKnob->setVisible (false);
    phaseDepthField->setVisible (false);

    // A relayout runs only on the switch from shown to hidden, which drops the phase knob's slot
    // from the knob row.
    if (phaseControlsShown)
    {
        phaseControlsShown = false;
        resized();
    }
}

void VoiceFilterPanel::paint (juce::Graphics& g)
{
    SectionFrame::paint (g);
}

void VoiceFilterPanel::resized()
{
    BypassablePanel::resized();

    const auto w = getWidth();
    const auto h = getHeight();
    sectionTitle().setBounds (20, juce::jmin (8, h), juce::jmax (0, juce::jmax (0, w - 40) - headerReserve()),
                              juce::jmax (0, juce::jmin (22, h - 8)));

    // The body starts 62 px down, below the header, with 16 px margins on the sides and bottom.
    const juce::Rectangle<int> body (16, 62, w - 32, h - 16 - 62);

    if (body.getWidth() <= 0 || body.getHeight() <= 0)
        return;

    // The left column gets two fifths of the width left after the 12 px gutter: a 600 px panel has
    // a 568 px body, c = 2 * 556 / 5 = 222, and the envelope editor starts at x = 250 with 334 px.
    const auto c = juce::jlimit (0, body.getWidth(), 2 * juce::jmax (0, body.getWidth() - 12) / 5);
    const auto rightX = body.getX() + c + 12;
    // The envelope editor is placed even when the left column ends up empty.
    envelopeEditor->setBounds (rightX, body.getY(), juce::jmax (0, body.getRight() - rightX), body.getHeight());

    if (c <= 0)
        return;

    auto left = body.withWidth (c);
    // The knob row is at most 96 px, taken from the column's bottom; the 8 px gap above it is kept
    // only when more than 8 px remain for the strip.
    const auto knobRow = left.removeFromBottom (juce::jmin (96, body.getHeight()));

    if (left.getHeight() > 8)
        left.removeFromBottom (8);

    responseStrip->setBounds (left);

    // Three 44 px knobs at a 52 px pitch need 148 px and four need 200; the block is centred in
    // the row and narrowed to the column when the column is narrower.
    const auto block = juce::Rectangle<int> (juce::jmin (c, phaseControlsShown ? 200 : 148), knobRow.getHeight())
                           .withCentre (knobRow.getCentre());
    auto x = block.getX();

    for (auto* knob : { modelKnob.get(), cutoffKnob.get(), resoKnob.get() })
    {
        knob->setBounds (x, block.getY(), 44, block.getHeight());
        x += 52;
    }

    if (phaseControlsShown)
        phaseMixKnob->setBounds (x, block.getY(), 44, block.getHeight());
}
} // namespace lantern::ui::widgets
