/*
 * Draws an ADSR envelope from four parameters and lets it be edited by dragging its points or
 * segments, next to four knobs bound to the same parameters. AdsrRow holds both the graph and a
 * knob row. A 20 Hz timer polls the normalised parameter values into a cache, and the point layout
 * reads that cache. Mouse drags write offsets from the values captured at mouse-down, between host
 * change gestures. AdsrEnvelopeEditor stacks two rows on the same parameters, a graph-only row
 * above a knobs-only row, with an optional leading control left of the knobs.
 */
#include "ui/widgets/sound/AdsrEnvelopeEditor.h"

#include "ui/ValueText.h"
#include "ui/theme/Palette.h"
#include "wicker/theme/Theme.h"

namespace lantern::ui::widgets
{
namespace
{
// Points are caught within 18 px and segments within 10 px. The 36 px halo that paint draws around
// a point is this radius doubled.
constexpr float pointHitRadius = 18.0f;
constexpr float segmentHitRadius = 10.0f;

// Projects p onto ab, clamps the projection to the segment's ends, and falls back to the distance
// to a for a zero-length segment. For a = (0,0), b = (10,0), p = (15,3): t = 150/100 is clamped to
// 1, so the distance is to b, about 5.83.
float distanceToSegment (juce::Point<float> p, juce::Point<float> a, juce::Point<float> b)
{
    const auto ab = b - a;
    const auto lengthSquared = ab.x * ab.x + ab.y * ab.y;

    if (lengthSquared <= 0.0f)
        return p.getDistanceFrom (a);

    const auto t = juce::jlimit (0.0f, 1.0f, ((p - a).x * ab.x + (p - a).y * ab.y) / lengthSquared);
    return p.getDistanceFrom (a + ab * t);
}
} // namespace

juce::String formatEnvelopeTime (double seconds, int decimals)
{
    // Times under a second show as rounded milliseconds, so 0.2346 gives "235ms". From one second
    // up they show as seconds with the given decimals, so 2.5 with one decimal gives "2.5s".
    if (seconds < 1.0)
        return juce::String (juce::roundToInt (seconds * 1000.0)) + "ms";

    return juce::String (seconds, decimals) + "s";
}

AdsrRow::AdsrRow (juce::AudioProcessorValueTreeState& state, const juce::String& attackId, const juce::String& decayId,
                  const juce::String& sustainId, const juce::String& releaseId)
    : parameters (state)
{
    const std::array<juce::String, 4> ids { attackId, decayId, sustainId, releaseId };
    const std::array<const char*, 4> tooltips { "Attack time", "Decay time", "Sustain level", "Release time" };

    // An id the tree doesn't know leaves a null entry. Reads below treat it as 0 and writes skip
    // it.
    for (size_t i = 0; i < 4; ++i)
        envelopeParameters[i] = parameters.getParameter (ids[i]);

    for (size_t i = 0; i < 4; ++i)
    {
        knobs[i] = std::make_unique<wicker::widgets::Knob> (wicker::widgets::Knob::Size::compact, false, false);
        knobs[i]->setLabel (captions[i]);
        knobs[i]->setTooltip (tooltips[i]);
        // The attachment keeps each knob in step with its parameter, while the graph reads the
        // parameters itself on the timer.
        attachments[i] = std::make_unique<wicker::widgets::SliderAttachment> (parameters, ids[i], *knobs[i]);
    }

    knobRow = std::make_unique<wicker::widgets::KnobRow> (wicker::widgets::Knob::Size::compact);
    knobRow->setSpacing (1);
    knobRow->setKnobs ({ knobs[0].get(), knobs[1].get(), knobs[2].get(), knobs[3].get() });
    addAndMakeVisible (*knobRow);

    setSize (280, 141);
    // Polling lets the graph follow parameter changes from any source, the knobs included.
    startTimerHz (20);
}

AdsrRow::~AdsrRow()
{
    stopTimer();
}

void AdsrRow::setLabels (const juce::String& attack, const juce::String& decay, const juce::String& sustain,
                         const juce::String& release)
{
    captions = { attack, decay, sustain, release };

    for (size_t i = 0; i < 4; ++i)
        knobs[i]->setLabel (captions[i]);

    repaint();
}

void AdsrRow::setGraphHeightRange (int minHeight, int maxHeight)
{
    // The minimum is kept at 16 px or more and no higher than the maximum, and the maximum no
    // lower than the minimum. (10, 5) becomes 16 and 16, while (44, 204) stays as it is.
    minGraphHeight = juce::jmax (16, juce::jmin (minHeight, maxHeight));
    maxGraphHeight = juce::jmax (minGraphHeight, maxHeight);
    resized();
    repaint();
}

void AdsrRow::setGraphOnly (bool shouldBeGraphOnly)
{
    if (graphOnly == shouldBeGraphOnly)
        return;

    graphOnly = shouldBeGraphOnly;

    // Graph-only implies a shown graph, and setShowGraph (false) clears graph-only, so graphOnly
    // never holds without showGraph. paint relies on this.
    if (graphOnly)
        showGraph = true;

    resized();
    repaint();
}

void AdsrRow::setShowGraph (bool shouldShowGraph)
{
    if (showGraph == shouldShowGraph)
        return;

    showGraph = shouldShowGraph;

    if (! showGraph)
        graphOnly = false;

    resized();
    repaint();
}

wicker::widgets::Knob* AdsrRow::getKnob (int index) const
{
    return juce::isPositiveAndBelow (index, 4) ? knobs[(size_t) index].get() : nullptr;
}

juce::Rectangle<float> AdsrRow::graphArea() const
{
    const auto b = getLocalBounds().toFloat();
    const auto w = b.getWidth();
    const auto h = b.getHeight();

    // Graph-only rows and rows under 44 px tall give the whole component to the graph, inset 8 px
    // at the sides and 4 px at top and bottom.
    if (graphOnly || h < 44.0f)
        return { b.getX() + 8.0f, b.getY() + 4.0f, juce::jmax (0.0f, w - 16.0f), juce::jmax (0.0f, h - 8.0f) };

    // In other cases the graph shares the row only when 120 px beyond its minimum are free. Its
    // height is what remains after the 8 px insets and 104 px for resized's 8 px gap and 96 px
    // knob row, clamped to the range. At 300 px with the range 44 to 204, that is 300 − 16 − 104 =
    // 180.
    if (showGraph && h >= (float) (minGraphHeight + 120))
    {
        const auto g = juce::jlimit ((float) minGraphHeight, (float) maxGraphHeight, juce::jmax (0.0f, h - 16.0f) - 104.0f);
        return { b.getX() + 8.0f, b.getY() + 8.0f, juce::jmax (0.0f, w - 16.0f), g };
    }

    // An empty area means no graph: paint draws none and hit tests find nothing.
    return {};
}

std::array<juce::Point<float>, 4> AdsrRow::handlePoints() const
{
    const auto g = graphArea();

    if (g.isEmpty())
        return {};

    // Defaults stand in until the first poll, so a fresh row already draws a plausible shape.
    const std::array<float, 4> fallback { 0.1f, 0.1f, 0.7f, 0.2f };
    std::array<float, 4> v {};

    // A negative cached value marks a parameter that hasn't been polled yet.
    for (size_t i = 0; i < 4; ++i)
        v[i] = cachedValues[i] < 0.0f ? fallback[i] : cachedValues[i];

    // The width is split in proportion to attack, decay, a fixed 1.0 for the sustain plateau, and
    // release. Sustain sets the plateau's height. With the fallback values the total is 1.4, so in
    // a 264 px graph attack and decay take about 18.9 px each, the plateau 188.6 px and release
    // 37.7 px, and the plateau sits 30% down.
    const auto total = v[0] + v[1] + 1.0f + v[3];
    const juce::Point<float> p1 { g.getX() + v[0] / total * g.getWidth(), g.getY() };
    const juce::Point<float> p2 { p1.x + v[1] / total * g.getWidth(), g.getY() + (1.0f - v[2]) * g.getHeight() };
    const juce::Point<float> p3 { p2.x + 1.0f / total * g.getWidth(), p2.y };
    const juce::Point<float> p4 { p3.x + v[3] / total * g.getWidth(), g.getBottom() };
    return { p1, p2, p3, p4 };
}

int AdsrRow::hitTestHandle (juce::Point<float> p) const
{
    const auto g = graphArea();

    if (g.isEmpty() || ! g.expanded (pointHitRadius).contains (p))
        return none;

    const auto points = handlePoints();
    int best = none;
    float bestDistance = pointHitRadius;

    for (int i = 0; i < 4; ++i)
    {
        const auto d = p.getDistanceFrom (points[(size_t) i]);

        // The first point in range is taken even at exactly 18 px; later points replace it only
        // when strictly closer, so on a tie the earlier point wins.
        if (d <= bestDistance && (best == none || d < bestDistance))
        {
            // Points are numbered from 1 in point order, and paint undoes this with active - 1.
            best = i + 1;
            bestDistance = d;
        }
    }

    // A point in range always beats a segment.
    if (best != none)
        return best;

    // Segments run from the graph's bottom-left through the four points, matching the drawn path,
    // and map to attackSegment onwards.
    const std::array<juce::Point<float>, 5> corners { g.getBottomLeft(), points[0], points[1], points[2], points[3] };
    bestDistance = segmentHitRadius;

    for (int i = 0; i < 4; ++i)
    {
        const auto d = distanceToSegment (p, corners[(size_t) i], corners[(size_t) i + 1]);

        if (d <= bestDistance && (best == none || d < bestDistance))
        {
            best = attackSegment + i;
            bestDistance = d;
        }
    }

    return best;
}

void AdsrRow::setCursorFor (int handle)
{
    setMouseCursor (handle != none ? juce::MouseCursor::DraggingHandCursor : juce::MouseCursor::NormalCursor);
}

void AdsrRow::repaintStrip()
{
    // Only the strip at the top, up to the tallest graph plus 8 px, is repainted.
    repaint (0, 0, getWidth(), maxGraphHeight + 8);
}

void AdsrRow::updateHover (juce::Point<float> p)
{
    const auto h = hitTestHandle (p);

    if (h == hoverHandle)
        return;

    hoverHandle = h;
    setCursorFor (h);
    repaintStrip();
}

void AdsrRow::mouseMove (const juce::MouseEvent& e) { updateHover (e.position); }

void AdsrRow::mouseEnter (const juce::MouseEvent& e) { updateHover (e.position); }

void AdsrRow::mouseExit (const juce::MouseEvent&)
{
    // During a drag the pointer may leave the component, and the dragged handle keeps its
    // highlight until mouseUp.
    if (dragHandle != none)
        return;

    hoverHandle = none;
    setCursorFor (none);
    repaintStrip();
}

// Maps a handle to exactly the parameters mouseDrag writes for it, so gestures open and close on
// the same set; null parameters are skipped.
void AdsrRow::forEachMovedParameter (int handle, const std::function<void (juce::RangedAudioParameter&)>& fn)
{
    auto apply = [&] (size_t i)
    {
        if (auto* p = envelopeParameters[i])
            fn (*p);
    };

    switch (handle)
    {
        case attackPeak: case attackSegment: apply (0); break;
        case decayEnd: case decaySegment: apply (1); apply (2); break;
        case sustainEnd: case sustainSegment: apply (2); apply (3); break;
        case releaseEnd: case releaseSegment: apply (3); break;
        default: break;
    }
}

void AdsrRow::mouseDown (const juce::MouseEvent& e)
{
    const auto h = hitTestHandle (e.position);
    dragHandle = hoverHandle = h;

    if (h == none)
        return;

    dragStart = e.position;

    // Drags are measured from these start values, which prefer the last polled value, then the
    // live parameter, then 0.
    for (size_t i = 0; i < 4; ++i)
    {
        if (cachedValues[i] >= 0.0f)
            startValues[i] = cachedValues[i];
        else
            startValues[i] = envelopeParameters[i] != nullptr ? envelopeParameters[i]->getValue() : 0.0f;
    }

    forEachMovedParameter (h, [] (juce::RangedAudioParameter& p) { p.beginChangeGesture(); });
    setCursorFor (h);
    repaintStrip();
}

void AdsrRow::write (int index, float normalised)
{
    if (auto* p = envelopeParameters[(size_t) index])
        p->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, normalised));
}

