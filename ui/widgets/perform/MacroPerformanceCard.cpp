/*
 * Draws one macro as a card: a value ring on the left, up to maxShownTargets depth bars on the
 * right, and a rename label with a dice button along the top. refresh reads the name, value and
 * eight target slots from the processor and repaints only when they differ from the cached copies.
 * Every rectangle is worked out again from innerArea on each call, so hit testing, the cursor and
 * paint always agree. A vertical drag near the ring drives setMacroValue with a third argument of
 * 0, 1 and 2 at press, move and release. A horizontal drag on a bar writes that target's depth
 * parameter inside a host change gesture.
 */
#include "ui/widgets/perform/MacroPerformanceCard.h"

#include "compat/JuceCompat.h"
#include "processor/LanternAudioProcessor.h"
#include "ui/IconSet.h"
#include "ui/StyledText.h"
#include "ui/UndoSteps.h"
#include "ui/UndoableEdits.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/Palette.h"
#include "ui/theme/ThemeApplication.h"
#include "ui/widgets/perform/MacroRing.h"
#include "wicker/theme/Contrast.h"
#include "wicker/widgets/FocusRing.h"
#include "wicker/widgets/KeyboardNavigation.h"

namespace lantern::ui::widgets
{
namespace
{
// The colours of the macro sources, so that a card matches its chip and its rings on the knobs.
juce::Colour macroAccent (int macroIndex)
{
    // The index is clamped, so anything below 0 gets the first colour and anything above 3 gets
    // the last.
    switch (juce::jlimit (0, 3, macroIndex))
    {
        case 0: return palette::accentEmber;
        case 1: return palette::accentModRing;
        case 2: return palette::accentDisplay;
        default: return palette::accentLive;
    }
}


// Compares all eight slots field by field, with depth compared approximately, so float noise alone
// does not cause a repaint.
bool sameTargets (const std::array<MacroTargetInfo, 8>& a, const std::array<MacroTargetInfo, 8>& b)
{
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].assigned != b[i].assigned || a[i].label != b[i].label
            || a[i].destinationIndex != b[i].destinationIndex
            || ! compat::approximatelyEqual (a[i].depth, b[i].depth))
            return false;

    return true;
}

// Pixels of drag for the full range: a value over 210 px upwards, a depth over 120 px sideways
// (its range is twice as wide); Shift halves the speed of both.
constexpr float valueDragRange = 210.0f;
// Shift doubles the divisor: a 60 px sideways drag moves depth by 60 / 120 = 0.5, or 0.25 with
// Shift held.
constexpr float depthDragRange = 120.0f;
} // namespace

MacroPerformanceCard::MacroPerformanceCard (LanternAudioProcessor& p, int index)
    : processor (p),
      macroIndex (index),
      diceButton ("Randomize macro value " + juce::String (index + 1), iconDrawable (IconId::dice, 14))
{
    // Lets the card take the keyboard focus, which paint shows with the shared focus outline.
    setWantsKeyboardFocus (true);

    nameLabel.setJustificationType (juce::Justification::centred);
    // The theme pass recolours the name by its token; the editor looks its colours up as it opens.
    nameLabel.getProperties().set (labelTokenProperty, "text.primary");
    nameLabel.setColour (juce::Label::textColourId, palette::textPrimary);
    nameLabel.setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    nameLabel.setColour (juce::Label::outlineColourId, juce::Colours::transparentBlack);
    nameLabel.setFont (fontForStyle (TextStyle::overline).withExtraKerningFactor (0.08f));
    nameLabel.setTooltip ("Macro name");
    // An undo step is begun before the rename, and the trimmed text is what is stored.
    nameLabel.onTextChange = [this]
    {
        UndoSteps::begin (processor.getValueTreeState());
        renameMacro (processor, macroIndex, nameLabel.getText().trim());
    };
    addAndMakeVisible (nameLabel);

    diceButton.setTitle ("Randomize macro " + juce::String (macroIndex + 1) + " value");
    diceButton.setTooltip ("Randomize this macro's main value. Target amounts are changed by dragging their bars.");
    // variationAmount is kept within 0 to 1 by setVariationAmount.
    diceButton.onClick = [this] { processor.randomiseMacro (macroIndex, variationAmount); };
    addAndMakeVisible (diceButton);

    // refresh stops early when the processor reads exactly as the blank card (a macro number it
    // does not know), so the fallback name has to be in place before it.
    nameLabel.setText ("M" + juce::String (macroIndex + 1), juce::dontSendNotification);
    refresh();
}

