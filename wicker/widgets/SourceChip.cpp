/*
 * Shows one modulation source as a chip that can both start a drag-and-drop and act as a button.
 * The mouse handlers keep hover, press and drag flags that paint reads. mouseUp either ends a drag
 * through onDragEnded or, if the pointer never moved, calls activate; Return, Space and the
 * accessibility press and menu actions also call activate. The tooltip and accessible help share
 * one text, which refreshHelpText rebuilds whenever the label, detail or draggable mode changes.
 * Paint draws a status surface, an optional grip strip on the right, a colour dot and the label,
 * and uses labelArea for the shared geometry.
 */
#include "wicker/widgets/SourceChip.h"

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

// Looks the colour up in the current theme each time it is called, so theme changes show on the
// next paint.
juce::Colour sourceChipRole (ColourRole r)
{
    return theme::current().colour (r);
}

void drawLabel (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box, juce::Colour colour)
{
    // The float box is widened to whole pixels; the text is left-aligned and centred vertically.
    typography::drawText (g, typography::TextStyle::label, text, box.getSmallestIntegerContainer(), colour,
                          juce::Justification::centredLeft);
}
} // namespace

SourceChip::SourceChip (juce::String id, juce::String text)
    : sourceId (std::move (id)), label (std::move (text))
{
    setSize (156, 44);
    setWantsKeyboardFocus (true);
    setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    setTitle (label);
    refreshHelpText();
}

SourceChip::~SourceChip() = default;

void SourceChip::refreshHelpText()
{
    const juce::String base = draggable ? "Drag to a destination, or press Return to choose a modulation destination."
                                        : "Choose a modulation source.";
    // The detail takes priority over the label as the leading phrase. For example, label "LFO 1"
    // with no detail on a draggable chip gives "LFO 1. Drag to a destination, ...".
    const auto lead = detail.isNotEmpty() ? detail : label;
    // If both detail and label are empty, only the instruction remains.
    helpText = lead.isNotEmpty() ? lead + ". " + base : base;
    setHelpText (helpText);
}

void SourceChip::setSource (juce::String id, juce::String text, juce::String newDetail, juce::Colour newColour, bool isMuted)
{
    sourceId = std::move (id);
    label = std::move (text);
    detail = std::move (newDetail);
    colour = newColour;
    muted = isMuted;
    // Keeps the accessible title in step with the visible label.
    setTitle (label);
    refreshHelpText();
    repaint();
}

void SourceChip::setDraggable (bool shouldBeDraggable)
{
    if (draggable == shouldBeDraggable)
        return;

    draggable = shouldBeDraggable;
    // The cursor shows what a press will do: a drag hand when draggable, a pointing hand when the
    // chip can only be clicked.
    setMouseCursor (draggable ? juce::MouseCursor::DraggingHandCursor : juce::MouseCursor::PointingHandCursor);
    refreshHelpText();
    repaint();
}

void SourceChip::setCompact (bool shouldBeCompact)
{
    if (compact == shouldBeCompact)
        return;

    compact = shouldBeCompact;
    repaint();
}

void SourceChip::setMuted (bool shouldBeMuted)
{
    if (muted == shouldBeMuted)
        return;

    muted = shouldBeMuted;
    repaint();
}

void SourceChip::setOnActivate (std::function<void()> callback)
{
    onActivate = std::move (callback);
}

void SourceChip::setDragCallbacks (std::function<void (const juce::String&, juce::Colour)> started, std::function<void()> ended)
{
    onDragStarted = std::move (started);
    onDragEnded = std::move (ended);
}

juce::String SourceChip::getTooltip()
{
    return helpText;
}

void SourceChip::activate()
{
    if (onActivate)
        onActivate();
}

void SourceChip::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void SourceChip::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    // Leaving clears pressed, so the chip does not stay drawn as pressed while the button is held
    // outside it.
    pressed = false;
    repaint();
}

void SourceChip::mouseDown (const juce::MouseEvent&)
{
    // Taking focus on a press lets Return and Space, and the focus outline, follow a click.
    grabKeyboardFocus();
    // Each press starts with no drag, so mouseUp can tell a drag from a click.
    dragging = false;
    pressed = true;
    repaint();
}