void AdsrRow::mouseDrag (const juce::MouseEvent& e)
{
    const auto g = graphArea();

    if (dragHandle == none || g.isEmpty())
        return;

    // One full graph width or height spans the whole normalised range, so dragging 26.4 px right
    // in a 264 px graph adds 0.1. Upward movement is positive because screen y grows downwards,
    // and a graph under 1 px counts as 1 px.
    const auto dx = (e.position.x - dragStart.x) / juce::jmax (g.getWidth(), 1.0f);
    const auto dy = (dragStart.y - e.position.y) / juce::jmax (g.getHeight(), 1.0f);

    switch (dragHandle)
    {
        case attackPeak: case attackSegment:
            write (0, startValues[0] + dx);
            break;
        case decayEnd: case decaySegment:
            // The decay end moves decay time with x and sustain level with y.
            write (1, startValues[1] + dx);
            write (2, startValues[2] + dy);
            break;
        case sustainEnd: case sustainSegment:
            // The release point sits on the right edge, so moving the sustain end right shortens the release.
            write (2, startValues[2] + dy);
            write (3, startValues[3] - dx);
            break;
        case releaseEnd: case releaseSegment:
            write (3, startValues[3] + dx);
            break;
        default:
            break;
    }
}

void AdsrRow::mouseUp (const juce::MouseEvent& e)
{
    // When no handle was pressed nothing matches, so no gesture is ended.
    forEachMovedParameter (dragHandle, [] (juce::RangedAudioParameter& p) { p.endChangeGesture(); });
    dragHandle = none;

    // The pointer may have left the handle during the drag, so hover is found again at the release
    // point.
    const auto h = hitTestHandle (e.position);

    if (h != hoverHandle)
    {
        hoverHandle = h;
        setCursorFor (h);
    }

    repaintStrip();
}