MacroPerformanceCard::~MacroPerformanceCard() = default;

void MacroPerformanceCard::refresh()
{
    const auto name = processor.getMacroName (macroIndex);
    const auto newValue = processor.getMacroValue (macroIndex);
    const auto newTargets = processor.getMacroTargets (macroIndex);

    // Label::setText closes an open editor and drops what is being typed, even for the same text.
    // The name waits while it is edited and is put back by the first refresh after an edit that
    // changed nothing (a cancelled one, say).
    const auto shown = name.isEmpty() ? "M" + juce::String (macroIndex + 1) : name;

    if (! nameLabel.isBeingEdited() && nameLabel.getText() != shown)
        nameLabel.setText (shown, juce::dontSendNotification);

    // shownName holds the raw name, which may be empty, not the fallback text; any difference
    // updates all three caches together.
    if (name == shownName && compat::approximatelyEqual (newValue, value) && sameTargets (newTargets, targets))
        return;

    shownName = name;
    value = newValue;
    targets = newTargets;
    repaint();
}

void MacroPerformanceCard::setVariationAmount (float amount)
{
    // Values outside 0 to 1 are clamped rather than rejected.
    variationAmount = juce::jlimit (0.0f, 1.0f, amount);
}

juce::String MacroPerformanceCard::targetDepthParamId (int target) const
{
    // Both indices are shown 1-based: macro index 0 with target 2 gives "macro1Target3Depth".
    return "macro" + juce::String (macroIndex + 1) + "Target" + juce::String (target + 1) + "Depth";
}

juce::RangedAudioParameter* MacroPerformanceCard::depthParameter (int target) const
{
    // May return null when the tree has no parameter with that ID; every caller checks before
    // using it.
    return processor.getValueTreeState().getParameter (targetDepthParamId (target));
}

//==============================================================================
juce::Rectangle<int> MacroPerformanceCard::innerArea() const
{
    const auto b = getLocalBounds();
    // Insets 16 px on every side; a width or height of 32 px or less becomes 0 instead of going
    // negative.
    return { b.getX() + 16, b.getY() + 16, b.getWidth() > 32 ? b.getWidth() - 32 : 0, b.getHeight() > 32 ? b.getHeight() - 32 : 0 };
}

juce::Rectangle<int> MacroPerformanceCard::knobColumn() const
{
    auto inner = innerArea();
    // The top 26 px of the inner area are kept clear for the name row.
    inner.removeFromTop (juce::jmin (26, inner.getHeight()));
    // 40% of the inner width, held to 112 to 148 px and never wider than the inner area: 300 px
    // gives 120 px, while 500 px gives 200, clamped to 148.
    const auto width = juce::jmin (inner.getWidth(), juce::jlimit (112, 148, (int) ((float) inner.getWidth() * 0.4f)));
    return inner.withWidth (width);
}

juce::Rectangle<int> MacroPerformanceCard::knobArea() const
{
    const auto column = knobColumn();

    if (column.isEmpty())
        return column;

    // The smaller side is clamped to 104 to 124 and then capped again so it fits: a 148 × 90
    // column gives jlimit (104, 124, 90) = 104, cut back to 90.
    const auto side = juce::jmin (column.getWidth(), column.getHeight(),
                                  juce::jlimit (104, 124, juce::jmin (column.getWidth(), column.getHeight())));
    return { column.getX() + (column.getWidth() - side) / 2, column.getY() + (column.getHeight() - side) / 2, side, side };
}

juce::Rectangle<int> MacroPerformanceCard::targetColumn() const
{
    const auto inner = innerArea();
    const auto column = knobColumn();
    // The bars start 16 px right of the knob column; the offset is capped at the inner width so
    // the remaining width never goes negative.
    const auto offset = juce::jmin (inner.getWidth(), column.getWidth() + 16);
    return { inner.getX() + offset, column.getY(), inner.getWidth() - offset, column.getHeight() };
}

std::array<int, MacroPerformanceCard::maxShownTargets> MacroPerformanceCard::shownTargets (int& count) const
{
    std::array<int, maxShownTargets> shown;
    shown.fill (-1);
    count = 0;

    // Collects the indices of assigned slots in slot order and stops at maxShownTargets; unused
    // entries stay -1 and count tells how many are valid.
    for (int i = 0; i < (int) targets.size() && count < maxShownTargets; ++i)
        if (targets[(size_t) i].assigned)
            shown[(size_t) count++] = i;

    return shown;
}

