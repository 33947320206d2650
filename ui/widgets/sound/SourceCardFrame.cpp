#include "ui/widgets/sound/SourceCardFrame.h"

#include "ui/theme/Palette.h"
#include "ui/theme/ThemeApplication.h"
#include "wicker/theme/Contrast.h"

namespace lantern::ui::widgets
{
namespace
{
constexpr int tierSecondary = 1;
constexpr int tierUtility = 2;
} // namespace

void showSourceCardMuted (wicker::widgets::SectionFrame& card, juce::Component& title,
                          std::initializer_list<juce::Component*> content, bool muted)
{
    const auto tier = muted ? tierUtility : tierSecondary;
    applyHierarchyTier (card, tier);

    // The tier's alphas set a playing card back a little; its captions still read as text (4.5:1)
    // on the card, so a theme whose captions sit close to that limit dims it less.
    const auto style = hierarchyTierStyle (tier);
    const auto surface = palette::bgGround.interpolatedWith (style.background.withAlpha (1.0f), style.background.getFloatAlpha());
    const auto readable = [surface] (float wanted)
    {
        return wicker::theme::contrast::readableAlpha (palette::textTertiary, surface, wanted, wicker::theme::contrast::minimumTextContrast);
    };

    title.setAlpha (muted ? sourceCardMutedAlpha : readable (style.titleAlpha));

    for (auto* c : content)
        c->setAlpha (muted ? sourceCardMutedAlpha : readable (style.contentAlpha));

    card.repaint();
}

juce::Rectangle<int> layOutSourceCard (juce::Component& title, int width, int height)
{
    const auto titleTop = juce::jmin (8, height);
    title.setBounds (20, titleTop, juce::jmax (0, width - 40), juce::jmax (0, juce::jmin (22, height - titleTop)));

    const juce::Rectangle<int> content (8, juce::jmin (38, height), juce::jmax (0, width - 16), juce::jmax (0, height - 38));
    return content.isEmpty() ? juce::Rectangle<int>()
                             : content.withTrimmedTop (content.getHeight() - juce::jmin (96, content.getHeight()));
}
} // namespace lantern::ui::widgets