void AdsrRow::timerCallback()
{
    bool changed = false;

    for (size_t i = 0; i < 4; ++i)
    {
        const auto v = envelopeParameters[i] != nullptr ? envelopeParameters[i]->getValue() : 0.0f;

        // Changes of 1e-5 or less cause no repaint, while any negative, unpolled cached value is
        // always replaced on the first poll.
        if (std::abs (v - cachedValues[i]) > 1.0e-5f)
        {
            cachedValues[i] = v;
            changed = true;
        }
    }

    if (changed)
        repaintStrip();
}

void AdsrRow::paint (juce::Graphics& g)
{
    namespace pal = lantern::ui::palette;

    // Rows with a graph sit on the display well surface; the knobs-only row paints no background
    // here.
    if (graphOnly || showGraph)
        wicker::theme::paintSurfaceRole (g, getLocalBounds().toFloat(), wicker::theme::SurfaceRole::surfaceDisplayWell);

    const auto h = getHeight();

    // These are the same cases in which graphArea is non-empty, given that graph-only implies a
    // shown graph.
    if (! (h < 44 || (showGraph && (graphOnly || h >= minGraphHeight + 120))))
        return;

    const auto points = handlePoints();
    const auto area = graphArea();
    const std::array<juce::Point<float>, 5> corners { area.getBottomLeft(), points[0], points[1], points[2], points[3] };

    const auto active = dragHandle != none ? dragHandle : hoverHandle;

    if (active != none)
    {
        const auto dragging = dragHandle != none;
        // Dragging uses the live accent at higher alpha, hovering the mod-ring accent at lower
        // alpha.
        const auto base = dragging ? pal::accentLive : pal::accentModRing;

        // Handle numbers up to releaseEnd are points, and the rest are segments.
        if (active <= releaseEnd)
        {
            const auto c = points[(size_t) active - 1];
            g.setColour (base.withAlpha (dragging ? 0.38f : 0.24f));
            g.fillEllipse (juce::Rectangle<float> (36.0f, 36.0f).withCentre (c));
            g.setColour (base.withAlpha (dragging ? 1.0f : 0.82f));
            g.drawEllipse (juce::Rectangle<float> (14.0f, 14.0f).withCentre (c), 1.5f);
        }
        else
        {
            const auto i = (size_t) (active - attackSegment);
            const juce::Line<float> segment (corners[i], corners[i + 1]);
            g.setColour (base.withAlpha (dragging ? 0.38f : 0.24f));
            g.drawLine (segment, 10.0f);
            g.setColour (base.withAlpha (dragging ? 0.95f : 0.72f));
            g.drawLine (segment, 2.5f);
        }
    }

    juce::Path envelope;
    envelope.startNewSubPath (corners[0]);

    for (size_t i = 1; i < corners.size(); ++i)
        envelope.lineTo (corners[i]);

    g.setColour (pal::accentDisplay);
    g.strokePath (envelope, juce::PathStrokeType (1.5f));

    g.setColour (pal::accentModRing);

    // The dots are drawn last, so they sit above the highlight and the line.
    for (const auto& p : points)
        g.fillEllipse (juce::Rectangle<float> (8.0f, 8.0f).withCentre (p));
}