juce::Rectangle<int> MacroPerformanceCard::targetBarBounds (int bar) const
{
    const auto column = targetColumn();
    int assigned = 0;
    shownTargets (assigned);
    // At least one bar's height is laid out even with nothing assigned.
    const auto n = juce::jlimit (1, maxShownTargets, assigned);

    // Each bar is 22 px tall with 4 px below it, a 26 px pitch, minus the last gap: three bars
    // need 3 × 26 - 4 = 74 px, centred in the column and clipped to its height.
    const auto stackHeight = juce::jmin (n * 26 - 4, column.getHeight());
    const auto stackTop = column.getY() + (column.getHeight() - stackHeight) / 2;
    const auto offset = juce::jmin (26 * juce::jmax (0, bar), stackHeight);
    // Offset and height are both clipped to the stack, so a bar past its bottom comes out with
    // zero height instead of spilling below it.
    return { column.getX(), stackTop + offset, column.getWidth(), juce::jmin (22, stackHeight - offset) };
}

namespace
{
struct BarParts
{
    juce::Rectangle<int> label, track, percent;
};

BarParts splitBar (juce::Rectangle<int> bar)
{
    BarParts parts;
    // "-100%" at most: 36 px holds it, and leaves the name the room its gap took.
    parts.percent = bar.removeFromRight (juce::jmin (36, bar.getWidth()));
    // The track is the 44 px just left of the percent text; each part shrinks to what is left when
    // the bar is narrower.
    parts.track = bar.removeFromRight (juce::jmin (44, bar.getWidth()));
    // Clear of the track and of the outline drawn 2 px around it while it is dragged.
    bar.removeFromRight (juce::jmin (8, bar.getWidth()));
    parts.label = bar;
    // The track is inset 5 px top and bottom, so a 22 px bar gives a 12 px track.
    parts.track = parts.track.withY (parts.track.getY() + 5).withHeight (juce::jmax (0, parts.track.getHeight() - 10));
    return parts;
}
} // namespace

juce::Rectangle<int> MacroPerformanceCard::targetTrackBounds (int bar) const
{
    return splitBar (targetBarBounds (bar)).track;
}

int MacroPerformanceCard::targetIndexAt (juce::Point<int> point) const
{
    int count = 0;
    // shown maps bar positions to slot indices, so the result indexes targets and not the bar
    // list.
    const auto shown = shownTargets (count);

    // A track with no area is not drawn, so its grown margin must not catch the pointer either.
    for (int bar = 0; bar < count; ++bar)
        if (const auto track = targetTrackBounds (bar); ! track.isEmpty() && track.expanded (3, 5).contains (point))
            return shown[(size_t) bar];

    // -1 means the point is over no bar, with the hit area grown 3 px sideways and 5 px
    // vertically.
    return -1;
}

juce::Rectangle<int> MacroPerformanceCard::valueHotZone() const
{
    // No ring is drawn in an empty knob area, so there is nothing to grab either.
    const auto knob = knobArea();
    // Gives 10 px of slack around the ring for grabbing it.
    return knob.isEmpty() ? juce::Rectangle<int>() : knob.expanded (10);
}

//==============================================================================
juce::MouseCursor MacroPerformanceCard::getMouseCursor()
{
    const auto p = getMouseXYRelative();

    // Bars are tested before the ring zone in the same order mouseDown uses, so the cursor shows
    // what a press would grab.
    if (targetIndexAt (p) >= 0)
        return juce::MouseCursor::LeftRightResizeCursor;

    if (valueHotZone().contains (p))
        return juce::MouseCursor::UpDownResizeCursor;

    return juce::MouseCursor::NormalCursor;
}

void MacroPerformanceCard::mouseEnter (const juce::MouseEvent&)
{
    // hovering switches the border to the accent colour.
    hovering = true;
    repaint();
}

void MacroPerformanceCard::mouseExit (const juce::MouseEvent&)
{
    hovering = false;
    repaint();
}

