/*
 * Draws a centred placeholder column with an optional icon, a title, up to three lines of message
 * and an optional button. blockHeight adds up the rows, column centres a block of that height
 * inside the bounds, paint draws the rows from the top of that block, and resized places the
 * button below the message. Every setter stores its value, then re-runs layout and repaints;
 * setActionText also creates or removes the button. The row heights in blockHeight, paint and
 * resized must agree for the button to land under the text.
 */
#include "wicker/widgets/EmptyState.h"

#include "wicker/theme/Theme.h"
#include "wicker/typography/TextRecorder.h"
#include "wicker/typography/Typography.h"

#include <cmath>

namespace wicker::widgets
{
namespace
{
constexpr int columnWidth = 312;
constexpr int lineHeight = 22;
constexpr int iconSide = 32;

juce::Colour emptyStateRole (theme::ColourRole r)
{
    return theme::current().colour (r);
}
} // namespace

EmptyState::EmptyState()
{
    setInterceptsMouseClicks (false, true);
}

EmptyState::~EmptyState() = default;

void EmptyState::setTitle (juce::String text)
{
    // An unchanged value returns early, so repeated calls cost no layout or repaint. The text is
    // also passed to Component::setTitle for accessibility.
    if (text == title)
        return;

    title = std::move (text);
    juce::Component::setTitle (title);
    resized();
    repaint();
}

void EmptyState::setMessage (juce::String text)
{
    if (text == message)
        return;

    message = std::move (text);
    setDescription (message);
    resized();
    repaint();
}

void EmptyState::setActionText (juce::String text)
{
    if (text == actionText)
        return;

    actionText = std::move (text);
    rebuildActionButton();
    resized();
    repaint();
}

void EmptyState::setIcon (IconPainter painter)
{
    icon = std::move (painter);
    resized();
    repaint();
}

void EmptyState::rebuildActionButton()
{
    // Empty action text removes the button. Otherwise the button is created only once and then
    // relabelled on later calls.
    if (actionText.isEmpty())
    {
        actionButton.reset();
        return;
    }

    if (actionButton == nullptr)
    {
        actionButton = std::make_unique<CommandButton> (actionText, (int) CommandButton::Tone::standard);
        addAndMakeVisible (*actionButton);
        // onAction is read at click time, so it may be assigned before or after the button exists.
        actionButton->onClick = [this]
        {
            if (onAction)
                onAction();
        };
    }

    actionButton->setButtonText (actionText);
    actionButton->setTitle (actionText);
}

int EmptyState::messageHeight (int width) const
{
    if (message.isEmpty() || width < 1)
        return 0;

    juce::AttributedString text;
    text.append (message, typography::font (typography::TextStyle::bodySmall));
    juce::TextLayout layout;
    layout.createLayout (text, (float) width);

    // Rounds the laid-out height up to whole 22 px lines, clamped to between one and three. A 50
    // px layout gives 3 lines (66 px), 10 px gives 1 line (22 px), and 100 px is capped at 3.
    const auto lines = juce::jlimit (1, 3, (int) std::ceil (layout.getHeight() / (float) lineHeight));
    return lines * lineHeight;
}

int EmptyState::blockHeight() const
{
    // 66 is the 32 px icon, a 12 px gap and the 22 px title; without an icon only the title's 22
    // remains. The 56 px button row is the 12 px gap and the 44 px button that resized uses.
    return (icon ? 66 : 22)
         + (message.isNotEmpty() ? messageHeight (columnWidth) + 4 : 0)
         + (actionButton != nullptr ? 56 : 0);
}

juce::Rectangle<int> EmptyState::column() const
{
    const auto b = getLocalBounds();
    const auto w = b.getWidth();
    const auto h = b.getHeight();
    const auto block = blockHeight();
    // Centres the column but clamps it so it never starts above or left of the bounds. At width
    // 200 the upper limit equals b.getX(), so the column starts at the left edge and is 200 px
    // wide.
    const auto x = juce::jlimit (b.getX(), b.getX() + juce::jmax (0, w - columnWidth), b.getX() + w / 2 - columnWidth / 2);
    const auto y = juce::jlimit (b.getY(), b.getY() + juce::jmax (0, h - block), b.getY() + h / 2 - block / 2);
    return { x, y, juce::jmin (columnWidth, w), block };
}

void EmptyState::paint (juce::Graphics& g)
{
    using theme::ColourRole;

    const auto col = column();
    const auto w = col.getWidth();
    auto remaining = juce::jmin (col.getHeight(), getHeight());
    auto y = col.getY();

    // Each row consumes height from what is left, so rows never run past the column or the
    // component's own height.
    const auto take = [&remaining, &y] (int amount)
    {
        amount = juce::jmin (amount, remaining);
        y += amount;
        remaining -= amount;
        return amount;
    };

    if (icon)
    {
        const auto ih = juce::jmin (iconSide, remaining);
        icon (g, juce::Rectangle<int> (col.getX() + (w - iconSide) / 2, y, iconSide, ih).toFloat(),
              emptyStateRole (ColourRole::textMuted).withMultipliedAlpha (0.62f));
        take (ih);
        take (12);
    }

    const auto titleTop = y;
    const auto th = take (lineHeight);
    typography::drawText (g, typography::TextStyle::heading, title, { col.getX(), titleTop, w, th },
                          emptyStateRole (ColourRole::textPrimary), juce::Justification::centred);

    if (message.isNotEmpty())
    {
        take (4);
        g.setFont (typography::font (typography::TextStyle::bodySmall));
        typography::drawFittedText (g, message, { col.getX(), y, w, juce::jmin (remaining, messageHeight (w)) },
                                    emptyStateRole (ColourRole::textMuted), juce::Justification::centredTop, 3);
    }
}

void EmptyState::resized()
{
    if (actionButton == nullptr)
        return;

    const auto col = column();
    const auto offset = (icon ? 66 : 22) + (message.isNotEmpty() ? messageHeight (col.getWidth()) + 4 : 0);
    // The button width is estimated at 8 px per character plus 24, with a minimum of 96. "Add
    // preset" has 10 characters and gets 104 px.
    const auto bw = juce::jmax (96, 8 * actionText.length() + 24);
    actionButton->setBounds (col.getX() + (col.getWidth() - bw) / 2, col.getY() + offset + 12, bw, 44);
}
} // namespace wicker::widgets
