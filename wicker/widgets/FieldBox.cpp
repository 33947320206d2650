/*
 * Pairs a caption with one child control and places both in one of two layouts. When stacked, the
 * caption takes the top 22 px and the control up to 44 px below it. Otherwise the caption sits 30
 * px down, and the control starts at 52 px, inset 12 px on each side. Heights are clamped so small
 * bounds shrink the rows rather than producing negative sizes.
 */
#include "wicker/widgets/FieldBox.h"

#include "wicker/theme/Theme.h"
#include "wicker/typography/Typography.h"

namespace wicker::widgets
{
FieldBox::FieldBox (juce::String text)
    : caption (std::move (text))
{
}

FieldBox::~FieldBox() = default;

void FieldBox::setControl (juce::Component* newControl)
{
    if (newControl == control)
        return;

    // The previous control is only detached, not deleted, because the box does not own it.
    if (control != nullptr)
        removeChildComponent (control);

    control = newControl;

    if (control != nullptr)
        addAndMakeVisible (control);

    resized();
}

void FieldBox::setStacked (bool shouldBeStacked)
{
    if (stacked == shouldBeStacked)
        return;

    stacked = shouldBeStacked;
    resized();
    repaint();
}

juce::Rectangle<int> FieldBox::captionBounds() const
{
    const auto b = getLocalBounds();
    const auto h = b.getHeight();

    if (stacked)
        return { b.getX(), b.getY(), b.getWidth(), juce::jmin (22, h) };

    const auto top = juce::jmin (30, h);
    // A height under 30 leaves the caption with zero height instead of a negative one.
    return { b.getX(), b.getY() + top, b.getWidth(), juce::jmin (22, h - top) };
}

void FieldBox::paint (juce::Graphics& g)
{
    typography::drawText (g, typography::TextStyle::label, caption, captionBounds(),
                          theme::current().colour (theme::ColourRole::textMuted), captionJustification);
}

void FieldBox::resized()
{
    // Without a control there is nothing to lay out; the caption's position is computed in paint.
    if (control == nullptr)
        return;

    const auto b = getLocalBounds();
    const auto h = b.getHeight();

    if (stacked)
    {
        const auto top = juce::jmin (22, h);
        control->setBounds (b.getX(), b.getY() + top, b.getWidth(), juce::jmin (44, h - top));
    }
    else
    {
        const auto top = juce::jmin (52, h);
        // The width is clamped at 0, so boxes narrower than 24 px give the control an empty width.
        control->setBounds (b.getX() + 12, b.getY() + top, juce::jmax (0, b.getWidth() - 24),
                            juce::jmax (0, juce::jmin (44, h - top)));
    }
}
} // namespace wicker::widgets