void AdsrRow::resized()
{
    const auto b = getLocalBounds();

    if (graphOnly || b.getHeight() < 44)
    {
        knobRow->setVisible (false);
        knobRow->setBounds ({});
        return;
    }

    knobRow->setVisible (true);
    const auto withGraph = showGraph && b.getHeight() >= minGraphHeight + 120;
    juce::Rectangle<int> area (b.getX() + 8, b.getY(), juce::jmax (0, b.getWidth() - 16), b.getHeight());

    if (withGraph)
    {
        area = area.withY (b.getY() + 8).withHeight (juce::jmax (0, b.getHeight() - 16));
        auto g = area.getHeight() - 104;
        // When the room falls below the minimum, the graph keeps the minimum and the knobs get
        // what is left; above it, the graph is capped at the maximum. At 300 px with the range 44
        // to 204: area 284, graph 180, gap 8, knobs 96.
        g = g >= minGraphHeight ? juce::jmin (g, maxGraphHeight) : minGraphHeight;

        if (area.getWidth() > 0 && area.getHeight() > 0 && g > 0)
        {
            area.removeFromTop (juce::jmin (g, area.getHeight()));

            if (area.getHeight() > 8)
                area.removeFromTop (8);
        }
    }

    knobRow->setSpacing (withGraph ? 6 : 1);
    knobRow->setBounds (area.getX(), area.getY(), area.getWidth(), juce::jmin (96, area.getHeight()));
}

