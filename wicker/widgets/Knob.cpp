/*
 * Draws and drives a rotary value control: a juce::Slider swept over 270 degrees, painted as a
 * dial with a track, a value arc, detent ticks and modulation rings, with a caption row and a
 * value row beneath. mouseDown splits input between plain value drags, which go to juce::Slider,
 * and depth drags, which feed a routing or hook callback and leave the value alone. Routing mode,
 * MIDI learn and the drop flash share one timer whose phase drives every pulsing colour. Owner
 * callbacks can delete the knob, so each is followed by a SafePointer check before the knob is
 * touched again. Paint records valueTextBounds, which the mouse handlers and the inline editor
 * then use.
 */
#include "wicker/widgets/Knob.h"

#include "wicker/theme/Contrast.h"
#include "wicker/theme/Theme.h"
#include "wicker/typography/TextRecorder.h"
#include "wicker/typography/Typography.h"
#include "wicker/widgets/KeyboardNavigation.h"

#include <cmath>
#include <optional>

namespace wicker::widgets
{
namespace
{
using wicker::theme::ColourRole;
using wicker::typography::TextStyle;

constexpr float startAngle = 225.0f;
constexpr float topAngle = 360.0f;
constexpr float travel = 270.0f;
// timerCallback advances the phase by 1/pulseHz per tick, so one full pulse cycle takes pulseHz
// ticks.
constexpr int pulseHz = 30;
constexpr juce::uint32 flashMs = 1000;

juce::Colour knobRole (ColourRole r)
{
    return wicker::theme::current().colour (r);
}

float radians (float degrees)
{
    return juce::degreesToRadians (degrees);
}

// Dial angles run clockwise from twelve o'clock, as juce::Path's arcs do.
juce::Point<float> pointOnDial (juce::Point<float> centre, float radius, float angleDegrees)
{
    // Subtracting 90 moves zero from three o'clock, where cos and sin start, to twelve: 0 degrees
    // gives (centre.x, centre.y - radius), since y grows downward.
    const auto a = radians (angleDegrees - 90.0f);
    return { centre.x + radius * std::cos (a), centre.y + radius * std::sin (a) };
}

void strokeArc (juce::Graphics& g, juce::Point<float> centre, float radius, float fromDegrees, float toDegrees, float width)
{
    juce::Path arc;
    // The path angles share pointOnDial's clockwise-from-top convention, so arcs and dots computed
    // from the same degrees line up.
    arc.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, radians (fromDegrees), radians (toDegrees), true);
    g.strokePath (arc, juce::PathStrokeType (width, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

juce::Rectangle<float> squareAround (juce::Point<float> centre, float side)
{
    return { centre.x - side * 0.5f, centre.y - side * 0.5f, side, side };
}

float pulse (float phase)
{
    // Alpha stays between 0.1 and 1.0: phase 0 gives 0.55, 0.25 gives 1.0 and 0.75 gives 0.1.
    return 0.1f + 0.9f * (0.5f + 0.5f * std::sin (juce::MathConstants<float>::twoPi * phase));
}

// A drop target's ring keeps its faint look where the theme allows it, but it must still be told
// from whatever lies under it: each card surface, and on a modulated knob the modulation ring over
// each surface. The colour is moved towards the text until it stands out from each, at the least
// alpha from wanted up at which its drawn colour does.
juce::Colour visibleRingColour (juce::Colour colour, float wanted, std::optional<juce::Colour> modulationRing)
{
    namespace contrast = theme::contrast;
    const auto minimum = contrast::minimumNonTextContrast;
    contrast::Backgrounds under { knobRole (ColourRole::surfaceBase), knobRole (ColourRole::surfaceRaised),
                                  knobRole (ColourRole::surfacePanel), knobRole (ColourRole::surfaceOverlay) };

    // surfaces is read before the loop, so only the four card surfaces are combined with the ring,
    // and the list ends with eight backgrounds.
    if (modulationRing.has_value())
        for (std::size_t i = 0, surfaces = under.size(); i < surfaces; ++i)
            under.push_back (contrast::drawnColour (*modulationRing, under[i]));

    const auto solid = contrast::withContrast (colour.withAlpha (1.0f), under, minimum, knobRole (ColourRole::textPrimary));
    auto alpha = wanted;

    // Alpha only rises from wanted, up to the highest value that any one background needs.
    for (const auto background : under)
        alpha = std::max (alpha, contrast::readableAlpha (solid, background, wanted, minimum));

    return solid.withAlpha (alpha);
}

juce::Colour markerColour (int marker, juce::Colour ringColour)
{
    if (marker == 1)
        return juce::Colour (110, 232, 158);
    if (marker == 2)
        return juce::Colour (255, 200, 78);
    // Markers other than 1 and 2 draw in the ring's own colour.
    return ringColour;
}
} // namespace

// Fields in order: dialSize, trackDiameter, bodyDiameter, ringDiameter, ringStroke,
// activeRingStroke, ringHitTolerance, ringGap and positionDotDiameter, as scaledMetrics reads
// them; an unknown Size falls to standard.
Knob::Metrics Knob::metricsFor (Size s)
{
    switch (s)
    {
        case Size::compact: return { 44.0f, 28.0f, 30.0f, 40.0f, 3.5f, 4.25f, 5.0f, 3.0f, 4.0f };
        case Size::tall:    return { 56.0f, 38.0f, 40.0f, 52.0f, 5.0f, 5.75f, 6.0f, 4.0f, 4.5f };
        case Size::large:   return { 80.0f, 58.0f, 60.0f, 74.0f, 7.0f, 8.0f, 8.0f, 5.5f, 5.0f };
        case Size::standard:
        default:            return { 48.0f, 30.0f, 34.0f, 44.0f, 4.0f, 4.75f, 5.5f, 3.25f, 4.0f };
    }
}

juce::Point<int> Knob::componentSizeFor (Size s)
{
    switch (s)
    {
        // Width, then height, of the whole component: the dial plus the caption and value rows
        // that paint lays out beneath it.
        case Size::compact: return { 44, 96 };
        case Size::tall:    return { 96, 108 };
        case Size::large:   return { 96, 132 };
        case Size::standard:
        default:            return { 96, 100 };
    }
}

Knob::Knob (Size s, bool isBipolar, bool isModulated)
    : size (s), bipolar (isBipolar), modulated (isModulated), formatter (defaultValueText)
{
    setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // true stops drags at both ends instead of wrapping past 495 degrees back to 225.
    setRotaryParameters (radians (startAngle), radians (startAngle + travel), true);
    // The slider starts at 0..1 with no step interval; the formatter turns the value into display
    // text.
    setRange (0.0, 1.0, 0.0);

    // Velocity mode stays off and no modifier may switch it on: ctrl starts a depth drag and alt
    // restores the default, so a drag is always the absolute 250 px per full turn.
    setVelocityBasedMode (false);
    setVelocityModeParameters (1.0, 1, 0.0, false, juce::ModifierKeys::ctrlAltCommandModifiers);
    setMouseDragSensitivity (250);

    setWantsKeyboardFocus (true);
    setMouseCursor (juce::MouseCursor::UpDownResizeCursor);

    const auto dimensions = componentSizeFor (s);
    setSize (dimensions.x, dimensions.y);
}

Knob::~Knob()
{
    stopTimer();
    // Closes any open value editor, which was added as a child of the knob.
    inlineEditor.reset();
}

void Knob::setLabel (const juce::String& text)
{
    // Unchanged text skips setTitle and the repaint.
    if (text == label)
        return;

    label = text;
    setTitle (text);
    repaint();
}

void Knob::setCompactLabel (bool compact)
{
    if (compact == compactLabel)
        return;

    compactLabel = compact;
    repaint();
}

void Knob::setValueFormatter (std::function<juce::String (double)> newFormatter)
{
    formatter = newFormatter != nullptr ? std::move (newFormatter) : std::function<juce::String (double)> (defaultValueText);
    repaint();
}

void Knob::setDetents (std::vector<double> values)
{
    detents.clear();

    // Non-finite values are dropped, since they have no position on the dial.
    for (auto v : values)
        if (std::isfinite (v))
            detents.push_back (v);

    repaint();
}

void Knob::setZeroSnap (bool enabled, double width)
{
    zeroSnap = enabled;
    // A negative width becomes 0, and then only an exact 0 snaps.
    zeroSnapWidth = std::max (width, 0.0);
}

void Knob::setTooltip (const juce::String& text)
{
    baseTooltip = text;
    refreshTooltip();
}

void Knob::setValueParser (ValueTextParser parser)
{
    valueParser = std::move (parser);
}

//==============================================================================
void Knob::setModulatable (bool on)
{
    modulatable = on;

    // A knob that may no longer take a source also stops drawing the drop-target ring.
    if (! on)
        dragHover = false;

    repaint();
}

void Knob::setModulated (bool on)
{
    if (on == modulated)
        return;

    modulated = on;
    refreshTooltip();
    repaint();
}

void Knob::setModulatedPosition (double proportion)
{
    modulatedPosition = juce::jlimit (0.0, 1.0, proportion);
    repaint();
}

void Knob::setMidiLearnActive (bool on)
{
    if (on == midiLearnActive)
        return;

    midiLearnActive = on;

    // MIDI learn and the flash share the timer: it stops only when neither needs it, and the phase
    // restarts at 0 for the next pulse.
    if (on)
    {
        startTimerHz (pulseHz);
    }
    else if (! flashActive)
    {
        stopTimer();
        pulsePhase = 0.0f;
    }

    repaint();
}

void Knob::flashHighlight()
{
    flashActive = true;
    // The flash ends once clock() passes flashDeadline; both timerCallback and paint check for
    // this.
    flashDeadline = clock() + flashMs;
    startTimerHz (pulseHz);
    repaint();
}

void Knob::modulationInfoChanged()
{
    refreshTooltip();
}

void Knob::setOverlayProvider (std::function<std::vector<ModulationOverlay>()> provider)
{
    overlays = std::move (provider);
    refreshTooltip();
    repaint();
}

void Knob::setOnSourceDropped (std::function<bool (int)> callback) { hooks.dropped = std::move (callback); }

void Knob::beginRoutingMode (int source, juce::Colour colour, std::function<float()> get, std::function<void()> begin,
                             std::function<void (float)> set, std::function<void()> end)
{
    // A source of 0 or less stores the callbacks but leaves routing mode off.
    routingMode = source > 0;
    routingSource = source;
    routingColour = colour;
    routingGet = std::move (get);
    routingBegin = std::move (begin);
    routingSet = std::move (set);
    routingEnd = std::move (end);
    refreshTooltip();
    repaint();
}

void Knob::exitRoutingMode()
{
    // A depth drag that is still under way is closed with routingEnd first, so the owner sees the
    // gesture end; that call may delete the knob.
    if (depthDragActive)
    {
        const SafePointer<Knob> safe (this);
        callCopy (routingEnd);

        if (safe == nullptr)
            return;
    }

    routingMode = false;
    routingSource = 0;
    routingGet = nullptr;
    routingBegin = nullptr;
    routingSet = nullptr;
    routingEnd = nullptr;
    depthDragActive = false;
    refreshTooltip();
    repaint();
}

//==============================================================================
Knob::Metrics Knob::scaledMetrics() const
{
    const auto nominal = metricsFor (size);
    const auto bounds = getLocalBounds().toFloat();
    // The dial shrinks to fit the smaller side and never grows: a standard knob (nominal 48) in a
    // 96 × 40 component gets a 40 px dial and k ≈ 0.83, so its ring diameter drops from 44 to
    // about 36.7.
    const auto dial = std::min ({ bounds.getWidth(), bounds.getHeight(), nominal.dialSize });
    const auto k = dial / nominal.dialSize;

    return { dial,
             nominal.trackDiameter * k,
             nominal.bodyDiameter * k,
             nominal.ringDiameter * k,
             nominal.ringStroke * k,
             nominal.activeRingStroke * k,
             nominal.ringHitTolerance * k,
             nominal.ringGap * k,
             nominal.positionDotDiameter * k };
}

juce::Point<float> Knob::dialCentre() const
{
    const auto bounds = getLocalBounds().toFloat();
    // Centred across, but placed in the top dialSize pixels, with the caption and value rows
    // below.
    return { bounds.getX() + bounds.getWidth() * 0.5f, bounds.getY() + scaledMetrics().dialSize * 0.5f };
}

juce::Colour Knob::modulationColourNow() const
{
    if (hooks.modulationColour != nullptr)
    {
        const auto c = hooks.modulationColour();

        // A transparent hook colour means no choice has been made, so the theme's modulation ring
        // colour is used.
        if (! c.isTransparent())
            return c;
    }

    return knobRole (ColourRole::accentModRing);
}

void Knob::refreshTooltip()
{
    juce::String modulationText;

    if (routingMode)
    {
        // Routing text takes precedence over the modulation summary.
        modulationText = "Routing mode - drag to set depth, Esc to exit";
    }
    else if (modulated && hooks.summary != nullptr)
    {
        const auto s = hooks.summary();

        if (s.isNotEmpty())
            modulationText = s + "  -  Cmd-drag to adjust, right-click for slots";
    }

    auto combined = baseTooltip;

    // The newline goes in only when both parts have text.
    if (combined.isNotEmpty() && modulationText.isNotEmpty())
        combined << "\n";

    combined << modulationText;
    // Qualified so the combined text reaches the tooltip client; Knob::setTooltip would overwrite
    // baseTooltip and call back here.
    juce::SettableTooltipClient::setTooltip (combined);
}

//==============================================================================
void Knob::mouseMove (const juce::MouseEvent& e)
{
    // The I-beam marks where a double-click opens the value editor; routing mode keeps the drag
    // cursor there.
    if (! routingMode && valueTextBounds.contains (e.getPosition()))
        setMouseCursor (juce::MouseCursor::IBeamCursor);
    else
        setMouseCursor (juce::MouseCursor::UpDownResizeCursor);

    juce::Slider::mouseMove (e);
}

void Knob::mouseDown (const juce::MouseEvent& e)
{
    // Order of precedence: right-click menu, routing depth drag, modulation depth drag, Alt reset,
    // and only then an ordinary slider drag.
    if (e.mods.isRightButtonDown())
    {
        showContextMenu();
        return;
    }

    // Kept until mouseUp, and paint draws the body pressed while it is set.
    buttonDown = true;

    if (routingMode && routingSet != nullptr)
    {
        beginDepthDrag (e);
        return;
    }

    if (modulated)
    {
        const auto hasDepthTarget = hooks.depthSet != nullptr || routingSet != nullptr || overlays != nullptr;
        const auto m = scaledMetrics();
        // On the ring means within ringHitTolerance of its radius: for a standard knob at full
        // size that is 22 ± 5.5, so 16.5 to 27.5 px from the centre.
        const auto onRing = std::abs (e.position.getDistanceFrom (dialCentre()) - m.ringDiameter * 0.5f) <= m.ringHitTolerance;

        // Ctrl reaches any depth target, while a press on the ring reaches only the depth hooks.
        if ((e.mods.isCtrlDown() && hasDepthTarget) || (hooks.depthGet != nullptr && hooks.depthSet != nullptr && onRing))
        {
            beginDepthDrag (e);
            return;
        }
    }

    if (e.mods.isAltDown())
    {
        // Alt-click returns to the double-click value as one gesture and starts no drag.
        setValueAsGesture (*this, getDoubleClickReturnValue());
        return;
    }

    // snapValue reads fine to narrow the zero-snap window while Shift is held.
    fine = e.mods.isShiftDown();
    juce::Slider::mouseDown (e);
}

void Knob::mouseDrag (const juce::MouseEvent& e)
{
    if (depthDragActive)
    {
        const auto perPixel = e.mods.isShiftDown() ? 0.0025f : 0.01f;
        // Dragging up raises the depth by 0.01 per pixel, or 0.0025 with Shift: from 0.2, 30 px up
        // gives 0.5, or 0.275 with Shift; the result stays in [-1, 1].
        const auto depth = juce::jlimit (-1.0f, 1.0f, depthDragStart + (dragStartY - (float) e.getPosition().y) * perPixel);

        const SafePointer<Knob> safe (this);

        // In routing mode the depth goes to routingSet, otherwise to the depth hook.
        if (routingMode && routingSet != nullptr)
            callCopy (routingSet, depth);
        else
            callCopy (hooks.depthSet, depth);

        if (safe != nullptr)
            repaint();

        return;
    }

    fine = e.mods.isShiftDown();
    juce::Slider::mouseDrag (e);
}

void Knob::mouseUp (const juce::MouseEvent& e)
{
    buttonDown = false;

    if (depthDragActive)
    {
        // Cleared before the end callback, so an exitRoutingMode called from inside that callback
        // does not send routingEnd a second time.
        depthDragActive = false;
        const SafePointer<Knob> safe (this);
        // The end callback matches the begin callback that beginDepthDrag chose for the same mode.
        callCopy (routingMode ? routingEnd : hooks.depthEnd);

        if (safe != nullptr)
            repaint();

        return;
    }

    juce::Slider::mouseUp (e);
    repaint();
}

void Knob::mouseDoubleClick (const juce::MouseEvent& e)
{
    // Elsewhere a double-click resets to the double-click value, as Alt-click does.
    if (valueTextBounds.contains (e.getPosition()))
        beginInlineEdit();
    else
        setValueAsGesture (*this, getDoubleClickReturnValue());
}

double Knob::snapValue (double attemptedValue, juce::Slider::DragMode dragMode)
{
    // Snapping applies only during a drag, and only when the range straddles 0.
    if (zeroSnap && dragMode != juce::Slider::notDragging && getMinimum() < 0.0 && getMaximum() > 0.0)
    {
        // With zeroSnapWidth 0.05, values within ±0.05 snap to 0, or within ±0.01 while Shift is
        // held.
        const auto window = fine ? zeroSnapWidth / 5.0 : zeroSnapWidth;

        if (std::abs (attemptedValue) <= window)
            return 0.0;
    }

    return juce::Slider::snapValue (attemptedValue, dragMode);
}

void Knob::beginDepthDrag (const juce::MouseEvent& e)
{
    dragStartY = (float) e.getPosition().y;
    depthDragActive = true;

    auto start = 0.0f;

    // The starting depth comes from routingGet in routing mode; otherwise from the first overlay,
    // then from the depth hook, and else it is 0.
    if (routingMode && routingGet != nullptr)
    {
        start = routingGet();
    }
    else
    {
        std::vector<ModulationOverlay> list;

        if (overlays != nullptr)
            list = overlays();

        if (! list.empty())
            start = list.front().depth;
        else if (hooks.depthGet != nullptr)
            start = hooks.depthGet();
    }

    // The drag adds to this start, so the first motion continues from the current depth instead of
    // jumping.
    depthDragStart = juce::jlimit (-1.0f, 1.0f, start);

    const SafePointer<Knob> safe (this);
    // The begin callback may delete the knob, so the repaint waits on the safe pointer.
    callCopy (routingMode ? routingBegin : hooks.depthBegin);

    if (safe != nullptr)
        repaint();
}

//==============================================================================
void Knob::beginInlineEdit()
{
    // The bounds stay empty until the first paint, so no editor can open before the value row has
    // been laid out.
    if (valueTextBounds.isEmpty())
        return;

    inline_value_editor::Config config;
    // The field starts with the displayed text, which the parser must be able to read back.
    config.text = formatter (getValue());
    config.font = wicker::typography::font (TextStyle::value);
    config.justification = juce::Justification::centred;

    // The editor is destroyed from inside these callbacks; they only reach the knob through a safe
    // pointer and never touch the editor afterwards.
    config.onCommit = [safe = juce::Component::SafePointer<Knob> (this)] (const juce::String& text)
    {
        if (safe == nullptr)
            return;

        // A parser set on this knob takes precedence over the one installed for the library.
        const auto parsed = safe->valueParser != nullptr
                                ? safe->valueParser (text, safe->getMinimum(), safe->getMaximum())
                                : parseValueText (text, safe->getMinimum(), safe->getMaximum());

        // Refused text (ok false) still closes the editor and leaves the value unchanged; a false
        // result from setValueAsGesture means the knob is gone.
        if (parsed.ok && ! setValueAsGesture (*safe, parsed.value))
            return;

        safe->inlineEditor.reset();
        safe->repaint();
    };

    config.onCancel = [safe = juce::Component::SafePointer<Knob> (this)]
    {
        if (safe == nullptr)
            return;

        safe->inlineEditor.reset();
        safe->repaint();
    };

    // Replacing the pointer closes an editor that is already open.
    inlineEditor.reset();
    inlineEditor = inline_value_editor::begin (*this, valueTextBounds, std::move (config));
}

//==============================================================================
void Knob::sourceAccepted()
{
    // A dropped source marks the knob as modulated and flashes its ring for flashMs.
    setModulated (true);
    flashHighlight();
}

//==============================================================================
void Knob::handleContextMenuResult (int result)
{
    const SafePointer<Knob> safe (this);

    // The handler may delete the knob, so the modulation flag is set only when the safe pointer
    // survives.
    switch (hooks.handleContextMenuResult (result, *this))
    {
        case ModulationHooks::MenuOutcome::sourcePicked:
            if (safe != nullptr)
                setModulated (true);
            break;

        case ModulationHooks::MenuOutcome::modulationRemoved:
            if (safe != nullptr)
                setModulated (false);
            break;

        case ModulationHooks::MenuOutcome::pasteValue:
        {
            // Clipboard text without a number leaves the value alone rather than reading it as 0.
            const auto text = juce::SystemClipboard::getTextFromClipboard().trim();

            if (text.containsAnyOf ("0123456789"))
                setValueAsGesture (*this, juce::jlimit (getMinimum(), getMaximum(), text.getDoubleValue()));
            break;
        }

        case ModulationHooks::MenuOutcome::enterValue:
            beginInlineEdit();
            break;

        case ModulationHooks::MenuOutcome::none:
            break;
    }
}

//==============================================================================
void Knob::timerCallback()
{
    pulsePhase += 1.0f / (float) pulseHz;
    // Keeps the phase in [0, 1): 30 ticks of 1/30 each make one full cycle.
    pulsePhase -= std::floor (pulsePhase);

    if (flashActive && clock() > flashDeadline)
    {
        flashActive = false;

        // MIDI learn still needs the timer after the flash ends.
        if (! midiLearnActive)
            stopTimer();
    }

    repaint();
}

//==============================================================================
void Knob::paintTargetRings (juce::Graphics& g, const Metrics& m, juce::Point<float> centre, juce::Colour modColour)
{
    const auto ring = squareAround (centre, m.ringDiameter);
    // A transparent highlightColour falls back to the modulation colour.
    const auto target = highlightColour.isTransparent() ? modColour : highlightColour;
    std::optional<juce::Colour> modulationRing;

    // The modulation ring goes first and stays while a source is over the knob: a drop target's
    // ring lies over it, where it can be made to stand out, rather than hidden under it.
    if (modulated || flashActive)
    {
        // During a flash the ring pulses; otherwise it stays at alpha 0.34.
        modulationRing = modColour.withAlpha (flashActive ? pulse (pulsePhase) : 0.34f);
        g.setColour (*modulationRing);
        g.drawEllipse (ring, 0.58f * m.ringStroke);
    }

    // The routing highlight gives way to the drag-hover ring and to the flash.
    if (routingHighlight && ! dragHover && ! flashActive)
    {
        // A thin ring on whole pixels: between them its colour would be spread thin over two.
        const auto width = std::round (std::max (0.24f * m.ringStroke, 1.0f));
        const auto side = std::round (ring.getWidth());
        const juce::Rectangle<float> snapped (std::round (ring.getX()), std::round (ring.getY()), side, side);
        g.setColour (visibleRingColour (target, 0.34f, modulationRing));
        g.drawEllipse (snapped.reduced (0.5f * width), width);
    }

    if (dragHover)
    {
        const auto t = std::max (0.48f * m.ringStroke, 1.8f);
        g.setColour (visibleRingColour (target, 0.88f, modulationRing));
        g.drawEllipse (ring, t);

        g.setColour (visibleRingColour (target, 0.96f, modulationRing));
        // A 5 px dot sits just inside the top of the ring, t + 1 below its upper edge.
        g.fillEllipse (juce::Rectangle<float> (5.0f, 5.0f).withCentre ({ ring.getCentreX(), ring.getY() + t + 1.0f }));
    }
}

void Knob::paintOverlays (juce::Graphics& g, const Metrics& m, juce::Point<float> centre, juce::Colour modColour)
{
    std::vector<ModulationOverlay> list;

    if (overlays != nullptr)
        list = overlays();

    // When the provider gives no list, a single overlay is built from the depth hook in the
    // modulation colour.
    if (list.empty() && hooks.depthGet != nullptr)
        list.push_back ({ modColour, juce::jlimit (-1.0f, 1.0f, hooks.depthGet()), 0, 0 });

    const auto r = m.ringDiameter * 0.5f;
    const auto gap = std::max (m.ringGap, 2.0f);
    // Depths from -1 to 1 map onto the full travel: 0 gives 360 (the top), 1 gives 495 and -1
    // gives 225; a depth of 0.5 gives 427.5, so its arc runs clockwise from the top to 427.5.
    const auto endAngleFor = [] (float d) { return startAngle + travel * (d + 1.0f) * 0.5f; };

    int innerIndex = 0, innerCount = 0, outerIndex = 0;

    for (const auto& overlay : list)
    {
        // Ring 1 is the outer ring; any other value draws on the inner one.
        const auto outer = overlay.ring == 1;

        // Counted before the limit below, so innerCount includes overlays that get no arc.
        if (! outer)
            ++innerCount;

        auto& index = outer ? outerIndex : innerIndex;

        // Each ring shows at most three arcs, one per slot.
        if (index >= 3)
            continue;

        const auto i = index++;
        const auto d = juce::jlimit (-1.0f, 1.0f, overlay.depth);

        // A near-zero depth draws nothing but still takes up its slot.
        if (std::abs (d) < 0.001f)
            continue;

        const auto e = endAngleFor (d);
        const auto from = std::min (e, topAngle);
        const auto to = std::max (e, topAngle);
        const auto colour = overlay.colour.isTransparent() ? modColour : overlay.colour;
        // During a depth drag the first inner arc is drawn heavier and fully opaque.
        const auto activeFirst = depthDragActive && i == 0;

        if (outer)
        {
            // Outer arcs step outward by gap but stay 1 px inside the dial's edge, while inner
            // arcs step inward.
            const auto radius = std::min (r + 0.28f * m.ringStroke + (float) i * gap, m.dialSize * 0.5f - 1.0f);
            g.setColour (colour.withAlpha (i == 0 ? 0.92f : 0.7f));
            strokeArc (g, centre, radius, from, to, std::max (m.ringStroke * (i == 0 ? 0.62f : 0.48f), 1.0f));
            continue;
        }

        const auto radius = r - (float) i * gap;
        g.setColour (colour.withAlpha (activeFirst ? 1.0f : (i == 0 ? 0.86f : 0.66f)));
        strokeArc (g, centre, radius, from, to,
                   activeFirst ? m.activeRingStroke : m.ringStroke * (i == 0 ? 0.95f : 0.58f));

        if (overlay.marker != 0)
        {
            g.setColour (markerColour (overlay.marker, colour).withAlpha (0.9f));
            // A marker adds a thin arc just inside the overlay's own arc.
            strokeArc (g, centre, radius - 0.42f * m.ringStroke, from, to, std::max (0.24f * m.ringStroke, 0.9f));
        }
    }

    // Inner overlays beyond three show as a count, so five give "+2".
    if (innerCount > 3)
    {
        g.setFont (wicker::typography::font (TextStyle::chip));
        wicker::typography::drawSingleLine (g, "+" + juce::String (innerCount - 3),
                                            juce::Rectangle<float> (centre.x + r - 12.0f, centre.y - r - 4.0f, 14.0f, 10.0f),
                                            modColour, juce::Justification::centred, true);
    }

    // The dot marks modulatedPosition along the same travel: 0 at 225 degrees, 1 at 495.
    const auto dot = pointOnDial (centre, r, startAngle + travel * (float) modulatedPosition);
    g.setColour (modColour);
    g.fillEllipse (juce::Rectangle<float> (m.positionDotDiameter, m.positionDotDiameter).withCentre (dot));
}

void Knob::paintDetents (juce::Graphics& g, const Metrics& m, juce::Point<float> centre)
{
    if (detents.empty())
        return;

    const auto value = getValue();
    std::size_t active = 0;

    // The active detent is the one nearest the value; on a tie the earlier one is kept.
    for (std::size_t i = 1; i < detents.size(); ++i)
        if (std::abs (detents[i] - value) < std::abs (detents[active] - value))
            active = i;

    const auto r1 = m.trackDiameter * 0.5f + 0.55f * m.ringStroke;
    // Ticks start just outside the track and end at most 1 px inside the dial's edge, and the
    // active tick extends past both ends.
    const auto r2 = std::min (r1 + 1.35f * m.ringStroke, m.dialSize * 0.5f - 1.0f);

    for (std::size_t i = 0; i < detents.size(); ++i)
    {
        const auto angle = startAngle + travel * (float) valueToProportionOfLength (detents[i]);
        const auto isActive = i == active;
        const auto inner = isActive ? r1 - 1.4f : r1;
        const auto outer = isActive ? r2 + 1.2f : r2;

        g.setColour (isActive ? knobRole (ColourRole::textPrimary).withAlpha (0.92f)
                              : knobRole (ColourRole::borderSubtle).withAlpha (0.82f));
        g.drawLine ({ pointOnDial (centre, inner, angle), pointOnDial (centre, outer, angle) },
                    isActive ? std::max (0.52f * m.ringStroke, 1.35f) : std::max (0.34f * m.ringStroke, 0.9f));
    }
}

void Knob::paint (juce::Graphics& g)
{
    // Checked here as well as in timerCallback, so a paint after the deadline already draws
    // without the flash.
    if (flashActive && clock() > flashDeadline)
        flashActive = false;

    const auto m = scaledMetrics();
    const auto centre = dialCentre();
    const auto modColour = modulationColourNow();
    const auto pressed = buttonDown || isMouseButtonDown();
    const auto body = squareAround (centre, m.bodyDiameter);

    // The target rings are painted first, so they lie under the body.
    paintTargetRings (g, m, centre, modColour);

    auto bodyColour = knobRole (ColourRole::surfaceOverlay).brighter (isMouseOverOrDragging() || depthDragActive ? 0.08f : 0.02f);

    if (routingMode && ! routingColour.isTransparent())
        bodyColour = bodyColour.interpolatedWith (routingColour.withAlpha (0.55f), 0.55f);

    const auto edgeColour = bodyColour.darker (pressed ? 0.62f : 0.48f);

    // While pressed, the drop shadow and highlight are left out and the gradient is reversed, so
    // the body looks pushed in.
    if (! pressed)
    {
        g.setColour (juce::Colours::black.withAlpha (0.24f));
        g.fillEllipse (body.getX() - 1.0f, body.getY(), m.bodyDiameter + 2.0f, m.bodyDiameter + 2.0f);
    }

    auto top = bodyColour.brighter (0.13f);
    auto bottom = bodyColour.darker (0.24f);

    if (pressed)
        std::swap (top, bottom);

    juce::ColourGradient gradient (top, centre.x, body.getY(), bottom, centre.x, body.getBottom(), false);
    gradient.addColour (0.46, bodyColour);
    g.setGradientFill (gradient);
    g.fillEllipse (body);

    if (! pressed)
    {
        g.setColour (bodyColour.brighter (0.22f).withAlpha (0.2f));
        g.fillEllipse (juce::Rectangle<float> (0.28f * m.bodyDiameter, 0.18f * m.bodyDiameter)
                           .withCentre ({ centre.x - 0.15f * m.bodyDiameter, centre.y - 0.18f * m.bodyDiameter }));
    }

    g.setColour (edgeColour.withAlpha (0.72f));
    g.drawEllipse (squareAround (centre, std::max (m.bodyDiameter - 1.0f, 0.0f)), 1.0f);

    if (routingMode)
    {
        // Routing mode adds a pulsing ring 2 px outside the modulation ring, in the routing
        // colour.
        g.setColour (routingColour.withAlpha (pulse (pulsePhase)));
        g.drawEllipse (squareAround (centre, m.ringDiameter).expanded (2.0f), 1.25f);
    }

    if (showsFocusOutline (*this))
    {
        g.setColour (knobRole (ColourRole::borderFocus));
        g.drawRect (body.expanded (2.0f), 2.0f);
    }

    const auto trackRadius = m.trackDiameter * 0.5f;
    const auto theta = startAngle + travel * (float) valueToProportionOfLength (getValue());

    g.setColour (knobRole (ColourRole::borderSubtle));
    strokeArc (g, centre, trackRadius, startAngle, startAngle + travel, 2.0f);

    auto valueColour = knobRole (ColourRole::textPrimary).withAlpha (pressed || hasKeyboardFocus (false) ? 0.86f : 0.7f);

    if (midiLearnActive)
    {
        const auto accent = knobRole (ColourRole::accentPrimary);
        // An alpha multiplier between 0.5 and 1.0, driven by the same phase as the pulses.
        const auto breathing = 0.5f + 0.25f * (1.0f + std::sin (juce::MathConstants<float>::twoPi * pulsePhase));
        valueColour = accent.withMultipliedAlpha (breathing);
    }

    g.setColour (valueColour);

    // A bipolar arc runs from the top to the value and a unipolar one from the start: with value
    // 0.25, theta is 292.5, so bipolar draws 292.5 to 360 and unipolar draws 225 to 292.5.
    if (bipolar)
        strokeArc (g, centre, trackRadius, std::min (topAngle, theta), std::max (topAngle, theta), 3.0f);
    else
        strokeArc (g, centre, trackRadius, startAngle, theta, 3.0f);

    paintDetents (g, m, centre);

    if (modulated)
        paintOverlays (g, m, centre, modColour);

    g.setColour (knobRole (ColourRole::textPrimary));
    // The pointer dot sits inside the track, 0.31 of the track diameter from the centre, at the
    // value's angle.
    g.fillEllipse (juce::Rectangle<float> (4.0f, 4.0f).withCentre (pointOnDial (centre, 0.31f * m.trackDiameter, theta)));

    auto rows = getLocalBounds();
    rows.removeFromTop ((int) m.dialSize);

    // The caption and value rows are each 22 px high, or 15 with the compact label, and are cut
    // down to whatever height remains.
    const auto rowHeight = compactLabel ? 15 : 22;
    const auto caption = rows.removeFromTop (std::min (rows.getHeight(), rowHeight));
    wicker::typography::drawText (g, compactLabel ? TextStyle::chip : TextStyle::label, label, caption,
                                  knobRole (ColourRole::textMuted), juce::Justification::centred);

    const auto valueRow = rows.removeFromTop (std::min (rows.getHeight(), rowHeight));
    wicker::typography::drawText (g, TextStyle::value, formatter (getValue()), valueRow,
                                  knobRole (ColourRole::textPrimary), juce::Justification::centred);

    // Padded 4 px on each side and 2 px above and below; mouseMove, mouseDoubleClick and
    // beginInlineEdit rely on it, so it is valid only after a paint.
    valueTextBounds = { valueRow.getX() - 4, valueRow.getY() - 2, valueRow.getWidth() + 8, valueRow.getHeight() + 4 };
}
} // namespace wicker::widgets