void MacroPerformanceCard::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();
    const auto target = targetIndexAt (p);

    // A bar wins over the ring where their areas overlap.
    if (target >= 0)
    {
        draggedTarget = target;
        // Drags are relative to the press, so a click without movement leaves the depth unchanged.
        dragStartDepth = targets[(size_t) target].depth;
        dragStartX = p.x;

        // Without a parameter the drag still moves the drawn bar but nothing reaches the host.
        if (auto* parameter = depthParameter (target))
            parameter->beginChangeGesture();
    }
    else if (valueHotZone().contains (p))
    {
        dragStartValue = value;
        draggingValue = true;
        dragStartY = p.y;
        // The current value is sent with 0 at the press, before any movement; mouseDrag sends 1
        // and mouseUp sends 2.
        processor.setMacroValue (macroIndex, value, 0);
    }

    repaint();
}

void MacroPerformanceCard::mouseDrag (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();
    const auto fine = e.mods.isShiftDown() ? 2.0f : 1.0f;

    if (draggedTarget >= 0)
    {
        // Moving right raises the depth: 30 px right from 0.2 gives 0.2 + 30 / 120 = 0.45, clamped
        // to -1 to 1.
        const auto depth = juce::jlimit (-1.0f, 1.0f, dragStartDepth + (float) (p.x - dragStartX) / (depthDragRange * fine));

        if (auto* parameter = depthParameter (draggedTarget))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (depth));

        // The cached depth is set directly so the bar follows the pointer before any refresh
        // rereads the processor.
        targets[(size_t) draggedTarget].depth = depth;
        repaint();
    }
    else if (draggingValue)
    {
        // Screen y shrinks upwards, so moving up raises the value: 105 px up from 0.3 gives 0.3 +
        // 105 / 210 = 0.8, clamped to 0 to 1.
        value = juce::jlimit (0.0f, 1.0f, dragStartValue + (float) (dragStartY - p.y) / (valueDragRange * fine));
        processor.setMacroValue (macroIndex, value, 1);
        repaint();
    }
}

void MacroPerformanceCard::mouseUp (const juce::MouseEvent&)
{
    if (draggedTarget >= 0)
    {
        if (auto* parameter = depthParameter (draggedTarget))
            parameter->endChangeGesture();

        draggedTarget = -1;
        // Rereads the processor so the cached depth matches what was stored, not what the drag
        // computed.
        refresh();
        repaint();
    }
    else if (draggingValue)
    {
        draggingValue = false;
        processor.setMacroValue (macroIndex, value, 2);
        repaint();
    }
}

void MacroPerformanceCard::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (! valueHotZone().contains (e.getPosition()))
        return;

    // The reset sends 0, 1 and 2 in turn, the same sequence as a press, a move and a release.
    value = 0.0f;
    processor.setMacroValue (macroIndex, 0.0f, 0);
    processor.setMacroValue (macroIndex, 0.0f, 1);
    processor.setMacroValue (macroIndex, 0.0f, 2);
    repaint();
}

//==============================================================================
juce::String MacroPerformanceCard::depthText (float depth)
{
    // Depth is rounded to a whole percent, and positive values get a plus sign: 0.254 gives
    // "+25%", while -0.004 rounds to 0 and gives "0%" with no sign.
    const auto d = juce::roundToInt (depth * 100.0f);

    if (d == 0)
        return "0%";

    return (d > 0 ? "+" : "") + juce::String (d) + "%";
}

MacroPerformanceCard::TargetBarColours MacroPerformanceCard::targetBarColours (juce::Colour accent)
{
    namespace contrast = wicker::theme::contrast;
    const auto card = palette::bgSurface;

    // The macro's colour, on the card, as far as each part needs to be read: the amount as text,
    // the track against the card and the fill against the track.
    const auto bar = contrast::barColours (palette::textTertiary.withAlpha (0.28f), accent.withAlpha (0.86f), { card });
    const auto amount = contrast::withContrast (contrast::drawnColour (accent.withAlpha (0.92f), card), { card },
                                                contrast::minimumTextContrast);
    return { amount, bar.track, bar.fill };
}

juce::Colour MacroPerformanceCard::borderColour() const
{
    // The border is drawn in the accent colour while hovered or while the value is dragged; a
    // depth drag keeps the hairline border.
    return hovering || draggingValue ? macroAccent (macroIndex).withAlpha (0.84f) : palette::borderHair.withAlpha (0.86f);
}

