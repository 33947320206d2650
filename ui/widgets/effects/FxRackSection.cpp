/*
 * Lays out a title and a list of non-owned cards as equal-width columns, and paints the rack
 * background, the title underline and the arrows between neighbouring cards. setCards adds the
 * cards as children and lays them out at once. paint asks arrowPositions, which reads the card
 * bounds that resized last set, so the arrows always follow the most recent layout.
 */
#include "ui/widgets/effects/FxRackSection.h"

#include "ui/ThemedLabel.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/Palette.h"

namespace lantern::ui::widgets
{
FxRackSection::FxRackSection (juce::String title)
{
    styleThemedLabel (titleLabel, title, fontForStyle (TextStyle::label), palette::textSecondary);
    addAndMakeVisible (titleLabel);
    // The rack itself ignores clicks, but its children, the cards, still receive them.
    setInterceptsMouseClicks (false, true);
}

FxRackSection::~FxRackSection() = default;

void FxRackSection::setCards (std::vector<juce::Component*> newCards)
{
    // Null entries are kept, so an index in the list still matches a column slot.
    cards = std::move (newCards);

    for (auto* card : cards)
        if (card != nullptr)
            addAndMakeVisible (card);

    // Called directly so that the new cards get their bounds without waiting for a size change.
    resized();
}

void FxRackSection::resized()
{
    const auto b = getLocalBounds();
    // Insets of 16 px left and right and 4 px top and bottom, clamped so that a tiny rack gives an
    // empty rectangle rather than a negative one.
    juce::Rectangle<int> inner (b.getX() + 16, b.getY() + 4, juce::jmax (0, b.getWidth() - 32), juce::jmax (0, b.getHeight() - 8));

    titleLabel.setBounds (inner.removeFromTop (juce::jmin (22, inner.getHeight())));

    if (inner.getHeight() > 8)
        inner.removeFromTop (8);

    if (cards.empty() || inner.getWidth() <= 0 || inner.getHeight() <= 0)
        return;

    const auto n = (int) cards.size();
    // Integer division example: an inner width of 1000 with three cards gives (1000 - 32) / 3 =
    // 322, and the cards start at x, x + 338 and x + 676.
    const auto cardWidth = (inner.getWidth() - cardGap * (n - 1)) / n;
    auto x = inner.getX();

    for (int i = 0; i < n; ++i)
    {
        // The last card runs to the right edge and absorbs the rounding remainder. In the example
        // above it is 324 px wide instead of 322.
        const auto w = i == n - 1 ? inner.getRight() - x : cardWidth;

        // A null slot is skipped, but x still advances, so its column stays empty.
        if (auto* card = cards[(size_t) i])
            card->setBounds (x, inner.getY(), juce::jmax (0, w), inner.getHeight());

        x += cardWidth + cardGap;
    }
}

std::vector<int> FxRackSection::arrowPositions() const
{
    std::vector<int> positions;

    for (size_t i = 0; i + 1 < cards.size(); ++i)
    {
        const auto* left = cards[i];
        const auto* right = cards[i + 1];

        // resized leaves cardGap (16 px) between cards, so every present pair normally qualifies.
        // A pair loses its arrow only when the columns collapse to clamped zero widths and the gap
        // shrinks to 8 px or less.
        if (left != nullptr && right != nullptr && right->getX() - 4 > left->getRight() + 4)
            positions.push_back ((int) i);
    }

    return positions;
}

void FxRackSection::paint (juce::Graphics& g)
{
    const auto b = getLocalBounds().toFloat();
    const auto x = b.getX(), y = b.getY(), w = b.getWidth(), h = b.getHeight();

    if (w <= 0.0f || h <= 0.0f)
        return;

    g.setColour (palette::bgSurface.withAlpha (0.46f));
    // The fill is inset 1 px at the top and bottom and uses a 12 px radius, matching the outline
    // below.
    g.fillRoundedRectangle (x, y + 1.0f, w, h - 2.0f, 12.0f);

    g.setColour (palette::borderHair.withAlpha (0.16f));
    g.drawRoundedRectangle (x + 0.5f, y + 1.5f, juce::jmax (0.0f, w - 1.0f), juce::jmax (0.0f, h - 3.0f), 12.0f, 1.0f);

    // Title underline: a hairline fading in from the left, an accent stroke fading out over it.
    const auto titleRow = juce::jmin (22.0f, h);
    // The line sits just below the 22 px title row, plus 4 px when there is room. For h = 286 it
    // lies at y + 26.5, and the 0.5 centres the 1 px line on a pixel row.
    const auto underlineY = y + titleRow + (h - titleRow > 4.0f ? 4.0f : 0.0f) + 0.5f;

    juce::ColourGradient hair (palette::borderHair.withAlpha (0.01f), x, underlineY,
                               palette::borderHair.withAlpha (0.34f), x + 0.42f * w, underlineY, false);
    g.setGradientFill (hair);
    // JUCE gradients hold their end colour past the last point, so from 42% of the width onward
    // the hairline stays at 0.34 alpha.
    g.drawLine (x, underlineY, x + w, underlineY, 1.0f);

    juce::ColourGradient accent (palette::accentDisplay.withAlpha (0.48f), x, underlineY,
                                 palette::accentDisplay.withAlpha (0.01f), x + 132.0f, underlineY, false);
    g.setGradientFill (accent);
    // The accent stroke has a fixed length of 132 px and does not scale with the rack width.
    g.drawLine (x, underlineY, x + 132.0f, underlineY, 1.5f);

    g.setColour (palette::borderHair.withAlpha (0.58f));

    for (const auto i : arrowPositions())
    {
        const auto* left = cards[(size_t) i];
        const auto r = (float) left->getRight();
        const auto l = (float) cards[(size_t) i + 1]->getX();
        const auto t = (float) left->getY();

        // The arrow runs 46 px below the card tops. With a 16 px gap, the shaft spans r + 4 to r +
        // 7 and the 5 px chevron spans r + 7 to its tip at r + 12, 4 px short of the right card.
        g.drawLine (r + 4.0f, t + 46.0f, l - 9.0f, t + 46.0f, 1.5f);

        juce::Path head;
        head.startNewSubPath (l - 9.0f, t + 43.0f);
        head.lineTo (l - 4.0f, t + 46.0f);
        head.lineTo (l - 9.0f, t + 49.0f);
        g.strokePath (head, juce::PathStrokeType (1.5f));
    }
}
} // namespace lantern::ui::widgets
