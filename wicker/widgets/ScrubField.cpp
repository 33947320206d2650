/*
 * Implements a numeric field whose value changes by vertical velocity-mode drag, with Shift
 * slowing it tenfold, and which opens an inline text editor on double-click or from its menu.
 * paint draws the themed surface and the drop, routing and learn highlights, then the caption and
 * formatted value placed by layout. It then fits a modulation badge into the gap between caption
 * and value and records its bounds, which mouseDown tests to open the menu. The pulse timer
 * advances a phase that paint turns into the learn outline's brightness. Menu results come back
 * through the shared hooks; the field itself acts only on paste and value entry.
 */
#include "wicker/widgets/ScrubField.h"

#include "ui/FieldHighlight.h"
#include "ui/theme/SurfacePainter.h"
#include "wicker/theme/Theme.h"
#include "wicker/typography/Typography.h"
#include "wicker/widgets/KeyboardNavigation.h"

#include <cmath>

namespace wicker::widgets
{
namespace
{
using theme::ColourRole;
using typography::TextStyle;

// Reads the current theme on each call, so a theme change shows at the next paint.
juce::Colour scrubFieldRole (ColourRole r)
{
    return theme::current().colour (r);
}

int textWidth (TextStyle style, const juce::String& text)
{
    // Rounds the measured width up to whole pixels so a box of this width does not clip the
    // glyphs.
    return (int) std::ceil (typography::glyphBoundsWidth (typography::font (style), text));
}

juce::Point<int> sizeFor (ScrubField::Layout layout)
{
    // Initial size per layout; labelledCompact and valueOnly share the narrow single-row size.
    switch (layout)
    {
        case ScrubField::Layout::labelled:        return { 148, 22 };
        case ScrubField::Layout::stacked:         return { 96, 44 };
        case ScrubField::Layout::labelledCompact:
        case ScrubField::Layout::valueOnly:
        default:                                  return { 96, 22 };
    }
}

// The mode-swap modifier handed to every setVelocityModeParameters call, so sensitivity changes
// keep the same setting.
constexpr auto ctrlAndAlt = (juce::ModifierKeys::Flags) (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::altModifier);
} // namespace

void ScrubField::PulseTimer::timerCallback()
{
    // At 30 ticks per second, a step of 1/30 makes one full cycle per second; subtracting the
    // floor keeps the phase within 0 to 1.
    auto phase = field.pulsePhase + 1.0f / 30.0f;
    field.pulsePhase = phase - std::floor (phase);
    field.repaint();
}

ScrubField::ScrubField (Layout l, bool plusSign)
    : RoutableSlider (juce::Slider::LinearVertical, juce::Slider::NoTextBox),
      layout (l), showPlusSign (plusSign), formatter (defaultValueText)
{
    // Velocity mode with sensitivity 1, threshold 1 and no offset; with snapping off, a press does
    // not jump the value to the pointer.
    setVelocityBasedMode (true);
    setVelocityModeParameters (1.0, 1, 0.0, false, ctrlAndAlt);
    setSliderSnapsToMousePosition (false);
    setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
    setWantsKeyboardFocus (true);

    const auto size = sizeFor (layout);
    setSize (size.x, size.y);
}

ScrubField::~ScrubField()
{
    // Stops the timer before members are torn down, since its callback writes to this field and
    // repaints it.
    pulseTimer.stopTimer();
    inlineEditor.reset();
}

void ScrubField::refreshTitle()
{
    // A non-empty accessible title wins; otherwise the caption is used.
    setTitle (accessibleTitle.isNotEmpty() ? accessibleTitle : label);
}

void ScrubField::setLabel (const juce::String& text)
{
    label = text;
    refreshTitle();
    repaint();
}

void ScrubField::setAccessibleTitle (const juce::String& text)
{
    accessibleTitle = text;
    refreshTitle();
    repaint();
}

void ScrubField::setUnit (const juce::String& text)
{
    unit = text;
}

void ScrubField::setDecimals (int count)
{
    // Clamped to 0..6; in this file it sets only the inline editor's starting text.
    decimals = juce::jlimit (0, 6, count);
}

void ScrubField::setValueFormatter (std::function<juce::String (double)> newFormatter)
{
    // A null formatter restores defaultValueText, so displayText always has a callable formatter.
    formatter = newFormatter != nullptr ? std::move (newFormatter) : std::function<juce::String (double)> (defaultValueText);
    repaint();
}

void ScrubField::setTooltipText (const juce::String& text)
{
    baseTooltip = text;
    refreshTooltip();
}

void ScrubField::refreshTooltip()
{
    juce::String modulation;

    // The modulation line appears only when a summary hook exists and returns text; a newline
    // joins the two parts only when both are non-empty.
    if (hooks.summary != nullptr)
        if (const auto s = hooks.summary(); s.isNotEmpty())
            modulation = s + "  -  click badge or right-click for depth";

    auto combined = baseTooltip;

    if (combined.isNotEmpty() && modulation.isNotEmpty())
        combined << "\n";

    setTooltip (combined + modulation);
}

void ScrubField::setModulatable (bool on)
{
    modulatable = on;

    // A field that stops being modulatable drops any drop-hover or routing look at once.
    if (! on)
    {
        dragHover = false;
        routingHighlight = false;
    }

    repaint();
}

void ScrubField::setMidiLearnActive (bool on)
{
    midiLearnActive = on;

    // Learning starts the 30 Hz pulse; stopping resets the phase, so the next start begins at the
    // same brightness.
    if (on)
    {
        pulseTimer.startTimerHz (30);
    }
    else
    {
        pulseTimer.stopTimer();
        pulsePhase = 0.0f;
    }

    repaint();
}

void ScrubField::modulationInfoChanged()
{
    refreshTooltip();
    repaint();
}

void ScrubField::setOnSourceDropped (std::function<void (int)> callback)
{
    // The field has no way to refuse a drop: every drop it reports opens the menu.
    hooks.dropped = nullptr;

    // A null callback leaves hooks.dropped empty.
    if (callback != nullptr)
        hooks.dropped = [callback = std::move (callback)] (int source)
        {
            callback (source);
            return true;
        };
}

//==============================================================================
juce::String ScrubField::displayText() const
{
    auto t = formatter (getValue());

    // The plus sign is added only to positive values lacking one, and the unit only if the text
    // doesn't already end with it. For example, a formatter result of "3.5" with unit "dB" gives
    // "+3.5 dB".
    if (showPlusSign && getValue() > 0.0 && ! t.startsWith ("+"))
        t = "+" + t;

    if (unit.isNotEmpty() && ! t.endsWith (unit))
        t << " " << unit;

    return t;
}

juce::String ScrubField::modulationBadgeText (const juce::String& text)
{
    // Only the text after the first "Modulating:", matched ignoring case, is kept.
    const auto start = text.indexOfIgnoreCase ("Modulating:");

    if (start < 0)
        return {};

    auto badge = text.substring (start + juce::String ("Modulating:").length()).trim();

    // Applied in order over the whole text: first the separator is collapsed and the space before
    // the percent sign removed, then source names are shortened.
    const std::pair<const char*, const char*> replacements[] = {
        { " \xc2\xb7 ", " " }, { " %", "%" }, { "Velocity", "VEL" }, { "Mod wheel", "MW" }, { "Aftertouch", "AT" },
        { "DCW env osc 1", "DCW1" }, { "DCW env osc 2", "DCW2" }, { "LFO 1", "LFO" },
    };

    for (const auto& [from, to] : replacements)
        badge = badge.replace (juce::String::fromUTF8 (from), to);

    return badge.trim();
}

ScrubField::Badge ScrubField::badgeLayout (juce::Rectangle<int> area, const juce::String& text)
{
    // The band is at most 16 px tall and centred vertically; an area at y 0 with height 22 gives
    // bandY 3 and bandH 16.
    const auto bandY = area.getY() + juce::jmax ((area.getHeight() - 16) / 2, 0);
    const auto bandH = juce::jlimit (0, 16, area.getHeight());
    const auto aw = area.getWidth();

    // Below 14 px in either direction nothing fits, not even the dot.
    if (aw < 14 || bandH < 14)
        return {};

    // A candidate fits when the area is over 31 px wide and holds its chip text plus 18 px; the
    // badge is then at least 32 wide and centred horizontally.
    const auto fit = [&] (const juce::String& candidate, int kind) -> Badge
    {
        if (candidate.isEmpty())
            return {};

        const auto need = textWidth (TextStyle::chip, candidate) + 18;

        if (aw < need || aw <= 31)
            return {};

        const auto bw = juce::jmax (need, 32);
        return { { area.getX() + (aw - bw) / 2, bandY, bw, bandH }, kind, candidate };
    };

    // Tries the full text, then only its first word, and finally falls back to a 14 px dot centred
    // in the band.
    if (auto full = fit (text, 1); full.kind != 0)
        return full;

    if (auto word = fit (text.upToFirstOccurrenceOf (" ", false, false).trim(), 2); word.kind != 0)
        return word;

    return { { area.getX() + (aw - 14) / 2, bandY + (bandH - 14) / 2, 14, 14 }, 3, {} };
}

void ScrubField::paintBadge (juce::Graphics& g, const Badge& badge, juce::Colour colour)
{
    const auto r = badge.bounds.toFloat();
    const auto focused = showsFocusOutline (*this);

    if (badge.kind == 3)
    {
        const auto bx = badge.bounds.getX(), by = badge.bounds.getY();
        const auto bw = badge.bounds.getWidth(), bh = badge.bounds.getHeight();
        const auto d = juce::jmin (bw, bh);
        // Leaves a 3 px margin on each side: a 14 px square gives an 8 px dot starting 3 px in
        // from its left and top.
        const auto s = d >= 7 ? d - 6 : 0;
        const juce::Rectangle<float> dot ((float) (bx + bw / 2 - d / 2 + 3), (float) (by + bh / 2 - d / 2 + 3), (float) s, (float) s);

        if (focused)
        {
            g.setColour (scrubFieldRole (ColourRole::borderFocus));
            g.drawEllipse (dot.expanded (2.0f), 2.0f);
        }

        g.setColour (colour);
        g.fillEllipse (dot);
        return;
    }

    // A text badge needs a non-empty rectangle and non-empty text.
    if (r.getWidth() <= 0.0f || r.getHeight() <= 0.0f || badge.text.isEmpty())
        return;

    g.setColour (scrubFieldRole (ColourRole::surfaceRaised).interpolatedWith (colour.withAlpha (0.68f), 0.28f));
    g.fillRoundedRectangle (r, 2.0f);

    // The outline is inset by half a pixel so a 1 px stroke lands on whole pixels.
    const juce::Rectangle<float> edge (r.getX() + 0.5f, r.getY() + 0.5f,
                                       juce::jmax (0.0f, r.getWidth() - 1.0f), juce::jmax (0.0f, r.getHeight() - 1.0f));

    // Keyboard focus replaces the coloured outline with a thicker focus border.
    if (focused)
    {
        g.setColour (scrubFieldRole (ColourRole::borderFocus));
        g.drawRoundedRectangle (edge, 2.0f, 2.0f);
    }
    else
    {
        g.setColour (colour.withAlpha (0.82f));
        g.drawRoundedRectangle (edge, 2.0f, 1.0f);
    }

    // A 5 px dot in the modulation colour sits at the left, and the text starts after it. ds is
    // capped at 7, so on a 32 px badge iw is 24 and the text begins 11 px in.
    const auto iw = juce::jmax (r.getWidth() - 8.0f, 0.0f);
    const auto ds = juce::jmin (iw, 7.0f);
    g.setColour (colour);
    g.fillEllipse (r.getX() + 4.0f + ds / 2.0f - 2.5f, r.getCentreY() - 2.5f, 5.0f, 5.0f);

    typography::drawText (g, TextStyle::chip, badge.text,
                          juce::Rectangle<float> (r.getX() + ds + 4.0f, r.getY(), iw - ds, r.getHeight()).toNearestInt(),
                          scrubFieldRole (ColourRole::textPrimary), juce::Justification::centredLeft);
}

void ScrubField::paint (juce::Graphics& g)
{
    // Cleared first, so a paint that places no badge leaves no stale click area for mouseDown.
    badgeBounds = {};

    const auto b = getLocalBounds();
    const auto x = b.getX(), y = b.getY(), w = b.getWidth(), h = b.getHeight();

    lantern::ui::SurfaceState s;
    s.hovered = hovered;
    s.pressed = dragging;
    s.focused = editing || showsFocusOutline (*this);
    s.enabled = isEnabled();
    s.routingTarget = routingHighlight;
    s.dropHover = dragHover;
    s.learning = midiLearnActive;
    // While editing, the surface takes the text-input look and nothing after the highlights is
    // drawn.
    s.variant = (int) (editing ? lantern::ui::SurfaceVariant::textInput : lantern::ui::SurfaceVariant::scrubValue);
    lantern::ui::paintSurface (g, b.toFloat(), s);

    // Drop hover takes precedence over the routing highlight. A transparent highlight colour means
    // none was given, so a theme colour or a fixed colour is used.
    if (dragHover)
        lantern::ui::paintFieldHighlight (g, b.toFloat(),
                                          highlightColour.isTransparent() ? scrubFieldRole (ColourRole::accentModRing) : highlightColour,
                                          true, false, 2.0f);
    else if (routingHighlight)
        lantern::ui::paintFieldHighlight (g, b.toFloat(),
                                          highlightColour.isTransparent() ? juce::Colour (85, 185, 255) : highlightColour.withAlpha (1.0f),
                                          false, false, 2.0f);

    if (midiLearnActive)
    {
        const auto accent = scrubFieldRole (ColourRole::accentPrimary);
        // The outline's alpha swings between 0.5 and 1.0 of the accent as the pulse phase goes
        // round.
        g.setColour (accent.withMultipliedAlpha (0.75f + 0.25f * std::sin (juce::MathConstants<float>::twoPi * pulsePhase)));
        g.drawRoundedRectangle ((float) x + 0.5f, (float) y + 0.5f, (float) juce::jmax (w - 1, 0), (float) juce::jmax (h - 1, 0), 2.0f, 2.0f);
    }

    if (editing)
        return;

    const auto t = displayText();
    const juce::Rectangle<int> content (x + 8, y, juce::jmax (w - 16, 0), juce::jmax (h, 0));
    const auto cx = content.getX(), cy = content.getY(), cw = content.getWidth(), ch = content.getHeight();
    const auto valueColour = scrubFieldRole (isEnabled() ? ColourRole::textPrimary : ColourRole::textDisabled);
    const auto captionColour = scrubFieldRole (ColourRole::textMuted);
    const auto vw = textWidth (TextStyle::value, t);
    // bl and vl mark the left and right edges of the free gap between caption and value, where the
    // badge goes.
    int bl = cx, vl = cx;

    switch (layout)
    {
        case Layout::labelled:
        case Layout::labelledCompact:
        {
            auto valueBox = content;

            if (label.isNotEmpty())
            {
                const auto lw = textWidth (TextStyle::label, label.toUpperCase());
                typography::drawText (g, TextStyle::label, label, { cx, cy, juce::jmax (lw, 0), ch }, captionColour,
                                      juce::Justification::centredLeft);
                // The value box starts 8 px after the caption; the gap begins at the caption's
                // end. With width 148 and a 40 px caption, cx is 8, cw is 132, and the value box
                // runs from 56 to 140.
                const auto a = juce::jmin (cw, lw + 8);
                valueBox = { cx + a, cy, cw - a, ch };
                bl = cx + lw;
            }

            typography::drawText (g, TextStyle::value, t, valueBox, valueColour, juce::Justification::centredRight);
            vl = valueBox.getRight() - vw;
            break;
        }

        case Layout::stacked:
        {
            const auto lh = juce::jmin (ch, 18);

            if (label.isNotEmpty())
                typography::drawText (g, TextStyle::label, label, { cx, cy, cw, lh }, captionColour, juce::Justification::centred);

            typography::drawText (g, TextStyle::value, t, { cx, cy + lh, cw, ch - lh }, valueColour, juce::Justification::centred);
            // Here bl lies right of vl, so the gap width passed below clamps to 0 and badgeLayout
            // returns no badge.
            bl = cx + cw;
            vl = cx;
            break;
        }

        case Layout::valueOnly:
        default:
            typography::drawText (g, TextStyle::value, t, content, valueColour, juce::Justification::centred);
            bl = cx;
            // With the value centred, the gap runs from the content's left edge to where the value
            // text begins.
            vl = cx + cw / 2 - vw / 2;
            break;
    }

    if (hooks.summary != nullptr)
    {
        if (const auto text = modulationBadgeText (hooks.summary()); text.isNotEmpty())
        {
            const auto colour = hooks.modulationColour != nullptr ? hooks.modulationColour() : scrubFieldRole (ColourRole::accentModRing);
            // The badge area is the gap shrunk by 4 px on each side.
            const auto badge = badgeLayout ({ bl + 4, y, juce::jmax (vl - bl - 8, 0), ch }, text);
            badgeBounds = badge.bounds;
            paintBadge (g, badge, colour);
        }
    }

    // The underline is brighter while hovered or dragged.
    g.setColour (scrubFieldRole (ColourRole::accentDisplay).withAlpha ((hovered || dragging) ? 0.68f : 0.34f));
    g.fillRoundedRectangle ((float) x + 6.0f, (float) (y + h - 2), (float) juce::jmax (w - 12, 0), 1.0f, 0.5f);
}

//==============================================================================
void ScrubField::setSensitivityFrom (const juce::ModifierKeys& mods)
{
    // Shift drops sensitivity from 1.0 to 0.1. It is re-read on every press and drag, so pressing
    // or releasing Shift mid-drag takes effect at once.
    setVelocityModeParameters (mods.isShiftDown() ? 0.1 : 1.0, 1, 0.0, false, ctrlAndAlt);
}

void ScrubField::mouseEnter (const juce::MouseEvent& e)
{
    hovered = true;
    repaint();
    juce::Slider::mouseEnter (e);
}

void ScrubField::mouseExit (const juce::MouseEvent& e)
{
    hovered = false;
    repaint();
    juce::Slider::mouseExit (e);
}

void ScrubField::mouseDown (const juce::MouseEvent& e)
{
    // A right-click, or a click on the last painted badge, opens the menu instead of starting a
    // drag.
    if (e.mods.isRightButtonDown() || badgeBounds.contains (e.getPosition()))
    {
        showContextMenu();
        return;
    }

    // An Alt-click sets the double-click return value as one gesture, and the press never reaches
    // the slider.
    if (e.mods.isAltDown())
    {
        setValueAsGesture (*this, getDoubleClickReturnValue());
        return;
    }

    // While the inline editor is open, a press still reaches the slider but sets neither
    // sensitivity nor the dragging look.
    if (! editing)
    {
        setSensitivityFrom (e.mods);
        dragging = true;
        repaint();
    }

    juce::Slider::mouseDown (e);
}

void ScrubField::mouseDrag (const juce::MouseEvent& e)
{
    if (! editing)
        setSensitivityFrom (e.mods);

    juce::Slider::mouseDrag (e);
}

void ScrubField::mouseUp (const juce::MouseEvent& e)
{
    dragging = false;
    repaint();
    juce::Slider::mouseUp (e);
}

void ScrubField::mouseDoubleClick (const juce::MouseEvent&)
{
    // Never the base slider's reset to the default: a double-click always opens the entry.
    enterEditMode();
}

void ScrubField::focusGained (FocusChangeType) { repaint(); }
void ScrubField::focusLost (FocusChangeType) { repaint(); }

juce::Rectangle<int> ScrubField::editorBounds() const
{
    const auto b = getLocalBounds();
    return { b.getX() + 8, b.getY() + 2, juce::jmax (b.getWidth() - 16, 0), juce::jmax (b.getHeight() - 4, 0) };
}

void ScrubField::resized()
{
    juce::Slider::resized();

    // Keeps an open inline editor matched to the field's new size.
    if (inlineEditor != nullptr)
        inlineEditor->setBounds (editorBounds());
}

void ScrubField::enterEditMode()
{
    // A second request while editing is ignored, so at most one editor exists.
    if (editing)
        return;

    editing = true;

    inline_value_editor::Config config;
    // The editor starts from the raw value at the set decimals, not from the formatted display
    // text.
    config.text = juce::String (getValue(), decimals);
    config.font = typography::font (TextStyle::value);
    config.justification = juce::Justification::centred;

    // The editor is destroyed from inside these callbacks; they reach the field only through a
    // safe pointer and never touch the editor afterwards.
    config.onCommit = [safe = juce::Component::SafePointer<ScrubField> (this)] (const juce::String& text)
    {
        if (safe == nullptr)
            return;

        // Text that parses but is refused by setValueAsGesture keeps the editor open; unparsable
        // text closes it and leaves the value unchanged.
        if (const auto parsed = parseValueText (text, safe->getMinimum(), safe->getMaximum());
            parsed.ok && ! setValueAsGesture (*safe, parsed.value))
            return;

        safe->inlineEditor.reset();
        safe->editing = false;
        safe->repaint();
    };

    config.onCancel = [safe = juce::Component::SafePointer<ScrubField> (this)]
    {
        if (safe == nullptr)
            return;

        safe->inlineEditor.reset();
        safe->editing = false;
        safe->repaint();
    };

    inlineEditor = inline_value_editor::begin (*this, editorBounds(), std::move (config));
    repaint();
}

//==============================================================================
void ScrubField::handleContextMenuResult (int result)
{
    // Outcomes other than paste and value entry need nothing more from the field.
    switch (hooks.handleContextMenuResult (result, *this))
    {
        case ModulationHooks::MenuOutcome::pasteValue:
            // Clipboard text that does not parse within the slider's range is ignored.
            if (const auto parsed = parseValueText (juce::SystemClipboard::getTextFromClipboard(), getMinimum(), getMaximum()); parsed.ok)
                setValueAsGesture (*this, parsed.value);
            break;

        case ModulationHooks::MenuOutcome::enterValue:
            enterEditMode();
            break;

        case ModulationHooks::MenuOutcome::sourcePicked:
        case ModulationHooks::MenuOutcome::modulationRemoved:
        case ModulationHooks::MenuOutcome::none:
            break;
    }
}
} // namespace wicker::widgets