void SourceChip::mouseDrag (const juce::MouseEvent& e)
{
    if (! draggable)
        return;

    auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this);

    // A drag needs a DragAndDropContainer ancestor. mouseDrag fires on every move, and the
    // active-drag check keeps it from starting a new drag each time.
    if (container == nullptr || container->isDragAndDropActive())
        return;

    dragging = true;

    // The owner hears about the drag before the container starts it.
    if (onDragStarted)
        onDragStarted (sourceId, colour);

    // The description is a var holding sourceId; false keeps the drag inside this window, and
    // passing the input source lets the container follow that pointer.
    container->startDragging (juce::var (sourceId), this, juce::ScaledImage (createDragImage(), 1.0),
                              false, nullptr, &e.source);
}

void SourceChip::mouseUp (const juce::MouseEvent& e)
{
    // dragging is true only when a drag was actually started during this press.
    if (dragging)
    {
        if (onDragEnded)
            onDragEnded();
    }
    else if (! e.mouseWasDraggedSinceMouseDown())
    {
        activate();
    }

    dragging = false;
    pressed = false;
    repaint();
}

bool SourceChip::keyPressed (const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();

    if (code != juce::KeyPress::returnKey && code != juce::KeyPress::spaceKey)
        return false;

    activate();
    return true;
}

std::unique_ptr<juce::AccessibilityHandler> SourceChip::createAccessibilityHandler()
{
    // Screen readers see a button whose press and show-menu actions both do what a click does.
    return std::make_unique<juce::AccessibilityHandler> (
        *this, juce::AccessibilityRole::button,
        juce::AccessibilityActions()
            .addAction (juce::AccessibilityActionType::press, [this] { activate(); })
            .addAction (juce::AccessibilityActionType::showMenu, [this] { activate(); }));
}

juce::Image SourceChip::createDragImage() const
{
    const auto font = typography::font (typography::TextStyle::label);
    const auto labelWidth = (int) std::ceil (typography::glyphBoundsWidth (font, label));
    // The label width plus 56 px for the dot and the grip, limited to 72 to 148 px; for example, a
    // 40 px label gives an image 96 px wide.
    const auto width = juce::jlimit (72, 148, labelWidth + 56);

    // The image starts fully transparent, so the rounded corners stay see-through.
    juce::Image image (juce::Image::ARGB, width, 34, true);
    juce::Graphics g (image);

    // c is the fill width left after a 1 px margin on each side.
    const auto c = (float) juce::jmax (0, width - 2);
    // A transparent chip colour falls back to the modulation-ring accent, so the outline and dot
    // stay visible.
    const auto outline = colour.isTransparent() ? sourceChipRole (ColourRole::accentModRing) : colour;

    g.setColour (sourceChipRole (ColourRole::surfaceRaised).withAlpha (0.94f));
    g.fillRoundedRectangle (1.0f, 1.0f, c, 32.0f, 2.0f);

    g.setColour (outline);
    g.drawRoundedRectangle (1.5f, 1.5f, c - 1.0f, 31.0f, 2.0f, 1.5f);
    g.fillEllipse (9.0f, 13.0f, 8.0f, 8.0f);

    // The label starts at x 23, after the 8 px dot at x 9, and stops 50 px short of the right edge
    // to leave room for the grip.
    drawLabel (g, label, { 23.0f, 1.0f, c - 50.0f, 32.0f }, sourceChipRole (ColourRole::textPrimary));

    g.setColour (outline.withAlpha (0.95f));

    // Six 3 px dots in two columns 7 px apart near the right edge, matching the on-chip grip.
    for (const auto x : { c - 15.0f, c - 8.0f })
        for (const auto y : { 8.5f, 15.5f, 22.5f })
            g.fillEllipse (x, y, 3.0f, 3.0f);

    return image;
}