AdsrEnvelopeEditor::AdsrEnvelopeEditor (juce::AudioProcessorValueTreeState& parameters, const juce::String& attackId,
                                        const juce::String& decayId, const juce::String& sustainId,
                                        const juce::String& releaseId)
{
    // Each row polls the parameters on its own timer; this row draws only the graph.
    graphRow = std::make_unique<AdsrRow> (parameters, attackId, decayId, sustainId, releaseId);
    graphRow->setGraphOnly (true);
    graphRow->setGraphHeightRange (44, 204);
    addAndMakeVisible (*graphRow);

    knobRow = std::make_unique<AdsrRow> (parameters, attackId, decayId, sustainId, releaseId);
    knobRow->setShowGraph (false);
    knobRow->setLabels ("A", "D", "S", "R");
    addAndMakeVisible (*knobRow);

    const auto timeText = [] (double seconds) { return formatEnvelopeTime (seconds, 1); };
    getAttackKnob()->setValueFormatter (timeText);
    getDecayKnob()->setValueFormatter (timeText);
    getReleaseKnob()->setValueFormatter (timeText);
    getSustainKnob()->setValueFormatter ([] (double v) { return formatPercent (v, 1); });
}

AdsrEnvelopeEditor::~AdsrEnvelopeEditor()
{
    // The leading control belongs to the caller, so it is only detached here and never deleted.
    if (leadingControl != nullptr)
        removeChildComponent (leadingControl);

    knobRow.reset();
    graphRow.reset();
}

