/*
 * Paints rounded panels and sizes text chips, and implements SectionFrame, a component that fills
 * its bounds with such a panel and reports an inset content area. Each setter clamps or compares
 * its input and repaints only on a real change. Colour roles are resolved against the current
 * theme at the moment they are set. The frame lets clicks on itself pass through but not those on
 * its children, and draws the focus ring above them when it holds the keyboard focus.
 */
#include "wicker/widgets/SectionFrame.h"

#include "wicker/typography/Typography.h"
#include "wicker/widgets/FocusRing.h"
#include "wicker/widgets/KeyboardNavigation.h"

#include <cmath>

namespace wicker::widgets
{
void paintRoundedPanel (juce::Graphics& g, const juce::Rectangle<int>& area, juce::Colour fill,
                        juce::Colour border, float cornerRadius, float strokeWidth)
{
    const auto r = area.toFloat();

    if (r.getWidth() <= 0.0f || r.getHeight() <= 0.0f)
        return;

    g.setColour (fill);
    g.fillRoundedRectangle (r, cornerRadius);

    if (strokeWidth > 0.0f && ! border.isTransparent())
    {
        g.setColour (border);
        g.drawRoundedRectangle (r.getX() + 0.5f, r.getY() + 0.5f,
                                juce::jmax (0.0f, r.getWidth() - 1.0f), juce::jmax (0.0f, r.getHeight() - 1.0f),
                                cornerRadius, strokeWidth);
    }
}

int chipWidthForText (const juce::String& text, bool withIcon)
{
    // Texts of up to 8 characters are measured in the chip style, longer ones in the label style.
    const auto style = text.length() <= 8 ? typography::TextStyle::chip : typography::TextStyle::label;
    const auto need = (int) std::ceil (typography::glyphBoundsWidth (typography::font (style), text)) + (withIcon ? 36 : 16);

    // Widths step from 96 by 52: a need of 100 skips 44 and 96 and gives 148.
    if (need <= 44)
        return 44;

    auto width = 96;

    while (width < need)
        width += 52;

    return width;
}

SectionFrame::SectionFrame()
    : backgroundColour (theme::current().colour (theme::ColourRole::surfaceRaised)),
      borderColour (theme::current().colour (theme::ColourRole::borderSubtle))
{
    // Clicks on the frame itself pass through, while its children still receive theirs.
    setInterceptsMouseClicks (false, true);
}

SectionFrame::~SectionFrame() = default;

juce::Rectangle<int> SectionFrame::getContentBounds() const
{
    // The inset comes off every side: inset 12 on a 200 x 100 frame gives content at 12,12 sized
    // 176 x 76, and a frame narrower than twice the inset gives zero width.
    const auto b = getLocalBounds();
    return { b.getX() + inset, b.getY() + inset,
             juce::jmax (0, b.getWidth() - 2 * inset), juce::jmax (0, b.getHeight() - 2 * inset) };
}

void SectionFrame::setInset (int newInset)
{
    // Negative insets become 0, and an unchanged value does nothing.
    newInset = juce::jmax (0, newInset);

    if (newInset == inset)
        return;

    inset = newInset;
    // Calls resized so a subclass can re-place children in the new content area.
    resized();
    repaint();
}

void SectionFrame::setBackgroundColour (juce::Colour colour)
{
    if (colour == backgroundColour)
        return;

    backgroundColour = colour;
    repaint();
}

void SectionFrame::setBorderColour (juce::Colour colour)
{
    if (colour == borderColour)
        return;

    borderColour = colour;
    repaint();
}

void SectionFrame::setBackgroundRole (theme::ColourRole role)
{
    setBackgroundColour (theme::current().colour (role));
}

void SectionFrame::setBorderRole (theme::ColourRole role)
{
    setBorderColour (theme::current().colour (role));
}

void SectionFrame::setCornerRadius (float radius)
{
    radius = juce::jmax (0.0f, radius);

    // A difference within 0.001 counts as no change and skips the repaint.
    if (std::abs (radius - cornerRadius) <= 0.001f)
        return;

    cornerRadius = radius;
    repaint();
}

void SectionFrame::setStrokeWidth (float width)
{
    width = juce::jmax (0.0f, width);

    if (std::abs (width - strokeWidth) <= 0.001f)
        return;

    strokeWidth = width;
    repaint();
}

void SectionFrame::paint (juce::Graphics& g)
{
    paintRoundedPanel (g, getLocalBounds(), backgroundColour, borderColour, cornerRadius, strokeWidth);
}

// The ring follows the frame's own corner radius.
void SectionFrame::paintOverChildren (juce::Graphics& g)
{
    // A frame that holds the keyboard focus itself (a page the editor hands the focus to) is a Tab
    // stop like any control and shows it the same way, over whatever lies along its edges.
    if (showsFocusOutline (*this))
        paintFocusRing (g, getLocalBounds().toFloat(), 0, cornerRadius);
}

// The frame itself lays out nothing.
void SectionFrame::resized()
{
}
} // namespace wicker::widgets