void SourceChip::paintDragGrip (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour, bool active, bool enabled)
{
    juce::Colour dot;

    // A disabled grip is faint grey; an active grip uses the chip colour unless it is transparent;
    // an inactive grip is muted at lower alpha.
    if (! enabled)
        dot = sourceChipRole (ColourRole::textDisabled).withAlpha (0.38f);
    else
        dot = ((active && ! colour.isTransparent()) ? colour : sourceChipRole (ColourRole::textMuted)).withAlpha (active ? 0.95f : 0.72f);

    g.setColour (dot);
    const auto cx = area.getCentreX();
    const auto cy = area.getCentreY();

    // The columns at cx - 5 and cx + 2, and the rows from cy - 8.5 to cy + 5.5, each 3 px wide,
    // span equally on both sides of the centre.
    for (const auto x : { cx - 5.0f, cx + 2.0f })
        for (const auto y : { cy - 8.5f, cy - 1.5f, cy + 5.5f })
            g.fillEllipse (x, y, 3.0f, 3.0f);
}

juce::Rectangle<float> SourceChip::labelArea() const
{
    const auto b = getLocalBounds().toFloat();
    auto w = b.getWidth();

    // Space for the grip is reserved on the right, but never more than the whole width.
    if (draggable)
        w -= juce::jmin (w, compact ? 22.0f : 28.0f);

    // Compact: a 6 px dot 4 px in. Full: a 10 px dot whose inset shrinks with a narrow chip, so
    // that a squeezed row gives its room to the name rather than to padding.
    const auto dotLeft = compact ? 4.0f : juce::jlimit (8.0f, 16.0f, (w - 64.0f) / 2.0f);
    const auto dotWidth = compact ? 6.0f : 10.0f;
    // For a 156 px draggable full chip: w = 128, the inset (128 - 64) / 2 = 32 is clamped to 16,
    // left = 16 + 10 + 8 = 34, and the label is 128 - 34 - 8 = 86 px wide.
    const auto left = juce::jmin (w, dotLeft + dotWidth + (compact ? 4.0f : 8.0f));
    // Together with the clamp on left, this keeps the label width from going negative on a very
    // narrow chip.
    const auto right = juce::jmin (w - left, compact ? 4.0f : 8.0f);
    return { b.getX() + left, b.getY(), w - left - right, b.getHeight() };
}

void SourceChip::paint (juce::Graphics& g)
{
    const auto b = getLocalBounds().toFloat();
    const auto x = b.getX();
    const auto y = b.getY();
    const auto h = b.getHeight();
    const auto w = b.getWidth();

    lantern::ui::SurfaceState s;
    s.hovered = hovered;
    s.pressed = pressed;
    s.focused = showsFocusOutline (*this);
    s.enabled = isEnabled();
    s.muted = muted;
    s.draggable = draggable;
    s.dragging = dragging;
    s.variant = (int) lantern::ui::SurfaceVariant::statusChip;
    lantern::ui::paintSurface (g, b, s);

    if (draggable)
    {
        // The same grip width that labelArea reserves, so the divider and the label's right limit
        // line up.
        const auto gw = juce::jmin (w, compact ? 22.0f : 28.0f);
        g.setColour (sourceChipRole (ColourRole::borderSubtle).withAlpha ((hovered || pressed) ? 0.72f : 0.42f));
        // A 1 px divider at the grip's left edge, inset 8 px top and bottom, drawn stronger while
        // hovered or pressed.
        g.fillRect (x + w - gw, y + 8.0f, 1.0f, juce::jmax (h - 16.0f, 0.0f));
        paintDragGrip (g, { x + w - gw, y, gw, h }, colour, hovered || pressed || dragging, isEnabled());
    }

    // A muted chip, or one with no colour, shows an outlined ring instead of a filled dot.
    const auto hollow = muted || colour.isTransparent();
    const auto labelBox = labelArea();
    const auto dotSize = compact ? 6.0f : 10.0f;
    // Working back from labelArea puts the dot exactly at the inset labelArea used, so the dot and
    // the label cannot drift apart.
    const auto dot = juce::Rectangle<float> (labelBox.getX() - (compact ? 4.0f : 8.0f) - dotSize,
                                             y + h / 2.0f - dotSize / 2.0f, dotSize, dotSize);

    if (hollow)
    {
        g.setColour (sourceChipRole (ColourRole::textMuted).withAlpha (0.4f));
        g.drawEllipse (dot.reduced (0.5f), 1.0f);
    }
    else
    {
        g.setColour (colour);
        g.fillEllipse (dot);
    }

    drawLabel (g, label, labelBox, sourceChipRole (muted ? ColourRole::textMuted : ColourRole::textPrimary));
}
} // namespace wicker::widgets