void AdsrEnvelopeEditor::setLabels (const juce::String& attack, const juce::String& decay, const juce::String& sustain,
                                    const juce::String& release)
{
    knobRow->setLabels (attack, decay, sustain, release);
}

void AdsrEnvelopeEditor::setGraphHeightRange (int minHeight, int maxHeight)
{
    // The editor allows a zero minimum, which lets resized drop the graph; the row still keeps its
    // own minimum at 16 px or more.
    minGraphHeight = juce::jmax (0, minHeight);
    maxGraphHeight = juce::jmax (minGraphHeight, maxHeight);
    graphRow->setGraphHeightRange (minGraphHeight, maxGraphHeight);
    resized();
}

void AdsrEnvelopeEditor::setLeadingControl (juce::Component* control)
{
    if (control == leadingControl)
        return;

    if (leadingControl != nullptr)
        removeChildComponent (leadingControl);

    leadingControl = control;

    if (leadingControl != nullptr)
        addAndMakeVisible (*leadingControl);

    resized();
}

void AdsrEnvelopeEditor::resized()
{
    const auto b = getLocalBounds();

    if (b.getWidth() <= 0 || b.getHeight() <= 0)
        return;

    const auto h = b.getHeight();
    // The graph's room is the height less a knob row of up to 96 px and an 8 px gap. At 250 px
    // with the range 44 to 204, the room is 146, so the graph gets 146 and the knobs 96. At 120 px
    // the room is only 16, below the minimum, so the graph keeps 44 and the knobs get 68.
    const auto room = juce::jmax (0, h - juce::jmin (h, 96) - 8);
    auto graphHeight = room >= minGraphHeight ? juce::jmin (maxGraphHeight, room) : minGraphHeight;
    auto rest = b;

    // A height of 0 occurs only with a zero minimum, and the graph row is then emptied.
    if (graphHeight > 0)
    {
        graphHeight = juce::jmin (graphHeight, h);
        graphRow->setBounds (rest.removeFromTop (graphHeight));

        if (rest.getHeight() > 8)
            rest.removeFromTop (8);
    }
    else
    {
        graphRow->setBounds ({});
    }

    if (leadingControl == nullptr)
    {
        knobRow->setBounds (rest);
        return;
    }

    // The leading control gets a column up to 44 px wide and is centred in it, at most 96 px tall.
    const auto column = juce::jmin (rest.getWidth(), 44);
    auto columnArea = rest.removeFromLeft (column);
    leadingControl->setBounds (juce::Rectangle<int> (juce::jmin (column, 44), juce::jmin (rest.getHeight(), 96))
                                   .withCentre (columnArea.getCentre()));
    rest.removeFromLeft (juce::jmin (gap, rest.getWidth()));

    // Four equally wide knobs have equal dials: the row leaves out what the four-way split of its
    // inner width (8 px insets, three 4 px gaps) would hand to the last knob alone.
    rest.removeFromRight (juce::jmax (0, rest.getWidth() - 16 - 12) % 4);
    // For a 203 px row, 203 − 28 = 175 leaves a remainder of 3, so the row becomes 200 px and each
    // knob gets 43 px of the 172 px inner width.
    knobRow->setBounds (rest);

    // A knob's captions sit under its dial, whose size follows the knob's width: when the row's
    // knobs come out narrower than a leading knob, the row moves down by the difference so that
    // all captions and values share their lines.
    if (auto* leadingKnob = dynamic_cast<wicker::widgets::Knob*> (leadingControl))
    {
        const auto dialOf = [] (const juce::Component& c) { return juce::jmin (44, c.getWidth(), c.getHeight()); };
        // A dial is taken as the smallest of 44, width and height, so a 44 px leading knob beside
        // 40 px row knobs gives a drop of 4.
        const auto drop = dialOf (*leadingKnob) - dialOf (*getAttackKnob());

        // The drop applies only when it still leaves the row some height.
        if (drop > 0 && drop < rest.getHeight())
            knobRow->setBounds (rest.withTrimmedTop (drop));
    }
}
} // namespace lantern::ui::widgets
