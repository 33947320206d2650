/*
 * Paints a header row with a title on the left and, when trailing text is set, that text
 * right-aligned in a chip. Paint stores the chip's rectangle in chipBounds, and the mouse handlers
 * hit-test against that stored rectangle, so hover and clicks follow whatever was last painted.
 * The chip behaves as a button only while onAction is set: hover, cursor, tooltip, click, Return
 * and Space all check it first. Focus changes only repaint, because paint decides whether to draw
 * the focus outline.
 */
#include "wicker/widgets/SectionHeader.h"

#include "wicker/theme/Theme.h"
#include "wicker/typography/Typography.h"
#include "wicker/widgets/KeyboardNavigation.h"

#include <cmath>

namespace wicker::widgets
{
namespace
{
// Looks the colour up in the current theme on every paint, so a theme change shows on the next
// repaint.
juce::Colour headerRole (theme::ColourRole r)
{
    return theme::current().colour (r);
}
} // namespace

SectionHeader::SectionHeader()
{
    setSize (420, 44);
    setWantsKeyboardFocus (true);
}

SectionHeader::~SectionHeader() = default;

void SectionHeader::setTitle (juce::String newTitle)
{
    title = std::move (newTitle);
    repaint();
}

void SectionHeader::setTrailingText (juce::String text)
{
    trailingText = std::move (text);
    repaint();
}

void SectionHeader::setVariant (int newVariant)
{
    // An unchanged variant returns early and skips the repaint.
    if (variant == newVariant)
        return;

    variant = newVariant;
    repaint();
}

void SectionHeader::setHovered (bool shouldBeHovered)
{
    // mouseMove calls this on every move, so the equality check keeps a chip that stays hovered
    // from repainting each time.
    if (hovered == shouldBeHovered)
        return;

    hovered = shouldBeHovered;
    repaint();
}

void SectionHeader::mouseMove (const juce::MouseEvent& e)
{
    // Without an action the chip is plain text, with no hover state, hand cursor or tooltip.
    if (! onAction)
        return;

    // chipBounds is empty when there is no trailing text, so the pointer can never be inside it.
    if (chipBounds.contains (e.getPosition()))
    {
        setHovered (true);
        setMouseCursor (juce::MouseCursor::PointingHandCursor);
        setTooltip (actionTooltip);
    }
    else
    {
        setHovered (false);
        setMouseCursor (juce::MouseCursor::NormalCursor);
        setTooltip ({});
    }
}

void SectionHeader::mouseExit (const juce::MouseEvent&)
{
    if (! onAction)
        return;

    // Writes the field directly instead of going through setHovered, so the repaint below always
    // happens.
    hovered = false;
    setMouseCursor (juce::MouseCursor::NormalCursor);
    setTooltip ({});
    repaint();
}

void SectionHeader::mouseDown (const juce::MouseEvent& e)
{
    if (onAction && chipBounds.contains (e.getPosition()))
        onAction();
}

bool SectionHeader::keyPressed (const juce::KeyPress& key)
{
    if (! onAction)
        return false;

    // Returning true consumes the key; any other key, or any key without an action, returns false
    // so parents can handle it.
    if (key.getKeyCode() == juce::KeyPress::returnKey || key.getKeyCode() == juce::KeyPress::spaceKey)
    {
        onAction();
        return true;
    }

    return false;
}

void SectionHeader::focusGained (FocusChangeType) { repaint(); }
void SectionHeader::focusLost (FocusChangeType) { repaint(); }

void SectionHeader::paint (juce::Graphics& g)
{
    using theme::ColourRole;
    using typography::TextStyle;

    const auto b = getLocalBounds();
    const auto x = b.getX();
    const auto y = b.getY();
    const auto w = b.getWidth();
    // The row is capped at 44 px, so a taller component leaves the space below the row unpainted.
    const auto rh = juce::jmin (44, b.getHeight());
    auto titleWidth = w;

    if (trailingText.isNotEmpty())
    {
        const auto label = typography::upperCaseKeepingUnits (trailingText);
        // The chip is the label width rounded up plus 4 px, but never more than half the row. For
        // w = 420 and tw = 60 the chip is 64 wide at x + 356, and the title gets 356 - 4 = 352.
        const auto tw = (int) std::ceil (typography::glyphBoundsWidth (typography::font (TextStyle::label), label));
        const auto cw = juce::jmin (tw + 4, w / 2, w);
        chipBounds = { x + w - cw, y, cw, rh };
        // The 4 px gap between title and chip shrinks to whatever room is left when the chip fills
        // the row.
        titleWidth = (w - cw) - juce::jmin (4, w - cw);

        // The chip background is drawn only when the chip has an action and is either hovered or
        // showing the keyboard focus outline.
        if (onAction && (hovered || showsFocusOutline (*this)))
        {
            // The chip is inset 4 px top and bottom; jmax keeps a row shorter than 8 px from
            // producing a negative height.
            const juce::Rectangle<float> chip ((float) chipBounds.getX(), (float) chipBounds.getY() + 4.0f,
                                               (float) juce::jmax (0, cw), (float) juce::jmax (0, rh - 8));
            g.setColour (headerRole (hovered ? ColourRole::accentSelection : ColourRole::surfaceOverlay));
            g.fillRoundedRectangle (chip, 2.0f);

            const auto focused = showsFocusOutline (*this);
            g.setColour (headerRole (focused ? ColourRole::borderFocus : ColourRole::borderSubtle));
            // The half-pixel offset and the 1 px smaller size keep the stroke inside the fill;
            // focus uses a 2 px stroke instead of 1 px.
            g.drawRoundedRectangle (chip.getX() + 0.5f, chip.getY() + 0.5f,
                                    juce::jmax (0.0f, chip.getWidth() - 1.0f), juce::jmax (0.0f, chip.getHeight() - 1.0f),
                                    2.0f, focused ? 2.0f : 1.0f);
        }

        typography::drawText (g, TextStyle::label, label, chipBounds,
                              headerRole (onAction ? ColourRole::textPrimary : ColourRole::textMuted),
                              juce::Justification::centredRight);
    }
    else
    {
        // Clearing the bounds stops hit-testing against a stale chip after the trailing text is
        // removed.
        chipBounds = {};
    }

    juce::Rectangle<int> titleArea (x, y, titleWidth, rh);

    // Variant 1 draws a faint 1 x 7 px tick at the left edge, centred vertically, and moves the
    // title 4 px to the right.
    if (variant == 1 && title.isNotEmpty())
    {
        g.setColour (headerRole (ColourRole::borderSubtle).withAlpha (0.28f));
        g.fillRoundedRectangle ((float) x, (float) (y + (rh - 7) / 2), 1.0f, 7.0f, 1.0f);
        titleArea.setLeft (titleArea.getX() + juce::jmin (4, titleArea.getWidth()));
    }

    // The variant is cast directly to a TextStyle, so it must be a valid style value; only variant
    // 1 uses primary text, every other variant uses muted text.
    typography::drawText (g, (TextStyle) variant, title, titleArea,
                          headerRole (variant == 1 ? ColourRole::textPrimary : ColourRole::textMuted),
                          juce::Justification::centredLeft);
}

SectionTitle::SectionTitle (juce::String titleText)
{
    setTitle (std::move (titleText));
    // Variant 2 gives the muted style with no tick.
    setVariant (2);
    // With (false, false), neither this component nor its children take clicks, so they reach the
    // component underneath.
    setInterceptsMouseClicks (false, false);
    // Nothing to act on and nothing to outline: a Tab stop here would seem to lose the focus.
    setWantsKeyboardFocus (false);
}

SectionTitle::~SectionTitle() = default;
} // namespace wicker::widgets