void MacroPerformanceCard::paint (juce::Graphics& g)
{
    // A macro with no targets draws its stripe, ring and value text dimmed.
    const auto hasTargets = processor.macroHasTargets (macroIndex);
    const auto accent = macroAccent (macroIndex);
    const auto bounds = getLocalBounds().toFloat();

    g.setColour (palette::bgSurface);
    g.fillRoundedRectangle (bounds, 2.0f);

    g.setColour (borderColour());
    g.drawRoundedRectangle ({ bounds.getX() + 0.5f, bounds.getY() + 0.5f, bounds.getWidth() - 1.0f, bounds.getHeight() - 1.0f },
                            2.0f, borderThickness());

    g.setColour (accent.withAlpha (hasTargets ? 0.9f : 0.35f));
    // A 32 × 3 px stripe in the macro's colour at the top-left corner.
    g.fillRoundedRectangle (bounds.getX() + 12.0f, bounds.getY() + 12.0f, 32.0f, 3.0f, 1.5f);

    const auto knob = knobArea().toFloat();
    MacroRingStyle ring;
    ring.background = palette::bgSurface2;
    ring.track = palette::borderHair.withAlpha (0.72f);
    ring.value = accent.withAlpha (hasTargets ? 0.92f : 0.36f);
    paintMacroRing (g, knob, value, ring);

    drawStyledText (g, TextStyle::label, juce::String (juce::roundToInt (value * 100.0f)) + "%", knob,
                hasTargets ? palette::textPrimary : palette::textDisabled, juce::Justification::centred);

    int count = 0;
    const auto shown = shownTargets (count);
    const auto smallFont = smallTextFont();
    const auto colours = targetBarColours (accent);

    for (int bar = 0; bar < count; ++bar)
    {
        const auto& target = targets[(size_t) shown[(size_t) bar]];
        const auto parts = splitBar (targetBarBounds (bar));
        const auto track = parts.track.toFloat();

        g.setFont (smallFont);
        g.setColour (colours.amount);
        g.drawText (depthText (target.depth), parts.percent.toFloat(), juce::Justification::centredRight, true);

        g.setColour (colours.track);
        g.fillRoundedRectangle (track, 2.0f);

        // The fill grows out from the track's centre, half the track per unit of depth, in whole
        // pixels: a 44 px track at depth -0.5 fills 11 px to the left of centre.
        const auto fill = (float) juce::roundToInt (track.getWidth() * 0.5f * juce::jmin (std::abs (target.depth), 1.0f));
        const auto centre = track.getCentreX();
        g.setColour (colours.fill);
        g.fillRoundedRectangle (target.depth >= 0.0f ? centre : centre - fill, track.getY(), fill, track.getHeight(), 2.0f);

        g.setColour (palette::borderHair.withAlpha (0.6f));
        g.drawLine (centre, track.getY(), centre, track.getBottom(), 1.0f);

        // Only the bar being dragged is outlined, 2 px out sideways and 3 px vertically, inside
        // the 8 px gap splitBar leaves before the label.
        if (shown[(size_t) bar] == draggedTarget)
        {
            g.setColour (accent.withAlpha (0.82f));
            g.drawRoundedRectangle (track.expanded (2.0f, 3.0f), 3.0f, 1.0f);
        }

        g.setFont (smallFont);
        g.setColour (palette::textSecondary);
        g.drawText (target.label, parts.label.toFloat(), juce::Justification::centredLeft, true);
    }

    // With no assigned targets, the column shows a placeholder in place of the bars.
    if (count == 0)
        drawStyledText (g, TextStyle::bodySmall, "NO TARGETS", targetColumn().toFloat(), palette::textDisabled, juce::Justification::centred);

    if (wicker::widgets::showsFocusOutline (*this))
        wicker::widgets::paintFocusRing (g, bounds, 0, 2.0f);
}

void MacroPerformanceCard::resized()
{
    auto top = innerArea();
    // The name row is the top 22 px of the inner area.
    top = top.removeFromTop (juce::jmin (22, top.getHeight()));
    diceButton.setBounds (top.removeFromRight (juce::jmin (22, top.getWidth())));
    // The dice button takes a 22 px square at the right, and an equal strip on the left stays
    // empty, so the centred name sits in the middle of the card.
    top.removeFromLeft (juce::jmin (22, top.getWidth()));
    nameLabel.setBounds (top);
}
} // namespace lantern::ui::widgets
